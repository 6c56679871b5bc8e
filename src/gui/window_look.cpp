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
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

// The window's place on the screen, its colours and what it remembers, and the links it opens.

namespace mezzanine {

namespace {

// The frame the window manager adds: known once the window is shown, else room for a title
// bar.
QSize frame_of(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const bool framed = window->isVisible() && frame.height() > window->height();
    return framed ? QSize(frame.width() - window->width(), frame.height() - window->height()) : QSize(0, 30);
}

}  // namespace

void VideoConverterGUI::place_on(const QRect& available)
{
    const QSize frame = frame_of(master);
    const QSize room = available.size() - frame;
    QSize size(std::min(600, room.width()), std::min(750, room.height()));
    // A screen too short for the form in one column gets the window as wide as the list and
    // the choices side by side need, up to 1024, and the screen's height.
    if (room.height() < 750 && wide_enough(QSize(std::min(1024, room.width()), room.height())))
        size = QSize(std::min(1024, room.width()), room.height());
    master->resize(size);
    const int x = std::clamp(100, available.left(),
                             std::max(available.left(), available.right() + 1 - size.width() - frame.width()));
    const int y = std::clamp(100, available.top(),
                             std::max(available.top(), available.bottom() + 1 - size.height() - frame.height()));
    master->move(x, y);
}

void VideoConverterGUI::fit_on(const QRect& available)
{
    // A size and place remembered on another screen, or at another scale, are made to fit
    // this one: never larger than it, and wholly on it.
    const QSize frame = frame_of(master);
    const QSize room = available.size() - frame;
    const QSize size = master->size().boundedTo(room).expandedTo(QSize(1, 1));
    if (size != master->size())
        master->resize(size);
    const QPoint at = master->pos();
    const int x = std::clamp(at.x(), available.left(),
                             std::max(available.left(), available.right() + 1 - size.width() - frame.width()));
    const int y = std::clamp(at.y(), available.top(),
                             std::max(available.top(), available.bottom() + 1 - size.height() - frame.height()));
    if (QPoint(x, y) != at)
        master->move(x, y);
}

void VideoConverterGUI::fit_spacing()
{
    // On a short window the form's gaps are halved, so that a 1024×600 screen shows it whole.
    const bool short_screen = master->height() < 700;
    for (const auto* gaps : {&gaps_, &choice_gaps_}) {
        for (const auto& [gap, height] : *gaps)
            gap->changeSize(0, short_screen ? height / 2 : height, QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    for (QWidget* panel : {queue_panel_, choices_panel_}) {
        if (panel && panel->layout())
            panel->layout()->invalidate();
    }
}

void VideoConverterGUI::open_link(const QUrl& url) { open_or_say(url, tr("the address")); }

void VideoConverterGUI::open_or_say(const QUrl& url, const QString& what)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
    hooks_.open_url(url, [window = QPointer<VideoConverterGUI>(this), path, what] {
        if (window)
            window->say_not_opened(path, what);
    });
}

void VideoConverterGUI::say_not_opened(const QString& path, const QString& what)
{
    MessageBox message;
    message.kind = MessageBox::Kind::Information;
    message.title = tr("Could not open");
    message.text = tr("No program on this desktop opened %1:\n\n%2\n\n"
                                  "Copy the path to open it in a program of your choice.")
                       .arg(what, path);
    message.buttons = QStringList{tr("Copy &Path"), tr("&Close")};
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
        print_warning(tr("Could not load colour theme '%1': %2. Using built-in colours.").arg(theme_file_, error));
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
    fit_list_buttons();
    if (mode_switch) {
        mode_switch->set_colours(theme_->colour(QStringLiteral("switch_on"), dark),
                                 theme_->colour(QStringLiteral("switch_off"), dark),
                                 theme_->colour(QStringLiteral("switch_knob"), dark),
                                 theme_->colour(QStringLiteral("text"), dark),
                                 theme_->colour(QStringLiteral("focus"), dark));
    }
    // A style sheet that gives a field its text colour draws the placeholder at half of it,
    // too faint to read: the placeholders get the theme's own colour for them, once the
    // style sheet has set the rest.
    const QColor placeholder = theme_->colour(QStringLiteral("text_disabled"), dark);
    if (url_entry) {
        // Only that colour: the style sheet's others stay its own.
        QPalette palette;
        palette.setColor(QPalette::PlaceholderText, placeholder);
        url_entry->setPalette(palette);
    }
    if (auto* list = qobject_cast<SourceList*>(sources_view))
        list->set_placeholder_colour(placeholder);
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
    set_codec(settings.value(QStringLiteral("codec")).toString());
    set_proxy(settings.value(QStringLiteral("proxy")).toString());
    set_cookies(settings.value(QStringLiteral("cookies")).toString());
    skip_existing_check->setChecked(settings.value(QStringLiteral("skip_existing"), false).toBool());
    if (settings.value(QStringLiteral("appearance")).toString() == QLatin1String("light"))
        mode_switch->setChecked(false);
    const QByteArray geometry = settings.value(QStringLiteral("geometry")).toByteArray();
    if (!geometry.isEmpty())
        master->restoreGeometry(geometry);
    // A menu is remembered by its value's own word, whatever language shows it.
    const auto remember = [this](QComboBox* menu, const char* key) {
        connect(menu, &QComboBox::currentIndexChanged, this,
                [menu, key] { QSettings().setValue(QLatin1String(key), menu->currentData().toString()); });
    };
    remember(quality_menu, "quality");
    remember(edition_menu, "edition");
    remember(make_menu, "target");
    remember(codec_menu, "codec");
    remember(proxy_menu, "proxy");
    connect(cookies_menu, &QComboBox::activated, this, [this] { QSettings().setValue(QStringLiteral("cookies"), cookies_menu->currentData().toString()); });
    connect(skip_existing_check, &QCheckBox::toggled, this,
            [](bool on) { QSettings().setValue(QStringLiteral("skip_existing"), on); });
}

void VideoConverterGUI::save_geometry() { QSettings().setValue(QStringLiteral("geometry"), master->saveGeometry()); }

void VideoConverterGUI::fit_list_buttons()
{
    // Each of the list's buttons is at least as wide as its label in the theme's font, with
    // the theme's padding (4 px a side) and focus frame (2 px a side).
    for (QPushButton* button : {browse_button, add_folder_button, watch_button, clear_finished_button}) {
        if (!button)
            return;  // an appearance set before the form is built
        button->ensurePolished();
        const QString label = QString(button->text()).remove(QLatin1Char('&'));
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(label) + 14);
    }
}

}  // namespace mezzanine
