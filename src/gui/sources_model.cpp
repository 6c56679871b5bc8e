/*
 * Keeps the list of sources and tells the view of each change. Rows are either sources, unique by
 * address or cleaned path, or problem rows, unique by source and cause. Lookup tables and a count
 * of done rows spare searches, so whatever adds, removes or changes the state of a row must keep
 * them in step with rows_. Callers change rows by index, which holds until the next removal, and
 * use the id for anything that lasts longer. data() and state_text() make the shown text from the
 * row's fields when asked, so a setter has only to store and emit dataChanged.
 */
#include "sources_model.h"

#include "file_names.h"
#include "naming.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace mezzanine {

// A list has no children, so a valid parent has 0 rows, as Qt's models require.
int SourcesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant SourcesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Row& row = rows_.at(index.row());
    switch (role) {
    case Qt::DisplayRole: {
        // The warnings go below the row's state; a long text wraps within the row (see
        // RowDelegate) rather than run off its end. A name's bytes that are not UTF-8 are
        // shown as \xNN.
        const QString name = is_web_address(row.source) ? row.source : readable_name(row.source.section(QLatin1Char('/'), -1));
        const QString text = QStringLiteral("%1  —  %2").arg(name, state_text(row, false));
        // Such a row already says "can't be read" in its state, and an arriving one has a fixed
        // text, so neither shows warnings below it.
        const bool unreadable = !row.unreadable.isEmpty() && (row.state == State::Ready || row.state == State::Waiting);
        if (row.warnings.isEmpty() || unreadable || row.state == State::Arriving)
            return text;
        // The state text was made without warnings, so they aren't told twice: "clip.mp4  —
        // ready", then a line "first · second".
        return text + QLatin1Char('\n') + row.warnings.join(QStringLiteral(" · "));
    }
    case Qt::ToolTipRole: {
        QString tip = state_text(row) + QLatin1Char('\n') + tr("Source: ") + readable_name(row.source);
        if (!row.range_shown.isEmpty())
            tip += tr("\nRange: ") + row.range_shown;
        // An output equal to the source would only repeat the line above.
        if (!row.output_path.isEmpty() && row.output_path != row.source)
            tip += tr("\nOutput: ") + row.output_path;
        return tip;
    }
    case Qt::ForegroundRole: {
        const bool problem = row.state == State::Failed
                             || (!row.unreadable.isEmpty() && (row.state == State::Ready || row.state == State::Waiting));
        // An empty variant leaves the view its normal text colour, also while no problem colour
        // has been set.
        return problem && problem_colour_.isValid() ? QVariant(problem_colour_) : QVariant();
    }
    case SourceRole:
        return row.source;
    case IdRole:
        return row.id;
    case StateTextRole:
        return state_text(row);
    default:
        return {};
    }
}

// Given the working directory /v, both "b.mp4" and "a/../b.mp4" become "/v/b.mp4", so one file
// given in two ways is listed once. Links aren't resolved: a link and its target count as two
// sources.
bool SourcesModel::add(const QString& given, const QString& subdir, bool arriving)
{
    const QString source = is_web_address(given) ? given : QDir::cleanPath(QFileInfo(given).absoluteFilePath());
    if (listed_.contains(source) || given.isEmpty())
        return false;
    beginInsertRows({}, int(rows_.size()), int(rows_.size()));
    Row row;
    row.source = source;
    row.subdir = subdir;
    row.id = next_id_++;
    if (arriving)
        row.state = State::Arriving;
    listed_.insert(source, row.id);
    // Taken before the append, the size is the index the new row is about to get: 3 when there are
    // three rows.
    row_by_id_.insert(row.id, int(rows_.size()));
    rows_.append(row);
    endInsertRows();
    return true;
}

void SourcesModel::set_range(int index, const SourceRange& range, const QString& shown)
{
    Row& row = rows_[index];
    row.range = range;
    // An empty text is how state_text() and the tooltip know that the whole source is converted.
    row.range_shown = range.is_whole() ? QString() : shown;
    emit dataChanged(this->index(index), this->index(index));
}

// Lists what couldn't be taken as a Failed row. It is kept out of listed_, so the same path can
// still be added as a source, and one source can have several problem rows if the causes differ.
void SourcesModel::add_problem(const QString& source, const QString& cause)
{
    if (problems_.contains({source, cause}))
        return;
    beginInsertRows({}, int(rows_.size()), int(rows_.size()));
    Row row;
    row.source = source;
    row.state = State::Failed;
    row.detail = row.cause = cause;
    row.problem = true;
    row.id = next_id_++;
    problems_.insert({source, cause});
    row_by_id_.insert(row.id, int(rows_.size()));
    rows_.append(row);
    endInsertRows();
}

// Takes indexes in whatever order, with duplicates or out of range. Sorting from high to low puts
// equal ones side by side for std::unique and lets removal go from the end, where it doesn't shift
// the rows still to go.
void SourcesModel::remove_rows(QList<int> rows)
{
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int index) { return index < 0 || index >= rows_.size(); }),
               rows.end());
    if (rows.isEmpty())
        return;
    // Done while the rows still exist, as their source and cause are the keys. The count is also
    // right before the first rowsRemoved, on which RowActions reads any_finished().
    for (int index : std::as_const(rows)) {
        const Row& row = rows_.at(index);
        if (row.problem)
            problems_.remove({row.source, row.cause});
        else
            listed_.remove(row.source);
        if (row.state == State::Done)
            --done_;
    }
    // Runs of neighbours go together, from the last, so that a large selection is told in
    // a few removals.
    for (qsizetype i = 0; i < rows.size();) {
        // For rows 7, 6, 5, 2 the first run has i = 0 and j = 2, so 5 to 7 go in one removal; then
        // i = 3 takes row 2 alone.
        qsizetype j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] - 1)
            ++j;
        const int first = rows[j];
        const int last = rows[i];
        beginRemoveRows({}, first, last);
        rows_.remove(first, last - first + 1);
        endRemoveRows();
        i = j + 1;
    }
    // Rows behind a removed one have moved up, so the map is built anew: with ids 1, 2, 3 and the
    // first row gone, id 2 is at 0 and id 3 at 1.
    row_by_id_.clear();
    for (int index = 0; index < rows_.size(); ++index)
        row_by_id_.insert(rows_[index].id, index);
}

void SourcesModel::set_state(int index, State state, const QString& detail)
{
    if (index < 0 || index >= rows_.size())
        return;
    // Worked out before the old state is overwritten: +1 on becoming Done, -1 on leaving it, 0
    // when Done stays Done or isn't involved.
    done_ += int(state == State::Done) - int(rows_[index].state == State::Done);
    rows_[index].state = state;
    rows_[index].detail = detail;
    // Warnings belong to a conversion or its plan; a row going back to the queue starts without
    // the old ones.
    if (state == State::Waiting || state == State::Ready)
        rows_[index].warnings.clear();
    emit dataChanged(this->index(index), this->index(index));
}

int SourcesModel::row_of(int id) const { return row_by_id_.value(id, -1); }

int SourcesModel::row_of_source(const QString& given) const
{
    // Must clean the path exactly as add() does, or a listed source wouldn't be found.
    const QString source = is_web_address(given) ? given : QDir::cleanPath(QFileInfo(given).absoluteFilePath());
    const auto found = listed_.constFind(source);
    return found == listed_.cend() ? -1 : row_of(*found);
}

void SourcesModel::start_rows(const QList<int>& rows)
{
    if (rows.isEmpty())
        return;
    // Start values that cross: if no index is valid, last stays below first and no signal is sent.
    int first = int(rows_.size());
    int last = -1;
    for (int index : rows) {
        if (index < 0 || index >= rows_.size())
            continue;
        Row& row = rows_[index];
        // Has to come before the state changes, since it asks whether the row was Done.
        done_ -= int(row.state == State::Done);
        row.state = State::Waiting;
        row.detail.clear();
        row.warnings.clear();
        row.output_path.clear();
        row.log_path.clear();
        row.cause.clear();
        row.details.clear();
        first = std::min(first, index);
        last = std::max(last, index);
    }
    // One signal spans the lowest to the highest row: for 2, 5 and 9 it covers 2 to 9. Rows
    // between are merely redrawn.
    if (last >= first)
        emit dataChanged(index(first), index(last));
}

void SourcesModel::set_facts(int index, const QString& facts, const QStringList& warnings)
{
    if (index < 0 || index >= rows_.size())
        return;
    Row& row = rows_[index];
    // A row under way keeps the warnings its job reports.
    const bool waiting = row.state == State::Waiting || row.state == State::Ready;
    // Nothing new means no signal. For a row not waiting or ready the given warnings are
    // disregarded, so a difference in them alone doesn't count.
    if (row.facts == facts && (!waiting || row.warnings == warnings))
        return;
    row.facts = facts;
    if (waiting)
        row.warnings = warnings;
    emit dataChanged(this->index(index), this->index(index));
}

// Stores the results without touching the state, which set_state() changes separately.
void SourcesModel::set_result(int index, const QString& output_path, const QString& log_path, const QString& cause,
                              const QStringList& details)
{
    if (index < 0 || index >= rows_.size())
        return;
    Row& row = rows_[index];
    row.output_path = output_path;
    row.log_path = log_path;
    row.cause = cause;
    row.details = details;
    emit dataChanged(this->index(index), this->index(index));
}

QList<int> SourcesModel::finished_rows() const
{
    QList<int> rows;
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_[i].state == State::Done)
            rows << i;
    }
    return rows;
}

// Restores what start_rows() cleared. The given row must be of the same source, because listed_
// isn't changed here; keeping the id keeps row_by_id_ right.
void SourcesModel::put_back(int index, const Row& row)
{
    if (index < 0 || index >= rows_.size())
        return;
    const int id = rows_[index].id;
    done_ += int(row.state == State::Done) - int(rows_[index].state == State::Done);
    rows_[index] = row;
    rows_[index].id = id;
    emit dataChanged(this->index(index), this->index(index));
}

void SourcesModel::set_unreadable(int index, const QString& cause)
{
    // An empty cause marks the row readable again; the same cause twice sends no signal.
    if (index < 0 || index >= rows_.size() || rows_[index].unreadable == cause)
        return;
    rows_[index].unreadable = cause;
    emit dataChanged(this->index(index), this->index(index));
}

void SourcesModel::set_problem_colour(const QColor& colour)
{
    problem_colour_ = colour;
    // Just the colour role is named, so views needn't ask for the texts again.
    if (!rows_.isEmpty())
        emit dataChanged(index(0), index(int(rows_.size()) - 1), {Qt::ForegroundRole});
}

void SourcesModel::add_warning(int index, const QString& warning)
{
    // The same warning reported repeatedly in one conversion is kept once.
    if (index < 0 || index >= rows_.size() || rows_[index].warnings.contains(warning))
        return;
    rows_[index].warnings << warning;
    emit dataChanged(this->index(index), this->index(index));
}

QList<int> SourcesModel::rows_to_convert() const
{
    QList<int> rows;
    for (int i = 0; i < rows_.size(); ++i) {
        // Failed and cancelled rows pass this test, so Convert tries them again along with the
        // ready ones.
        if (rows_[i].state != State::Done && rows_[i].state != State::Arriving && !rows_[i].problem
            && rows_[i].unreadable.isEmpty())
            rows << i;
    }
    return rows;
}

QList<int> SourcesModel::unreadable_rows() const
{
    QList<int> rows;
    for (int i = 0; i < rows_.size(); ++i) {
        // The same test as in rows_to_convert() but for the last part, so a row is never in both
        // lists.
        if (rows_[i].state != State::Done && rows_[i].state != State::Arriving && !rows_[i].problem
            && !rows_[i].unreadable.isEmpty())
            rows << i;
    }
    return rows;
}

QString SourcesModel::state_text(const Row& row, bool with_warnings)
{
    // For states of a conversion begun or ended: "converting" with detail "42%" and a space gives
    // "converting 42%"; "done" with " → " gives "done → clip.mov". An empty detail leaves the word
    // alone, without a joiner.
    const auto with = [&row, with_warnings](const QString& word, const QString& joiner) {
        QString text = row.detail.isEmpty() ? word : word + joiner + row.detail;
        // A finished row keeps telling the part it was.
        if (!row.range_shown.isEmpty() && (row.state == State::Done || row.state == State::Failed || row.state == State::Cancelled))
            text += QStringLiteral(" · ") + row.range_shown;
        for (const QString& warning : row.warnings)
            text += with_warnings ? QStringLiteral(" · ") + warning : QString();
        return text;
    };
    // For rows not begun: a probe's finding replaces the word, range, facts and warnings
    // altogether, since none of them helps with a source that can't be read.
    const auto listed = [&row, with_warnings](const QString& word) {
        if (!row.unreadable.isEmpty())
            return tr("can't be read: ") + row.unreadable;
        QString text = row.range_shown.isEmpty() ? word : word + QStringLiteral(" · ") + row.range_shown;
        if (!row.facts.isEmpty())
            text += QStringLiteral(" · ") + row.facts;
        for (const QString& warning : row.warnings)
            text += with_warnings ? QStringLiteral(" · ") + warning : QString();
        return text;
    };
    switch (row.state) {
    case State::Arriving:
        return tr("arriving — waiting until it is complete");
    case State::Ready:
        return listed(tr("ready"));
    case State::Waiting:
        return listed(tr("waiting"));
    case State::Downloading:
        return with(tr("downloading"), QStringLiteral(" "));
    case State::Converting:
        return with(tr("converting"), QStringLiteral(" "));
    case State::Done:
        return with(tr("done"), QStringLiteral(" → "));
    case State::Failed:
        return with(tr("failed"), QStringLiteral(" → "));
    case State::Cancelled:
        return with(tr("cancelled"), QStringLiteral(" → "));
    }
    // Reached for a value outside the enum; the cases above all return.
    return {};
}

}  // namespace mezzanine
