// The window under a German locale (the test runs with LANG, LC_ALL and LANGUAGE set to
// German): its own words, the core's messages and Qt's are German, every key is still
// reachable, and the form still fits a small screen.
#include "translations.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>

using namespace mezzanine;

class TestGerman : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QSettings().clear();
        QVERIFY(install_translations(QStringLiteral("mezzanine"), true));
    }

    void the_window_speaks_german()
    {
        QWidget root;
        QList<MessageBox> messages;
        DesktopHooks hooks;
        hooks.show_message = [&messages](QWidget*, const MessageBox& message) {
            messages << message;
            return 0;
        };
        VideoConverterGUI gui(&root, hooks);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        const auto parts = gui.parts();
        QCOMPARE(root.windowTitle(), QStringLiteral("Videokonverter"));
        QCOMPARE(parts.convert_button->text(), QStringLiteral("&Konvertieren"));
        QCOMPARE(parts.browse_button->text(), QStringLiteral("&Durchsuchen"));
        QCOMPARE(parts.watch_button->text(), QStringLiteral("Ordner &beobachten…"));
        QCOMPARE(parts.quality_label->text(), QStringLiteral("&Qualität:"));
        QCOMPARE(parts.proxy_menu->itemText(1), QStringLiteral("Halbe Größe"));
        // The menus' values too; what is remembered and what the command line takes stay
        // the words they were.
        QCOMPARE(parts.quality_menu->currentText(), QStringLiteral("mittel"));
        QCOMPARE(parts.quality_menu->currentData().toString(), QStringLiteral("medium"));
        QCOMPARE(parts.edition_menu->currentText(), QStringLiteral("kostenlos"));
        QCOMPARE(parts.cookies_menu->itemText(0), QStringLiteral("keine"));
        QVERIFY(gui.set_quality(QStringLiteral("high")));
        QCOMPARE(parts.quality_menu->currentText(), QStringLiteral("hoch"));
        QCOMPARE(QSettings().value("quality").toString(), QStringLiteral("high"));
        QCOMPARE(parts.status_label->text(), QStringLiteral("Bereit"));

        // The core's words too: a source that is not there, and the window's own question.
        gui.add_sources({QStringLiteral("/nowhere/clip.mp4")});
        QTRY_COMPARE_WITH_TIMEOUT(parts.sources->index(0).data(SourcesModel::StateTextRole).toString(),
                                  QStringLiteral("nicht lesbar: Die Quelle „/nowhere/clip.mp4“ gibt es nicht."), 10'000);
        gui.convert();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, QStringLiteral("Nichts zu konvertieren"));
        QVERIFY2(messages[0].text.startsWith(QStringLiteral("In der Liste ist keine Quelle mehr zu konvertieren; diese sind "
                                                            "nicht lesbar:\nclip.mp4: Die Quelle „/nowhere/clip.mp4“")),
                 qPrintable(messages[0].text));

        // Every key of the form is still its own.
        int keys = 0;
        const std::optional<QString> clash = clashing_key(root, &keys);
        QVERIFY2(!clash, qPrintable(clash.value_or(QString())));
        QVERIFY(keys >= 15);

        // The longer words still fit a 1024×600 screen, in both directions.
        gui.place_on(QRect(0, 0, 1024, 600));
        QTRY_COMPARE(parts.scroll_area->verticalScrollBar()->maximum(), 0);
        QTRY_COMPARE(parts.scroll_area->horizontalScrollBar()->maximum(), 0);
        for (QPushButton* button : {parts.browse_button, parts.add_folder_button, parts.watch_button, parts.clear_finished_button}) {
            const QString label = QString(button->text()).remove(QLatin1Char('&'));
            QVERIFY2(button->width() >= button->fontMetrics().horizontalAdvance(label), qPrintable(label));
        }
    }

    // Every key is its own in German too, in every text the controls show, and does what it
    // shows; the rows' menu and the range dialog likewise.
    void every_key_is_its_own()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.root));
        QCOMPARE(w.gui.parts().convert_button->text(), QStringLiteral("&Konvertieren"));
        const QStringList problems = key_problems(w);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    }

    void cleanupTestCase() { QSettings().clear(); }
};

QTEST_MAIN(TestGerman)
#include "test_german.moc"
