// What a watch remembers between its runs: the sources that failed, as they were then, and
// why. What was converted needs no memory of its own: its output says so. A failed source
// is not tried again until it changes.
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
    // Records a failure, or forgets one once the source converted; the file is written
    // whole or not at all. The problem when it could not be written.
    std::optional<QString> record_failure(const QString& path, const QString& cause);
    std::optional<QString> forget(const QString& path);

    const QString& file() const { return file_; }

private:
    struct Failure {
        qint64 size = -1;
        qint64 modified_ms = 0;
        QString cause;
    };
    static std::optional<Failure> as_it_is(const QString& path);
    std::optional<QString> save() const;

    QString file_;
    QString folder_;
    QString output_dir_;
    QHash<QString, Failure> failures_;
};

}  // namespace mezzanine
