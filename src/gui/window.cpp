#include "window.h"

#include "config.h"
#include "console.h"
#include "theme.h"
#include "utils.h"
#include "widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// The window's images are built into the library; a static library has to ask for them.
static void init_gui_resources() { Q_INIT_RESOURCE(resources); }

namespace mezzanine {

const QString HOME_PAGE_URL = QStringLiteral("https://git.quillbeck.dev/quillbeck/mezzanine");

namespace {

constexpr int bar_steps = 1000;

}  // namespace

DesktopHooks DesktopHooks::system()
{
    DesktopHooks hooks;
    hooks.open_file = [](QWidget* parent) { return QFileDialog::getOpenFileName(parent); };
    hooks.choose_directory = [](QWidget* parent) { return QFileDialog::getExistingDirectory(parent); };
    hooks.show_info = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::information(parent, title, text);
    };
    hooks.show_error = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::critical(parent, title, text);
    };
    hooks.open_url = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return hooks;
}

VideoConverterGUI::VideoConverterGUI(QWidget* master_window, DesktopHooks hooks, QString theme_dir,
                                     JobOptions job_defaults)
    : QObject(master_window),
      master(master_window),
      hooks_(std::move(hooks)),
      theme_dir_(theme_dir.isEmpty() ? QCoreApplication::applicationDirPath() : std::move(theme_dir)),
      job_defaults_(std::move(job_defaults)),
      theme_(std::make_unique<ColourTheme>(builtin_theme()))
{
    init_gui_resources();
    master->setObjectName(QStringLiteral("mezzanine_root"));
    master->setAttribute(Qt::WA_StyledBackground);
    master->setWindowTitle(QStringLiteral("Video Converter"));
    master->resize(600, 750);
    master->move(100, 100);
    master->installEventFilter(this);

    set_appearance(true);

    // The form from the top, 20 px in from the sides; the bar, the status line and the
    // footer at the bottom, 10 px in. Spacings are the gaps between neighbours.
    auto* column = new QVBoxLayout(master);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* form = new QVBoxLayout;
    form->setContentsMargins(20, 10, 20, 0);
    form->setSpacing(0);
    column->addLayout(form);
    const auto add = [form](QWidget* widget, int space_before, Qt::Alignment alignment = Qt::AlignHCenter) {
        form->addSpacing(space_before);
        form->addWidget(widget, 0, alignment);
    };
    const auto two_tone = [](QLabel* l) {
        l->setProperty("two_tone", true);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
    };

    mode_switch = new ToggleSwitch(QStringLiteral("Dark Mode"), master);
    mode_switch->setChecked(true);
    toggle_mode();
    connect(mode_switch, &ToggleSwitch::toggled, this, [this] { toggle_mode(); });
    add(mode_switch, 0, Qt::AlignLeft);

    label = new QLabel(QStringLiteral("Select video file or enter URL:"), master);
    add(label, 20);
    filepath_label = new QLabel(QStringLiteral("No file selected"), master);
    two_tone(filepath_label);
    add(filepath_label, 10, {});
    browse_button = new QPushButton(QStringLiteral("Browse"), master);
    connect(browse_button, &QPushButton::clicked, this, [this] { browse_file(); });
    add(browse_button, 10);

    url_label = new QLabel(QStringLiteral("URL:"), master);
    add(url_label, 20);
    url_entry = new QLineEdit(master);
    url_entry->setPlaceholderText(QStringLiteral("https://..."));
    add(url_entry, 10, {});

    quality_label = new QLabel(QStringLiteral("Quality:"), master);
    add(quality_label, 20);
    quality_menu = new QComboBox(master);
    quality_menu->addItems(config::quality_levels());
    quality_menu->setCurrentText(config::DEFAULT_QUALITY_LEVEL);
    add(quality_menu, 10);

    cookies_label = new QLabel(QStringLiteral("Cookies from Browser:"), master);
    add(cookies_label, 20);
    cookies_menu = new QComboBox(master);
    cookies_menu->addItems(QStringList{QStringLiteral("none")} + config::COOKIE_BROWSERS);
    add(cookies_menu, 10);

    output_dir_label = new QLabel(QStringLiteral("Output Directory:"), master);
    add(output_dir_label, 20);
    output_dir_button = new QPushButton(QStringLiteral("Select Directory"), master);
    connect(output_dir_button, &QPushButton::clicked, this, [this] { select_output_dir(); });
    add(output_dir_button, 10);
    output_dir_path_label = new QLabel(QStringLiteral("No directory selected"), master);
    two_tone(output_dir_path_label);
    add(output_dir_path_label, 10, {});

    convert_button = new QPushButton(QStringLiteral("Convert"), master);
    connect(convert_button, &QPushButton::clicked, this, [this] { convert(); });
    add(convert_button, 25);
    cancel_button = new QPushButton(QStringLiteral("Cancel"), master);
    cancel_button->setEnabled(false);
    connect(cancel_button, &QPushButton::clicked, this, [this] { cancel_conversion(); });
    add(cancel_button, 10);

    column->addStretch(1);

    progress = new QProgressBar(master);
    progress->setOrientation(Qt::Horizontal);
    progress->setRange(0, bar_steps);
    progress->setValue(0);
    progress->setTextVisible(false);

    status_label = new QLabel(QStringLiteral("Ready"), master);
    status_label->setAlignment(Qt::AlignCenter);
    // A long error message wraps instead of widening the window.
    status_label->setWordWrap(true);

    footer_frame = new QFrame(master);
    footer_frame->setStyleSheet(QStringLiteral("QFrame { background: transparent; }"));
    auto* footer = new QHBoxLayout(footer_frame);
    footer->setContentsMargins(10, 0, 10, 0);
    nickname_label = new QLabel(QStringLiteral("by quillbeck"), footer_frame);
    gitea_link = new LinkLabel(HOME_PAGE_URL, footer_frame);
    QFont link_font(QStringLiteral("sans-serif"), 12);
    link_font.setUnderline(true);
    gitea_link->setFont(link_font);
    gitea_link->setCursor(Qt::PointingHandCursor);
    gitea_link->setStyleSheet(QStringLiteral("color: #4077d1; font-size: 12pt;"));
    connect(gitea_link, &LinkLabel::clicked, this, [this] { open_link(QUrl(HOME_PAGE_URL)); });
    footer->addWidget(nickname_label);
    footer->addStretch(1);
    footer->addWidget(gitea_link);

    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(10, 0, 10, 10);
    bottom->setSpacing(0);
    bottom->addWidget(progress);
    bottom->addSpacing(15);
    bottom->addWidget(status_label);
    bottom->addSpacing(5);
    bottom->addWidget(footer_frame);
    column->addLayout(bottom);

    apply_theme();
}

VideoConverterGUI::~VideoConverterGUI() { conversion_thread.reset(); }

void VideoConverterGUI::open_link(const QUrl& url)
{
    if (!hooks_.open_url(url))
        print_err(QStringLiteral("Warning: Could not open '%1' in a web browser.").arg(url.toString()));
}

void VideoConverterGUI::toggle_mode() { set_appearance(mode_switch->isChecked()); }

void VideoConverterGUI::set_appearance(bool dark)
{
    appearance_ = dark ? QStringLiteral("Dark") : QStringLiteral("Light");
    const QString file_name = dark ? QStringLiteral("custom_theme_dark.json") : QStringLiteral("custom_theme_light.json");
    theme_file_ = QDir(theme_dir_).filePath(file_name);
    QString error;
    if (auto theme = load_theme(theme_file_, &error)) {
        *theme_ = std::move(*theme);
    } else {
        print_err(QStringLiteral("Warning: Could not load colour theme '%1': %2. Using built-in colours.")
                      .arg(theme_file_, error));
        *theme_ = builtin_theme();
    }
    apply_theme();
}

void VideoConverterGUI::apply_theme()
{
    const bool dark = appearance_ == QLatin1String("Dark");
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setPalette(theme_palette(*theme_, dark));
    master->setStyleSheet(theme_stylesheet(*theme_, dark));
    if (mode_switch) {
        mode_switch->set_colours(theme_->colour(QStringLiteral("switch_on"), dark),
                                 theme_->colour(QStringLiteral("switch_off"), dark),
                                 theme_->colour(QStringLiteral("switch_knob"), dark),
                                 theme_->colour(QStringLiteral("text"), dark));
    }
}

void VideoConverterGUI::browse_file()
{
    const QString path = hooks_.open_file(master);
    if (path.isEmpty())
        return;
    input_path_ = path;
    filepath_label->setText(path);
}

void VideoConverterGUI::select_output_dir()
{
    const QString dir = hooks_.choose_directory(master);
    if (dir.isEmpty())
        return;
    output_dir_ = dir;
    output_dir_path_label->setText(dir);
}

QString VideoConverterGUI::status() const { return status_label->text(); }

void VideoConverterGUI::set_status(const QString& text)
{
    if (status_label->text() == text)
        return;
    status_label->setText(text);
    emit status_changed(text);
}

bool VideoConverterGUI::job_running() const { return conversion_thread && conversion_thread->is_running(); }

void VideoConverterGUI::stop_job_and_wait()
{
    if (!conversion_thread)
        return;
    conversion_thread->stop();
    conversion_thread->wait();
}

bool VideoConverterGUI::eventFilter(QObject* watched, QEvent* event)
{
    // A window closed during a job stops it as Cancel does, so that no tool goes on
    // writing with nothing left to stop it.
    if (watched == master && event->type() == QEvent::Close && job_running())
        stop_job_and_wait();
    return QObject::eventFilter(watched, event);
}

// ---- the bar -------------------------------------------------------------------------

void VideoConverterGUI::set_bar_moving(bool moving)
{
    if (moving) {
        progress->setTextVisible(false);
        progress->setRange(0, 0);
    } else if (progress->maximum() == 0) {
        progress->setRange(0, bar_steps);
    }
}

void VideoConverterGUI::set_bar_fraction(double fraction)
{
    progress->setValue(qRound(fraction * bar_steps));
    progress->setFormat(QStringLiteral("%p%"));
    progress->setTextVisible(progress->maximum() > 0 && fraction > 0);
}

void VideoConverterGUI::show_progress_text(double fraction, std::optional<double> seconds_left)
{
    QString text = QStringLiteral("%1%").arg(qFloor(fraction * 100));
    if (seconds_left)
        text += QStringLiteral("  ·  %1 left").arg(format_clock(*seconds_left));
    progress->setFormat(text);
    progress->setTextVisible(true);
}

// ---- the job -------------------------------------------------------------------------

void VideoConverterGUI::convert()
{
    QString input_path = input_path_;
    const QString output_dir = output_dir_;
    const QString url = url_entry->text();
    const QString quality = quality_menu->currentText();

    if (!url.isEmpty()) {
        input_path.clear();
        input_path_.clear();
        filepath_label->setText(QStringLiteral("Using URL"));
    }
    if (input_path.isEmpty() && url.isEmpty()) {
        hooks_.show_error(master, QStringLiteral("Error"), QStringLiteral("Please select a file or enter a URL."));
        return;
    }
    if (output_dir.isEmpty()) {
        hooks_.show_error(master, QStringLiteral("Error"), QStringLiteral("Please select an output directory."));
        return;
    }
    if (job_running())
        return;

    convert_button->setEnabled(false);
    cancel_button->setEnabled(true);
    set_status(QStringLiteral("Starting..."));
    _run_conversion(input_path, url, output_dir, quality, cookies_menu->currentText());
}

void VideoConverterGUI::_run_conversion(const QString& input_path, const QString& url, const QString& output_dir,
                                        const QString& quality, const QString& cookies_from_browser)
{
    JobOptions options = job_defaults_;
    options.output_dir = output_dir;
    options.quality_level = quality;
    options.cookies_from_browser = cookies_from_browser;
    last_outcome_.reset();
    // The previous job has ended; it goes, and with it anything it might still report.
    conversion_thread = std::make_unique<Job>(QStringList{url.isEmpty() ? input_path : url}, options);
    Job* job = conversion_thread.get();
    connect(job, &Job::stage_changed, this, [this](int, Stage stage) { on_stage(stage); });
    connect(job, &Job::progress_changed, this, [this](int, const JobProgress& p) { _update_progress(p); });
    connect(job, &Job::item_finished, this, [this](int, const Outcome& outcome) { on_item_finished(outcome); });
    connect(job, &Job::finished, this, [this] { finish_job(); });
    job->start();
}

void VideoConverterGUI::on_stage(Stage stage)
{
    switch (stage) {
    case Stage::Downloading:
        set_status(QStringLiteral("Downloading video..."));
        set_bar_moving(true);
        break;
    case Stage::Probing:
        set_status(QStringLiteral("Converting video..."));
        set_bar_moving(false);
        break;
    case Stage::Waiting:
    case Stage::Converting:
        break;
    }
}

void VideoConverterGUI::_update_progress(const JobProgress& reported)
{
    if (!reported.fraction) {
        set_bar_moving(true);
        return;
    }
    set_bar_moving(false);
    set_bar_fraction(*reported.fraction);
    if (*reported.fraction > 0)
        show_progress_text(*reported.fraction, reported.seconds_left);
}

void VideoConverterGUI::on_item_finished(const Outcome& outcome)
{
    last_outcome_ = outcome;
    switch (outcome.kind) {
    case Outcome::Kind::Converted:
        set_status(QStringLiteral("Conversion successful!"));
        break;
    case Outcome::Kind::Failed:
        set_status(QStringLiteral("Error: ") + outcome.cause);
        break;
    case Outcome::Kind::Cancelled:
        set_status(QStringLiteral("Conversion cancelled."));
        break;
    }
}

void VideoConverterGUI::finish_job()
{
    convert_button->setEnabled(true);
    cancel_button->setEnabled(false);
    set_bar_moving(false);
    const bool converted = last_outcome_ && last_outcome_->kind == Outcome::Kind::Converted;
    set_bar_fraction(converted ? 1 : 0);
    if (status() == QLatin1String("Starting..."))
        set_status(QStringLiteral("Ready"));
    if (!last_outcome_)
        return;

    const Outcome& outcome = *last_outcome_;
    if (outcome.kind == Outcome::Kind::Converted) {
        hooks_.show_info(master, QStringLiteral("Success"), QStringLiteral("Conversion completed successfully!"));
    } else if (outcome.kind == Outcome::Kind::Failed) {
        QString text = QStringLiteral("An error occurred: ") + outcome.cause;
        if (!outcome.log_path.isEmpty()) {
            // The log of this very conversion, never one of an earlier run.
            QString read_error;
            if (const auto log = read_text_file(outcome.log_path, &read_error))
                text += QStringLiteral("\n\nLast 10 lines of log:\n") + last_lines(*log, 10);
            else
                text += QStringLiteral("\n\nCould not read log file: ") + read_error;
        } else if (!outcome.details.isEmpty()) {
            text += QStringLiteral("\n\n") + outcome.details.join(QLatin1Char('\n'));
        }
        hooks_.show_error(master, QStringLiteral("Error"), text);
    }
}

void VideoConverterGUI::cancel_conversion()
{
    set_status(QStringLiteral("Cancellation requested..."));
    // The running tool is asked to stop at once, not after the dialog.
    if (conversion_thread)
        conversion_thread->stop();
    hooks_.show_info(master, QStringLiteral("Cancel"),
                     QStringLiteral("Cancellation requested. The current operation will try to stop."));
    // Convert comes back when the job has ended, so that two jobs never overlap.
    cancel_button->setEnabled(false);
    if (!job_running())
        convert_button->setEnabled(true);
}

}  // namespace mezzanine
