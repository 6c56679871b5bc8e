// The window's list of sources: local files and web addresses, each with its state.
#pragma once

#include "time_range.h"

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include "naming.h"

namespace mezzanine {


class SourcesModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Ready: listed, no job has it. Waiting: in a running job's queue.
    // Arriving: a watched file still being written; it becomes Ready once complete.
    enum class State { Arriving, Ready, Waiting, Downloading, Converting, Done, Failed, Cancelled };
    struct Row {
        QString source;  // a web address, or an absolute path
        State state = State::Ready;
        QString detail;  // progress, the output's name, or the cause
        QStringList warnings;  // of the last conversion, from its plan
        QString subdir;        // below the output directory, for a file found in a folder
        int id = 0;            // stays with the row while others come and go
        QString facts;         // "0:42 · 1920×1080 · about 1.2 GB", once probed
        QString output_path;   // the file written (or kept incomplete), once there is one
        QString log_path;      // the encoder's log of the last conversion
        QString cause;         // why it failed
        QStringList details;   // the tool's own lines, when it failed
        bool problem = false;  // what a folder's walk had to leave out: failed, never converted
        // Why its probe found no video ("'x.mp4' is empty."): Convert passes it over.
        QString unreadable;
        SourceRange range;     // the part of it to convert
        QString range_shown;   // "0:10–0:50 of 2:03:11"; empty for the whole
    };
    enum Roles { SourceRole = Qt::UserRole + 1, StateTextRole, IdRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // A local path is kept absolute. False when the source is listed already.
    bool add(const QString& source, const QString& subdir = QString(), bool arriving = false);
    // A failed row for what a folder's walk had to leave out ("'caf\xe9.mp4' has a name
    // that is not UTF-8; …"); Convert passes it over.
    void add_problem(const QString& source, const QString& cause);
    void set_range(int index, const SourceRange& range, const QString& shown);
    void remove_rows(QList<int> rows);
    const Row& row(int index) const { return rows_.at(index); }
    // The row with this id, or -1 when it was removed.
    int row_of(int id) const;
    // The row of this source (not a problem row), or -1.
    int row_of_source(const QString& source) const;
    // What a plan made before the job says of the row: its facts and its warnings.
    void set_facts(int index, const QString& facts, const QStringList& warnings = {});
    // Where the row's last conversion went: its file, log and cause.
    void set_result(int index, const QString& output_path, const QString& log_path, const QString& cause,
                    const QStringList& details);
    int size() const { return int(rows_.size()); }
    void set_state(int index, State state, const QString& detail = QString());
    // The rows a job starts with: waiting, the last job's results cleared, told in one change.
    void start_rows(const QList<int>& rows);
    // The row as it was (taken before a job that then did nothing); its id stays.
    void put_back(int index, const Row& row);
    // What the row's probe found wrong, or nothing once a probe read it.
    void set_unreadable(int index, const QString& cause);
    // The colour of a row that tells of a problem (one that can't be read, or failed).
    void set_problem_colour(const QColor& colour);
    // A warning of the running conversion; a row set back to waiting loses them.
    void add_warning(int index, const QString& warning);
    // The rows Convert takes: every one not done yet and readable, in order.
    QList<int> rows_to_convert() const;
    // The rows Convert passes over because they can't be read.
    QList<int> unreadable_rows() const;
    // The rows that are done.
    QList<int> finished_rows() const;
    bool any_finished() const { return done_ > 0; }

    // "ready · 0:12 · 1920×1080 · about 219 MB", "can't be read: …", "waiting",
    // "converting 42% · 0:12 left", "done → clip_DR_compatible.mov", ...; its warnings after
    // it unless `with_warnings` is false (the list shows them below it).
    static QString state_text(const Row& row, bool with_warnings = true);

private:
    QList<Row> rows_;
    // Found without a search: the sources listed, the problems told, each id's row, and how
    // many rows are done.
    QHash<QString, int> listed_;  // each source's row id
    QSet<std::pair<QString, QString>> problems_;
    QHash<int, int> row_by_id_;
    int done_ = 0;
    int next_id_ = 1;
    QColor problem_colour_;
};

}  // namespace mezzanine
