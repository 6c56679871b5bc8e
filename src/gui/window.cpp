#include "window.h"

#include "config.h"
#include "console.h"
#include "downloader.h"
#include "estimate.h"
#include "naming.h"
#include "plan.h"
#include "background.h"
#include "source_probe.h"
#include "sources_model.h"
#include "theme.h"
#include "tools.h"
#include "utils.h"
#include "widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QStandardPaths>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QMimeData>
#include <QSettings>
#include <QUrl>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

// The window's images are built into the library; a static library has to ask for them.
static void init_gui_resources() { Q_INIT_RESOURCE(resources); }

namespace mezzanine {

const QString HOME_PAGE_URL = QStringLiteral("https://git.quillbeck.dev/quillbeck/mezzanine");
const QString APPLICATION_ID = QStringLiteral("dev.quillbeck.Mezzanine");

namespace {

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

}  // namespace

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
    // Tab goes from control to control, never to the area itself, where focus would not show.
    scroll_area->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("mezzanine_content"));
    scroll_area->setWidget(content);
    column->addWidget(scroll_area, 1);

    auto* form = new QVBoxLayout(content);
    form->setContentsMargins(20, 10, 20, 0);
    form->setSpacing(0);
    // The gaps between the rows close up on a short screen (see fit_spacing).
    const auto space = [this, form](int height) {
        auto* gap = new QSpacerItem(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
        form->addSpacerItem(gap);
        gaps_.append({gap, height});
    };
    const auto add = [form, space](QWidget* widget, int space_before, Qt::Alignment alignment = Qt::AlignHCenter,
                                   int stretch = 0) {
        space(space_before);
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
    set_appearance(true);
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
    // A changed row makes the list lay its rows out again (their heights follow their
    // text): in batches, so that a long list never holds the UI thread up for long.
    list->setLayoutMode(QListView::Batched);
    list->setBatchSize(50);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setMinimumHeight(56);
    list->setAcceptDrops(false);  // a drop anywhere on the window is taken by the window
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    sources_view = list;
    label->setBuddy(sources_view);
    add(sources_view, 10, {}, 1);
    probes = new ProbeQueue(2, this);
    connect(probes, &ProbeQueue::probed, this, [this](const QString& path) { on_probed(path); });
    connect(probes, &ProbeQueue::not_probed, this, &VideoConverterGUI::on_not_probed);
    connect(sources, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row) {
            if (!is_web_address(sources->row(row).source))
                probes->add(sources->row(row).source);
        }
        update_quality_info();
    });
    connect(sources, &QAbstractItemModel::rowsRemoved, this, [this] {
        update_quality_info();
        update_convert_enabled();
    });
    connect(sources, &QAbstractItemModel::rowsInserted, this, [this] { update_convert_enabled(); });

    // What can be done with the selected rows: a menu on the right button, the Menu key
    // and Shift+F10; Delete removes, a double click opens.
    const auto action = [this](const QString& text, void (VideoConverterGUI::*slot)()) {
        auto* made = new QAction(text, this);
        connect(made, &QAction::triggered, this, slot);
        return made;
    };
    open_action = action(QStringLiteral("&Open"), &VideoConverterGUI::open_selected);
    show_in_folder_action = action(QStringLiteral("Show in &Folder"), &VideoConverterGUI::show_selected_in_folder);
    details_action = action(QStringLiteral("Show &Log/Details"), &VideoConverterGUI::show_selected_details);
    convert_again_action = action(QStringLiteral("Convert &Again"), &VideoConverterGUI::convert_selected_again);
    remove_action = action(QStringLiteral("&Remove"), &VideoConverterGUI::remove_selected_sources);
    cancel_row_action = action(QStringLiteral("&Cancel"), &VideoConverterGUI::cancel_selected);
    cancel_row_action->setToolTip(QStringLiteral("Stops this source; the rest of the batch goes on."));
    remove_action->setShortcut(QKeySequence::Delete);
    remove_action->setShortcutContext(Qt::WidgetShortcut);
    sources_view->addAction(remove_action);
    clear_finished_action = action(QStringLiteral("Clear Fi&nished"), &VideoConverterGUI::clear_finished);
    connect(list, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { show_row_menu(pos); });
    const auto menu_from_keyboard = [this] {
        const QModelIndex current = sources_view->currentIndex();
        show_row_menu(current.isValid() ? sources_view->visualRect(current).center() : QPoint(8, 8));
    };
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        auto* shortcut = new QShortcut(key, sources_view, nullptr, nullptr, Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, menu_from_keyboard);
    }
    connect(list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        sources_view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        open_selected();
    });
    connect(sources_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { update_row_actions(); });
    connect(sources, &QAbstractItemModel::dataChanged, this, [this] { update_row_actions(); });
    connect(sources, &QAbstractItemModel::rowsRemoved, this, [this] { update_row_actions(); });
    // While a job runs the list follows its running row, until the user scrolls it.
    connect(sources_view->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
        if (!following_ && job_running())
            user_scrolled_ = true;
    });

    auto* list_buttons = new QHBoxLayout;
    list_buttons->setSpacing(10);
    browse_button = new QPushButton(QStringLiteral("&Browse"), content);
    connect(browse_button, &QPushButton::clicked, this, [this] { browse_file(); });
    add_folder_button = new QPushButton(QStringLiteral("Add &Folder…"), content);
    add_folder_button->setToolTip(QStringLiteral("Adds the videos in a folder and below it; the tree is kept below the "
                                                 "output directory."));
    connect(add_folder_button, &QPushButton::clicked, this, [this] { browse_folder(); });
    clear_finished_button = new QPushButton(QStringLiteral("C&lear Finished"), content);
    clear_finished_button->setToolTip(QStringLiteral("Removes the rows that are done from the list."));
    connect(clear_finished_button, &QPushButton::clicked, this, [this] { clear_finished(); });
    list_buttons->addStretch(1);
    list_buttons->addWidget(browse_button);
    list_buttons->addWidget(add_folder_button);
    list_buttons->addWidget(clear_finished_button);
    list_buttons->addStretch(1);
    space(10);
    form->addLayout(list_buttons);

    url_label = new QLabel(QStringLiteral("&URL:"), content);
    add(url_label, 20);
    url_entry = new QLineEdit(content);
    url_entry->setPlaceholderText(QStringLiteral("https://..."));
    url_label->setBuddy(url_entry);
    connect(url_entry, &QLineEdit::returnPressed, this, [this] { add_url_from_entry(); });
    connect(url_entry, &QLineEdit::textChanged, this, [this] { update_convert_enabled(); });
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
    connect(quality_menu, &QComboBox::currentTextChanged, this, [this] {
        update_quality_info();
        refresh_facts();
    });
    choices->addWidget(quality_menu, 1, 0, Qt::AlignHCenter);
    cookies_label = new QLabel(QStringLiteral("Coo&kies from Browser:"), content);
    choices->addWidget(cookies_label, 0, 1, Qt::AlignHCenter);
    cookies_menu = new QComboBox(content);
    cookies_menu->addItems(QStringList{QStringLiteral("none")} + config::COOKIE_BROWSERS);
    cookies_label->setBuddy(cookies_menu);
    choices->addWidget(cookies_menu, 1, 1, Qt::AlignHCenter);
    // The menu offers what the yt-dlp in use takes: asked off the UI thread, since yt-dlp
    // takes a moment to start.
    background_.run(this, [] { return ytdlp_cookie_browsers(); }, [this](const QStringList& taken) {
        for (int i = cookies_menu->count() - 1; i > 0; --i) {
            if (!taken.contains(cookies_menu->itemText(i)))
                cookies_menu->removeItem(i);
        }
    });
    edition_label = new QLabel(QStringLiteral("&Edition:"), content);
    choices->addWidget(edition_label, 0, 2, Qt::AlignHCenter);
    edition_menu = new QComboBox(content);
    edition_menu->addItems({QStringLiteral("free"), QStringLiteral("studio")});
    edition_menu->setToolTip(QStringLiteral("DaVinci Resolve Studio decodes H.264 and H.265: those are kept, and only "
                                            "the sound is converted."));
    edition_label->setBuddy(edition_menu);
    connect(edition_menu, &QComboBox::currentTextChanged, this, [this] {
        update_quality_info();
        refresh_facts();
    });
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
    connect(make_menu, &QComboBox::currentIndexChanged, this, [this] {
        update_edition_choice();
        update_quality_info();
        refresh_facts();
    });
    target_row->addStretch(1);
    target_row->addWidget(make_label);
    target_row->addWidget(make_menu);
    target_row->addSpacing(16);
    space(20);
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
    target_row->addWidget(skip_existing_check);
    target_row->addStretch(1);
    space(10);
    form->addLayout(target_row);

    space(10);

    // Convert and Cancel sit below the form, out of the scroll area: on the smallest screen
    // they stay in view, and the form above them scrolls.
    convert_button = new QPushButton(QStringLiteral("&Convert"), master);
    connect(convert_button, &QPushButton::clicked, this, [this] { convert(); });
    cancel_button = new QPushButton(QStringLiteral("Ca&ncel"), master);
    cancel_button->setEnabled(false);
    connect(cancel_button, &QPushButton::clicked, this, [this] { cancel_conversion(); });
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    actions->addStretch(1);
    actions->addWidget(convert_button);
    actions->addWidget(cancel_button);
    actions->addStretch(1);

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
    gitea_link->setObjectName(QStringLiteral("home_link"));
    connect(gitea_link, &LinkLabel::clicked, this, [this] { open_link(QUrl(HOME_PAGE_URL)); });
    footer->addWidget(nickname_label);
    footer->addStretch(1);
    footer->addWidget(gitea_link);

    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(10, 0, 10, 10);
    bottom->setSpacing(0);
    bottom->addSpacing(10);
    bottom->addLayout(actions);
    bottom->addSpacing(12);
    bottom->addWidget(progress);
    bottom->addSpacing(15);
    bottom->addWidget(status_label);
    bottom->addSpacing(5);
    bottom->addWidget(footer_frame);
    column->addLayout(bottom);

    // Keys: Ctrl+O is Browse, Escape is Cancel during a job, Ctrl+Q closes (asking when a
    // job runs); every button and field label has its Alt mnemonic.
    connect(new QShortcut(QKeySequence::Open, master), &QShortcut::activated, this, [this] { browse_file(); });
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), master), &QShortcut::activated, this, [this] {
        if (cancel_button->isEnabled())
            cancel_conversion();
    });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), master), &QShortcut::activated, master,
            &QWidget::close);

    // Tab follows the screen: top to bottom, left to right.
    QWidget* previous = nullptr;
    for (QWidget* control : std::initializer_list<QWidget*>{
             mode_switch, sources_view, browse_button, add_folder_button, clear_finished_button, url_entry,
             quality_menu, cookies_menu, edition_menu, output_dir_button, make_menu, skip_existing_check,
             convert_button, cancel_button}) {
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }

    apply_theme();
    restore_settings();
    update_convert_enabled();
    update_quality_info();
    update_row_actions();
    // The first field takes the keys at once: an address can be pasted as the window opens.
    url_entry->setFocus(Qt::OtherFocusReason);
}

VideoConverterGUI::~VideoConverterGUI() { conversion_thread.reset(); }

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

void VideoConverterGUI::fit_spacing()
{
    // Below 700 pixels the form's gaps are halved, so that a 1024×600 screen shows it whole.
    const bool short_screen = master->height() < 700;
    for (const auto& [gap, height] : std::as_const(gaps_))
        gap->changeSize(0, short_screen ? height / 2 : height, QSizePolicy::Minimum, QSizePolicy::Fixed);
    if (scroll_area && scroll_area->widget() && scroll_area->widget()->layout())
        scroll_area->widget()->layout()->invalidate();
}

void VideoConverterGUI::open_link(const QUrl& url) { open_or_say(url, QStringLiteral("address")); }

void VideoConverterGUI::open_or_say(const QUrl& url, const QString& what)
{
    if (!hooks_.open_url(url))
        say_not_opened(url.isLocalFile() ? url.toLocalFile() : url.toString(), what);
}

void VideoConverterGUI::say_not_opened(const QString& path, const QString& what)
{
    MessageBox message;
    message.kind = MessageBox::Kind::Information;
    message.title = QStringLiteral("Could not open");
    message.text = QStringLiteral("No program on this desktop opened the %1:\n\n%2\n\n"
                                  "Copy the path to open it in a program of your choice.")
                       .arg(what, path);
    message.buttons = QStringList{QStringLiteral("Copy &Path"), QStringLiteral("&Close")};
    message.escape_button = 1;
    if (hooks_.show_message(master, message) == 0)
        QGuiApplication::clipboard()->setText(path);
}

void VideoConverterGUI::toggle_mode()
{
    set_appearance(mode_switch->isChecked());
    QSettings().setValue(QStringLiteral("appearance"), appearance_.toLower());
}

void VideoConverterGUI::set_appearance(bool dark)
{
    appearance_ = dark ? QStringLiteral("Dark") : QStringLiteral("Light");
    const QString file_name = dark ? QStringLiteral("custom_theme_dark.json") : QStringLiteral("custom_theme_light.json");
    theme_file_ = QDir(theme_dir_).filePath(file_name);
    QString error;
    if (auto theme = load_theme(theme_file_, &error)) {
        *theme_ = std::move(*theme);
    } else {
        print_warning(QStringLiteral("Could not load colour theme '%1': %2. Using built-in colours.").arg(theme_file_, error));
        *theme_ = builtin_theme();
    }
    apply_theme();
}

void VideoConverterGUI::apply_theme()
{
    const bool dark = appearance_ == QLatin1String("Dark");
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setPalette(theme_palette(*theme_, dark));
    if (sources)
        sources->set_problem_colour(theme_->colour(QStringLiteral("problem"), dark));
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

void VideoConverterGUI::restore_settings()
{
    // What the user chose stays for the next start; the first start proposes the Videos
    // folder for the files.
    QSettings settings;
    const QString dir = settings.value(QStringLiteral("output_dir")).toString();
    set_output_dir(dir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) : dir);
    set_quality(settings.value(QStringLiteral("quality")).toString());
    set_edition(settings.value(QStringLiteral("edition")).toString());
    set_target(settings.value(QStringLiteral("target")).toString());
    set_cookies(settings.value(QStringLiteral("cookies")).toString());
    skip_existing_check->setChecked(settings.value(QStringLiteral("skip_existing"), false).toBool());
    if (settings.value(QStringLiteral("appearance")).toString() == QLatin1String("light"))
        mode_switch->setChecked(false);
    const QByteArray geometry = settings.value(QStringLiteral("geometry")).toByteArray();
    if (!geometry.isEmpty())
        master->restoreGeometry(geometry);
    const auto remember = [](const char* key) {
        return [key](const QString& value) { QSettings().setValue(QLatin1String(key), value); };
    };
    connect(quality_menu, &QComboBox::currentTextChanged, this, remember("quality"));
    connect(edition_menu, &QComboBox::currentTextChanged, this, remember("edition"));
    connect(make_menu, &QComboBox::currentIndexChanged, this,
            [this] { QSettings().setValue(QStringLiteral("target"), make_menu->currentData().toString()); });
    connect(cookies_menu, &QComboBox::activated, this, [this] { QSettings().setValue(QStringLiteral("cookies"), cookies_menu->currentText()); });
    connect(skip_existing_check, &QCheckBox::toggled, this,
            [](bool on) { QSettings().setValue(QStringLiteral("skip_existing"), on); });
}

void VideoConverterGUI::save_geometry() { QSettings().setValue(QStringLiteral("geometry"), master->saveGeometry()); }

QString VideoConverterGUI::browse_start_dir() const
{
    QStringList candidates;
    for (int row = sources->size() - 1; row >= 0; --row) {
        const SourcesModel::Row& r = sources->row(row);
        if (!is_web_address(r.source) && !r.problem) {
            candidates << QFileInfo(r.source).absolutePath();
            break;
        }
    }
    candidates << QSettings().value(QStringLiteral("last_source_dir")).toString()
               << QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    // The output folder is full of what the program wrote: never a place to look for sources.
    const QFileInfo output(output_dir_);
    for (const QString& dir : std::as_const(candidates)) {
        const QFileInfo info(dir);
        if (!dir.isEmpty() && info.isDir() && !(output.exists() && info.canonicalFilePath() == output.canonicalFilePath()))
            return info.absoluteFilePath();
    }
    return QDir::homePath();
}

void VideoConverterGUI::browse_file()
{
    // Files, listed at once.
    for (const QString& file : hooks_.open_files(master, browse_start_dir()))
        add_one_source(file);
}

void VideoConverterGUI::browse_folder()
{
    const QString folder = hooks_.choose_directory(master, browse_start_dir());
    if (!folder.isEmpty())
        add_sources({folder});
}

void VideoConverterGUI::select_output_dir()
{
    const QString chosen = hooks_.choose_directory(master, output_dir_);
    if (!chosen.isEmpty()) {
        set_output_dir(chosen);
        QSettings().setValue(QStringLiteral("output_dir"), chosen);
    }
}

void VideoConverterGUI::add_sources(const QStringList& given, std::function<void()> then)
{
    // Addresses, and files named as videos, are listed at once; anything else may be a
    // folder (a large tree, or a mount that is slow to answer), and the list is looked at
    // off the UI thread, its order kept. A folder's tree is kept below the output directory.
    const bool plain = std::all_of(given.cbegin(), given.cend(), [](const QString& source) {
        return is_web_address(source) || VIDEO_EXTENSIONS.contains(QFileInfo(source).suffix().toLower());
    });
    if (plain) {
        for (const QString& source : given)
            add_one_source(source);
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
        [given, output_dir = output_dir_] {
            QList<Found> found;
            for (const QString& source : given) {
                if (!is_web_address(source) && QFileInfo(source).isDir()) {
                    const FolderWalk walked = walk_video_folder(source, {output_dir});
                    for (const QString& problem : walked.problems)
                        found.append({source, QString(), problem});
                    for (const QString& file : walked.files)
                        found.append({file, tree_below(source, file), QString()});
                } else {
                    found.append({source, QString(), QString()});
                }
            }
            return found;
        },
        [this, then = std::move(then)](const QList<Found>& found) {
            for (const Found& one : found) {
                if (one.problem.isEmpty()) {
                    add_one_source(one.source, one.subdir);
                } else {
                    sources->add_problem(one.source, one.problem);
                }
            }
            if (then)
                then();
        });
}

void VideoConverterGUI::add_one_source(const QString& source, const QString& subdir)
{
    if (!sources->add(source, subdir))
        return;
    // Browse opens here next time, also after a restart.
    if (!is_web_address(source)) {
        const QString folder = QFileInfo(source).absolutePath();
        QSettings settings;
        if (settings.value(QStringLiteral("last_source_dir")).toString() != folder)
            settings.setValue(QStringLiteral("last_source_dir"), folder);
    }
    if (job_running())
        join_running_job(sources->size() - 1);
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

void VideoConverterGUI::offer_output_dir(const QString& dir)
{
    if (dir.isEmpty())
        return;
    if (QFileInfo(dir).isDir()) {
        set_output_dir(dir);
        return;
    }
    // Asked once the window shows, so that the question has the window to stand on.
    QTimer::singleShot(0, this, [this, dir] {
        if (make_output_dir_if_asked(dir))
            set_output_dir(dir);
    });
}

bool VideoConverterGUI::make_output_dir_if_asked(const QString& dir)
{
    if (QFileInfo(dir).isDir())
        return true;
    MessageBox question;
    question.kind = MessageBox::Kind::Question;
    question.title = QStringLiteral("Make the folder?");
    question.text = QStringLiteral("The output directory '%1' does not exist. Make it?").arg(dir);
    question.buttons = QStringList{QStringLiteral("&Make Folder"), QStringLiteral("&Don't Make")};
    question.escape_button = 1;
    if (hooks_.show_message(master, question) != 0)
        return false;
    if (!QDir().mkpath(dir)) {
        hooks_.show_message(master, {MessageBox::Kind::Error, QStringLiteral("Error"),
                                     QStringLiteral("Could not create the folder '%1'.").arg(dir), {}, {}});
        return false;
    }
    return true;
}

bool VideoConverterGUI::set_quality(const QString& quality)
{
    if (!config::quality_levels().contains(quality))
        return false;
    quality_menu->setCurrentText(quality);
    return true;
}

// Convert has something to do only when a source is listed or typed; while a job runs it rests.
void VideoConverterGUI::update_convert_enabled()
{
    if (!convert_button || !url_entry || !sources)
        return;
    const bool something = sources->size() > 0 || !url_entry->text().trimmed().isEmpty();
    convert_button->setEnabled(something && !form_locked_);
}

// The edition says which Resolve reads the .mov; an upload file is for no Resolve, so the
// choice rests while Make is Upload, and its tip says why.
void VideoConverterGUI::update_edition_choice()
{
    const bool upload = make_menu->currentData().toString() == QLatin1String("upload");
    edition_menu->setEnabled(!upload && make_menu->isEnabled());
    edition_menu->setToolTip(upload ? QStringLiteral("The edition tells which DaVinci Resolve reads the .mov; an upload file "
                                                     "is made the same for every edition.")
                                    : QStringLiteral("DaVinci Resolve Studio decodes H.264 and H.265: those are kept, and only "
                                                     "the sound is converted."));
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
        add_one_source(text);
    } else if (QFileInfo(text).isFile()) {
        add_one_source(QFileInfo(text).absoluteFilePath());
    } else if (QFileInfo(text).isDir()) {
        add_sources({QFileInfo(text).absoluteFilePath()});
    } else {
        url_problem_label->setText(QStringLiteral("'%1' is neither a web address nor a file or folder").arg(text));
        url_problem_label->show();
        return false;
    }
    url_problem_label->hide();
    url_entry->clear();
    return true;
}

// ---- the rows ------------------------------------------------------------------------

QList<int> VideoConverterGUI::selected_rows() const
{
    QList<int> rows;
    for (const QModelIndex& index : sources_view->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

namespace {

bool finished(SourcesModel::State state)
{
    return state == SourcesModel::State::Done || state == SourcesModel::State::Failed
           || state == SourcesModel::State::Cancelled;
}

}  // namespace

void VideoConverterGUI::update_row_actions()
{
    if (!open_action)
        return;
    const QList<int> rows = selected_rows();
    const auto any = [&](auto&& test) {
        return std::any_of(rows.cbegin(), rows.cend(), [&](int row) { return test(sources->row(row)); });
    };
    const auto has_output = [](const SourcesModel::Row& row) {
        return row.state == SourcesModel::State::Done && !row.output_path.isEmpty();
    };
    // A row that waits or runs in the job is the job's until it ends; one that waits can
    // leave its queue, one that runs can be cancelled.
    const auto in_job = [this](const SourcesModel::Row& row) { return job_index_of(row) >= 0; };
    const auto running = [&in_job](const SourcesModel::Row& row) {
        return in_job(row) && row.state != SourcesModel::State::Waiting;
    };
    open_action->setEnabled(any(has_output));
    show_in_folder_action->setEnabled(any([](const SourcesModel::Row& row) { return !row.output_path.isEmpty(); }));
    details_action->setEnabled(rows.size() == 1);
    convert_again_action->setEnabled(
        any([](const SourcesModel::Row& row) { return finished(row.state) || !row.unreadable.isEmpty(); })
        && !any(in_job));
    remove_action->setEnabled(any([&running](const SourcesModel::Row& row) { return !running(row); }));
    cancel_row_action->setEnabled(any(running));
    const bool done_rows = !sources->finished_rows().isEmpty();
    clear_finished_action->setEnabled(done_rows);
    clear_finished_button->setEnabled(done_rows);
}

QMenu* VideoConverterGUI::show_row_menu(const QPoint& pos)
{
    // The row under the pointer is the one acted on, unless it is among the selected.
    const QModelIndex at = sources_view->indexAt(pos);
    if (at.isValid() && !sources_view->selectionModel()->isSelected(at))
        sources_view->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect);
    if (at.isValid())
        sources_view->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    update_row_actions();
    auto* menu = new QMenu(sources_view);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addActions({open_action, show_in_folder_action, details_action});
    menu->addSeparator();
    menu->addActions({convert_again_action, cancel_row_action, remove_action, clear_finished_action});
    menu->popup(sources_view->viewport()->mapToGlobal(pos));
    return menu;
}

void VideoConverterGUI::open_selected()
{
    for (int row : selected_rows()) {
        const SourcesModel::Row& r = sources->row(row);
        if (r.state == SourcesModel::State::Done && !r.output_path.isEmpty())
            open_or_say(QUrl::fromLocalFile(r.output_path), QStringLiteral("file"));
    }
}

void VideoConverterGUI::show_selected_in_folder()
{
    QStringList shown;
    for (int row : selected_rows()) {
        const QString path = sources->row(row).output_path;
        if (path.isEmpty() || shown.contains(QFileInfo(path).absolutePath()))
            continue;
        shown << QFileInfo(path).absolutePath();
        if (!hooks_.show_in_folder(path))
            say_not_opened(QFileInfo(path).absolutePath(), QStringLiteral("folder"));
    }
}

void VideoConverterGUI::show_selected_details()
{
    const QList<int> rows = selected_rows();
    if (rows.size() != 1)
        return;
    const SourcesModel::Row& row = sources->row(rows.first());
    MessageBox message;
    message.title = QStringLiteral("Details");
    QStringList lines{QStringLiteral("Source: ") + row.source, QStringLiteral("State: ") + SourcesModel::state_text(row)};
    if (!row.facts.isEmpty())
        lines << QStringLiteral("Facts: ") + row.facts;
    if (!row.output_path.isEmpty())
        lines << QStringLiteral("Output: ") + row.output_path;
    if (!row.cause.isEmpty())
        lines << QStringLiteral("Cause: ") + row.cause;
    else if (!row.unreadable.isEmpty())
        lines << QStringLiteral("Cause: ") + row.unreadable;
    if (!row.log_path.isEmpty())
        lines << QStringLiteral("Log: ") + row.log_path;
    message.text = lines.join(QLatin1Char('\n'));
    QStringList details = row.details;
    if (!row.log_path.isEmpty()) {
        QString read_error;
        const auto log = read_text_file(row.log_path, &read_error);
        details = QStringList{QStringLiteral("Last 20 lines of log:"),
                              log ? without_final_line_break(last_lines(*log, 20))
                                  : QStringLiteral("Could not read log file: ") + read_error};
    }
    message.details = details.join(QLatin1Char('\n'));
    message.buttons = QStringList{QStringLiteral("&OK")};
    if (!row.log_path.isEmpty())
        message.buttons << QStringLiteral("Open &Log");
    if (hooks_.show_message(master, message) == 1)
        open_or_say(QUrl::fromLocalFile(row.log_path), QStringLiteral("log"));
}

void VideoConverterGUI::convert_selected_again()
{
    QList<int> rows;
    for (int row : selected_rows()) {
        const SourcesModel::Row& r = sources->row(row);
        if ((finished(r.state) || !r.unreadable.isEmpty()) && job_index_of(r) < 0 && !r.problem)
            rows << row;
    }
    if (rows.isEmpty())
        return;
    if (job_running()) {
        for (int row : rows) {
            sources->set_state(row, SourcesModel::State::Waiting);
            join_running_job(row);
        }
        return;
    }
    if (output_dir_.isEmpty() || !make_output_dir_if_asked(output_dir_))
        return;
    set_form_locked(true);
    set_status(QStringLiteral("Starting..."));
    _run_conversion(rows);
}

void VideoConverterGUI::remove_selected_sources()
{
    QList<int> rows;
    for (int row : selected_rows()) {
        const SourcesModel::Row& r = sources->row(row);
        const int index = job_index_of(r);
        if (index >= 0) {
            // A waiting row leaves the job's queue; a running one stays until it is cancelled.
            if (r.state != SourcesModel::State::Waiting || !conversion_thread->drop_source(index))
                continue;
            job_ids_[index] = -1;
        }
        rows << row;
    }
    sources->remove_rows(rows);
    if (job_running() && job_size() > 1)
        show_batch_status();
}

void VideoConverterGUI::cancel_selected()
{
    for (int row : selected_rows()) {
        const SourcesModel::Row& r = sources->row(row);
        const int index = job_index_of(r);
        if (index < 0 || r.state == SourcesModel::State::Waiting)
            continue;
        cancelled_ids_.insert(r.id);
        conversion_thread->cancel_source(index);
    }
}

int VideoConverterGUI::job_index_of(const SourcesModel::Row& row) const
{
    const qsizetype index = job_ids_.indexOf(row.id);
    return job_running() && index >= 0 && !finished(row.state) ? int(index) : -1;
}

int VideoConverterGUI::job_size() const { return int(job_ids_.size() - job_ids_.count(-1)); }

void VideoConverterGUI::clear_finished() { sources->remove_rows(sources->finished_rows()); }

void VideoConverterGUI::set_form_locked(bool locked)
{
    form_locked_ = locked;
    // The list, Browse and the address stay open: what is added joins the running job.
    for (QWidget* control : std::initializer_list<QWidget*>{quality_menu, cookies_menu, edition_menu, make_menu,
                                                            output_dir_button, skip_existing_check, convert_button})
        control->setEnabled(!locked);
    update_edition_choice();
    update_convert_enabled();
    // Keys go where the next thing to do is: Cancel while it runs, Convert after. The focus
    // leaves Cancel before Cancel is disabled, which would hand it on to the next control in
    // the chain (the appearance switch, where Space would flip the theme).
    if (!locked && (cancel_button->hasFocus() || !master->focusWidget()
                    || master->focusWidget() == mode_switch))
        convert_button->setFocus(Qt::OtherFocusReason);
    cancel_button->setEnabled(locked);
    if (locked)
        cancel_button->setFocus(Qt::OtherFocusReason);
    update_row_actions();
}

PlanOptions VideoConverterGUI::plan_options() const
{
    PlanOptions plan_options;
    plan_options.quality_level = quality_menu->currentText();
    plan_options.edition = edition_named(edition_menu->currentText()).value_or(Edition::Free);
    plan_options.always_convert = always_convert_;
    plan_options.target = target_named(make_menu->currentData().toString()).value_or(Target::Resolve);
    return plan_options;
}

// Each row's facts follow the form's choices.
void VideoConverterGUI::show_facts(int row, const PlanOptions& options)
{
    const QString& source = sources->row(row).source;
    if (const MediaProbe* probe = probes->result(source)) {
        const PlanResult planned = make_plan(*probe, options, source);
        if (planned.plan)
            sources->set_facts(row, row_facts(*planned.plan), planned.plan->warnings);
    }
}

void VideoConverterGUI::refresh_facts()
{
    const PlanOptions options = plan_options();
    for (int row = 0; row < sources->size(); ++row)
        show_facts(row, options);
}

void VideoConverterGUI::on_probed(const QString& path)
{
    for (int row = 0; row < sources->size(); ++row) {
        if (sources->row(row).source == path) {
            sources->set_unreadable(row, QString());
            show_facts(row, plan_options());
        }
    }
    update_quality_info();
    update_row_actions();
}

// Told at once, not when the batch comes to it: the row says why, in the problem colour,
// and Convert passes it over.
void VideoConverterGUI::on_not_probed(const QString& path, const QString& cause)
{
    for (int row = 0; row < sources->size(); ++row) {
        if (sources->row(row).source == path && sources->row(row).state != SourcesModel::State::Done)
            sources->set_unreadable(row, cause);
    }
    update_row_actions();
}

// What the chosen level gives for the first source a probe could read: its profile, and
// about how much a minute of it takes. A first row that is no video (or an address) does
// not hide what the rest of the list will get.
void VideoConverterGUI::update_quality_info()
{
    const QString quality = quality_menu->currentText();
    QString first;
    const MediaProbe* probe = nullptr;
    for (int row = 0; sources && probes && row < sources->size() && !probe; ++row) {
        first = sources->row(row).source;
        probe = probes->result(first);
    }
    const auto name = [](const QString& profile) { return QStringLiteral("DNxHR ") + profile.mid(6).toUpper(); };
    const PlanOptions options = plan_options();
    const PlanResult planned = probe ? make_plan(*probe, options, first) : PlanResult{};
    if (planned.plan) {
        // What the plan of the first source says, and what a minute of it takes.
        const ConversionPlan& plan = *planned.plan;
        QString text = plan.ready_already ? plan.summary() + QStringLiteral(" · nothing to write")
                                          : QStringLiteral("%1 · about %2 per minute")
                                                .arg(plan.summary(), format_bytes(qint64(plan.bytes_per_second() * 60)));
        for (const QString& warning : plan.warnings)
            text += QLatin1Char('\n') + warning;
        quality_info_label->setText(text);
    } else if (probe) {
        quality_info_label->setText(planned.cause);
    } else if (options.target == Target::Upload) {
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

// Until its end has been handled here: a source listed in the instant between the job's last
// source and its end then still joins it, or starts the next job.
bool VideoConverterGUI::job_running() const { return conversion_thread && !job_ending_handled_; }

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
    if (close_when_stopped_)
        return false;
    MessageBox question;
    question.kind = MessageBox::Kind::Question;
    question.title = QStringLiteral("Quit");
    question.text = QStringLiteral("A conversion is running. Stop it and quit?\n\n"
                                   "What was converted so far stays in a valid file.");
    question.buttons = QStringList{QStringLiteral("&Stop and Quit"), QStringLiteral("&Keep Converting")};
    question.escape_button = 1;
    // The job may end while the question is open; what it says waits for the answer.
    asking_to_close_ = true;
    const bool quit = hooks_.show_message(master, question) == 0;
    asking_to_close_ = false;
    if (quit) {
        report_waiting_ = false;
        if (!job_running())
            return true;
        // The window goes at once; the program ends when the job has stopped its tools,
        // which the UI thread does not wait for.
        close_when_stopped_ = true;
        set_status(QStringLiteral("Stopping..."));
        save_geometry();
        master->hide();
        conversion_thread->stop();
        return false;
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
    case QEvent::Resize:
        fit_spacing();
        break;
    case QEvent::Close:
        // A conversion is never left writing with no window to stop it.
        if (!may_close()) {
            event->ignore();
            return true;
        }
        save_geometry();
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
