// Runs that share an output folder, on this host or on others (the nodes of a farm on one
// shared folder): who a run is, whether it still lives, and the claim a conversion holds on
// its output so that one source is converted once, wherever it is started twice.
#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace mezzanine {

// How often a run says it lives, and how long a run on another host may stay silent before
// it counts as gone. A sign of life is a change (of a claim's time of change, of a room
// line's renewal), and each reader times the silence between changes on its own monotonic
// clock: no host's clock is ever compared with another's, so hosts whose clocks are minutes
// or hours apart judge one another alike. A run on this host is asked directly: its process
// and its start time.
inline constexpr std::chrono::seconds HEARTBEAT_EVERY{10};
inline constexpr std::chrono::seconds HEARTBEAT_STALE{60};

// What this process has seen of another host's sign of life: `what` names it (a claim's
// path and run, a room line's run), `sign` is its value now.
struct Heartbeat {
    bool changed = false;                  // seen to change at least once since first seen
    std::chrono::milliseconds silence{0};  // since it was first seen or last changed
};
Heartbeat heartbeat_of(const QString& what, const QString& sign);
// The silence after which another host's run counts as gone: HEARTBEAT_STALE, shorter in
// tests that play the hosts of a farm.
std::chrono::milliseconds heartbeat_stale();
void set_heartbeat_stale(std::chrono::milliseconds stale);

// A run: its host's name and boot, its process and that process's start (so that a number
// given again to another process is not taken for it).
struct RunIdentity {
    QString host;
    QString boot_id;
    qint64 pid = 0;
    QString start_time;
    // "host boot pid start": four words (a host name holds no space).
    QString text() const;
    static std::optional<RunIdentity> from_text(const QString& text);
    bool on_this_host() const;
};
RunIdentity this_run();
// Whether a run on this host still lives: its process, with the same start.
bool process_lives(const RunIdentity& run);

// A claim on an output: a small file ".{name}.claim" beside it, made without replacing
// anything, that names the run and the source. Its time of change is its heartbeat
// (renew()); it goes when the claim does. Another host's claim on the same source is watched
// when first met, until it shows a sign of life (then it holds) or stays silent for
// heartbeat_stale() (then it is taken over).
class OutputClaim {
public:
    // The live claim of another run on the same source.
    struct Holder {
        RunIdentity run;
        QString claim_path;
    };
    // Claims `output` (the finished name wanted, without a number) for `source`; a claim
    // that is stale or made for another source (which then takes a numbered name) does not
    // stand in the way. A claim that cannot be written (a read-only folder) is no claim, and
    // nothing stands in the way either: the conversion says what is wrong with the folder.
    // `stopped` ends a watch early (the claim is then left as it is, and held); `watching` is
    // told whose claim is watched, as the watch begins.
    static std::variant<std::unique_ptr<OutputClaim>, Holder> take(const QString& output, const QString& source,
                                                                    const std::function<bool()>& stopped = {},
                                                                    const std::function<void(const RunIdentity&)>& watching = {});
    ~OutputClaim();
    OutputClaim(const OutputClaim&) = delete;
    OutputClaim& operator=(const OutputClaim&) = delete;

    void renew();
    QString path() const { return path_; }
    // Where this claim took over another host's that had gone silent: that host and how long
    // it was heard of no more ("n3", 61 s); empty otherwise.
    QString taken_over_from() const { return taken_over_from_; }
    std::chrono::seconds silent_for() const { return silent_for_; }

private:
    OutputClaim(QString path, QString text) : path_(std::move(path)), text_(std::move(text)) {}
    QString path_;
    QString text_;  // what this run wrote, so that only its own claim is removed
    QString taken_over_from_;
    std::chrono::seconds silent_for_{0};
};

// The claim file of an output.
QString claim_path_of(const QString& output);
// Whether a claim stands on `output` whose run may still live: another host's (whatever its
// age: only watching tells), or a live run's of this host.
bool claim_may_live(const QString& output);

}  // namespace mezzanine
