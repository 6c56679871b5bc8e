/*
 * Turns Unix signals into Qt signals. The handler writes the signal's number as one byte to a
 * pipe, and a socket notifier wakes the event loop, where drain reads it and emits received, so
 * receivers may do what a handler must not.
 */
#include "signal_watcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace mezzanine {
namespace {

// Global because a handler gets no object; created once and reused by later watchers.
int pipe_fds[2] = {-1, -1};

void on_signal(int signal_number)
{
    // The interrupted code may be about to read errno. The pipe does not block, so when full the
    // byte is dropped.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal_number);
    [[maybe_unused]] const ssize_t written = ::write(pipe_fds[1], &byte, 1);
    errno = saved;
}

}  // namespace

SignalWatcher::SignalWatcher(std::initializer_list<int> signal_numbers, QObject* parent)
    : QObject(parent), signal_numbers_(signal_numbers)
{
    if (pipe_fds[0] < 0 && ::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0)
        qFatal("could not create the signal pipe");
    notifier_ = new QSocketNotifier(pipe_fds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalWatcher::drain);

    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal_number : signal_numbers_)
        ::sigaction(signal_number, &action, nullptr);
}

// Restores the default actions, not any handlers set earlier.
SignalWatcher::~SignalWatcher()
{
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    for (int signal_number : signal_numbers_)
        ::sigaction(signal_number, &defaults, nullptr);
}

void SignalWatcher::drain()
{
    unsigned char bytes[64];
    ssize_t count;
    while ((count = ::read(pipe_fds[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            if (first_ == 0)
                first_ = bytes[i];
            emit received(bytes[i]);
        }
    }
}

}  // namespace mezzanine
