// What a watch remembers between its runs: the sources that failed, as they were then, and
// why, and what each converted source was when it was converted (its output alone would not
// tell that the source changed since). A failed source
// is not tried again until it changes; one set aside for now (no room for it) is tried again
// at the next start. The memory is a journal, a line appended for each change and written
// again short now and then, so that a failure costs the same however many came before.
#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace mezzanine {

class WatchState {
public:
    // The state of the watch of `folder` into `output_dir`: one file under `state_dir`,
    // named after both.
    WatchState(const QString& state_dir, const QString& folder, const QString& output_dir);

    // Reads the file; a damaged one is set aside (renamed "….damaged") and the watch starts
    // afresh: the warning that says so, if any.
    std::optional<QString> load();
    // The cause a source failed with before, while it is the same file (size and time of
    // change as then).
    std::optional<QString> failed_before(const QString& path) const;
    // Records a failure (`for_now`: a source set aside, to be tried again), or forgets one
    // once the source converted. The problem when it could not be written.
    std::optional<QString> record_failure(const QString& path, const QString& cause, bool for_now = false);
    std::optional<QString> forget(const QString& path);

    // A source as it is now: its size, time of change, and a checksum of samples of its
    // content (its start, middle and end), so that a file whose time alone changed (`touch`,
    // a copy that kept its bytes) is not taken for a new recording.
    struct Stamp {
        qint64 size = -1;
        qint64 modified_ms = 0;
        QString sample;  // empty: not known (a memory of an earlier version)
        bool operator==(const Stamp&) const = default;
        // Whether the file is as it was: the same size, and the same samples where both are
        // known, else the same time of change.
        bool same_file_as(const Stamp& other) const;
    };
    static std::optional<Stamp> stamp_of(const QString& path);
    // What a source was when it was converted, and its output; so that a source that changes
    // after that (a copy that paused, a recorder writing in bursts) is converted again.
    struct Converted {
        Stamp stamp;
        QString output;
    };
    std::optional<Converted> converted(const QString& path) const;
    std::optional<QString> record_converted(const QString& path, const Stamp& stamp, const QString& output);

    const QString& file() const { return file_; }

private:
    struct Failure {
        qint64 size = -1;
        qint64 modified_ms = 0;
        QString cause;
        bool for_now = false;
    };
    static std::optional<Failure> as_it_is(const QString& path);
    std::optional<QString> append(const QByteArray& line);
    std::optional<QString> compact();

    QString file_;
    QString folder_;
    QString output_dir_;
    QHash<QString, Failure> failures_;
    QHash<QString, Converted> converted_;
    qsizetype journal_lines_ = 0;
};

}  // namespace mezzanine
