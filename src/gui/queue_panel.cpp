#include "queue_panel.h"

#include "choices_panel.h"
#include "clip_files.h"
#include "converter.h"
#include "conversion.h"
#include "frame.h"
#include "job_panel.h"
#include "look.h"
#include "name_template.h"
#include "naming.h"
#include "output_folder.h"
#include "row_actions.h"
#include "source_probe.h"
#include "sources_model.h"
#include "utils.h"
#include "watch_panel.h"
#include "widgets.h"
#include "desktop.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QJsonObject>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

namespace mezzanine {

QueuePanel::QueuePanel(const Panels& panels, QObject* parent) : QObject(parent), panels_(panels)
{
    FormBuilder form(panels_.frame->queue_side(), panels_.frame->queue_gaps());
    form.layout->setContentsMargins(20, 10, 20, 0);
    build_list(form);
    build_buttons(form);
    watch_rows();
    connect(panels_.look, &Look::applied, this, [this] { take_colours(); });
}

void QueuePanel::build_list(FormBuilder& form)
{
    form.add(panels_.look->make_switch(form.content), 0, Qt::AlignLeft);
    label_ = new QLabel(tr("&Select video file or enter URL:"), form.content);
    form.add(label_, 20);
    model_ = new SourcesModel(this);
    view_ = new SourceList(tr("No file selected"), form.content);
    view_->setObjectName(QStringLiteral("sources"));
    view_->setModel(model_);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows all of one height (RowDelegate's), laid out in one pass, every one: End and the
    // scroll bar reach the last row at once however long the list, and a changed row costs
    // the list nothing but its repaint (see SourceList). A long cause wraps within its row
    // rather than widening the list; what does not fit is cut, and the row's tip holds it
    // whole.
    view_->setWordWrap(true);
    view_->setUniformItemSizes(true);
    view_->setLayoutMode(QListView::SinglePass);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setMinimumHeight(56);
    view_->setAcceptDrops(false);  // a drop anywhere on the window is taken by the window
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    view_->setAccessibleName(tr("Sources"));
    // At the first start the empty list also says what the program makes, until a source
    // is listed.
    if (!QSettings().value(QStringLiteral("introduced")).toBool()) {
        view_->set_placeholder(tr("No file selected") + QStringLiteral("\n\n")
                               + tr("Turns videos and web videos into QuickTime files with DNxHR or ProRes picture and "
                                    "PCM sound that DaVinci Resolve on Linux imports as they are."));
        connect(model_, &QAbstractItemModel::rowsInserted, view_, [list = view_] {
            QSettings().setValue(QStringLiteral("introduced"), true);
            list->set_placeholder(tr("No file selected"));
        }, Qt::SingleShotConnection);
    }
    label_->setBuddy(view_);
    form.add(view_, 10, {}, 1);
    probes_ = new ProbeQueue(2, this);
}

void QueuePanel::build_buttons(FormBuilder& form)
{
    buttons_.browse = new QPushButton(tr("&Browse"), form.content);
    connect(buttons_.browse, &QPushButton::clicked, this, [this] { browse_file(); });
    buttons_.add_folder = new QPushButton(tr("Add &Folder…"), form.content);
    buttons_.add_folder->setToolTip(tr("Adds the videos in a folder and below it; the tree is kept below the "
                                      "output directory."));
    connect(buttons_.add_folder, &QPushButton::clicked, this, [this] { browse_folder(); });
    QPushButton* watch_button = panels_.watch->button();
    buttons_.clear_finished = new QPushButton(tr("C&lear Finished"), form.content);
    buttons_.clear_finished->setToolTip(tr("Removes the rows that are done from the list."));
    // Four buttons share the row: at the buttons' usual width they would not fit, so each is
    // as wide as its label needs (in any language; see fit_to_label), and what is left is
    // shared evenly.
    buttons_.grid = new QGridLayout;
    buttons_.grid->setSpacing(6);
    for (QPushButton* button : {buttons_.browse, buttons_.add_folder, watch_button, buttons_.clear_finished})
        button->setProperty("row_of_four", true);
    set_button_rows(1);
    form.space(10);
    form.layout->addLayout(buttons_.grid);
}

void QueuePanel::set_button_rows(int rows)
{
    const QList<QPushButton*> buttons{buttons_.browse, buttons_.add_folder, panels_.watch->button(), buttons_.clear_finished};
    const int columns = rows > 1 ? 2 : 4;
    for (int i = 0; i < buttons.size(); ++i) {
        buttons_.grid->removeWidget(buttons[i]);
        buttons_.grid->addWidget(buttons[i], i / columns, i % columns);
    }
    for (int column = 0; column < 4; ++column)
        buttons_.grid->setColumnStretch(column, column < columns ? 1 : 0);
}

void QueuePanel::watch_rows()
{
    connect(probes_, &ProbeQueue::probed, this, [this](const QString& path) { on_probed(path); });
    connect(probes_, &ProbeQueue::not_probed, this, &QueuePanel::on_not_probed);
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row) {
            if (!is_web_address(model_->row(row).source) && model_->row(row).state != SourcesModel::State::Arriving)
                probes_->add(model_->row(row).source);
        }
        // Once for rows listed together: the hint follows the first row that was probed.
        if (!hint_due_) {
            hint_due_ = true;
            QTimer::singleShot(0, this, [this] {
                hint_due_ = false;
                panels_.choices->update_hint();
            });
        }
    });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] {
        panels_.choices->update_hint();
        panels_.job->update_convert();
    });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { panels_.job->update_convert(); });
    // The hint tells of the selected row.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { panels_.choices->update_hint(); });
    // While a job runs the list follows its running row, until the user scrolls it.
    connect(view_->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
        if (!following_ && panels_.conversion->running())
            user_scrolled_ = true;
    });
}

QueueParts QueuePanel::parts() const
{
    return {panels_.look->mode_switch(), label_, model_, view_, buttons_.browse, buttons_.add_folder,
            panels_.watch->button(), buttons_.clear_finished, probes_};
}

QListView* QueuePanel::view() const { return view_; }

void QueuePanel::take_colours()
{
    model_->set_problem_colour(panels_.look->colour(QStringLiteral("problem")));
    for (QPushButton* button : {buttons_.browse, buttons_.add_folder, panels_.watch->button(), buttons_.clear_finished})
        fit_to_label(button);
    view_->set_placeholder_colour(panels_.look->colour(QStringLiteral("text_disabled")));
}

void fit_to_label(QPushButton* button)
{
    button->ensurePolished();
    const QString label = QString(button->text()).remove(QLatin1Char('&'));
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(label) + 14);
}

// ---- adding sources ------------------------------------------------------------------

QString QueuePanel::browse_start_dir() const
{
    QStringList candidates;
    for (int row = model_->size() - 1; row >= 0; --row) {
        const SourcesModel::Row& r = model_->row(row);
        if (!is_web_address(r.source) && !r.problem) {
            candidates << QFileInfo(r.source).absolutePath();
            break;
        }
    }
    candidates << QSettings().value(QStringLiteral("last_source_dir")).toString()
               << QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    // The output folder is full of what the program wrote: never a place to look for sources.
    const QFileInfo output(panels_.output->dir());
    for (const QString& dir : std::as_const(candidates)) {
        const QFileInfo info(dir);
        if (!dir.isEmpty() && info.isDir() && !(output.exists() && info.canonicalFilePath() == output.canonicalFilePath()))
            return info.absoluteFilePath();
    }
    return QDir::homePath();
}

void QueuePanel::browse_file()
{
    // Files, listed at once.
    for (const QString& file : panels_.hooks->open_files(panels_.master, browse_start_dir()))
        add_one_source(file);
}

void QueuePanel::browse_folder()
{
    const QString folder = panels_.hooks->choose_directory(panels_.master, browse_start_dir());
    if (!folder.isEmpty())
        add_sources({folder});
}

void QueuePanel::add_sources(const QStringList& given, std::function<void()> then, const SourceRange& range)
{
    // Addresses, and files named as videos, are listed at once; anything else may be a
    // folder (a large tree, or a mount that is slow to answer), and the list is looked at
    // off the UI thread, its order kept. A folder's tree is kept below the output directory.
    const bool plain = std::all_of(given.cbegin(), given.cend(), [](const QString& source) {
        return is_web_address(source) || VIDEO_EXTENSIONS.contains(QFileInfo(source).suffix().toLower());
    });
    if (plain) {
        for (const QString& source : given)
            add_one_source(source, QString(), range);
        if (then)
            then();
        return;
    }
    // What a walk had to leave out (a folder it cannot read, a name that is not UTF-8) is
    // listed as a failed row, so that no file goes missing without a word.
    struct Found {
        QString source;
        QString subdir;
        QString problem;
    };
    background_.run(
        this,
        [given, output_dir = panels_.output->dir()] {
            QList<Found> found;
            for (const QString& source : given) {
                if (!is_web_address(source) && QFileInfo(source).isDir()) {
                    const FolderWalk walked = walk_video_folder(source, {output_dir});
                    for (const QString& problem : walked.problems)
                        found.append({source, QString(), problem});
                    // A camera card's clip is its picture file, which brings its sound along.
                    for (const QString& file : without_clip_sound(walked.files))
                        found.append({file, tree_below(source, file), QString()});
                } else {
                    found.append({source, QString(), QString()});
                }
            }
            return found;
        },
        [this, then = std::move(then), range](const QList<Found>& found) {
            for (const Found& one : found) {
                if (one.problem.isEmpty()) {
                    add_one_source(one.source, one.subdir, range);
                } else {
                    model_->add_problem(one.source, one.problem);
                }
            }
            if (then)
                then();
        });
}

void QueuePanel::add_one_source(const QString& source, const QString& subdir, const SourceRange& range)
{
    if (!model_->add(source, subdir))
        return;
    if (!range.is_whole())
        set_row_range(model_->size() - 1, range);
    // Browse opens here next time, also after a restart.
    if (!is_web_address(source)) {
        const QString folder = QFileInfo(source).absolutePath();
        if (folder != last_source_dir_) {
            last_source_dir_ = folder;
            QSettings().setValue(QStringLiteral("last_source_dir"), folder);
        }
    }
    if (panels_.conversion->running())
        panels_.conversion->join(model_->size() - 1);
}

// ---- the rows' facts -----------------------------------------------------------------

std::pair<std::optional<double>, std::optional<double>> length_and_rate(const MediaProbe* probe)
{
    if (!probe)
        return {};
    const auto video = chosen_video_stream(*probe);
    return {positive_number(probe->document.value(QLatin1String("format")).toObject().value(QLatin1String("duration"))),
            video ? frame_rate_of(video->value(QLatin1String("avg_frame_rate")).toString()) : std::nullopt};
}

void QueuePanel::set_row_range(int row, const SourceRange& range)
{
    const auto [length, rate] = length_and_rate(probes_->result(model_->row(row).source));
    model_->set_range(row, range, range_text(range, length, rate.value_or(25.0)));
}

std::optional<PlanResult> QueuePanel::plan_of(int row, const PlanOptions& options) const
{
    const SourcesModel::Row& r = model_->row(row);
    const MediaProbe* probe = probes_->result(r.source);
    if (!probe)
        return std::nullopt;
    return make_plan(*probe, source_plan_options(options, r.range, false, 0, false), r.source);
}

QString QueuePanel::output_of(int row, const ConversionPlan& plan) const
{
    const SourcesModel::Row& r = model_->row(row);
    if (is_web_address(r.source))
        return {};
    // As the job places it: a file found in a folder keeps its place in the tree below, and
    // its name is what the window's name template gives, where it has one.
    const QString dir = panels_.output->dir();
    const QString name_template = panels_.conversion ? panels_.conversion->job_defaults().name_template : QString();
    QString name;
    if (!name_template.isEmpty()) {
        const QString quality = quality_name(panels_.choices->plan_options().quality);
        name = expand_name_template(name_template, name_fields(plan, r.source, quality, row + 1));
    }
    return next_output_path(r.source, r.subdir.isEmpty() ? dir : join_path(dir.isEmpty() ? QStringLiteral(".") : dir, r.subdir),
                            plan, config::OUTPUT_PREFIX, name);
}

// Each row's facts follow the form's choices, and its range.
void QueuePanel::show_facts(int row, const PlanOptions& options)
{
    const SourcesModel::Row& r = model_->row(row);
    if (const std::optional<PlanResult> planned = plan_of(row, options)) {
        if (planned->plan)
            model_->set_facts(row, row_facts(*planned->plan, output_of(row, *planned->plan)), planned->plan->warnings);
        else if (!r.range.is_whole())
            model_->set_facts(row, planned->cause, {});
        if (!r.range.is_whole())
            set_row_range(row, r.range);
    }
}

void QueuePanel::refresh_facts()
{
    const PlanOptions options = panels_.choices->plan_options();
    for (int row = 0; row < model_->size(); ++row)
        show_facts(row, options);
}

void QueuePanel::on_probed(const QString& path)
{
    for (int row = 0; row < model_->size(); ++row) {
        if (model_->row(row).source == path) {
            model_->set_unreadable(row, QString());
            show_facts(row, panels_.choices->plan_options());
        }
    }
    panels_.choices->update_hint();
    panels_.rows->update();
}

// Told at once, not when the batch comes to it: the row says why, in the problem colour,
// and Convert passes it over.
void QueuePanel::on_not_probed(const QString& path, const QString& cause)
{
    for (int row = 0; row < model_->size(); ++row) {
        if (model_->row(row).source == path && model_->row(row).state != SourcesModel::State::Done)
            model_->set_unreadable(row, cause);
    }
    panels_.rows->update();
}

void QueuePanel::follow_running_row(int row)
{
    if (user_scrolled_ || row < 0)
        return;
    following_ = true;
    view_->scrollTo(model_->index(row));
    following_ = false;
}

}  // namespace mezzanine
