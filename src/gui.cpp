/*
 * Builds the converter's window and runs its download and conversion jobs in the background.
 * convert() reads the inputs on the window's thread and starts a detached job thread, which
 * downloads first when a URL was given, then converts, with a second detached thread polling the
 * progress file meanwhile. Neither thread changes a widget directly: both post their changes
 * through on_ui or on_ui_and_wait, and finish_job, posted last by the job, puts buttons and bar
 * back. The objects held in conversion_thread and progress_thread carry the running flags, and the
 * job also carries the stop request. Colours come from a JSON theme or the built-in table and are
 * applied as an application palette and a style sheet.
 */
#include "gui.h"

#include "config.h"
#include "converter.h"
#include "downloader.h"
#include "utils.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <exception>
#include <thread>

// The window's images are built into the library; a static library has to ask for them.
static void init_gui_resources() { Q_INIT_RESOURCE(resources); }

namespace mezzanine {

const QString HOME_PAGE_URL = QStringLiteral("https://git.quillbeck.dev/quillbeck/mezzanine");

namespace {

// The bar counts in thousandths, so it moves in finer steps than whole percents: a fraction of
// 0.256 is step 256.
constexpr int bar_steps = 1000;

// A failure the job names itself, shown as "Error: {message}".
class JobFailure : public std::runtime_error {
public:
    // As a std::exception it lands in the same handler of _run_conversion as library errors, and
    // what() supplies the text shown to the user.
    explicit JobFailure(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The user pressed Cancel and the running step stopped.
struct JobCancelled {};

// Decides where the free width of a row goes: on both sides of the widget, into the widget itself,
// or only to its right.
enum class Place { Centre, Fill, Left };

// Adds `widget` to `column` the way a packer would: outer pads above and below, beside
// it on the left and right, centred unless it fills the width or keeps to the left.
void pack(QVBoxLayout* column, QWidget* widget, std::pair<int, int> padx, std::pair<int, int> pady,
          Place place = Place::Centre)
{
    // The layouts have no spacing of their own, so the gaps come from these pads alone: a pady of
    // {10, 5} puts 10 pixels above the row and 5 below it.
    column->addSpacing(pady.first);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(padx.first);
    // Equal stretches before and after the widget centre it. Left gets only the one after it, and
    // Fill gets neither because the widget takes the stretch.
    if (place == Place::Centre)
        row->addStretch(1);
    row->addWidget(widget, place == Place::Fill ? 1 : 0);
    if (place != Place::Fill)
        row->addStretch(1);
    row->addSpacing(padx.second);
    column->addLayout(row);
    column->addSpacing(pady.second);
}

QString theme_stylesheet(const ColourTheme& theme, bool dark)
{
    // name() gives the colour as "#rrggbb", which can be put into the style sheet as it is.
    const auto c = [&](const char* role) { return theme.colour(QLatin1String(role), dark).name(); };
    // Fifteen numbered places are filled in two steps: the first arg() call takes %1 to %9, the
    // second the lowest ones left, %10 to %15. A new colour needs its number and its argument at
    // the same position, and a percent sign followed by a digit would be read as a place.
    return QStringLiteral(R"(
QWidget#mezzanine_root { background-color: %1; }
QWidget { color: %2; font-size: 13px; }
QLabel { background: transparent; }
QLabel[two_tone="true"] { background-color: %3; border-radius: 6px; padding: 6px 8px; }
QPushButton { background-color: %4; color: %5; border: none; border-radius: 6px;
              padding: 6px 18px; min-width: 140px; min-height: 20px; }
QPushButton:hover { background-color: %6; }
QPushButton:disabled { background-color: %7; color: %8; }
QLineEdit { background-color: %9; color: %2; border: 2px solid %10; border-radius: 6px; padding: 4px 6px; }
QComboBox { combobox-popup: 0; background-color: %11; color: %12; border: none; border-radius: 6px;
            padding: 4px 10px; min-width: 140px; min-height: 20px; }
QComboBox::drop-down { border: none; background: transparent; width: 24px; }
QComboBox::down-arrow { image: url(:/mezzanine/arrow_down.png); width: 12px; height: 8px; }
QComboBox QFrame { background-color: %13; border: 1px solid %10; }
QComboBox QAbstractItemView { background-color: %13; color: %2; selection-background-color: %4;
                              selection-color: %5; border: none; outline: 0; }
QComboBox QAbstractItemView::item { padding: 3px 8px; min-height: 20px; }
QProgressBar { background-color: %14; border: none; border-radius: 6px; color: %2;
               text-align: center; min-height: 16px; max-height: 16px; }
QProgressBar::chunk { background-color: %15; border-radius: 6px; }
QMessageBox, QDialog { background-color: %1; }
QAbstractItemView { background-color: %9; color: %2; selection-background-color: %4; selection-color: %5; }
QHeaderView::section { background-color: %13; color: %2; border: none; padding: 3px 6px; }
)")
        .arg(c("window"), c("text"), c("two_tone"), c("button"), c("button_text"), c("button_hover"),
             c("button_disabled"), c("text_disabled"), c("field"))
        .arg(c("field_border"), c("menu"), c("menu_text"), c("menu_dropdown"), c("bar_track"), c("bar"));
}

// The standard dialogs are windows of their own: they take their colours from the
// application's palette.
QPalette theme_palette(const ColourTheme& theme, bool dark)
{
    const auto c = [&](const char* role) { return theme.colour(QLatin1String(role), dark); };
    QPalette palette;
    palette.setColor(QPalette::Window, c("window"));
    palette.setColor(QPalette::WindowText, c("text"));
    palette.setColor(QPalette::Base, c("field"));
    palette.setColor(QPalette::AlternateBase, c("menu_dropdown"));
    palette.setColor(QPalette::Text, c("text"));
    palette.setColor(QPalette::PlaceholderText, c("text_disabled"));
    palette.setColor(QPalette::Button, c("menu_dropdown"));
    palette.setColor(QPalette::ButtonText, c("text"));
    palette.setColor(QPalette::Highlight, c("button"));
    palette.setColor(QPalette::HighlightedText, c("button_text"));
    palette.setColor(QPalette::ToolTipBase, c("menu_dropdown"));
    palette.setColor(QPalette::ToolTipText, c("text"));
    // The calls above set a role for all colour groups at once, so the greyed text for disabled
    // widgets has to be set after them or it would be overwritten.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, c("text_disabled"));
    return palette;
}

}  // namespace

// ---- small widgets -------------------------------------------------------------------

ToggleSwitch::ToggleSwitch(const QString& text, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    // Makes the base class keep an on/off state and emit toggled when it changes; painting reads
    // that state through isChecked().
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
}

QSize ToggleSwitch::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Room for the 36 pixel track, a gap of 10, the text and 4 to spare: a text 70 pixels wide
    // asks for 120. The minimum height of 22 keeps the 18 pixel track whole with a small font.
    return {36 + 10 + metrics.horizontalAdvance(text()) + 4, std::max(22, metrics.height() + 4)};
}

void ToggleSwitch::set_colours(QColor on, QColor off, QColor knob, QColor text)
{
    on_ = on;
    off_ = off;
    knob_ = knob;
    text_ = text;
    // The colours are read only while painting, so a repaint has to be requested for them to show.
    update();
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred vertically: a widget 22 pixels high puts the top of the track at 2.
    const QRectF track(1, (height() - 18) / 2.0, 36, 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? on_ : off_);
    painter.drawRoundedRect(track, 9, 9);
    // The 14 pixel knob keeps 2 pixels of track around it. The track spans 1 to 37, so the knob
    // starts at 3 when off and at 21 when on, where it ends at 35.
    const qreal knob_x = isChecked() ? track.right() - 16 : track.left() + 2;
    painter.setBrush(knob_);
    painter.drawEllipse(QRectF(knob_x, track.top() + 2, 14, 14));
    painter.setPen(text_);
    // Starts at 46, the track width plus the gap that sizeHint reckons with; the two numbers have
    // to change together.
    painter.drawText(QRect(46, 0, width() - 46, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    // Reacts to the press, not the release, and only to the left button. The base class still gets
    // the event in either case.
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QLabel::mousePressEvent(event);
}

// ---- themes --------------------------------------------------------------------------

QColor ColourTheme::colour(const QString& role, bool dark) const
{
    // Looks in three places in turn: this theme, the built-in theme, then plain white or black. A
    // theme file can therefore name only the roles it wants to change.
    const auto found = roles.constFind(role);
    if (found != roles.constEnd())
        return dark ? found->second : found->first;
    const ColourTheme fallback = builtin_theme();
    const auto builtin = fallback.roles.constFind(role);
    if (builtin != fallback.roles.constEnd())
        return dark ? builtin->second : builtin->first;
    // For a role that neither theme knows: white in dark mode and black in light mode, which
    // stands out from the built-in window colours.
    return dark ? QColor(Qt::white) : QColor(Qt::black);
}

ColourTheme builtin_theme()
{
    ColourTheme theme;
    // The light colour comes first and the dark one second, the same order as in the pairs of a
    // theme file.
    const auto set = [&](const char* role, const char* light, const char* dark) {
        theme.roles.insert(QLatin1String(role), {QColor(QLatin1String(light)), QColor(QLatin1String(dark))});
    };
    set("window", "#EBEBEB", "#242424");
    set("text", "#1A1A1A", "#DCE4EE");
    set("text_disabled", "#7A7A7A", "#8A8A8A");
    set("two_tone", "#BFBFBF", "#404040");
    set("button", "#3B8ED0", "#1F6AA5");
    set("button_hover", "#36719F", "#144870");
    set("button_text", "#FFFFFF", "#FFFFFF");
    set("button_disabled", "#A9C3D8", "#2B3A47");
    set("field", "#F9F9FA", "#343638");
    set("field_border", "#979DA2", "#565B5E");
    set("menu", "#3B8ED0", "#1F6AA5");
    set("menu_text", "#FFFFFF", "#FFFFFF");
    set("menu_dropdown", "#F2F2F2", "#2B2B2B");
    set("switch_on", "#3B8ED0", "#1F6AA5");
    set("switch_off", "#939BA2", "#4A4D50");
    set("switch_knob", "#FFFFFF", "#D5D9DE");
    set("bar", "#3B8ED0", "#1F6AA5");
    set("bar_track", "#C4C7CA", "#4A4D50");
    return theme;
}

// Takes the file whole or not at all: one bad entry rejects the theme. On failure the reason is
// written through `error` without a null check, so callers must pass a valid pointer.
std::optional<ColourTheme> load_theme(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    QJsonParseError parse_error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse_error);
    if (parse_error.error != QJsonParseError::NoError) {
        *error = parse_error.errorString();
        return std::nullopt;
    }
    // A document that is not an object, a missing key and a value of another type all turn into an
    // empty object here, so the single test below covers them.
    const QJsonObject colours = document.object().value(QLatin1String("colours")).toObject();
    if (colours.isEmpty()) {
        *error = QStringLiteral("no \"colours\" object");
        return std::nullopt;
    }
    ColourTheme theme;
    for (auto it = colours.begin(); it != colours.end(); ++it) {
        // A value that is not an array becomes an empty one, and reading past the end gives an
        // undefined value whose string is empty. The colours are then invalid, so both reads can
        // come before the size test.
        const QJsonArray pair = it.value().toArray();
        const QColor light(pair.at(0).toString());
        const QColor dark(pair.at(1).toString());
        // The size is tested as well, since an array of three valid colours would pass the other
        // two tests.
        if (pair.size() != 2 || !light.isValid() || !dark.isValid()) {
            *error = QStringLiteral("colour \"%1\" is not a pair of colours").arg(it.key());
            return std::nullopt;
        }
        // Role names are not checked against the built-in ones; an unknown role is stored and has
        // no effect until something asks for it.
        theme.roles.insert(it.key(), {light, dark});
    }
    return theme;
}

DesktopHooks DesktopHooks::system()
{
    DesktopHooks hooks;
    // A dismissed dialog gives an empty string, which browse_file takes as "keep the earlier
    // choice"; the directory dialog works the same way with select_output_dir.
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

// ---- the window ----------------------------------------------------------------------

VideoConverterGUI::VideoConverterGUI(QWidget* master_window, DesktopHooks hooks, QString theme_dir)
    : QObject(master_window),
      master(master_window),
      hooks_(std::move(hooks)),
      theme_dir_(theme_dir.isEmpty() ? QCoreApplication::applicationDirPath() : std::move(theme_dir))
{
    // Done before the first style sheet is set, because the sheet names the arrow of the combo
    // boxes by its resource path.
    init_gui_resources();
    // The style sheet picks the window by this name to give it its background; a change here needs
    // the same change in theme_stylesheet.
    master->setObjectName(QStringLiteral("mezzanine_root"));
    // A plain QWidget subclass or window may not paint a style sheet background by itself; this
    // attribute asks for it.
    master->setAttribute(Qt::WA_StyledBackground);
    master->setWindowTitle(QStringLiteral("Video Converter"));
    master->resize(600, 750);
    master->move(100, 100);

    set_appearance(true);

    auto* column = new QVBoxLayout(master);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The bottom edge is filled from the bottom up: footer, status line, bar.
    footer_frame = new QFrame(master);
    footer_frame->setStyleSheet(QStringLiteral("QFrame { background: transparent; }"));
    auto* footer = new QHBoxLayout(footer_frame);
    footer->setContentsMargins(0, 0, 0, 0);
    nickname_label = new QLabel(QStringLiteral("by quillbeck"), footer_frame);
    gitea_link = new LinkLabel(HOME_PAGE_URL, footer_frame);
    QFont link_font(QStringLiteral("sans-serif"), 12);
    link_font.setUnderline(true);
    gitea_link->setFont(link_font);
    gitea_link->setCursor(Qt::PointingHandCursor);
    // A widget's own style sheet wins over the one inherited from the window, so the link keeps
    // its colour and size when the theme changes.
    gitea_link->setStyleSheet(QStringLiteral("color: #4077d1; font-size: 12pt;"));
    connect(gitea_link, &LinkLabel::clicked, this, [this] { open_link(QUrl(HOME_PAGE_URL)); });
    footer->addSpacing(10);
    footer->addWidget(nickname_label);
    footer->addStretch(1);
    footer->addWidget(gitea_link);
    footer->addSpacing(10);

    // The status line is written through this variable and not on the label. finish_job also reads
    // the text back to tell how the job went.
    status_var = new TextVariable(QStringLiteral("Ready"), this);
    status_label = new QLabel(status_var->get(), master);
    status_label->setAlignment(Qt::AlignCenter);
    // A long error message wraps instead of widening the window.
    status_label->setWordWrap(true);
    connect(status_var, &TextVariable::changed, status_label, &QLabel::setText);

    progress = new QProgressBar(master);
    progress->setOrientation(Qt::Horizontal);
    progress->setRange(0, bar_steps);
    progress->setValue(0);
    progress->setTextVisible(false);

    mode_switch = new ToggleSwitch(QStringLiteral("Dark Mode"), master);
    // Checked before the signal is connected, so this change does not run toggle_mode; the direct
    // call below does so once.
    mode_switch->setChecked(true);
    toggle_mode();
    connect(mode_switch, &ToggleSwitch::toggled, this, [this] { toggle_mode(); });
    pack(column, mode_switch, {20, 20}, {10, 10}, Place::Left);

    const auto two_tone = [](QLabel* l) {
        // The style sheet selects labels by this property to give them the tinted, rounded
        // background.
        l->setProperty("two_tone", true);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
    };

    label = new QLabel(QStringLiteral("Select video file or enter URL:"), master);
    pack(column, label, {0, 0}, {10, 5});
    filepath_label = new QLabel(QStringLiteral("No file selected"), master);
    two_tone(filepath_label);
    pack(column, filepath_label, {20, 20}, {5, 5}, Place::Fill);
    browse_button = new QPushButton(QStringLiteral("Browse"), master);
    connect(browse_button, &QPushButton::clicked, this, [this] { browse_file(); });
    pack(column, browse_button, {0, 0}, {5, 5});

    url_label = new QLabel(QStringLiteral("URL:"), master);
    pack(column, url_label, {0, 0}, {15, 5});
    url_entry = new QLineEdit(master);
    url_entry->setPlaceholderText(QStringLiteral("https://..."));
    pack(column, url_entry, {20, 20}, {5, 5}, Place::Fill);

    quality_label = new QLabel(QStringLiteral("Quality:"), master);
    pack(column, quality_label, {0, 0}, {15, 5});
    quality_var = new TextVariable(config::DEFAULT_QUALITY_LEVEL, this);
    quality_menu = new QComboBox(master);
    quality_menu->addItems(config::quality_levels());
    // Set before the two connections, so the first selection is not sent back to the variable.
    quality_menu->setCurrentText(quality_var->get());
    // Variable and menu follow each other. The exchange comes to rest because the combo box emits
    // currentTextChanged only when its text really changes.
    connect(quality_menu, &QComboBox::currentTextChanged, quality_var, &TextVariable::set);
    connect(quality_var, &TextVariable::changed, quality_menu, &QComboBox::setCurrentText);
    pack(column, quality_menu, {0, 0}, {5, 5});

    cookies_label = new QLabel(QStringLiteral("Cookies from Browser:"), master);
    pack(column, cookies_label, {0, 0}, {15, 5});
    cookies_var = new TextVariable(QStringLiteral("none"), this);
    cookies_menu = new QComboBox(master);
    // "none" is the word download_video understands as no cookies, so the chosen text can be
    // passed on as it is.
    cookies_menu->addItems(QStringList{QStringLiteral("none")} + config::COOKIE_BROWSERS);
    cookies_menu->setCurrentText(cookies_var->get());
    connect(cookies_menu, &QComboBox::currentTextChanged, cookies_var, &TextVariable::set);
    connect(cookies_var, &TextVariable::changed, cookies_menu, &QComboBox::setCurrentText);
    pack(column, cookies_menu, {0, 0}, {5, 5});

    output_dir_label = new QLabel(QStringLiteral("Output Directory:"), master);
    pack(column, output_dir_label, {0, 0}, {15, 5});
    output_dir_button = new QPushButton(QStringLiteral("Select Directory"), master);
    connect(output_dir_button, &QPushButton::clicked, this, [this] { select_output_dir(); });
    pack(column, output_dir_button, {0, 0}, {5, 5});
    output_dir_path_label = new QLabel(QStringLiteral("No directory selected"), master);
    two_tone(output_dir_path_label);
    pack(column, output_dir_path_label, {20, 20}, {5, 5}, Place::Fill);

    convert_button = new QPushButton(QStringLiteral("Convert"), master);
    connect(convert_button, &QPushButton::clicked, this, [this] { convert(); });
    pack(column, convert_button, {0, 0}, {20, 5});
    cancel_button = new QPushButton(QStringLiteral("Cancel"), master);
    // Cancel is usable only during a job: convert() enables it, and cancel_conversion and
    // finish_job disable it.
    cancel_button->setEnabled(false);
    connect(cancel_button, &QPushButton::clicked, this, [this] { cancel_conversion(); });
    pack(column, cancel_button, {0, 0}, {5, 5});

    // Takes up the free height, which pushes the bar, the status line and the footer to the bottom
    // edge. Rows appear in the order they are packed, not the order they were created.
    column->addStretch(1);
    pack(column, progress, {10, 10}, {0, 10}, Place::Fill);
    pack(column, status_label, {10, 10}, {5, 0}, Place::Fill);
    pack(column, footer_frame, {10, 10}, {5, 10}, Place::Fill);

    // The earlier calls ran while only part of the window was built; this one comes when all its
    // widgets exist.
    apply_theme();
}

void VideoConverterGUI::open_link(const QUrl& url)
{
    if (!hooks_.open_url(url))
        print_err(QStringLiteral("Warning: Could not open '%1' in a web browser.").arg(url.toString()));
}

void VideoConverterGUI::toggle_mode()
{
    set_appearance(mode_switch->isChecked());
}

void VideoConverterGUI::set_appearance(bool dark)
{
    appearance_ = dark ? QStringLiteral("Dark") : QStringLiteral("Light");
    const QString file_name = dark ? QStringLiteral("custom_theme_dark.json") : QStringLiteral("custom_theme_light.json");
    theme_file_ = QDir(theme_dir_).filePath(file_name);
    QString error;
    // The file is read again at each call, so a changed theme file takes effect at the next switch
    // of mode. When it cannot be used, the built-in theme takes its place and the window still
    // gets a full set of colours.
    if (auto theme = load_theme(theme_file_, &error)) {
        theme_ = std::move(*theme);
    } else {
        print_err(QStringLiteral("Warning: Could not load colour theme '%1': %2. Using built-in colours.")
                      .arg(theme_file_, error));
        theme_ = builtin_theme();
    }
    apply_theme();
}

void VideoConverterGUI::apply_theme()
{
    const bool dark = appearance_ == QLatin1String("Dark");
    // Only a QApplication has a widget palette; with another kind of application object the cast
    // gives null and this step is skipped.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setPalette(theme_palette(theme_, dark));
    master->setStyleSheet(theme_stylesheet(theme_, dark));
    // The constructor sets the appearance before it creates the switch, so the pointer must be
    // null until then.
    if (mode_switch) {
        mode_switch->set_colours(theme_.colour(QStringLiteral("switch_on"), dark),
                                 theme_.colour(QStringLiteral("switch_off"), dark),
                                 theme_.colour(QStringLiteral("switch_knob"), dark),
                                 theme_.colour(QStringLiteral("text"), dark));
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

bool VideoConverterGUI::job_running() const
{
    // The local copy shares ownership, so the job stays alive while its flag is read even if
    // another one is stored meanwhile.
    const auto job = conversion_thread.load();
    return job && job->running;
}

bool VideoConverterGUI::background_running() const
{
    const auto monitor = progress_thread.load();
    // The monitor sees the job's end only when it wakes from its 100 ms pause, so it can outlast
    // the job and is counted as well.
    return job_running() || (monitor && monitor->running);
}

// ---- the conversion job --------------------------------------------------------------

void VideoConverterGUI::on_ui(std::function<void()> change)
{
    // Returns at once. Changes posted by one thread run in the order they were posted, and those
    // still waiting are dropped if this object is destroyed.
    QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
}

void VideoConverterGUI::on_ui_and_wait(std::function<void()> change)
{
    // A blocking call queued to the caller's own thread would wait for itself for ever, so there
    // the change runs directly.
    if (QThread::currentThread() == thread())
        change();
    else
        QMetaObject::invokeMethod(this, std::move(change), Qt::BlockingQueuedConnection);
}

void VideoConverterGUI::set_bar_moving(bool moving)
{
    if (moving) {
        progress->setTextVisible(false);
        // A range of 0 to 0 is how QProgressBar is told to show activity without a known share.
        progress->setRange(0, 0);
    } else if (progress->maximum() == 0) {
        // Reached only when the bar was in its busy state, so a needless call leaves range and
        // value alone.
        progress->setRange(0, bar_steps);
    }
}

void VideoConverterGUI::set_bar_fraction(double fraction)
{
    progress->setValue(qRound(fraction * bar_steps));
    progress->setFormat(QStringLiteral("%p%"));
    // The text stays hidden at zero and while the bar shows mere activity, where a percentage
    // would mean nothing.
    progress->setTextVisible(progress->maximum() > 0 && fraction > 0);
}

void VideoConverterGUI::show_progress_text(double fraction, std::optional<double> seconds_left)
{
    // Rounded down, so 0.999 shows as 99% and 100% appears only at the very end.
    QString text = QStringLiteral("%1%").arg(qFloor(fraction * 100));
    if (seconds_left)
        text += QStringLiteral("  ·  %1 left").arg(format_clock(*seconds_left));
    progress->setFormat(text);
    progress->setTextVisible(true);
}

void VideoConverterGUI::convert()
{
    // The inputs are copied here, on the window's thread, and given to the job by value; later
    // edits in the window do not reach a running job.
    QString input_path = input_path_;
    const QString output_dir = output_dir_;
    const QString url = url_entry->text();
    const QString quality = quality_var->get();

    // A URL takes precedence over a chosen file, and the file is forgotten: emptying the URL field
    // later does not bring it back.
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
    // Jobs never overlap: they would share the encoder log and the progress file.
    if (job_running())
        return;

    convert_button->setEnabled(false);
    cancel_button->setEnabled(true);
    status_var->set(QStringLiteral("Starting..."));

    // Stored before the thread starts, because _run_conversion fetches its job from here. Each run
    // gets a new object, so an earlier stop request cannot carry over.
    conversion_thread.store(std::make_shared<ConversionJob>());
    // The detached thread uses this object through a bare pointer, so the object has to stay alive
    // until background_running() is false.
    std::thread([this, input_path, url, output_dir, quality, cookies = cookies_var->get()] {
        _run_conversion(input_path, url, output_dir, quality, cookies);
    }).detach();
}

void VideoConverterGUI::_run_conversion(QString input_path, QString url, QString output_dir, QString quality,
                                        QString cookies_from_browser)
{
    const std::shared_ptr<ConversionJob> job = conversion_thread.load();
    // Stopping is carried by an exception, so that a check between two steps can leave the whole
    // sequence at once and still reach the clean-up at the end.
    const auto check_cancelled = [&job] {
        if (job->stop.stop_requested())
            throw JobCancelled();
    };
    bool cancelled = false;
    try {
        if (!url.isEmpty()) {
            on_ui([this] {
                status_var->set(QStringLiteral("Downloading video..."));
                set_bar_moving(true);
            });
            const auto downloaded = download_video(url, output_dir, cookies_from_browser, &job->stop);
            // Posted before the result is looked at, so the busy display ends whether the download
            // worked, failed or was stopped.
            on_ui([this] { set_bar_moving(false); });
            // Must come before the test of the result: a stopped download also returns nothing and
            // would otherwise be reported as a failure.
            check_cancelled();
            if (!downloaded)
                throw JobFailure(QStringLiteral("Download failed."));
            input_path = *downloaded;
        }

        on_ui([this] { status_var->set(QStringLiteral("Converting video...")); });
        const std::optional<double> duration = get_video_duration(input_path);
        check_cancelled();
        // A length of zero is treated like an unknown one, since no share can be reckoned from it;
        // the bar then only shows activity.
        const bool known_duration = duration && *duration != 0;
        on_ui([this, known_duration] {
            if (known_duration) {
                set_bar_moving(false);
                set_bar_fraction(0);
            } else {
                set_bar_moving(true);
            }
        });

        // A position left by an earlier run must not be shown as this one's.
        reset_progress_file();
        // The thread holds its own share of this object, so it can still clear the flag after a
        // later job has put another monitor in progress_thread.
        auto monitor = std::make_shared<ProgressMonitor>();
        progress_thread.store(monitor);
        std::thread([this, monitor, duration] {
            _update_progress(duration);
            monitor->running = false;
        }).detach();

        const bool converted =
            convert_video(input_path, output_dir, quality, config::DEFAULT_VIDEO_CODEC, config::DEFAULT_AUDIO_CODEC,
                          config::OUTPUT_SUFFIX, config::OUTPUT_PREFIX, config::DEFAULT_CONTAINER, &job->stop);
        // A false result can mean a failure or a stop, and the check tells them apart. A stop
        // request that comes too late to prevent a finished conversion does not turn it into a
        // cancelled one.
        if (!converted) {
            check_cancelled();
            throw JobFailure(QStringLiteral("Conversion failed. Check logs for details."));
        }

        on_ui([this] {
            status_var->set(QStringLiteral("Conversion successful!"));
            set_bar_fraction(1);
        });
        // Waits until the hook returns, so the job counts as running while the message is open and
        // no other can start behind it.
        on_ui_and_wait([this] {
            hooks_.show_info(master, QStringLiteral("Success"), QStringLiteral("Conversion completed successfully!"));
        });
    } catch (const JobCancelled&) {
        // Only noted here; finish_job shows the cancelled state on the window's thread, without an
        // error dialog.
        cancelled = true;
    } catch (const std::exception& error) {
        report_failure(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        report_failure(QStringLiteral("Unknown error"));
    }

    // Posted after the job's other changes and so run after them, which lets finish_job rely on
    // the final status text.
    on_ui([this, job, cancelled] { finish_job(job, cancelled); });
    // Last: once this is false, nothing on this thread touches the window any more.
    job->running = false;
}

void VideoConverterGUI::report_failure(const QString& message)
{
    // Posted ahead of the dialog, so the status line already shows the error while the dialog is
    // open. The "Error" in this text is what finish_job looks for.
    on_ui([this, message] { status_var->set(QStringLiteral("Error: ") + message); });

    QString text = QStringLiteral("An error occurred: %1\n\n").arg(message);
    QString read_error;
    if (!QFileInfo::exists(config::FFMPEG_LOG_FILE_PATH))
        text += QStringLiteral("Could not find log file.");
    else if (const auto log = read_text_file(config::FFMPEG_LOG_FILE_PATH, &read_error))
        text += QStringLiteral("Last 10 lines of log:\n") + last_lines(*log, 10);
    else
        text += QStringLiteral("Could not read log file: ") + read_error;

    // The job thread stays here until the dialog is closed, and only then goes on to its clean-up.
    on_ui_and_wait([this, text] { hooks_.show_error(master, QStringLiteral("Error"), text); });
}

void VideoConverterGUI::finish_job(const std::shared_ptr<ConversionJob>& job, bool cancelled)
{
    // Set and read on the window's thread, so it needs no other ordering: progress updates that
    // are still queued behind this call see it and do nothing.
    job->finished_on_ui = true;
    convert_button->setEnabled(true);
    cancel_button->setEnabled(false);
    // Ends the busy display first, so that the value set next is drawn as a fixed share of the
    // bar.
    set_bar_moving(false);
    if (cancelled) {
        status_var->set(QStringLiteral("Conversion cancelled."));
        set_bar_fraction(0);
        return;
    }
    // The outcome is read from the status text: with "Error" in it the bar goes back to empty,
    // otherwise it is filled. Rewording the message in report_failure would break this.
    set_bar_fraction(status_var->get().contains(QLatin1String("Error")) ? 0 : 1);
    if (status_var->get() == QLatin1String("Starting..."))
        status_var->set(QStringLiteral("Ready"));
}

void VideoConverterGUI::cancel_conversion()
{
    status_var->set(QStringLiteral("Cancellation requested..."));
    // The running tool is asked to stop at once, not after the dialog.
    const auto job = conversion_thread.load();
    if (job)
        job->stop.request_stop();
    // The system dialog runs an event loop of its own, so changes posted by the job, finish_job
    // among them, can be carried out while it is open.
    hooks_.show_info(master, QStringLiteral("Cancel"),
                     QStringLiteral("Cancellation requested. The current operation will try to stop."));
    // Convert comes back when the job has ended, so that two jobs never overlap.
    cancel_button->setEnabled(false);
    // Covers a job that ended while the dialog was open. If it still runs, finish_job enables the
    // button later.
    if (!job_running())
        convert_button->setEnabled(true);
}

// ---- the progress monitor ------------------------------------------------------------

void VideoConverterGUI::_update_progress(std::optional<double> duration)
{
    ProgressReader reader(PROGRESS_FILE_PATH);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Fetched anew on each pass; the job's running flag, not the state of the progress file,
        // is what ends the loop.
        const auto job = conversion_thread.load();
        if (!job || !job->running)
            return;
        // poll() comes first and so runs on each pass, even when the length is unknown and nothing
        // can be shown.
        if (reader.poll() && duration && *duration > 0) {
            // Read without a test, which relies on poll() returning true only when there is a
            // position.
            const double position = *reader.out_time_seconds();
            const double fraction = progress_fraction(position, *duration);
            // The position is capped at the length, so a file that runs slightly over gives 0 left
            // and not a negative time.
            const double remaining = *duration - std::min(position, *duration);
            std::optional<double> seconds_left;
            // The reported speed is preferred. With 60 of 100 seconds left at speed 2, that is 30
            // seconds. Without a speed, the pace so far is used: 40 seconds of video done in 20
            // gives 20 * 60 / 40, again 30. At position 0 with no speed there is no estimate.
            if (reader.speed() && *reader.speed() > 0)
                seconds_left = remaining / *reader.speed();
            else if (position > 0)
                seconds_left = (clock.elapsed() / 1000.0) * remaining / position;
            // Captures the job itself, so the test inside refers to the job this update was made
            // for, even when it runs late.
            on_ui([this, job, fraction, seconds_left] {
                // The job's clean-up sets the final value; nothing after it changes the bar.
                if (job->finished_on_ui)
                    return;
                // This order matters: set_bar_fraction resets the text format and may hide the
                // text, and show_progress_text then puts its own text in place and shows it.
                set_bar_fraction(fraction);
                show_progress_text(fraction, seconds_left);
            });
        }
        // Sets the pace to at most about ten updates a second, and bounds how long the loop takes
        // to look at the running flag again.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace mezzanine
