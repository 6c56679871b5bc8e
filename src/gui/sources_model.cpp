#include "sources_model.h"

#include "naming.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace mezzanine {

int SourcesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant SourcesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Row& row = rows_.at(index.row());
    switch (role) {
    case Qt::DisplayRole: {
        const QString name = is_web_address(row.source) ? row.source : QFileInfo(row.source).fileName();
        return QStringLiteral("%1  —  %2").arg(name, state_text(row));
    }
    case Qt::ToolTipRole: {
        QString tip = tr("Source: ") + row.source;
        if (!row.range_shown.isEmpty())
            tip += tr("\nRange: ") + row.range_shown;
        if (!row.output_path.isEmpty() && row.output_path != row.source)
            tip += tr("\nOutput: ") + row.output_path;
        return tip;
    }
    case Qt::ForegroundRole: {
        const bool problem = row.state == State::Failed
                             || (!row.unreadable.isEmpty() && (row.state == State::Ready || row.state == State::Waiting));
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

bool SourcesModel::add(const QString& given, const QString& subdir)
{
    const QString source = is_web_address(given) ? given : QDir::cleanPath(QFileInfo(given).absoluteFilePath());
    const bool listed = std::any_of(rows_.cbegin(), rows_.cend(), [&](const Row& r) { return r.source == source; });
    if (listed || given.isEmpty())
        return false;
    beginInsertRows({}, int(rows_.size()), int(rows_.size()));
    Row row;
    row.source = source;
    row.subdir = subdir;
    row.id = next_id_++;
    rows_.append(row);
    endInsertRows();
    return true;
}

void SourcesModel::set_range(int index, const SourceRange& range, const QString& shown)
{
    Row& row = rows_[index];
    row.range = range;
    row.range_shown = range.is_whole() ? QString() : shown;
    emit dataChanged(this->index(index), this->index(index));
}

void SourcesModel::add_problem(const QString& source, const QString& cause)
{
    const bool listed = std::any_of(rows_.cbegin(), rows_.cend(),
                                    [&](const Row& r) { return r.problem && r.source == source && r.cause == cause; });
    if (listed)
        return;
    beginInsertRows({}, int(rows_.size()), int(rows_.size()));
    Row row;
    row.source = source;
    row.state = State::Failed;
    row.detail = row.cause = cause;
    row.problem = true;
    row.id = next_id_++;
    rows_.append(row);
    endInsertRows();
}

void SourcesModel::remove_rows(QList<int> rows)
{
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int index : rows) {
        if (index < 0 || index >= rows_.size())
            continue;
        beginRemoveRows({}, index, index);
        rows_.removeAt(index);
        endRemoveRows();
    }
}

void SourcesModel::set_state(int index, State state, const QString& detail)
{
    if (index < 0 || index >= rows_.size())
        return;
    rows_[index].state = state;
    rows_[index].detail = detail;
    if (state == State::Waiting || state == State::Ready)
        rows_[index].warnings.clear();
    emit dataChanged(this->index(index), this->index(index));
}

int SourcesModel::row_of(int id) const
{
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_[i].id == id)
            return i;
    }
    return -1;
}

void SourcesModel::set_facts(int index, const QString& facts, const QStringList& warnings)
{
    if (index < 0 || index >= rows_.size())
        return;
    Row& row = rows_[index];
    // A row under way keeps the warnings its job reports.
    const bool waiting = row.state == State::Waiting || row.state == State::Ready;
    if (row.facts == facts && (!waiting || row.warnings == warnings))
        return;
    row.facts = facts;
    if (waiting)
        row.warnings = warnings;
    emit dataChanged(this->index(index), this->index(index));
}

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

void SourcesModel::put_back(int index, const Row& row)
{
    if (index < 0 || index >= rows_.size())
        return;
    const int id = rows_[index].id;
    rows_[index] = row;
    rows_[index].id = id;
    emit dataChanged(this->index(index), this->index(index));
}

void SourcesModel::set_unreadable(int index, const QString& cause)
{
    if (index < 0 || index >= rows_.size() || rows_[index].unreadable == cause)
        return;
    rows_[index].unreadable = cause;
    emit dataChanged(this->index(index), this->index(index));
}

void SourcesModel::set_problem_colour(const QColor& colour)
{
    problem_colour_ = colour;
    if (!rows_.isEmpty())
        emit dataChanged(index(0), index(int(rows_.size()) - 1), {Qt::ForegroundRole});
}

void SourcesModel::add_warning(int index, const QString& warning)
{
    if (index < 0 || index >= rows_.size() || rows_[index].warnings.contains(warning))
        return;
    rows_[index].warnings << warning;
    emit dataChanged(this->index(index), this->index(index));
}

QList<int> SourcesModel::rows_to_convert() const
{
    QList<int> rows;
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_[i].state != State::Done && !rows_[i].problem && rows_[i].unreadable.isEmpty())
            rows << i;
    }
    return rows;
}

QList<int> SourcesModel::unreadable_rows() const
{
    QList<int> rows;
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_[i].state != State::Done && !rows_[i].problem && !rows_[i].unreadable.isEmpty())
            rows << i;
    }
    return rows;
}

QString SourcesModel::state_text(const Row& row)
{
    const auto with = [&row](const QString& word, const QString& joiner) {
        QString text = row.detail.isEmpty() ? word : word + joiner + row.detail;
        for (const QString& warning : row.warnings)
            text += QStringLiteral(" · ") + warning;
        return text;
    };
    const auto listed = [&row](const QString& word) {
        if (!row.unreadable.isEmpty())
            return tr("can't be read: ") + row.unreadable;
        QString text = row.range_shown.isEmpty() ? word : word + QStringLiteral(" · ") + row.range_shown;
        if (!row.facts.isEmpty())
            text += QStringLiteral(" · ") + row.facts;
        for (const QString& warning : row.warnings)
            text += QStringLiteral(" · ") + warning;
        return text;
    };
    switch (row.state) {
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
    return {};
}

}  // namespace mezzanine
