// Turns process signals (SIGINT, SIGTERM, SIGHUP) into a Qt signal on the thread that
// made the watcher. The handler only writes the signal's number into a pipe; everything
// else happens in the event loop.
#pragma once

#include <QObject>

#include <initializer_list>

class QSocketNotifier;

namespace mezzanine {

class SignalWatcher : public QObject {
    Q_OBJECT
public:
    // One watcher at a time; it takes over the handlers of `signal_numbers`.
    explicit SignalWatcher(std::initializer_list<int> signal_numbers, QObject* parent = nullptr);
    // Puts the default handlers back.
    ~SignalWatcher() override;

    // The first signal received, or 0.
    int first_received() const { return first_; }

signals:
    void received(int signal_number);

private:
    void drain();

    QList<int> signal_numbers_;
    QSocketNotifier* notifier_ = nullptr;
    int first_ = 0;
};

}  // namespace mezzanine
