#include "tool_child.h"

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace mezzanine {

namespace {

// Runs as the tool's first child, in the tool's process group: it waits for the lifeline to
// close and then kills the whole group, the tool's own children (yt-dlp's ffmpeg) among
// them. It ignores every signal a stop sends, so only SIGKILL ends it; the runner sends
// that to the group when the tool has ended. It is the system's shell with a fixed line of
// its own: made without copying this process (it shares its memory until the exec), so
// that starting a tool costs the program's other threads nothing. Only async-signal-safe
// calls here.
MEZZANINE_UNSANITIZED_CHILD int guard_group(void* lifeline)
{
    const auto& line = *static_cast<const Lifeline*>(lifeline);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        if (signal_number != SIGKILL && signal_number != SIGSTOP)
            ::sigaction(signal_number, &ignore, nullptr);
    }
    // Nothing of the tool's stays open here (its pipes, its output file): the lifeline
    // alone, as standard input, where the shell's read ends when the lifeline closes.
    ::dup2(line.read_end, STDIN_FILENO);
    if (::syscall(SYS_close_range, 1U, ~0U, 0U) != 0) {
        for (int fd = 1; fd < 4096; ++fd)
            ::close(fd);
    }
    const char* const arguments[] = {GUARD_NAME, "-c", "read line; kill -s KILL 0", nullptr};
    const char* const environment[] = {nullptr};
    ::execve("/bin/sh", const_cast<char* const*>(arguments), const_cast<char* const*>(environment));
    ::_exit(127);
}


}  // namespace

// Runs in the child between fork and exec: only async-signal-safe calls.
MEZZANINE_UNSANITIZED_CHILD void ChildSetup::operator()() const
{
    // No tool outlives the program: the kernel kills it when the thread that started it
    // goes, and so with the program. A parent that died before this line is seen here.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);
    for (qsizetype i = 0; i < fd_count; ++i)
        ::fcntl(fds[i], F_SETFD, 0);
    // Its own process group: a stop signals the program and the helpers it starts (yt-dlp
    // runs ffmpeg to merge), and a terminal's Ctrl-C does not reach it directly.
    ::setpgid(0, 0);
    // A launcher may have left SIGINT ignored, and a handler of ours would be reset by
    // exec anyway; the tool gets the defaults so that a stop works on it.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        if (signal_number != SIGKILL && signal_number != SIGSTOP)
            ::sigaction(signal_number, &defaults, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The guard of the group, on a stack of its own until its exec, which this child waits
    // for. A guard that cannot be made leaves the parent-death signal alone.
    if (line.read_end >= 0) {
        alignas(16) char stack[32 * 1024];
        ::clone(guard_group, stack + sizeof stack, CLONE_VM | CLONE_VFORK | SIGCHLD, const_cast<Lifeline*>(&line));
    }
}

}  // namespace mezzanine
