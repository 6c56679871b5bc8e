#include "kept_queue.h"

#include "desktop.h"
#include "job_panel.h"
#include "queue_panel.h"

#include "config.h"
#include "sources_model.h"
#include "utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>

namespace mezzanine {

namespace {

QString queue_file()
{
    const QString dir = config::state_directory();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("queue.json"));
}

// The list as it is kept: each source with its folder below the output directory, its range
// as typed, and for a done one the file it made.
QByteArray queue_text(const SourcesModel& sources)
{
    QJsonArray rows;
    for (int i = 0; i < sources.size(); ++i) {
        const SourcesModel::Row& row = sources.row(i);
        // A folder's walk told of a problem row, and tells again; an arriving file is the
        // watch's to bring.
        if (row.problem || row.state == SourcesModel::State::Arriving)
            continue;
        QJsonObject kept{{QStringLiteral("source"), row.source}};
        if (!row.subdir.isEmpty())
            kept.insert(QStringLiteral("subdir"), row.subdir);
        if (row.range.from)
            kept.insert(QStringLiteral("from"), row.range.from->text);
        if (row.range.to)
            kept.insert(QStringLiteral("to"), row.range.to->text);
        if (!row.range_shown.isEmpty())
            kept.insert(QStringLiteral("range_shown"), row.range_shown);
        if (row.state == SourcesModel::State::Done && !row.output_path.isEmpty()) {
            kept.insert(QStringLiteral("done"), true);
            kept.insert(QStringLiteral("output"), row.output_path);
        }
        rows.append(kept);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("sources"), rows}})
        .toJson(QJsonDocument::Compact);
}

QJsonArray kept_rows()
{
    // Never followed through a link nor waited on (a FIFO at its name would hold the window
    // before it shows), and no larger than a list of a million rows.
    if (queue_file().isEmpty())
        return {};
    const auto kept = read_state_file(queue_file(), 512LL * 1024 * 1024);
    if (!kept)
        return {};
    return QJsonDocument::fromJson(*kept).object().value(QStringLiteral("sources")).toArray();
}

}  // namespace

KeptQueue::KeptQueue(const Panels& panels, QObject* parent) : QObject(parent), panels_(panels) {}

void KeptQueue::keep(bool offer)
{
    const QJsonArray rows = offer ? kept_rows() : QJsonArray();
    if (!rows.isEmpty()) {
        MessageBox question;
        question.kind = MessageBox::Kind::Question;
        question.title = tr("Restore");
        question.text = rows.size() == 1 ? tr("Restore the source of the last session?")
                                         : tr("Restore the %1 sources of the last session?").arg(rows.size());
        question.buttons = QStringList{tr("&Restore"), tr("Start &Empty")};
        question.escape_button = 1;
        question.default_button = 0;
        if (panels_.hooks->show_message(panels_.master, question) == 0)
            restore(rows);
    }
    // From now on the list is kept as it changes: at most once a second, and at the close.
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, [this] { save(); });
    const auto changed = [this] {
        if (!timer_->isActive())
            timer_->start();
    };
    SourcesModel* sources = panels_.queue->model();
    connect(sources, &QAbstractItemModel::rowsInserted, this, changed);
    connect(sources, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(sources, &QAbstractItemModel::modelReset, this, changed);
    // A row's state, range or output: what progress says of a running row changes nothing
    // that is kept, and is written at most once a second anyway.
    connect(sources, &QAbstractItemModel::dataChanged, this, changed);
}

void KeptQueue::save()
{
    const QString path = queue_file();
    if (!timer_ || path.isEmpty())
        return;
    timer_->stop();
    const QByteArray text = queue_text(*panels_.queue->model());
    if (text == saved_)
        return;
    // A private folder and file: the list names the user's files and addresses.
    if (!make_private_dir(QFileInfo(path).absolutePath()))
        return;
    // A link at its name is replaced, never written through (a saved file follows links).
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(text);
    if (file.commit())
        saved_ = text;
}

void KeptQueue::restore(const QJsonArray& rows)
{
    SourcesModel* sources = panels_.queue->model();
    for (const QJsonValue& value : rows) {
        const QJsonObject kept = value.toObject();
        const QString source = kept.value(QStringLiteral("source")).toString();
        if (source.isEmpty() || !sources->add(source, kept.value(QStringLiteral("subdir")).toString()))
            continue;
        const int row = sources->size() - 1;
        SourceRange range;
        range.from = time_point_named(kept.value(QStringLiteral("from")).toString());
        range.to = time_point_named(kept.value(QStringLiteral("to")).toString());
        if (!range.is_whole())
            sources->set_range(row, range, kept.value(QStringLiteral("range_shown")).toString());
        // A done one stays done while what it made is there; else it is converted again.
        const QString output = kept.value(QStringLiteral("output")).toString();
        if (kept.value(QStringLiteral("done")).toBool() && QFileInfo(output).isFile()) {
            sources->set_result(row, output, {}, {}, {});
            sources->set_state(row, SourcesModel::State::Done, QFileInfo(output).fileName());
        }
    }
    panels_.job->update_convert();
}

}  // namespace mezzanine
