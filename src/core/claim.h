// Runs that share an output folder, on this host or on others (the nodes of a farm on one
// shared folder): who a run is, whether it still lives, and the claim a conversion holds on
// its output so that one source is converted once, wherever it is started twice.
#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

namespace mezzanine {

// How often a run says it lives (a claim's or a room line's time of change), and how old
// that may be before a run on another host counts as gone. A run on this host is asked
// directly: its process and its start time.
inline constexpr std::chrono::seconds HEARTBEAT_EVERY{10};
inline constexpr std::chrono::seconds HEARTBEAT_STALE{60};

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
// Whether the run still lives: on this host by its process, on another by a sign of life
// (`renewed`) younger than HEARTBEAT_STALE.
bool run_lives(const RunIdentity& run, const QDateTime& renewed);

// A claim on an output: a small file ".{name}.claim" beside it, made without replacing
// anything, that names the run and the source. Its time of change is its heartbeat
// (renew()); it goes when the claim does.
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
    static std::variant<std::unique_ptr<OutputClaim>, Holder> take(const QString& output, const QString& source);
    ~OutputClaim();
    OutputClaim(const OutputClaim&) = delete;
    OutputClaim& operator=(const OutputClaim&) = delete;

    void renew();
    QString path() const { return path_; }

private:
    OutputClaim(QString path, QString text) : path_(std::move(path)), text_(std::move(text)) {}
    QString path_;
    QString text_;  // what this run wrote, so that only its own claim is removed
};

// The claim file of an output.
QString claim_path_of(const QString& output);

}  // namespace mezzanine
