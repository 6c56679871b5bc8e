#include "window.h"

#include "address_field.h"
#include "choices_panel.h"
#include "looks_panel.h"
#include "config.h"
#include "conversion.h"
#include "frame.h"
#include "job_panel.h"
#include "job_report.h"
#include "kept_queue.h"
#include "look.h"
#include "naming.h"
#include "output_folder.h"
#include "presentation.h"
#include "presets_menu.h"
#include "queue_panel.h"
#include "row_actions.h"
#include "sources_model.h"
#include "watch_panel.h"
#include "widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QDropEvent>
#include <QIcon>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

#include <utility>

// The window's images are built into the library; a static library has to ask for them.
static void init_gui_resources() { Q_INIT_RESOURCE(resources); }

namespace mezzanine {

const QString HOME_PAGE_URL = QStringLiteral("https://git.quillbeck.dev/quillbeck/mezzanine");
const QString APPLICATION_ID = QStringLiteral("dev.quillbeck.Mezzanine");

namespace {

// The directory of the two theme files (see program_data_dir); beside the program when
// they are nowhere.
QString find_theme_dir()
{
    const QString found = config::program_data_dir(QStringLiteral("custom_theme_dark.json"));
    return found.isEmpty() ? QCoreApplication::applicationDirPath() : found;
}

QRect screen_of(const QWidget* window)
{
    return window->screen() ? window->screen()->availableGeometry() : QRect(0, 0, 1920, 1080);
}

}  // namespace

VideoConverterGUI::VideoConverterGUI(QWidget* master, DesktopHooks hooks, QString theme_dir, JobOptions job_defaults)
    : QObject(master), hooks_(std::move(hooks))
{
    init_gui_resources();
    master->setObjectName(QStringLiteral("mezzanine_root"));
    master->setAttribute(Qt::WA_StyledBackground);
    master->setWindowTitle(tr("Video Converter"));
    master->setWindowIcon(QIcon(QStringLiteral(":/mezzanine/icon.svg")));
    master->setAcceptDrops(true);
    master->installEventFilter(this);

    // Each panel reaches the others through this table, once all are made.
    Panels& p = panels_;
    p.master = master;
    p.hooks = &hooks_;
    p.frame = new Frame(p, this);
    p.frame->place_on(screen_of(master));
    p.job = new JobPanel(p, this);
    p.look = new Look(master, theme_dir.isEmpty() ? find_theme_dir() : std::move(theme_dir), this);
    p.conversion = new Conversion(p, std::move(job_defaults), this);
    p.report = new JobReport(p, this);
    p.watch = new WatchPanel(p, p.frame->queue_side(), this);
    p.address = new AddressField(p, p.frame->choices_side(), this);
    p.choices = new ChoicesPanel(p, p.frame->choices_side(), this);
    p.presets = new PresetsMenu(p, p.frame->choices_side(), this);
    p.picture = new LooksPanel(p, p.frame->choices_side(), this);
    p.output = new OutputFolder(p, p.frame->choices_side(), this);
    p.queue = new QueuePanel(p, this);
    p.rows = new RowActions(p, this);
    p.kept = new KeptQueue(p, this);
    p.frame->arrange(false);
    p.frame->build_bottom();
    build_keys();
    connect(p.job, &JobPanel::status_changed, this, &VideoConverterGUI::status_changed);
    connect(p.conversion, &Conversion::quit_ready, this, &VideoConverterGUI::quit_ready);
    connect(p.job->parts().convert_button, &QPushButton::clicked, this, [this] { convert(); });

    p.look->apply();
    restore_settings();
    p.frame->fit_on(screen_of(master));
    p.job->update_convert();
    p.choices->update_hint();
    p.rows->update();
    // The first field takes the keys at once: an address can be pasted as the window opens.
    p.address->parts().url_entry->setFocus(Qt::OtherFocusReason);
}

VideoConverterGUI::~VideoConverterGUI()
{
    // The job first, stopped and waited for, and the watch; then the other panels, the last
    // made first, so that none outlives one it reaches.
    Panels& p = panels_;
    delete std::exchange(p.conversion, nullptr);
    delete std::exchange(p.watch, nullptr);
    delete std::exchange(p.kept, nullptr);
    delete std::exchange(p.rows, nullptr);
    delete std::exchange(p.queue, nullptr);
    delete std::exchange(p.output, nullptr);
    delete std::exchange(p.presets, nullptr);
    delete std::exchange(p.picture, nullptr);
    delete std::exchange(p.choices, nullptr);
    delete std::exchange(p.address, nullptr);
    delete std::exchange(p.report, nullptr);
    delete std::exchange(p.look, nullptr);
    delete std::exchange(p.job, nullptr);
    delete std::exchange(p.frame, nullptr);
}

void VideoConverterGUI::restore_settings()
{
    // What the user chose stays for the next start; the first start proposes the Videos
    // folder for the files.
    panels_.output->restore();
    panels_.choices->restore();
    panels_.presets->restore();
    panels_.picture->restore();
    panels_.look->restore();
    panels_.frame->restore_geometry();
}

void VideoConverterGUI::build_keys()
{
    QWidget* master = panels_.master;
    const JobParts job = panels_.job->parts();
    // Keys: Ctrl+O is Browse, Escape asks to cancel during a job, Ctrl+Q closes (asking when a
    // job runs); every button and field label has its Alt mnemonic.
    connect(new QShortcut(QKeySequence::Open, master), &QShortcut::activated, this,
            [this] { panels_.queue->parts().browse_button->click(); });
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), master), &QShortcut::activated, this, [this, job] {
        if (!job.cancel_button->isEnabled())
            return;
        // One stray key must not end a batch: Escape asks, and its safe answer goes on.
        MessageBox question;
        question.kind = MessageBox::Kind::Question;
        question.title = tr("Cancel");
        question.text = tr("Stop converting?\n\nWhat was converted so far stays in a valid file.");
        question.buttons = QStringList{tr("&Stop Converting"), tr("&Keep Converting")};
        question.escape_button = 1;
        question.default_button = 1;
        if (hooks_.show_message(panels_.master, question) == 0 && job.cancel_button->isEnabled())
            panels_.job->cancel_conversion();
    });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), master), &QShortcut::activated, master,
            &QWidget::close);

    // Tab follows the screen: top to bottom, left to right.
    const Parts p = parts();
    QWidget* previous = nullptr;
    for (QWidget* control : std::initializer_list<QWidget*>{
             p.mode_switch, p.sources_view, p.browse_button, p.add_folder_button, p.watch_button,
             p.clear_finished_button, p.url_entry, p.quality_menu, p.cookies_menu, p.edition_menu, p.output_dir_button,
             p.make_menu, p.codec_menu, p.proxy_menu, p.skip_existing_check, p.convert_button, p.pause_button,
             p.cancel_button}) {
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
    panels_.frame->order_presets();
}

VideoConverterGUI::Parts VideoConverterGUI::parts() const
{
    const Panels& p = panels_;
    return {p.frame->parts(), p.queue->parts(),  p.rows->parts(),    p.address->parts(), p.choices->parts(),
            p.output->parts(), p.job->parts(), {p.presets->button(), p.presets->menu(), p.presets}, {p.picture->button()},
            p.conversion->job(), p.rows, p.job};
}

// ---- the form filled from outside ----------------------------------------------------

void VideoConverterGUI::add_sources(const QStringList& sources, std::function<void()> then, const SourceRange& range)
{
    panels_.queue->add_sources(sources, std::move(then), range);
}

void VideoConverterGUI::set_output_dir(const QString& dir) { panels_.output->set_dir(dir); }
void VideoConverterGUI::offer_output_dir(const QString& dir) { panels_.output->offer(dir); }
bool VideoConverterGUI::set_quality(const QString& quality)
{
    return config::quality_levels().contains(quality) && ChoicesPanel::choose(parts().quality_menu, quality);
}
bool VideoConverterGUI::set_cookies(const QString& browser) { return ChoicesPanel::choose(parts().cookies_menu, browser); }
bool VideoConverterGUI::set_edition(const QString& edition) { return ChoicesPanel::choose(parts().edition_menu, edition); }
bool VideoConverterGUI::set_target(const QString& target) { return ChoicesPanel::choose(parts().make_menu, target); }
bool VideoConverterGUI::set_codec(const QString& codec) { return ChoicesPanel::choose(parts().codec_menu, codec); }
bool VideoConverterGUI::set_proxy(const QString& size) { return ChoicesPanel::choose(parts().proxy_menu, size); }
bool VideoConverterGUI::set_proxy_codec(const QString& codec) { return panels_.choices->set_proxy_codec(codec); }
void VideoConverterGUI::set_always_convert(bool on) { panels_.choices->set_always_convert(on); }
void VideoConverterGUI::set_skip_existing(bool on) { parts().skip_existing_check->setChecked(on); }
void VideoConverterGUI::set_picture_and_sound(const PlanOptions& options)
{
    const PictureLooks& looks = options.looks;
    if (!looks.lut.isEmpty() || !looks.proxy_lut.isEmpty() || looks.burn_in)
        panels_.picture->set_looks(looks);
    if (options.tracks.chosen())
        panels_.picture->set_tracks(options.tracks);
}

// ---- what the window tells -----------------------------------------------------------

void VideoConverterGUI::place_on(const QRect& available) { panels_.frame->place_on(available); }
void VideoConverterGUI::fit_on(const QRect& available) { panels_.frame->fit_on(available); }
bool VideoConverterGUI::wide() const { return panels_.frame->wide(); }
QString VideoConverterGUI::appearance() const { return panels_.look->appearance(); }
QString VideoConverterGUI::theme_file() const { return panels_.look->theme_file(); }
QString VideoConverterGUI::output_dir() const { return panels_.output->dir(); }
QString VideoConverterGUI::status() const { return panels_.job->status(); }
bool VideoConverterGUI::job_running() const { return panels_.conversion->running(); }
QString VideoConverterGUI::watching_folder() const { return panels_.watch->folder(); }
void VideoConverterGUI::set_watch_settle(std::chrono::milliseconds settle) { panels_.watch->set_settle(settle); }

// ---- the job -------------------------------------------------------------------------

void VideoConverterGUI::convert()
{
    if (job_running())
        return;
    AddressField* address = panels_.address;
    SourcesModel* sources = panels_.queue->model();
    // An address still in the field is what the user means to convert too; text that is
    // none stays there, with the reason under it. A folder there is walked first, off the UI
    // thread, and Convert goes on once its files are listed.
    const QFileInfo typed(typed_path(address->text()));
    if (!address->text().trimmed().isEmpty() && !is_web_address(address->text().trimmed()) && typed.isDir()) {
        address->clear();
        add_sources({typed.absoluteFilePath()}, [this] { convert(); });
        return;
    }
    if (!address->submit())
        return;
    const auto error = [this](const QString& text) {
        hooks_.show_message(panels_.master, {MessageBox::Kind::Error, tr("Error"), text, {}, {}});
    };
    if (sources->size() == 0)
        return error(tr("Please select a file or enter a URL."));
    if (output_dir().isEmpty())
        return error(tr("Please select an output directory."));
    const QList<int> rows = sources->rows_to_convert();
    // What can't be read is passed over, and the final message says so.
    QStringList unreadable;
    for (int row : sources->unreadable_rows())
        unreadable << QStringLiteral("%1: %2").arg(shown_name(sources->row(row).source), sources->row(row).unreadable);
    if (rows.isEmpty()) {
        hooks_.show_message(panels_.master, {MessageBox::Kind::Information, tr("Nothing to convert"),
                                             unreadable.isEmpty() ? tr("Every source in the list is converted already.")
                                                                  : tr("No source in the list is left to convert; these "
                                                                       "can't be read:\n")
                                                                        + unreadable.join(QLatin1Char('\n')),
                                             {}, {}});
        return;
    }
    // A LUT changed or gone since it was chosen, text for a clip that is not a review copy,
    // channels split for a file of one sound track.
    const PlanOptions chosen = panels_.choices->plan_options();
    if (const auto problem = looks_problem(chosen))
        return error(*problem);
    if (const auto problem = tracks_problem(chosen))
        return error(*problem);
    if (!panels_.output->make_if_asked(output_dir()))
        return;
    panels_.conversion->start(rows, unreadable);
}

void VideoConverterGUI::keep_queue(bool offer) { panels_.kept->keep(offer); }

void VideoConverterGUI::stop_job_and_wait() { panels_.conversion->stop_and_wait(); }

void VideoConverterGUI::end_on_signal(int signal_number)
{
    // The program is ending: nothing more is asked or told in a box (the job's end, a
    // cancelled source), each answered as Escape would answer it.
    hooks_.show_message = [](QWidget*, const MessageBox& message) { return message.escape_button; };
    stop_job_and_wait();
    // A question open when the signal came (closing, cancelling, the room) would hold the
    // window: each is closed as Escape closes it, which gives its safe answer; a box that
    // refuses to close is hidden, which ends its wait all the same.
    for (int open = 0; open < 16; ++open) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (!modal->close())
            modal->hide();
    }
    emit ended_by_signal(128 + signal_number);
}

bool VideoConverterGUI::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != panels_.master)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Close:
        // A conversion is never left writing with no window to stop it.
        if (!panels_.conversion->may_close()) {
            event->ignore();
            return true;
        }
        panels_.frame->save_geometry();
        panels_.kept->save();
        break;
    case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        if (drag->mimeData()->hasUrls() || drag->mimeData()->hasText()) {
            drag->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        // What is dropped during a job joins it.
        auto* drop = static_cast<QDropEvent*>(event);
        QStringList dropped;
        for (const QUrl& url : drop->mimeData()->urls()) {
            if (url.isLocalFile())
                dropped << url.toLocalFile();
            else if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
                dropped << url.toString();
        }
        if (dropped.isEmpty() && is_web_address(drop->mimeData()->text().trimmed()))
            dropped << drop->mimeData()->text().trimmed();
        add_sources(dropped);
        drop->acceptProposedAction();
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace mezzanine
