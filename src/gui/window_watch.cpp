// "Watch a Folder…": the videos in a folder, and each one that arrives there complete, join
// the list as rows and are converted into the output folder, the tree kept below it.
#include "window.h"

#include "folder_watch.h"
#include "naming.h"
#include "source_probe.h"
#include "sources_model.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>

namespace mezzanine {

void VideoConverterGUI::toggle_watch()
{
    if (watch_) {
        stop_watching();
        return;
    }
    const QString remembered = QSettings().value(QStringLiteral("watch_folder")).toString();
    const QString folder = hooks_.choose_directory(master, QFileInfo(remembered).isDir() ? remembered : browse_start_dir());
    if (!folder.isEmpty())
        watch_folder(folder);
}

bool VideoConverterGUI::watch_folder(const QString& folder)
{
    const auto refuse = [this](const QString& text) {
        hooks_.show_message(master, {MessageBox::Kind::Error, tr("Error"), text, {}, {}});
        return false;
    };
    if (output_dir_.isEmpty())
        return refuse(tr("Please select an output directory first: what arrives in the watched folder is "
                                     "converted into it."));
    if (QFileInfo(folder).canonicalFilePath() == QFileInfo(output_dir_).canonicalFilePath())
        return refuse(tr("The output directory cannot be the watched folder itself; choose one beside it or "
                                     "inside it."));
    stop_watching();
    FolderWatchOptions options;
    options.settle = watch_settle_;
    options.left_out = {output_dir_};
    watch_ = std::make_unique<FolderWatch>(QFileInfo(folder).absoluteFilePath(), options);
    connect(watch_.get(), &FolderWatch::file_ready, this, &VideoConverterGUI::add_watched_file);
    // A file being written shows at once, as arriving; it converts once complete.
    connect(watch_.get(), &FolderWatch::file_arriving, this, [this](const QString& path) {
        if (watch_ && sources->row_of_source(path) < 0)
            sources->add(path, tree_below(watch_->folder(), path), true);
    });
    connect(watch_.get(), &FolderWatch::file_gone, this, [this](const QString& path) {
        const int row = sources->row_of_source(path);
        if (row >= 0 && sources->row(row).state == SourcesModel::State::Arriving)
            sources->remove_rows({row});
    });
    // A folder the watch cannot read is a row that says so, as for Add Folder.
    connect(watch_.get(), &FolderWatch::said, this, [this](const Message& message) {
        if (message.level == Level::Error && watch_)
            sources->add_problem(watch_->folder(), message.text);
    });
    connect(watch_.get(), &FolderWatch::folder_lost, this, [this](const QString& cause) {
        stop_watching();
        hooks_.show_message(master, {MessageBox::Kind::Error, tr("Watch ended"), cause, {}, {}});
    });
    QSettings().setValue(QStringLiteral("watch_folder"), watch_->folder());
    watch_button->setText(tr("Stop &Watching"));
    fit_list_buttons();
    watch_button->setToolTip(tr("Watching '%1'; click to stop.").arg(watch_->folder()));
    watch_->start();
    if (!job_running())
        set_status(watching_status());
    return true;
}

void VideoConverterGUI::stop_watching()
{
    if (!watch_)
        return;
    watch_.reset();
    // What was still arriving no longer comes.
    QList<int> arriving;
    for (int row = 0; row < sources->size(); ++row) {
        if (sources->row(row).state == SourcesModel::State::Arriving)
            arriving << row;
    }
    sources->remove_rows(arriving);
    watch_button->setText(tr("&Watch a Folder…"));
    fit_list_buttons();
    watch_button->setToolTip(watch_tip_);
    if (!job_running())
        set_status(tr("Ready"));
}

QString VideoConverterGUI::watching_folder() const { return watch_ ? watch_->folder() : QString(); }

QString VideoConverterGUI::watching_status() const
{
    return tr("Watching '%1'").arg(shown_name(watch_->folder()));
}

void VideoConverterGUI::add_watched_file(const QString& path)
{
    if (!watch_)
        return;
    const int arrived = sources->row_of_source(path);
    if (arrived >= 0 && sources->row(arrived).state == SourcesModel::State::Arriving) {
        // Complete now: probed, then converted as any listed file.
        sources->set_state(arrived, SourcesModel::State::Ready);
        probes->add(sources->row(arrived).source);
        if (job_running())
            join_running_job(arrived);
    } else {
        add_one_source(path, tree_below(watch_->folder(), path));
    }
    convert_waiting_rows();
}

void VideoConverterGUI::convert_waiting_rows()
{
    if (!watch_ || job_running() || form_locked_)
        return;
    // Nothing runs: the rows of the watched folder that have not run yet start a job of their
    // own. A row listed from elsewhere (or restored from the last window) waits for Convert.
    const QString inside = QDir(watch_->folder()).absolutePath() + QLatin1Char('/');
    QList<int> rows;
    for (int row : sources->rows_to_convert()) {
        const SourcesModel::Row& listed = sources->row(row);
        if (listed.state == SourcesModel::State::Ready && !is_web_address(listed.source)
            && QFileInfo(listed.source).absoluteFilePath().startsWith(inside))
            rows << row;
    }
    if (rows.isEmpty() || !make_output_dir_if_asked(output_dir_))
        return;
    set_form_locked(true);
    _run_conversion(rows);
}

}  // namespace mezzanine
