#include "window.h"

#include "config.h"
#include "console.h"
#include "downloader.h"
#include "estimate.h"
#include "naming.h"
#include "plan.h"
#include "source_probe.h"
#include "sources_model.h"
#include "theme.h"
#include "tools.h"
#include "utils.h"
#include "widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QStandardPaths>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QThread>
#include <QUrl>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

// The window's images are built into the library; a static library has to ask for them.
static void init_gui_resources() { Q_INIT_RESOURCE(resources); }

namespace mezzanine {

const QString HOME_PAGE_URL = QStringLiteral("https://git.quillbeck.dev/quillbeck/mezzanine");
const QString APPLICATION_ID = QStringLiteral("dev.quillbeck.Mezzanine");

namespace {

constexpr int bar_steps = 1000;
// How many written files the Success dialog names before "and N more".
constexpr int files_named = 5;

QString video_filter()
{
    QStringList patterns;
    for (const QString& extension : VIDEO_EXTENSIONS)
        patterns << QStringLiteral("*.") + extension;
    return QStringLiteral("Video files (%1);;All files (*)").arg(patterns.join(QLatin1Char(' ')));
}

// The directory of the two theme files: beside the program in the build tree, in
// share/mezzanine next to its bin when installed, or in a data directory of the system.
QString find_theme_dir()
{
    const QString program_dir = QCoreApplication::applicationDirPath();
    const QString name = QStringLiteral("custom_theme_dark.json");
    for (const QString& dir : {program_dir, QDir(program_dir).filePath(QStringLiteral("../share/mezzanine"))}) {
        if (QFileInfo::exists(QDir(dir).filePath(name)))
            return QDir::cleanPath(dir);
    }
    const QString found = QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("mezzanine/") + name);
    return found.isEmpty() ? program_dir : QFileInfo(found).path();
}

QString shown_name(const QString& source)
{
    return is_web_address(source) ? source : QFileInfo(source).fileName();
}

}  // namespace

DesktopHooks DesktopHooks::system()
{
    DesktopHooks hooks;
    hooks.open_files = [](QWidget* parent) {
        return QFileDialog::getOpenFileNames(parent, QString(), QString(), video_filter());
    };
    hooks.choose_directory = [](QWidget* parent) { return QFileDialog::getExistingDirectory(parent); };
    hooks.show_message = [](QWidget* parent, const Message& message) {
        const QMessageBox::Icon icon = message.kind == Message::Kind::Error      ? QMessageBox::Critical
                                       : message.kind == Message::Kind::Question ? QMessageBox::Question
                                                                                 : QMessageBox::Information;
        QMessageBox box(icon, message.title, message.text, QMessageBox::NoButton, parent);
        const QStringList labels = message.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : message.buttons;
        QList<QAbstractButton*> buttons;
        for (qsizetype i = 0; i < labels.size(); ++i)
            buttons << box.addButton(labels[i], i == 0 ? QMessageBox::AcceptRole
                                                       : (i == labels.size() - 1 ? QMessageBox::RejectRole
                                                                                 : QMessageBox::ActionRole));
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
        box.setEscapeButton(buttons.last());
        if (!message.details.isEmpty())
            box.setDetailedText(message.details);
        box.exec();
        return int(buttons.indexOf(box.clickedButton()));
    };
    hooks.open_url = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return hooks;
}

VideoConverterGUI::VideoConverterGUI(QWidget* master_window, DesktopHooks hooks, QString theme_dir,
                                     JobOptions job_defaults)
    : QObject(master_window),
      master(master_window),
      hooks_(std::move(hooks)),
      theme_dir_(theme_dir.isEmpty() ? find_theme_dir() : std::move(theme_dir)),
      job_defaults_(std::move(job_defaults)),
      theme_(std::make_unique<ColourTheme>(builtin_theme()))
{
    init_gui_resources();
    master->setObjectName(QStringLiteral("mezzanine_root"));
    master->setAttribute(Qt::WA_StyledBackground);
    master->setWindowTitle(QStringLiteral("Video Converter"));
    master->setWindowIcon(QIcon(QStringLiteral(":/mezzanine/icon.svg")));
    master->setAcceptDrops(true);
    master->installEventFilter(this);
    place_on(master->screen() ? master->screen()->availableGeometry() : QRect(0, 0, 1920, 1080));

    set_appearance(true);

    // The form from the top, 20 px in from the sides, in a scroll area so that every
    // control stays reachable on a small screen; the list of sources takes the height that
    // is left. The bar, the status line and the footer sit at the bottom, 10 px in.
    auto* column = new QVBoxLayout(master);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scroll_area = new QScrollArea(master);
    scroll_area->setFrameShape(QFrame::NoFrame);
    scroll_area->setWidgetResizable(true);
    scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("mezzanine_content"));
    scroll_area->setWidget(content);
    column->addWidget(scroll_area, 1);

    auto* form = new QVBoxLayout(content);
    form->setContentsMargins(20, 10, 20, 0);
    form->setSpacing(0);
    const auto add = [form](QWidget* widget, int space_before, Qt::Alignment alignment = Qt::AlignHCenter,
                            int stretch = 0) {
        form->addSpacing(space_before);
        form->addWidget(widget, stretch, alignment);
    };
    // No label in the scroll area wraps: a label that wraps makes the area size its content
    // by preferred heights, and the list would no longer give way on a small screen.
    const auto two_tone = [](QLabel* l) {
        l->setProperty("two_tone", true);
        l->setAlignment(Qt::AlignCenter);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    };

    mode_switch = new ToggleSwitch(QStringLiteral("Dark &Mode"), content);
    mode_switch->setChecked(true);
    toggle_mode();
    connect(mode_switch, &ToggleSwitch::toggled, this, [this] { toggle_mode(); });
    add(mode_switch, 0, Qt::AlignLeft);

    label = new QLabel(QStringLiteral("&Select video file or enter URL:"), content);
    add(label, 20);
    sources = new SourcesModel(this);
    auto* list = new SourceList(QStringLiteral("No file selected"), content);
    list->setObjectName(QStringLiteral("sources"));
    list->setModel(sources);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A long cause wraps in its row rather than widening the list.
    list->setWordWrap(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setMinimumHeight(56);
    list->setAcceptDrops(false);  // a drop anywhere on the window is taken by the window
    sources_view = list;
    label->setBuddy(sources_view);
    add(sources_view, 10, {}, 1);
    auto* remove = new QShortcut(QKeySequence::Delete, sources_view, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, [this] { remove_selected_sources(); });
    connect(sources, &QAbstractItemModel::rowsInserted, this, [this] { update_quality_info(); });
    connect(sources, &QAbstractItemModel::rowsRemoved, this, [this] { update_quality_info(); });
    browse_button = new QPushButton(QStringLiteral("&Browse"), content);
    connect(browse_button, &QPushButton::clicked, this, [this] { browse_file(); });
    add(browse_button, 10);

    url_label = new QLabel(QStringLiteral("&URL:"), content);
    add(url_label, 20);
    url_entry = new QLineEdit(content);
    url_entry->setPlaceholderText(QStringLiteral("https://..."));
    url_label->setBuddy(url_entry);
    connect(url_entry, &QLineEdit::returnPressed, this, [this] { add_url_from_entry(); });
    add(url_entry, 10, {});
    // Says why the text in the field was not listed; hidden while there is nothing to say.
    url_problem_label = new QLabel(content);
    url_problem_label->setObjectName(QStringLiteral("url_problem"));
    url_problem_label->setAlignment(Qt::AlignCenter);
    url_problem_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    url_problem_label->hide();
    connect(url_entry, &QLineEdit::textEdited, url_problem_label, &QLabel::hide);
    add(url_problem_label, 4, {});

    // The two menus side by side, each under its label, the quality's meaning below them.
    auto* choices = new QGridLayout;
    choices->setContentsMargins(0, 0, 0, 0);
    choices->setHorizontalSpacing(20);
    choices->setVerticalSpacing(10);
    quality_label = new QLabel(QStringLiteral("&Quality:"), content);
    choices->addWidget(quality_label, 0, 0, Qt::AlignHCenter);
    quality_menu = new QComboBox(content);
    quality_menu->addItems(config::quality_levels());
    quality_menu->setCurrentText(config::DEFAULT_QUALITY_LEVEL);
    quality_label->setBuddy(quality_menu);
    connect(quality_menu, &QComboBox::currentTextChanged, this, [this] { update_quality_info(); });
    choices->addWidget(quality_menu, 1, 0, Qt::AlignHCenter);
    cookies_label = new QLabel(QStringLiteral("Coo&kies from Browser:"), content);
    choices->addWidget(cookies_label, 0, 1, Qt::AlignHCenter);
    cookies_menu = new QComboBox(content);
    cookies_menu->addItems(QStringList{QStringLiteral("none")} + config::COOKIE_BROWSERS);
    cookies_label->setBuddy(cookies_menu);
    choices->addWidget(cookies_menu, 1, 1, Qt::AlignHCenter);
    // The menu offers what the yt-dlp in use takes: asked off the UI thread, since yt-dlp
    // takes a moment to start.
    cookie_browsers_query_.reset(QThread::create([this] {
        const QStringList taken = ytdlp_cookie_browsers();
        QMetaObject::invokeMethod(this, [this, taken] {
            for (int i = cookies_menu->count() - 1; i > 0; --i) {
                if (!taken.contains(cookies_menu->itemText(i)))
                    cookies_menu->removeItem(i);
            }
        }, Qt::QueuedConnection);
    }));
    cookie_browsers_query_->start();
    edition_label = new QLabel(QStringLiteral("&Edition:"), content);
    choices->addWidget(edition_label, 0, 2, Qt::AlignHCenter);
    edition_menu = new QComboBox(content);
    edition_menu->addItems({QStringLiteral("free"), QStringLiteral("studio")});
    edition_menu->setToolTip(QStringLiteral("DaVinci Resolve Studio decodes H.264 and H.265: those are kept, and only "
                                            "the sound is converted."));
    edition_label->setBuddy(edition_menu);
    connect(edition_menu, &QComboBox::currentTextChanged, this, [this] { update_quality_info(); });
    choices->addWidget(edition_menu, 1, 2, Qt::AlignHCenter);
    // What is made: the file for Resolve, or the way back, a file for upload; on one line
    // with the resume choice, so that the list keeps its room.
    auto* target_row = new QHBoxLayout;
    target_row->setSpacing(8);
    make_label = new QLabel(QStringLiteral("M&ake:"), content);
    make_menu = new QComboBox(content);
    make_menu->addItem(QStringLiteral("DaVinci Resolve file (.mov)"), QStringLiteral("resolve"));
    make_menu->addItem(QStringLiteral("Upload file (.mp4)"), QStringLiteral("upload"));
    make_label->setBuddy(make_menu);
    connect(make_menu, &QComboBox::currentIndexChanged, this, [this] { update_quality_info(); });
    target_row->addStretch(1);
    target_row->addWidget(make_label);
    target_row->addWidget(make_menu);
    target_row->addSpacing(16);
    form->addSpacing(20);
    form->addLayout(choices);
    quality_info_label = new QLabel(content);
    quality_info_label->setObjectName(QStringLiteral("quality_info"));
    quality_info_label->setAlignment(Qt::AlignCenter);
    quality_info_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    add(quality_info_label, 6, {});

    output_dir_label = new QLabel(QStringLiteral("&Output Directory:"), content);
    add(output_dir_label, 20);
    output_dir_button = new QPushButton(QStringLiteral("Select &Directory"), content);
    connect(output_dir_button, &QPushButton::clicked, this, [this] { select_output_dir(); });
    output_dir_label->setBuddy(output_dir_button);
    add(output_dir_button, 10);
    output_dir_path_label = new QLabel(QStringLiteral("No directory selected"), content);
    two_tone(output_dir_path_label);
    add(output_dir_path_label, 10, {});
    // Remembered: a batch that was stopped is resumed by converting the same list again.
    skip_existing_check = new QCheckBox(QStringLiteral("Skip files conver&ted before"), content);
    skip_existing_check->setChecked(QSettings().value(QStringLiteral("skip_existing"), false).toBool());
    connect(skip_existing_check, &QCheckBox::toggled, this,
            [](bool on) { QSettings().setValue(QStringLiteral("skip_existing"), on); });
    target_row->addWidget(skip_existing_check);
    target_row->addStretch(1);
    form->addSpacing(10);
    form->addLayout(target_row);

    convert_button = new QPushButton(QStringLiteral("&Convert"), content);
    connect(convert_button, &QPushButton::clicked, this, [this] { convert(); });
    add(convert_button, 20);
    cancel_button = new QPushButton(QStringLiteral("Ca&ncel"), content);
    cancel_button->setEnabled(false);
    connect(cancel_button, &QPushButton::clicked, this, [this] { cancel_conversion(); });
    add(cancel_button, 10);
    form->addSpacing(10);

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

    // Keys: Ctrl+O is Browse, Escape is Cancel during a job, Ctrl+Q closes (asking when a
    // job runs); every button and field label has its Alt mnemonic.
    connect(new QShortcut(QKeySequence::Open, master), &QShortcut::activated, this, [this] {
        if (browse_button->isEnabled())
            browse_file();
    });
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), master), &QShortcut::activated, this, [this] {
        if (cancel_button->isEnabled())
            cancel_conversion();
    });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), master), &QShortcut::activated, master,
            &QWidget::close);

    apply_theme();
    update_quality_info();
}

VideoConverterGUI::~VideoConverterGUI()
{
    if (cookie_browsers_query_)
        cookie_browsers_query_->wait();
    first_source_probe_.reset();
    conversion_thread.reset();
}

void VideoConverterGUI::place_on(const QRect& available)
{
    // The frame the window manager adds: known once the window is shown, else room for a
    // title bar.
    const QRect frame = master->frameGeometry();
    const bool framed = master->isVisible() && frame.height() > master->height();
    const int frame_width = framed ? frame.width() - master->width() : 0;
    const int frame_height = framed ? frame.height() - master->height() : 30;
    const int width = std::min(600, available.width() - frame_width);
    const int height = std::min(750, available.height() - frame_height);
    master->resize(width, height);
    const int x = std::clamp(100, available.left(),
                             std::max(available.left(), available.right() + 1 - width - frame_width));
    const int y = std::clamp(100, available.top(),
                             std::max(available.top(), available.bottom() + 1 - height - frame_height));
    master->move(x, y);
}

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
                                 theme_->colour(QStringLiteral("text"), dark),
                                 theme_->colour(QStringLiteral("focus"), dark));
    }
}

// ---- the form ------------------------------------------------------------------------

void VideoConverterGUI::browse_file() { add_sources(hooks_.open_files(master)); }

void VideoConverterGUI::select_output_dir() { set_output_dir(hooks_.choose_directory(master)); }

void VideoConverterGUI::add_sources(const QStringList& given)
{
    for (const QString& source : given) {
        if (!is_web_address(source) && QFileInfo(source).isDir()) {
            // The folder's tree is kept below the output directory.
            for (const QString& file : video_files_in(source))
                sources->add(file, tree_below(source, file));
        } else {
            sources->add(source);
        }
    }
}

void VideoConverterGUI::set_output_dir(const QString& dir)
{
    if (dir.isEmpty())
        return;
    output_dir_ = dir;
    // A long path loses its middle rather than widening the window; the tip shows it whole.
    output_dir_path_label->setText(output_dir_path_label->fontMetrics().elidedText(dir, Qt::ElideMiddle, 520));
    output_dir_path_label->setToolTip(dir);
}

bool VideoConverterGUI::set_quality(const QString& quality)
{
    if (!config::quality_levels().contains(quality))
        return false;
    quality_menu->setCurrentText(quality);
    return true;
}

bool VideoConverterGUI::set_target(const QString& target)
{
    const int index = make_menu->findData(target);
    if (index < 0)
        return false;
    make_menu->setCurrentIndex(index);
    return true;
}

bool VideoConverterGUI::set_edition(const QString& edition)
{
    if (edition_menu->findText(edition) < 0)
        return false;
    edition_menu->setCurrentText(edition);
    return true;
}

bool VideoConverterGUI::set_cookies(const QString& browser)
{
    if (cookies_menu->findText(browser) < 0)
        return false;
    cookies_menu->setCurrentText(browser);
    return true;
}

bool VideoConverterGUI::add_url_from_entry()
{
    const QString text = url_entry->text().trimmed();
    if (text.isEmpty())
        return true;
    // An http or https address with a host; text that names a local file is that file.
    const QUrl url(text, QUrl::StrictMode);
    const bool web = url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
                     && !url.host().isEmpty();
    if (web) {
        sources->add(text);
    } else if (QFileInfo(text).isFile()) {
        sources->add(QFileInfo(text).absoluteFilePath());
    } else {
        url_problem_label->setText(QStringLiteral("'%1' is not a web address").arg(text));
        url_problem_label->show();
        return false;
    }
    url_problem_label->hide();
    url_entry->clear();
    return true;
}

void VideoConverterGUI::remove_selected_sources()
{
    if (job_running())
        return;
    QList<int> rows;
    for (const QModelIndex& index : sources_view->selectionModel()->selectedRows())
        rows << index.row();
    sources->remove_rows(rows);
}

void VideoConverterGUI::set_form_locked(bool locked)
{
    for (QWidget* control : std::initializer_list<QWidget*>{sources_view, browse_button, url_entry, quality_menu,
                                                            cookies_menu, edition_menu, make_menu, output_dir_button,
                                                            skip_existing_check, convert_button})
        control->setEnabled(!locked);
    cancel_button->setEnabled(locked);
}

// What the chosen level gives for the first source: its profile, and about how many GB a
// minute of it takes, once a probe of the source has told its frame size and rate.
void VideoConverterGUI::update_quality_info()
{
    const QString quality = quality_menu->currentText();
    const QString first = sources && sources->size() > 0 ? sources->row(0).source : QString();
    if (!first_source_probe_ || first_source_probe_->path() != first) {
        first_source_.reset();
        first_source_probe_.reset();
        if (!first.isEmpty() && !is_web_address(first)) {
            first_source_probe_ = std::make_unique<SourceProbe>(first);
            connect(first_source_probe_.get(), &SourceProbe::probed, this,
                    [this](const QString& path, const MediaProbe& probe) {
                        if (first_source_probe_ && first_source_probe_->path() == path) {
                            first_source_ = std::make_unique<MediaProbe>(probe);
                            update_quality_info();
                        }
                    });
            first_source_probe_->start();
        }
    }
    const auto name = [](const QString& profile) { return QStringLiteral("DNxHR ") + profile.mid(6).toUpper(); };
    PlanOptions plan_options;
    plan_options.quality_level = quality;
    plan_options.edition = edition_named(edition_menu->currentText()).value_or(Edition::Free);
    plan_options.always_convert = always_convert_;
    plan_options.target = target_named(make_menu->currentData().toString()).value_or(Target::Resolve);
    const PlanResult planned = first_source_ ? make_plan(*first_source_, plan_options, first) : PlanResult{};
    if (planned.plan) {
        // What the plan of the first source says, and what a minute of it takes.
        const ConversionPlan& plan = *planned.plan;
        QString text = plan.ready_already ? plan.summary() + QStringLiteral(" · nothing to write")
                                          : QStringLiteral("%1 · about %2 per minute")
                                                .arg(plan.summary(), format_bytes(qint64(plan.bytes_per_second() * 60)));
        for (const QString& warning : plan.warnings)
            text += QLatin1Char('\n') + warning;
        quality_info_label->setText(text);
    } else if (first_source_) {
        quality_info_label->setText(planned.cause);
    } else if (plan_options.target == Target::Upload) {
        quality_info_label->setText(QStringLiteral("H.264 at rate factor %1, AAC sound").arg(upload_crf(quality)));
    } else {
        quality_info_label->setText(QStringLiteral("%1 up to 1080 lines, %2 above")
                                        .arg(name(*config::dnxhd_profile(quality, QStringLiteral("1080p"))),
                                             name(*config::dnxhd_profile(quality, QStringLiteral("1440p")))));
    }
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

bool VideoConverterGUI::may_close()
{
    if (!job_running())
        return true;
    Message question;
    question.kind = Message::Kind::Question;
    question.title = QStringLiteral("Quit");
    question.text = QStringLiteral("A conversion is running. Stop it and quit?\n\n"
                                   "What was converted so far stays in a valid file.");
    question.buttons = QStringList{QStringLiteral("Stop and Quit"), QStringLiteral("Keep Converting")};
    // The job may end while the question is open; what it says waits for the answer.
    asking_to_close_ = true;
    const bool quit = hooks_.show_message(master, question) == 0;
    asking_to_close_ = false;
    if (quit) {
        report_waiting_ = false;
        stop_job_and_wait();
        return true;
    }
    if (std::exchange(report_waiting_, false))
        report_outcomes();
    return false;
}

bool VideoConverterGUI::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != master)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Close:
        // A conversion is never left writing with no window to stop it.
        if (!may_close()) {
            event->ignore();
            return true;
        }
        break;
    case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        if (!job_running() && (drag->mimeData()->hasUrls() || drag->mimeData()->hasText())) {
            drag->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (job_running())
            break;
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
    if (job_running())
        return;
    // An address still in the field is what the user means to convert too; text that is
    // none stays there, with the reason under it.
    if (!add_url_from_entry())
        return;
    if (sources->size() == 0) {
        hooks_.show_message(master, {Message::Kind::Error, QStringLiteral("Error"),
                                     QStringLiteral("Please select a file or enter a URL."), {}, {}});
        return;
    }
    if (output_dir_.isEmpty()) {
        hooks_.show_message(master, {Message::Kind::Error, QStringLiteral("Error"),
                                     QStringLiteral("Please select an output directory."), {}, {}});
        return;
    }
    const QList<int> rows = sources->rows_to_convert();
    if (rows.isEmpty()) {
        hooks_.show_message(master, {Message::Kind::Information, QStringLiteral("Nothing to convert"),
                                     QStringLiteral("Every source in the list is converted already."), {}, {}});
        return;
    }
    set_form_locked(true);
    set_status(QStringLiteral("Starting..."));
    _run_conversion(rows);
}

void VideoConverterGUI::_run_conversion(const QList<int>& rows)
{
    JobOptions options = job_defaults_;
    options.output_dir = output_dir_;
    options.quality_level = quality_menu->currentText();
    options.cookies_from_browser = cookies_menu->currentText();
    options.edition = edition_named(edition_menu->currentText()).value_or(Edition::Free);
    options.target = target_named(make_menu->currentData().toString()).value_or(Target::Resolve);
    options.skip_existing = skip_existing_check->isChecked();
    options.always_convert = always_convert_;
    options.confirm_total_room = true;
    job_rows_ = rows;
    fractions_ = QList<double>(rows.size(), 0.0);
    outcomes_.clear();
    QStringList job_sources;
    for (int row : rows) {
        job_sources << sources->row(row).source;
        options.output_subdirs << sources->row(row).subdir;
        sources->set_state(row, SourcesModel::State::Waiting);
    }
    // The previous job has ended; it goes, and with it anything it might still report.
    conversion_thread = std::make_unique<Job>(job_sources, options);
    Job* job = conversion_thread.get();
    connect(job, &Job::stage_changed, this, &VideoConverterGUI::on_stage);
    connect(job, &Job::progress_changed, this, &VideoConverterGUI::_update_progress);
    connect(job, &Job::item_finished, this, &VideoConverterGUI::on_item_finished);
    connect(job, &Job::warning, this, [this](int index, const QString& text) {
        sources->add_warning(job_rows_.value(index, -1), text);
    });
    connect(job, &Job::finished, this, &VideoConverterGUI::finish_job);
    connect(job, &Job::room_short, this, [this, job](qint64 needed, qint64 free) {
        Message question;
        question.kind = Message::Kind::Question;
        question.title = QStringLiteral("Not enough space");
        question.text = QStringLiteral("The listed sources need about %1 in '%2', and %3 is free.\n\n"
                                       "Convert anyway? Each source that no longer fits then fails before it starts.")
                            .arg(format_bytes(needed), output_dir_, format_bytes(free));
        question.buttons = QStringList{QStringLiteral("Don't Convert"), QStringLiteral("Convert Anyway")};
        job->answer_room(hooks_.show_message(master, question) == 1);
    });
    job->start();
}

// "Converting video..." for one source; with the place in the batch for more.
QString VideoConverterGUI::stage_status(const QString& text) const
{
    if (job_rows_.size() <= 1)
        return text;
    return QStringLiteral("%1 (%2 of %3)").arg(text).arg(outcomes_.size() + 1).arg(job_rows_.size());
}

// A batch fills the bar as a whole: each source counts for its share, a finished one whole.
void VideoConverterGUI::show_batch_fraction()
{
    double sum = 0;
    for (double fraction : fractions_)
        sum += fraction;
    const double whole = fractions_.isEmpty() ? 0 : sum / double(fractions_.size());
    set_bar_moving(false);
    set_bar_fraction(whole);
    progress->setFormat(QStringLiteral("%1%  ·  %2 of %3 done")
                            .arg(qFloor(whole * 100))
                            .arg(outcomes_.size())
                            .arg(fractions_.size()));
    progress->setTextVisible(true);
}

void VideoConverterGUI::on_stage(int index, Stage stage)
{
    const int row = job_rows_.value(index, -1);
    switch (stage) {
    case Stage::Downloading:
        sources->set_state(row, SourcesModel::State::Downloading);
        set_status(stage_status(QStringLiteral("Downloading video...")));
        if (job_rows_.size() > 1)
            show_batch_fraction();
        else
            set_bar_moving(true);
        break;
    case Stage::Probing:
        sources->set_state(row, SourcesModel::State::Converting);
        set_status(stage_status(QStringLiteral("Converting video...")));
        if (job_rows_.size() > 1) {
            show_batch_fraction();
        } else {
            set_bar_moving(false);
            set_bar_fraction(0);
        }
        break;
    case Stage::Converting:
        break;
    }
}

void VideoConverterGUI::_update_progress(int index, const JobProgress& reported)
{
    const int row = job_rows_.value(index, -1);
    const bool batch = job_rows_.size() > 1;
    if (batch && index < fractions_.size() && reported.fraction && !reported.download)
        fractions_[index] = *reported.fraction;
    if (reported.download) {
        // The status line keeps "Downloading video..."; the bar fills when the size is known.
        const QString detail = describe_download_progress(*reported.download);
        sources->set_state(row, SourcesModel::State::Downloading, detail);
        if (batch) {
            show_batch_fraction();
            return;
        }
        if (!reported.fraction) {
            set_bar_moving(true);
            return;
        }
        set_bar_moving(false);
        set_bar_fraction(*reported.fraction);
        progress->setFormat(detail);
        progress->setTextVisible(true);
        return;
    }
    if (!reported.fraction) {
        sources->set_state(row, SourcesModel::State::Converting, format_clock(reported.position_seconds));
        if (batch)
            show_batch_fraction();
        else
            set_bar_moving(true);
        return;
    }
    QString detail = QStringLiteral("%1%").arg(qFloor(*reported.fraction * 100));
    if (reported.seconds_left)
        detail += QStringLiteral(" · %1 left").arg(format_clock(*reported.seconds_left));
    sources->set_state(row, SourcesModel::State::Converting, detail);
    if (batch) {
        show_batch_fraction();
        return;
    }
    set_bar_moving(false);
    set_bar_fraction(*reported.fraction);
    if (*reported.fraction > 0)
        show_progress_text(*reported.fraction, reported.seconds_left);
}

void VideoConverterGUI::on_item_finished(int index, const Outcome& outcome)
{
    const int row = job_rows_.value(index, -1);
    outcomes_.insert(index, outcome);
    if (index < fractions_.size())
        fractions_[index] = 1.0;
    if (job_rows_.size() > 1)
        show_batch_fraction();
    switch (outcome.kind) {
    case Outcome::Kind::Converted:
        sources->set_state(row, SourcesModel::State::Done,
                           outcome.already_compatible ? QStringLiteral("already compatible with DaVinci Resolve")
                           : outcome.already_converted ? QStringLiteral("converted before: ") + QFileInfo(outcome.output_path).fileName()
                                                       : QFileInfo(outcome.output_path).fileName());
        for (const QString& note : outcome.notes)
            sources->add_warning(row, note);
        break;
    case Outcome::Kind::Failed:
        sources->set_state(row, SourcesModel::State::Failed, outcome.cause);
        break;
    case Outcome::Kind::Cancelled:
        // A stopped conversion's playable part, under its incomplete name.
        sources->set_state(row, SourcesModel::State::Cancelled,
                           outcome.output_path.isEmpty() ? QString() : QFileInfo(outcome.output_path).fileName());
        break;
    }
}

void VideoConverterGUI::finish_job()
{
    set_form_locked(false);
    set_bar_moving(false);
    const auto count = [this](Outcome::Kind kind) {
        return std::count_if(outcomes_.cbegin(), outcomes_.cend(), [kind](const Outcome& o) { return o.kind == kind; });
    };
    const auto converted = count(Outcome::Kind::Converted);
    const auto failed = count(Outcome::Kind::Failed);
    set_bar_fraction(!outcomes_.isEmpty() && converted == outcomes_.size() ? 1 : 0);
    if (failed > 0) {
        const auto first_failure = std::find_if(outcomes_.cbegin(), outcomes_.cend(),
                                                [](const Outcome& o) { return o.kind == Outcome::Kind::Failed; });
        set_status(outcomes_.size() == 1 ? QStringLiteral("Error: ") + first_failure->cause
                                         : QStringLiteral("Error: %1 of %2 sources failed.").arg(failed).arg(outcomes_.size()));
    } else if (count(Outcome::Kind::Cancelled) > 0) {
        set_status(QStringLiteral("Conversion cancelled."));
    } else if (converted > 0) {
        set_status(QStringLiteral("Conversion successful!"));
    } else if (status() == QLatin1String("Starting...")) {
        set_status(QStringLiteral("Ready"));
    }
    if (asking_to_close_)
        report_waiting_ = true;
    else
        report_outcomes();
}

namespace {

// The warnings of the outcomes, under the message: "Notes:" and a line each.
QString notes_of(const QList<Outcome>& outcomes)
{
    QStringList lines;
    for (const Outcome& outcome : outcomes) {
        for (const QString& warning : outcome.notes + outcome.warnings)
            lines << (outcomes.size() == 1 ? warning : QStringLiteral("%1: %2").arg(shown_name(outcome.source), warning));
    }
    return lines.isEmpty() ? QString() : QStringLiteral("\n\nNotes:\n") + lines.join(QLatin1Char('\n'));
}

}  // namespace

void VideoConverterGUI::report_outcomes()
{
    QList<Outcome> converted;
    QList<Outcome> failed;
    for (const Outcome& outcome : outcomes_)
        (outcome.kind == Outcome::Kind::Converted ? converted : failed) << outcome;
    failed.erase(std::remove_if(failed.begin(), failed.end(),
                                [](const Outcome& o) { return o.kind != Outcome::Kind::Failed; }),
                 failed.end());

    if (!failed.isEmpty()) {
        const auto details_of = [](const Outcome& outcome) {
            QStringList lines = outcome.details;
            if (!outcome.log_path.isEmpty()) {
                // The log of this very conversion, never one of an earlier run.
                QString read_error;
                const auto log = read_text_file(outcome.log_path, &read_error);
                lines = QStringList{QStringLiteral("Log: ") + outcome.log_path, QString(),
                                    QStringLiteral("Last 10 lines of log:")};
                lines << (log ? without_final_line_break(last_lines(*log, 10))
                              : QStringLiteral("Could not read log file: ") + read_error);
            }
            return lines.join(QLatin1Char('\n'));
        };
        Message message;
        message.kind = Message::Kind::Error;
        message.title = QStringLiteral("Error");
        const QString notes = notes_of(outcomes_.values());
        if (outcomes_.size() == 1) {
            message.text = QStringLiteral("An error occurred: ") + failed.first().cause;
            message.details = details_of(failed.first());
        } else {
            QStringList text{QStringLiteral("Converted %1 of %2 sources.").arg(converted.size()).arg(outcomes_.size()),
                             QString(), QStringLiteral("Failed:")};
            QStringList details;
            for (const Outcome& outcome : failed) {
                text << QStringLiteral("%1: %2").arg(shown_name(outcome.source), outcome.cause);
                details << outcome.source + QLatin1Char(':') << details_of(outcome) << QString();
            }
            message.text = text.join(QLatin1Char('\n'));
            message.details = without_final_line_break(details.join(QLatin1Char('\n')));
        }
        message.text += notes;
        hooks_.show_message(master, message);
        return;
    }
    if (converted.isEmpty() || converted.size() != outcomes_.size())
        return;

    QStringList names;
    for (qsizetype i = 0; i < converted.size() && i < files_named; ++i)
        names << QFileInfo(converted[i].output_path).fileName();
    if (converted.size() > files_named)
        names << QStringLiteral("and %1 more").arg(converted.size() - files_named);
    const QString folder = QFileInfo(converted.first().output_path).absolutePath();
    Message message;
    message.title = QStringLiteral("Success");
    message.text = converted.size() == 1
                       ? QStringLiteral("Conversion completed successfully!\n\nWrote %1 in %2.").arg(names.first(), folder)
                       : QStringLiteral("Conversion completed successfully!\n\nWrote %1 files in %2:\n%3")
                             .arg(converted.size())
                             .arg(folder, names.join(QLatin1Char('\n')));
    message.text += notes_of(converted);
    message.buttons = QStringList{QStringLiteral("OK"), QStringLiteral("Open Folder")};
    if (hooks_.show_message(master, message) == 1 && !hooks_.open_url(QUrl::fromLocalFile(folder)))
        print_err(QStringLiteral("Warning: Could not open '%1' in a file manager.").arg(folder));
}

void VideoConverterGUI::cancel_conversion()
{
    set_status(QStringLiteral("Cancellation requested..."));
    // The running tool is asked to stop at once, not after the dialog.
    if (conversion_thread)
        conversion_thread->stop();
    hooks_.show_message(master, {Message::Kind::Information, QStringLiteral("Cancel"),
                                 QStringLiteral("Cancellation requested. The current operation will try to stop."),
                                 {}, {}});
    // Convert comes back when the job has ended, so that two jobs never overlap.
    cancel_button->setEnabled(false);
}

}  // namespace mezzanine
