/*
 * Keeps at most one folder watch and turns its signals into rows and jobs. A file being written
 * becomes an Arriving row; once complete it goes through add_watched_file, and either joins the
 * running job or is started by convert_waiting_rows. job_ended looks again for rows left waiting.
 * watch_ is the one mark of a watch being on: stop() empties it, and handlers that use it test it
 * first.
 */
#include "watch_panel.h"

#include "conversion.h"
#include "desktop.h"
#include "job_panel.h"
#include "output_folder.h"
#include "queue_panel.h"

#include "folder_watch.h"
#include "naming.h"
#include "source_probe.h"
#include "sources_model.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>

namespace mezzanine {

// The window makes this panel before the queue and output panels, so nothing here may reach them
// yet; the table is held by reference, so entries filled in later are seen.
WatchPanel::WatchPanel(const Panels& panels, QWidget* side, QObject* parent) : QObject(parent), panels_(panels)
{
    button_ = new QPushButton(tr("&Watch a Folder…"), side);
    tip_ = tr("Adds the videos in a folder, and each one that arrives there complete, and converts them; "
              "files converted before are passed over.");
    button_->setToolTip(tip_);
    connect(button_, &QPushButton::clicked, this, [this] { toggle(); });
}

// Defined here because unique_ptr needs the complete FolderWatch to delete it. It does not call
// stop(), which uses the conversion: the window has deleted that by then and set its pointer to
// null.
WatchPanel::~WatchPanel() = default;

void WatchPanel::toggle()
{
    if (watch_) {
        stop();
        return;
    }
    // A remembered folder that is gone, or none yet, fails isDir(), and the dialog opens at the
    // queue's start folder.
    const QString remembered = QSettings().value(QStringLiteral("watch_folder")).toString();
    const QString folder = panels_.hooks->choose_directory(panels_.master, QFileInfo(remembered).isDir() ? remembered
                                                                                        : panels_.queue->browse_start_dir());
    if (!folder.isEmpty())
        watch_folder(folder);
}

bool WatchPanel::watch_folder(const QString& folder)
{
    const auto refuse = [this](const QString& text) {
        panels_.hooks->show_message(panels_.master, {MessageBox::Kind::Error, tr("Error"), text, {}, {}});
        return false;
    };
    const QString output_dir = panels_.output->dir();
    if (output_dir.isEmpty())
        return refuse(tr("Please select an output directory first: what arrives in the watched folder is "
                                     "converted into it."));
    // Canonical paths see through links and "..", so another spelling of the same folder is
    // refused too. An output folder not made yet has an empty one, which differs from that of an
    // existing folder.
    if (QFileInfo(folder).canonicalFilePath() == QFileInfo(output_dir).canonicalFilePath())
        return refuse(tr("The output directory cannot be the watched folder itself; choose one beside it or "
                                     "inside it."));
    // Comes after the checks, so that a refused folder leaves a running watch as it was.
    stop();
    FolderWatchOptions options;
    options.settle = settle_;
    // The output folder may lie inside the watched one; what is converted there must not come back
    // as a source.
    options.left_out = {output_dir};
    watch_ = std::make_unique<FolderWatch>(QFileInfo(folder).absoluteFilePath(), options);
    connect(watch_.get(), &FolderWatch::file_ready, this, &WatchPanel::add_watched_file);
    // A file being written shows at once, as arriving; it converts once complete.
    connect(watch_.get(), &FolderWatch::file_arriving, this, [this](const QString& path) {
        if (watch_ && panels_.queue->model()->row_of_source(path) < 0)
            panels_.queue->model()->add(path, tree_below(watch_->folder(), path), true);
    });
    // Only a row still arriving goes with its file; one in a later state stays listed.
    connect(watch_.get(), &FolderWatch::file_gone, this, [this](const QString& path) {
        const int row = panels_.queue->model()->row_of_source(path);
        if (row >= 0 && panels_.queue->model()->row(row).state == SourcesModel::State::Arriving)
            panels_.queue->model()->remove_rows({row});
    });
    // A folder the watch cannot read is a row that says so, as for Add Folder.
    connect(watch_.get(), &FolderWatch::said, this, [this](const Message& message) {
        if (message.level == Level::Error && watch_)
            panels_.queue->model()->add_problem(watch_->folder(), message.text);
    });
    connect(watch_.get(), &FolderWatch::folder_lost, this, [this](const QString& cause) {
        stop();
        panels_.hooks->show_message(panels_.master, {MessageBox::Kind::Error, tr("Watch ended"), cause, {}, {}});
    });
    QSettings().setValue(QStringLiteral("watch_folder"), watch_->folder());
    button_->setText(tr("Stop &Watching"));
    fit_to_label(button_);
    button_->setToolTip(tr("Watching '%1'; click to stop.").arg(watch_->folder()));
    // Started once the signals are connected, so that nothing it reports at the start is missed.
    watch_->start();
    if (!panels_.conversion->running())
        panels_.job->set_status(status());
    return true;
}

void WatchPanel::stop()
{
    if (!watch_)
        return;
    // The watch goes first, so that it can add no row while the arriving ones are cleared. A
    // running job and Ready rows are left alone.
    watch_.reset();
    // What was still arriving no longer comes.
    QList<int> arriving;
    // Rows are gathered, then removed in one call: with 1 and 3 arriving, removing 1 inside the
    // loop would turn 3 into 2.
    for (int row = 0; row < panels_.queue->model()->size(); ++row) {
        if (panels_.queue->model()->row(row).state == SourcesModel::State::Arriving)
            arriving << row;
    }
    panels_.queue->model()->remove_rows(arriving);
    button_->setText(tr("&Watch a Folder…"));
    fit_to_label(button_);
    button_->setToolTip(tip_);
    if (!panels_.conversion->running())
        panels_.job->set_status(tr("Ready"));
}

QString WatchPanel::folder() const { return watch_ ? watch_->folder() : QString(); }

// Needs a watch to be on, as does job_ended(), which calls it.
QString WatchPanel::status() const
{
    return tr("Watching '%1'").arg(shown_name(watch_->folder()));
}

void WatchPanel::add_watched_file(const QString& path)
{
    if (!watch_)
        return;
    const int arrived = panels_.queue->model()->row_of_source(path);
    if (arrived >= 0 && panels_.queue->model()->row(arrived).state == SourcesModel::State::Arriving) {
        // Complete now: probed, then converted as any listed file.
        panels_.queue->model()->set_state(arrived, SourcesModel::State::Ready);
        panels_.queue->probes()->add(panels_.queue->model()->row(arrived).source);
        if (panels_.conversion->running())
            panels_.conversion->join(arrived);
    } else {
        panels_.queue->add_one_source(path, tree_below(watch_->folder(), path));
    }
    convert_waiting_rows();
}

void WatchPanel::convert_waiting_rows()
{
    if (!watch_ || panels_.conversion->running() || panels_.conversion->locked())
        return;
    // Nothing runs: the rows of the watched folder that have not run yet start a job of their
    // own. A row listed from elsewhere (or restored from the last window) waits for Convert.
    const QString inside = QDir(watch_->folder()).absolutePath() + QLatin1Char('/');
    QList<int> rows;
    for (int row : panels_.queue->model()->rows_to_convert()) {
        const SourcesModel::Row& listed = panels_.queue->model()->row(row);
        if (listed.state == SourcesModel::State::Ready && !is_web_address(listed.source)
            && QFileInfo(listed.source).absoluteFilePath().startsWith(inside))
            rows << row;
    }
    if (rows.isEmpty() || !panels_.output->make_if_asked(panels_.output->dir()))
        return;
    panels_.conversion->lock(true);
    panels_.conversion->run(rows);
}

void WatchPanel::job_ended()
{
    // Set before converting, so that it cannot overwrite a status set by a job started below.
    panels_.job->set_status(status());
    // What arrived while a question held the form is converted now.
    convert_waiting_rows();
}

}  // namespace mezzanine
