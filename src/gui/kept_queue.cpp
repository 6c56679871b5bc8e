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

QJsonObject as_json(const KeptQueue::KeptRow& kept)
{
    QJsonObject row{{QStringLiteral("source"), kept.source}};
    if (!kept.subdir.isEmpty())
        row.insert(QStringLiteral("subdir"), kept.subdir);
    if (!kept.from.isEmpty())
        row.insert(QStringLiteral("from"), kept.from);
    if (!kept.to.isEmpty())
        row.insert(QStringLiteral("to"), kept.to);
    if (!kept.range_shown.isEmpty())
        row.insert(QStringLiteral("range_shown"), kept.range_shown);
    if (!kept.output.isEmpty()) {
        row.insert(QStringLiteral("done"), true);
        row.insert(QStringLiteral("output"), kept.output);
    }
    return row;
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

KeptQueue::KeptRow KeptQueue::kept_of(const SourcesModel::Row& row)
{
    // A folder's walk told of a problem row, and tells again; an arriving file is the
    // watch's to bring.
    if (row.problem || row.state == SourcesModel::State::Arriving)
        return {};
    KeptRow kept{row.source, row.subdir, {}, {}, row.range_shown, {}};
    if (row.range.from)
        kept.from = row.range.from->text;
    if (row.range.to)
        kept.to = row.range.to->text;
    if (row.state == SourcesModel::State::Done)
        kept.output = row.output_path;
    return kept;
}

void KeptQueue::remember_all()
{
    const SourcesModel& sources = *panels_.queue->model();
    kept_.clear();
    kept_.reserve(sources.size());
    for (int i = 0; i < sources.size(); ++i)
        kept_.insert(sources.row(i).id, kept_of(sources.row(i)));
}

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
        if (panels_.hooks->show_message(panels_.master, question) == 0) {
            restore(rows);
            // As the file holds it: written again once something kept changes.
            remember_all();
        }
    }
    // From now on the list is kept as it changes: at most once a second, and at the close.
    // A change of a row that alters nothing kept (its facts, its progress) is not written.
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
    // A row's state, range or output; its facts, a probe's answer and a running row's
    // progress change nothing that is kept, and writing the list again for them would cost
    // the window's thread a moment for each thousand rows, once a second.
    connect(sources, &QAbstractItemModel::dataChanged, this,
            [this, sources, changed](const QModelIndex& top, const QModelIndex& bottom) {
                for (int row = top.row(); row <= bottom.row() && row < sources->size(); ++row) {
                    const SourcesModel::Row& now = sources->row(row);
                    const auto written = kept_.constFind(now.id);
                    if (written == kept_.cend() || *written != kept_of(now)) {
                        changed();
                        return;
                    }
                }
            });
}

void KeptQueue::save()
{
    const QString path = queue_file();
    if (!timer_ || path.isEmpty())
        return;
    timer_->stop();
    const SourcesModel& sources = *panels_.queue->model();
    QJsonArray rows;
    for (int i = 0; i < sources.size(); ++i) {
        const KeptRow kept = kept_of(sources.row(i));
        if (!kept.source.isEmpty())
            rows.append(as_json(kept));
    }
    const QByteArray text = QJsonDocument(QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("sources"), rows}})
                                .toJson(QJsonDocument::Compact);
    // Until the list is written, every change of a row tries again.
    kept_.clear();
    if (text == saved_) {
        remember_all();
        return;
    }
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
    if (file.commit()) {
        saved_ = text;
        remember_all();
    }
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
