// The window's layout on the screens it meets (tests/gui/screens.json: a 1920×1080 desktop, the
// same at scale 2, a 1024×600 netbook and a 700×800 one), whatever the choices: every control
// in view, whole and clear of the others, the form without a scroll bar; and a size
// remembered on one screen fitted to the next. The program runs in English and in German.
#include "window_fixture.h"

#include "translations.h"

#include <QGuiApplication>
#include <QStyleOptionComboBox>

namespace {

QScreen* screen_named(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

QString text_of(const QRect& rect)
{
    return QStringLiteral("%1×%2 at %3,%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

QString name_of(const QWidget* widget)
{
    QString text;
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text();
    else if (auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    else if (auto* menu = qobject_cast<const QComboBox*>(widget))
        text = menu->currentText();
    return QStringLiteral("%1 \"%2\"").arg(widget->metaObject()->className(), text.left(40));
}

// Every control of the window, top to bottom.
QList<QWidget*> controls_of(const VideoConverterGUI::Parts& p)
{
    return {p.mode_switch,     p.label,          p.sources_view,      p.browse_button,     p.add_folder_button,
            p.watch_button,    p.clear_finished_button, p.url_label,  p.url_entry,         p.quality_label,
            p.quality_menu,    p.cookies_label,  p.cookies_menu,      p.edition_label,     p.edition_menu,
            p.quality_info_label, p.output_dir_label, p.output_dir_button, p.output_dir_path_label, p.make_label,
            p.make_menu,       p.codec_label,    p.codec_menu,        p.proxy_label,       p.proxy_menu,
            p.skip_existing_check, p.convert_button, p.pause_button,  p.cancel_button,     p.progress,
            p.status_label,    p.nickname_label, p.gitea_link};
}

// The reason under the address, while it shows.
QList<QWidget*> shown_notes(const VideoConverterGUI::Parts& p)
{
    return p.url_problem_label->isVisible() ? QList<QWidget*>{p.url_problem_label} : QList<QWidget*>{};
}

// Why `widget` does not show whole, or nothing: a menu narrower than its longest entry, a
// button or a label narrower than its words, a wrapped label shorter than its lines.
std::optional<QString> cut_short(QWidget* widget)
{
    const QFontMetrics metrics = widget->fontMetrics();
    const auto words = [](QString text) { return text.remove(QLatin1Char('&')); };
    int needed = 0;
    if (auto* menu = qobject_cast<QComboBox*>(widget)) {
        // The longest entry within the field the style leaves for the text.
        QStyleOptionComboBox option;
        option.initFrom(menu);
        option.rect = menu->rect();
        const QRect field = menu->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, menu);
        int longest = 0;
        for (int i = 0; i < menu->count(); ++i)
            longest = std::max(longest, metrics.horizontalAdvance(menu->itemText(i)));
        if (field.width() < longest)
            return QStringLiteral("%1 shows %2 of the %3 its longest entry needs").arg(name_of(widget)).arg(field.width()).arg(longest);
        return std::nullopt;
    } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        needed = check->sizeHint().width();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        needed = metrics.horizontalAdvance(words(button->text()));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->wordWrap()) {
            if (widget->height() < label->heightForWidth(widget->width()))
                return QStringLiteral("%1 is %2 high of the %3 its lines need")
                    .arg(name_of(widget))
                    .arg(widget->height())
                    .arg(label->heightForWidth(widget->width()));
            return std::nullopt;
        }
        for (const QString& line : words(label->text()).split(QLatin1Char('\n')))
            needed = std::max(needed, metrics.horizontalAdvance(line));
    }
    if (widget->width() < needed)
        return QStringLiteral("%1 is %2 wide of the %3 it needs").arg(name_of(widget)).arg(widget->width()).arg(needed);
    return std::nullopt;
}

// What of the window is out of view, cut or on top of another control; nothing when it
// holds.
QStringList layout_problems(Window& w)
{
    QStringList problems;
    const VideoConverterGUI::Parts p = w.gui.parts();
    QScrollArea* area = p.scroll_area;
    const QRect screen = w.root.screen()->availableGeometry();
    if (!screen.contains(w.root.frameGeometry()))
        problems << QStringLiteral("the window %1 is off the screen %2").arg(text_of(w.root.frameGeometry()), text_of(screen));
    if (area->verticalScrollBar()->maximum() > 0 || area->horizontalScrollBar()->maximum() > 0)
        problems << QStringLiteral("the form scrolls by %1").arg(area->verticalScrollBar()->maximum());
    const QRect viewport(area->viewport()->mapTo(&w.root, QPoint(0, 0)), area->viewport()->size());
    QList<std::pair<QWidget*, QRect>> placed;
    for (QWidget* control : controls_of(p) + shown_notes(p)) {
        // The hint, the output folder's path and the footer's words may be empty; the rest
        // shows.
        if (!control->isVisibleTo(&w.root)) {
            problems << name_of(control) + QStringLiteral(" is hidden");
            continue;
        }
        const QRect place(control->mapTo(&w.root, QPoint(0, 0)), control->size());
        const bool in_area = area->widget()->isAncestorOf(control);
        if (!(in_area ? viewport : w.root.rect()).contains(place))
            problems << QStringLiteral("%1 at %2 is out of view").arg(name_of(control), text_of(place));
        if (const auto cut = cut_short(control))
            problems << *cut;
        for (const auto& [other, its_place] : std::as_const(placed)) {
            if (its_place.intersects(place))
                problems << QStringLiteral("%1 overlaps %2").arg(name_of(control), name_of(other));
        }
        placed.append({control, place});
    }
    return problems;
}

}  // namespace

class TestGuiLayout final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        install_translations(QStringLiteral("mezzanine"), true);
        install_translations(QStringLiteral("mezzanine-cli"), false);
        for (const char* name : {"desktop", "scaled", "netbook", "narrow"})
            QVERIFY2(screen_named(QLatin1String(name)), name);
        QCOMPARE(screen_named("scaled")->devicePixelRatio(), 2.0);
        make_clip(clips_.filePath("full hd.mp4"), {1920, 1080, 0.4, true, 25});
    }

    void cleanup() { QSettings().clear(); }

    // At scale 2 on a 1920×1080 screen, on a 1024×600 one and on one 700 wide, whatever is
    // chosen: the hint may take a second line (a proxy's size, ProRes), and still every
    // control stays whole and in view, and the form does not scroll.
    void holds_on_every_screen_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("make");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QSize>("size");      // the window resized to this; none: as it opened
        QTest::addColumn<QString>("address");  // typed and entered: text that is no address
        const QList<std::pair<const char*, QSize>> screens{
            {"scaled", {}}, {"netbook", {}}, {"narrow", {}}, {"desktop", {}}, {"desktop", {700, 800}}};
        for (const auto& [screen, size] : screens) {
            const QByteArray name = size.isValid() ? QByteArray(screen) + " at 700x800" : QByteArray(screen);
            for (const char* codec : {"dnxhr", "prores"}) {
                for (const char* proxy : {"none", "half", "quarter"}) {
                    QTest::addRow("%s, %s, %s proxies", name.constData(), codec, proxy)
                        << screen << "resolve" << codec << proxy << (proxy == QLatin1String("quarter") ? "archive" : "medium")
                        << size << QString();
                }
            }
            QTest::addRow("%s, upload", name.constData()) << screen << "upload" << "dnxhr" << "none" << "high" << size << QString();
            QTest::addRow("%s, a reason under the address", name.constData())
                << screen << "resolve" << "prores" << "half" << "medium" << size << "hello world, not an address at all";
        }
    }

    void holds_on_every_screen()
    {
        QFETCH(QString, screen);
        QFETCH(QString, make);
        QFETCH(QString, codec);
        QFETCH(QString, proxy);
        QFETCH(QString, quality);
        QFETCH(QSize, size);
        QFETCH(QString, address);
        Window w(QString(), true, screen_named(screen));
        QCOMPARE(w.root.screen(), screen_named(screen));
        if (size.isValid())
            w.root.resize(size);
        QVERIFY(w.gui.set_target(make) && w.gui.set_codec(codec) && w.gui.set_proxy(proxy) && w.gui.set_quality(quality));
        QLabel* hint = w.gui.parts().quality_info_label;
        const QString before = hint->text();
        w.gui.add_sources({clips_.filePath("full hd.mp4")});
        // The hint tells of the clip once it is probed.
        QTRY_VERIFY_WITH_TIMEOUT(hint->text() != before && hint->text().contains(QStringLiteral("1920")), 60'000);
        if (!address.isEmpty()) {
            QTest::keyClicks(w.gui.parts().url_entry, address);
            QTest::keyClick(w.gui.parts().url_entry, Qt::Key_Return);
            QTRY_VERIFY(w.gui.parts().url_problem_label->isVisible());
        }
        // The form settles once the hint's lines are laid out.
        QTRY_VERIFY2(layout_problems(w).isEmpty(), qPrintable(layout_problems(w).join("; ") + " — hint: " + hint->text()));
    }

    // What a window remembers of its size is fitted to the screen it opens on at the next
    // start: on another screen, or at another scale, it opens as a first start does there,
    // with the form whole; on the same screen it keeps the size it had.
    void a_remembered_size_fits_the_next_screen_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QSize>("resized");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("kept");
        QTest::newRow("scale 2, then 1024x600") << "scaled" << QSize() << "netbook" << false;
        QTest::newRow("1024x600, then scale 2") << "netbook" << QSize() << "scaled" << false;
        QTest::newRow("a large desktop, then 1024x600") << "desktop" << QSize(1800, 1000) << "netbook" << false;
        QTest::newRow("700 wide, then scale 2") << "narrow" << QSize(690, 740) << "scaled" << false;
        QTest::newRow("the same desktop") << "desktop" << QSize(900, 640) << "desktop" << true;
    }

    void a_remembered_size_fits_the_next_screen()
    {
        QFETCH(QString, before);
        QFETCH(QSize, resized);
        QFETCH(QString, after);
        QFETCH(bool, kept);
        QSize first_start;
        {
            Window fresh(QString(), true, screen_named(after));
            first_start = fresh.root.size();
        }
        {
            Window w(QString(), true, screen_named(before));
            if (resized.isValid()) {
                w.root.resize(resized);
                // The size the window is closed at is the one it remembers.
                QTRY_COMPARE(w.root.size(), resized);
            }
            w.root.close();
        }
        Window w(QString(), false, screen_named(after));
        QCOMPARE(w.root.screen(), screen_named(after));
        QTRY_COMPARE(w.root.size(), kept ? resized : first_start);
        QTRY_VERIFY2(layout_problems(w).isEmpty(), qPrintable(layout_problems(w).join("; ")));
    }

private:
    QTemporaryDir clips_;
};

QTEST_MAIN(TestGuiLayout)
#include "test_gui_layout.moc"
