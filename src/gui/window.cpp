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

// The directory of the two theme files (see program_data_dir); beside the program when
// they are nowhere.
QString find_theme_dir()
{
    const QString found = config::program_data_dir(QStringLiteral("custom_theme_dark.json"));
    return found.isEmpty() ? QCoreApplication::applicationDirPath() : found;
}

}  // namespace

// A column of the form, its rows one under the other. The gaps between its rows close up
// on a short screen (see fit_spacing).
struct FormBuilder {
    FormBuilder(QWidget* content, QList<std::pair<QSpacerItem*, int>>& gaps, QVBoxLayout* column = nullptr)
        : content(content), layout(column ? column : new QVBoxLayout(content)), gaps(gaps)
    {
        layout->setSpacing(0);
    }
    void space(int height)
    {
        auto* gap = new QSpacerItem(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
        layout->addSpacerItem(gap);
        gaps.append({gap, height});
    }
    void add(QWidget* widget, int space_before, Qt::Alignment alignment = Qt::AlignHCenter, int stretch = 0)
    {
        space(space_before);
        layout->addWidget(widget, stretch, alignment);
    }

    QWidget* content;
    QVBoxLayout* layout;
    QList<std::pair<QSpacerItem*, int>>& gaps;
};

namespace {

// No label in the scroll area wraps: a label that wraps makes the area size its content by
// preferred heights, and the list would no longer give way on a small screen.
void two_tone(QLabel* label)
{
    label->setProperty("two_tone", true);
    label->setAlignment(Qt::AlignCenter);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

}  // namespace

QString VideoConverterGUI::shown_choice(const QString& value)
{
    // The menus' own words, which are also their shown text in English.
    static const char* const words[] = {QT_TR_NOOP("low"),  QT_TR_NOOP("medium"), QT_TR_NOOP("high"), QT_TR_NOOP("archive"),
                                        QT_TR_NOOP("none"), QT_TR_NOOP("free"),   QT_TR_NOOP("studio")};
    for (const char* word : words) {
        if (value == QLatin1String(word))
            return tr(word);
    }
    return value;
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
    master->setWindowTitle(tr("Video Converter"));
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
    // Two panels: the queue (the list and its buttons), which takes the room that is left,
    // and the choices, beside it on a wide window and under it on a narrow one (see arrange).
    panels_ = new QBoxLayout(QBoxLayout::TopToBottom, content);
    panels_->setContentsMargins(0, 0, 0, 0);
    panels_->setSpacing(0);
    queue_panel_ = new QWidget(content);
    choices_panel_ = new QWidget(content);
    panels_->addWidget(queue_panel_, 1);
    panels_->addWidget(choices_panel_, 0);

    FormBuilder form(queue_panel_, gaps_);
    form.layout->setContentsMargins(20, 10, 20, 0);
    build_list(form);
    build_list_buttons(form);
    build_address(choices_panel_);
    build_choices(choices_panel_);
    arrange(false);
    build_bottom(column);
    build_keys();

    apply_theme();
    restore_settings();
    fit_on(master->screen() ? master->screen()->availableGeometry() : QRect(0, 0, 1920, 1080));
    update_convert_enabled();
    update_quality_info();
    update_row_actions();
    // The first field takes the keys at once: an address can be pasted as the window opens.
    url_entry->setFocus(Qt::OtherFocusReason);
}

void VideoConverterGUI::build_list(FormBuilder& form)
{
    mode_switch = new ToggleSwitch(tr("Dark &Mode"), form.content);
    mode_switch->setChecked(true);
    set_appearance(true);
    connect(mode_switch, &ToggleSwitch::toggled, this, [this] { toggle_mode(); });
    form.add(mode_switch, 0, Qt::AlignLeft);

    label = new QLabel(tr("&Select video file or enter URL:"), form.content);
    form.add(label, 20);
    sources = new SourcesModel(this);
    auto* list = new SourceList(tr("No file selected"), form.content);
    list->setObjectName(QStringLiteral("sources"));
    list->setModel(sources);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows all of one height, the first row's: a changed row then costs the list nothing but
    // its repaint, however many rows there are (rows of their own heights are laid out anew,
    // every one, at each change). A long cause wraps within its row rather than widening the
    // list; what does not fit is cut, and the row's tip holds it whole.
    list->setWordWrap(true);
    list->setUniformItemSizes(true);
    list->setLayoutMode(QListView::Batched);
    list->setBatchSize(200);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setMinimumHeight(56);
    list->setAcceptDrops(false);  // a drop anywhere on the window is taken by the window
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setAccessibleName(tr("Sources"));
    // At the first start the empty list also says what the program makes, until a source
    // is listed.
    if (!QSettings().value(QStringLiteral("introduced")).toBool()) {
        list->set_placeholder(tr("No file selected") + QStringLiteral("\n\n")
                              + tr("Turns videos and web videos into QuickTime files with DNxHR or ProRes picture and "
                                   "PCM sound that DaVinci Resolve on Linux imports as they are."));
        connect(sources, &QAbstractItemModel::rowsInserted, list, [list] {
            QSettings().setValue(QStringLiteral("introduced"), true);
            list->set_placeholder(tr("No file selected"));
        }, Qt::SingleShotConnection);
    }
    sources_view = list;
    label->setBuddy(sources_view);
    form.add(sources_view, 10, {}, 1);
    probes = new ProbeQueue(2, this);
    connect(probes, &ProbeQueue::probed, this, [this](const QString& path) { on_probed(path); });
    connect(probes, &ProbeQueue::not_probed, this, &VideoConverterGUI::on_not_probed);
    connect(sources, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row) {
            if (!is_web_address(sources->row(row).source) && sources->row(row).state != SourcesModel::State::Arriving)
                probes->add(sources->row(row).source);
        }
        // Once for rows listed together: the hint follows the first row that was probed.
        if (!quality_info_due_) {
            quality_info_due_ = true;
            QTimer::singleShot(0, this, [this] {
                quality_info_due_ = false;
                update_quality_info();
            });
        }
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
    open_action = action(tr("&Open"), &VideoConverterGUI::open_selected);
    show_in_folder_action = action(tr("Show in &Folder"), &VideoConverterGUI::show_selected_in_folder);
    details_action = action(tr("Show &Log/Details"), &VideoConverterGUI::show_selected_details);
    set_range_action = action(tr("Set Ran&ge…"), &VideoConverterGUI::set_selected_range);
    set_range_action->setToolTip(tr("Converts only part of this source: from an in point to an out point."));
    convert_again_action = action(tr("Convert &Again"), &VideoConverterGUI::convert_selected_again);
    remove_action = action(tr("&Remove"), &VideoConverterGUI::remove_selected_sources);
    cancel_row_action = action(tr("&Cancel"), &VideoConverterGUI::cancel_selected);
    cancel_row_action->setToolTip(tr("Stops this source; the rest of the batch goes on."));
    remove_action->setShortcut(QKeySequence::Delete);
    remove_action->setShortcutContext(Qt::WidgetShortcut);
    sources_view->addAction(remove_action);
    clear_finished_action = action(tr("Clear Fi&nished"), &VideoConverterGUI::clear_finished);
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
}

void VideoConverterGUI::build_list_buttons(FormBuilder& form)
{
    auto* list_buttons = new QHBoxLayout;
    list_buttons->setSpacing(10);
    browse_button = new QPushButton(tr("&Browse"), form.content);
    connect(browse_button, &QPushButton::clicked, this, [this] { browse_file(); });
    add_folder_button = new QPushButton(tr("Add &Folder…"), form.content);
    add_folder_button->setToolTip(tr("Adds the videos in a folder and below it; the tree is kept below the "
                                                 "output directory."));
    connect(add_folder_button, &QPushButton::clicked, this, [this] { browse_folder(); });
    watch_button = new QPushButton(tr("&Watch a Folder…"), form.content);
    watch_tip_ = tr("Adds the videos in a folder, and each one that arrives there complete, and converts them; "
                                "files converted before are passed over.");
    watch_button->setToolTip(watch_tip_);
    connect(watch_button, &QPushButton::clicked, this, [this] { toggle_watch(); });
    clear_finished_button = new QPushButton(tr("C&lear Finished"), form.content);
    clear_finished_button->setToolTip(tr("Removes the rows that are done from the list."));
    connect(clear_finished_button, &QPushButton::clicked, this, [this] { clear_finished(); });
    // Four buttons share the row: at the buttons' usual width they would not fit, so each is
    // as wide as its label needs (in any language; see fit_list_buttons), and what is left is
    // shared evenly.
    list_buttons->setSpacing(6);
    for (QPushButton* button : {browse_button, add_folder_button, watch_button, clear_finished_button}) {
        button->setProperty("row_of_four", true);
        list_buttons->addWidget(button, 1);
    }
    form.space(10);
    form.layout->addLayout(list_buttons);
}

void VideoConverterGUI::build_address(QWidget* panel)
{
    url_label = new QLabel(tr("&URL:"), panel);
    url_entry = new QLineEdit(panel);
    url_entry->setPlaceholderText(QStringLiteral("https://..."));
    url_label->setBuddy(url_entry);
    connect(url_entry, &QLineEdit::returnPressed, this, [this] { add_url_from_entry(); });
    connect(url_entry, &QLineEdit::textChanged, this, [this] { update_convert_enabled(); });
    // Says why the text in the field was not listed; hidden while there is nothing to say.
    url_problem_label = new QLabel(panel);
    url_problem_label->setObjectName(QStringLiteral("url_problem"));
    url_problem_label->setAlignment(Qt::AlignCenter);
    // A long reason wraps rather than being cut at both ends.
    url_problem_label->setWordWrap(true);
    url_problem_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    url_problem_label->hide();
    connect(url_entry, &QLineEdit::textEdited, url_problem_label, &QLabel::hide);
}

void VideoConverterGUI::build_choices(QWidget* panel)
{
    quality_label = new QLabel(tr("&Quality:"), panel);
    quality_menu = new QComboBox(panel);
    // Each menu shows its values in the user's language and keeps the word the settings and
    // the command line use as the item's data.
    for (const QString& level : config::quality_levels())
        quality_menu->addItem(shown_choice(level), level);
    quality_menu->setCurrentIndex(quality_menu->findData(config::DEFAULT_QUALITY_LEVEL));
    quality_label->setBuddy(quality_menu);
    connect(quality_menu, &QComboBox::currentIndexChanged, this, [this] {
        update_quality_info();
        refresh_facts();
    });
    cookies_label = new QLabel(tr("Coo&kies from Browser:"), panel);
    cookies_menu = new QComboBox(panel);
    cookies_menu->addItem(shown_choice(QStringLiteral("none")), QStringLiteral("none"));
    for (const QString& browser : config::COOKIE_BROWSERS)
        cookies_menu->addItem(browser, browser);
    cookies_label->setBuddy(cookies_menu);
    // The menu offers what the yt-dlp in use takes: asked off the UI thread, since yt-dlp
    // takes a moment to start.
    background_.run(this, [] { return ytdlp_cookie_browsers(); }, [this](const QStringList& taken) {
        for (int i = cookies_menu->count() - 1; i > 0; --i) {
            if (!taken.contains(cookies_menu->itemData(i).toString()))
                cookies_menu->removeItem(i);
        }
    });
    // Whether this ffmpeg can tone-map HDR, which a target's plan asks: read off the UI
    // thread, and the hint and the rows' facts made again once it is known.
    background_.run(this, [] { return ffmpeg_has_filter(QStringLiteral("zscale")); }, [this](bool) {
        update_quality_info();
        refresh_facts();
    });
    edition_label = new QLabel(tr("&Edition:"), panel);
    edition_menu = new QComboBox(panel);
    for (const QString& edition : {QStringLiteral("free"), QStringLiteral("studio")})
        edition_menu->addItem(shown_choice(edition), edition);
    edition_menu->setToolTip(tr("DaVinci Resolve Studio decodes H.264 and H.265: those are kept, and only "
                                            "the sound is converted."));
    edition_label->setBuddy(edition_menu);
    connect(edition_menu, &QComboBox::currentIndexChanged, this, [this] {
        update_quality_info();
        refresh_facts();
    });
    build_target_row(panel);
    quality_info_label = new QLabel(panel);
    quality_info_label->setObjectName(QStringLiteral("quality_info"));
    quality_info_label->setAlignment(Qt::AlignCenter);
    // A long hint (a profile, its proxy and a size) wraps within the column instead of being
    // cut at both ends.
    quality_info_label->setWordWrap(true);
    quality_info_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    output_dir_label = new QLabel(tr("&Output Directory:"), panel);
    output_dir_button = new QPushButton(tr("Select Di&rectory"), panel);
    connect(output_dir_button, &QPushButton::clicked, this, [this] { select_output_dir(); });
    output_dir_label->setBuddy(output_dir_button);
    output_dir_path_label = new QLabel(tr("No directory selected"), panel);
    two_tone(output_dir_path_label);
    // Remembered: a batch that was stopped is resumed by converting the same list again.
    skip_existing_check = new QCheckBox(tr("Skip files conver&ted before"), panel);
}

bool VideoConverterGUI::wide_enough(QSize size)
{
    // Side by side from 1024 wide, and on a short screen as soon as the list and the choices
    // both have room beside each other: stacked, they would not fit its height.
    return size.width() >= 1024 || (size.width() >= 760 && size.height() < 720);
}

void VideoConverterGUI::arrange(bool wide)
{
    // The choices' layout is made anew for each arrangement; their widgets stay.
    wide_ = wide;
    choice_gaps_.clear();
    delete choices_panel_->layout();
    auto* form_column = new QVBoxLayout(choices_panel_);
    form_column->setSpacing(0);
    FormBuilder form(choices_panel_, choice_gaps_, form_column);
    panels_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (wide) {
        // Beside the list: a label before each field, the notes under them; the panel as wide
        // as its fields need, the list taking the rest.
        form_column->setContentsMargins(0, 10, 20, 0);
        queue_panel_->layout()->setContentsMargins(20, 10, 20, 0);
        auto* grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(0);
        int row = 0;
        const auto pair = [&](QLabel* name, QWidget* field, int space_before) {
            if (space_before) {
                auto* gap = new QSpacerItem(0, space_before, QSizePolicy::Minimum, QSizePolicy::Fixed);
                grid->addItem(gap, row++, 0, 1, 2);
                choice_gaps_.append({gap, space_before});
            }
            grid->addWidget(name, row, 0, Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(field, row++, 1);
        };
        const auto whole = [&](QWidget* widget, int space_before) {
            auto* gap = new QSpacerItem(0, space_before, QSizePolicy::Minimum, QSizePolicy::Fixed);
            grid->addItem(gap, row++, 0, 1, 2);
            choice_gaps_.append({gap, space_before});
            grid->addWidget(widget, row++, 0, 1, 2);
        };
        pair(url_label, url_entry, 0);
        whole(url_problem_label, 4);
        pair(quality_label, quality_menu, 16);
        pair(cookies_label, cookies_menu, 10);
        pair(edition_label, edition_menu, 10);
        whole(quality_info_label, 6);
        pair(output_dir_label, output_dir_button, 16);
        whole(output_dir_path_label, 8);
        pair(make_label, make_menu, 16);
        pair(codec_label, codec_menu, 10);
        pair(proxy_label, proxy_menu, 10);
        whole(skip_existing_check, 12);
        grid->setColumnStretch(1, 1);
        form.layout->addLayout(grid);
        form.layout->addStretch(1);
        choices_panel_->setMinimumWidth(360);
        panels_->setStretch(0, 1);
        panels_->setStretch(1, 0);
    } else {
        // Under the list, as the form reads from the top, compact: the three menus side by
        // side, each under its label, the quality's meaning below them.
        form_column->setContentsMargins(20, 0, 20, 0);
        queue_panel_->layout()->setContentsMargins(20, 10, 20, 0);
        choices_panel_->setMinimumWidth(0);
        // Each label before its field where that saves a line.
        auto* address_row = new QHBoxLayout;
        address_row->setSpacing(10);
        address_row->addWidget(url_label);
        address_row->addWidget(url_entry, 1);
        form.space(16);
        form.layout->addLayout(address_row);
        form.add(url_problem_label, 4, {});
        auto* choices = new QGridLayout;
        choices->setContentsMargins(0, 0, 0, 0);
        choices->setHorizontalSpacing(20);
        choices->setVerticalSpacing(10);
        choices->addWidget(quality_label, 0, 0, Qt::AlignHCenter);
        choices->addWidget(quality_menu, 1, 0, Qt::AlignHCenter);
        choices->addWidget(cookies_label, 0, 1, Qt::AlignHCenter);
        choices->addWidget(cookies_menu, 1, 1, Qt::AlignHCenter);
        choices->addWidget(edition_label, 0, 2, Qt::AlignHCenter);
        choices->addWidget(edition_menu, 1, 2, Qt::AlignHCenter);
        form.space(16);
        form.layout->addLayout(choices);
        form.add(quality_info_label, 6, {});
        auto* output_row = new QHBoxLayout;
        output_row->setSpacing(10);
        output_row->addStretch(1);
        output_row->addWidget(output_dir_label);
        output_row->addWidget(output_dir_button);
        output_row->addStretch(1);
        form.space(16);
        form.layout->addLayout(output_row);
        form.add(output_dir_path_label, 8, {});
        // What is made and in which codec on one line, its proxies and the skip beside each
        // other on the next, so that the list keeps its room.
        auto* target_row = new QHBoxLayout;
        target_row->setSpacing(8);
        target_row->addStretch(1);
        target_row->addWidget(make_label);
        target_row->addWidget(make_menu);
        target_row->addSpacing(16);
        target_row->addWidget(codec_label);
        target_row->addWidget(codec_menu);
        target_row->addStretch(1);
        auto* proxy_row = new QHBoxLayout;
        proxy_row->setSpacing(8);
        proxy_row->addStretch(1);
        proxy_row->addWidget(proxy_label);
        proxy_row->addWidget(proxy_menu);
        proxy_row->addSpacing(16);
        proxy_row->addWidget(skip_existing_check);
        proxy_row->addStretch(1);
        form.space(10);
        form.layout->addLayout(target_row);
        form.space(6);
        form.layout->addLayout(proxy_row);
        form.space(4);
        panels_->setStretch(0, 1);
        panels_->setStretch(1, 0);
    }
    fit_spacing();
}

void VideoConverterGUI::build_bottom(QVBoxLayout* column)
{
    // Convert and Cancel sit below the form, out of the scroll area: on the smallest screen
    // they stay in view, and the form above them scrolls.
    convert_button = new QPushButton(tr("&Convert"), master);
    connect(convert_button, &QPushButton::clicked, this, [this] { convert(); });
    // Pause holds the running tools where they are, Resume lets them go on.
    pause_button = new QPushButton(tr("&Pause"), master);
    pause_button->setEnabled(false);
    pause_button->setToolTip(tr("Holds the running conversion; Resume goes on where it stopped."));
    connect(pause_button, &QPushButton::clicked, this, [this] { toggle_pause(); });
    cancel_button = new QPushButton(tr("Ca&ncel"), master);
    cancel_button->setEnabled(false);
    connect(cancel_button, &QPushButton::clicked, this, [this] { cancel_conversion(); });
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    actions->addStretch(1);
    actions->addWidget(convert_button);
    actions->addWidget(pause_button);
    actions->addWidget(cancel_button);
    actions->addStretch(1);

    progress = new QProgressBar(master);
    progress->setOrientation(Qt::Horizontal);
    progress->setRange(0, bar_steps);
    progress->setValue(0);
    progress->setTextVisible(false);
    progress->setAccessibleName(tr("Progress"));

    status_label = new QLabel(tr("Ready"), master);
    status_label->setAlignment(Qt::AlignCenter);
    // A long error message wraps instead of widening the window.
    status_label->setWordWrap(true);

    footer_frame = new QFrame(master);
    footer_frame->setStyleSheet(QStringLiteral("QFrame { background: transparent; }"));
    auto* footer = new QHBoxLayout(footer_frame);
    footer->setContentsMargins(10, 0, 10, 0);
    nickname_label = new QLabel(tr("by quillbeck"), footer_frame);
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
}

void VideoConverterGUI::build_keys()
{
    // Keys: Ctrl+O is Browse, Escape asks to cancel during a job, Ctrl+Q closes (asking when a
    // job runs); every button and field label has its Alt mnemonic.
    connect(new QShortcut(QKeySequence::Open, master), &QShortcut::activated, this, [this] { browse_file(); });
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), master), &QShortcut::activated, this, [this] {
        if (!cancel_button->isEnabled())
            return;
        // One stray key must not end a batch: Escape asks, and its safe answer goes on.
        MessageBox question;
        question.kind = MessageBox::Kind::Question;
        question.title = tr("Cancel");
        question.text = tr("Stop converting?\n\nWhat was converted so far stays in a valid file.");
        question.buttons = QStringList{tr("&Stop Converting"), tr("&Keep Converting")};
        question.escape_button = 1;
        question.default_button = 1;
        if (hooks_.show_message(master, question) == 0 && cancel_button->isEnabled())
            cancel_conversion();
    });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), master), &QShortcut::activated, master,
            &QWidget::close);

    // Tab follows the screen: top to bottom, left to right.
    QWidget* previous = nullptr;
    for (QWidget* control : std::initializer_list<QWidget*>{
             mode_switch, sources_view, browse_button, add_folder_button, watch_button, clear_finished_button, url_entry,
             quality_menu, cookies_menu, edition_menu, output_dir_button, make_menu, codec_menu, proxy_menu,
             skip_existing_check, convert_button, pause_button, cancel_button}) {
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

VideoConverterGUI::Parts VideoConverterGUI::parts() const
{
    return {master, scroll_area, footer_frame, nickname_label, gitea_link, status_label, progress, mode_switch, label, sources, sources_view, browse_button, add_folder_button, clear_finished_button, open_action, show_in_folder_action, details_action, set_range_action, convert_again_action, remove_action, cancel_row_action, clear_finished_action, probes, url_label, url_entry, quality_label, quality_menu, quality_info_label, cookies_label, cookies_menu, edition_label, edition_menu, url_problem_label, make_label, make_menu, skip_existing_check, output_dir_label, output_dir_button, output_dir_path_label, convert_button, cancel_button, conversion_thread.get(), proxy_label, proxy_menu, watch_button, pause_button, codec_label, codec_menu};
}

VideoConverterGUI::~VideoConverterGUI() { conversion_thread.reset(); }

QString VideoConverterGUI::status() const { return status_label->text(); }

void VideoConverterGUI::set_status(const QString& text)
{
    // During a pause the line says so; what the job tells meanwhile shows when it goes on.
    if (paused_) {
        held_status_ = text;
        return;
    }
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

bool VideoConverterGUI::may_close()
{
    if (!job_running())
        return true;
    if (close_when_stopped_)
        return false;
    MessageBox question;
    question.kind = MessageBox::Kind::Question;
    question.title = tr("Quit");
    question.text = tr("A conversion is running. Stop it and quit?\n\n"
                                   "What was converted so far stays in a valid file.");
    question.buttons = QStringList{tr("&Stop and Quit"), tr("&Keep Converting")};
    // Return, Escape and the title bar's close all keep the batch going.
    question.escape_button = 1;
    question.default_button = 1;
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
        set_status(tr("Stopping..."));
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
        if (wide_enough(master->size()) != wide_)
            arrange(!wide_);
        else
            fit_spacing();
        break;
    case QEvent::Close:
        // A conversion is never left writing with no window to stop it.
        if (!may_close()) {
            event->ignore();
            return true;
        }
        save_geometry();
        save_queue();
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
