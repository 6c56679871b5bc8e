// The form itself: its appearance, layout and keys, on every screen size, and what it remembers.
#include "window_fixture.h"

class TestGuiWindow final : public QObject {
    Q_OBJECT
private slots:
    // Every message box a test made had a key of its own for each button.
    void cleanup()
    {
        const QStringList problems = std::exchange(mnemonic_problems, {});
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    }

    void initial_state()
    {
        Window w;
        VideoConverterGUI& g = w.gui;
        QCOMPARE(w.root.size(), QSize(600, 750));
        QCOMPARE(w.root.pos(), QPoint(100, 100));
        QVERIFY(g.parts().mode_switch->isChecked());
        QCOMPARE(g.appearance(), QStringLiteral("Dark"));
        QCOMPARE(QFileInfo(g.theme_file()).fileName(), QStringLiteral("custom_theme_dark.json"));
        QCOMPARE(g.status(), QStringLiteral("Ready"));
        QVERIFY(bar_empty(g.parts().progress));
        QVERIFY(!g.parts().convert_button->isEnabled());  // nothing listed yet
        QVERIFY(!g.parts().cancel_button->isEnabled());
        QCOMPARE(g.parts().sources->size(), 0);
        QVERIFY(!w.root.windowIcon().pixmap(32, 32).isNull());
        // The menus offer what the pipeline takes.
        QStringList qualities;
        for (int i = 0; i < g.parts().quality_menu->count(); ++i)
            qualities << g.parts().quality_menu->itemText(i);
        QCOMPARE(qualities, config::quality_levels());
        QCOMPARE(g.parts().quality_menu->currentText(), config::DEFAULT_QUALITY_LEVEL);
        QCOMPARE(g.parts().cookies_menu->count(), 1 + config::COOKIE_BROWSERS.size());
        QCOMPARE(g.parts().cookies_menu->currentText(), QStringLiteral("none"));
        QCOMPARE(g.parts().quality_info_label->text(), QStringLiteral("DNxHR SQ up to 1080 lines, DNxHR HQ above"));

        // Top to bottom as the form reads; the bar, status line and footer at the bottom,
        // and the list takes the height that is left.
        const QList<QWidget*> order{g.parts().mode_switch,       g.parts().label,         g.parts().sources_view,  g.parts().browse_button,
                                    g.parts().url_entry,         g.parts().quality_menu,  g.parts().quality_info_label,
                                    g.parts().output_dir_button, g.parts().output_dir_path_label, g.parts().skip_existing_check,
                                    g.parts().convert_button,    g.parts().progress,      g.parts().status_label,
                                    g.parts().footer_frame};
        for (qsizetype i = 1; i < order.size(); ++i)
            QVERIFY2(top_of(order[i - 1]) < top_of(order[i]), qPrintable(QString::number(i)));
        QCOMPARE(top_of(g.parts().quality_menu), top_of(g.parts().cookies_menu));
        QVERIFY(!g.wide());  // the narrow form: the choices under the list
        QCOMPARE(top_of(g.parts().convert_button), top_of(g.parts().cancel_button));
        // The first field takes the keys at once.
        QCOMPARE(QApplication::focusWidget(), g.parts().url_entry);
        QVERIFY(top_of(g.parts().footer_frame) + g.parts().footer_frame->height() <= 750);
        QVERIFY(top_of(g.parts().footer_frame) + g.parts().footer_frame->height() >= 730);
        QVERIFY(g.parts().sources_view->height() > 100);
        QVERIFY(!g.parts().scroll_area->verticalScrollBar()->isVisible());
    }

    void switch_both_ways()
    {
        Window w;
        QTest::mouseClick(w.gui.parts().mode_switch, Qt::LeftButton);
        QVERIFY(!w.gui.parts().mode_switch->isChecked());
        QCOMPARE(w.gui.appearance(), QStringLiteral("Light"));
        QCOMPARE(QFileInfo(w.gui.theme_file()).fileName(), QStringLiteral("custom_theme_light.json"));
        QTest::mouseClick(w.gui.parts().mode_switch, Qt::LeftButton);
        QCOMPARE(w.gui.appearance(), QStringLiteral("Dark"));
        QCOMPARE(QFileInfo(w.gui.theme_file()).fileName(), QStringLiteral("custom_theme_dark.json"));
    }

    void missing_theme_falls_back()
    {
        QTemporaryDir empty;
        ConsoleRecord console;
        Window w(empty.path());
        QVERIFY(w.root.isVisible());
        QVERIFY2(console.errors().value(0).startsWith(
                     QStringLiteral("Warning: Could not load colour theme '%1/custom_theme_dark.json': ").arg(empty.path())),
                 qPrintable(console.all_errors()));
    }

    void link_opens_the_home_page()
    {
        Window w;
        QTest::mouseClick(w.gui.parts().gitea_link, Qt::LeftButton);
        QCOMPARE(w.desktop.opened, QList<QUrl>{QUrl(HOME_PAGE_URL)});
    }

    // On a short screen the window opens as wide as the list and the choices side by side
    // need: at 1024×600 every control and at least five rows are in view without scrolling,
    // as at scale 2 on a 1920×1080 screen (960×540). On a tinier one Convert and Cancel stay
    // in view, and the form above them scrolls.
    void a_small_screen_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<bool>("whole");
        QTest::newRow("1024x600") << QRect(0, 0, 1024, 600) << true;
        QTest::newRow("scale 2 on 1920x1080") << QRect(0, 0, 960, 540) << true;
        QTest::newRow("1280x720") << QRect(0, 0, 1280, 720) << true;
        QTest::newRow("1024x480") << QRect(0, 0, 1024, 480) << false;
        QTest::newRow("640x480") << QRect(0, 0, 640, 480) << false;
    }

    void a_small_screen()
    {
        QFETCH(QRect, screen);
        QFETCH(bool, whole);
        Window w;
        VideoConverterGUI::Parts p = w.gui.parts();
        QStringList files;
        for (int i = 0; i < 8; ++i)
            files << QStringLiteral("/videos/clip %1.mp4").arg(i);
        w.gui.add_sources(files);
        w.gui.place_on(screen);
        QCoreApplication::processEvents();
        QVERIFY(screen.contains(w.root.frameGeometry()));
        for (QWidget* button : {p.convert_button, p.cancel_button}) {
            const QRect place(button->mapTo(&w.root, QPoint(0, 0)), button->size());
            QVERIFY(w.root.rect().contains(place) && button->isVisible());
        }
        QVERIFY(top_of(p.status_label) + p.status_label->height() <= screen.height());
        QVERIFY(p.sources_view->height() >= p.sources_view->minimumHeight());
        if (!whole)
            return;
        QVERIFY(w.gui.wide());
        QTRY_COMPARE(p.scroll_area->verticalScrollBar()->maximum(), 0);
        QTRY_COMPARE(p.scroll_area->horizontalScrollBar()->maximum(), 0);
        // Every control within the window and clear of the others.
        const QList<QWidget*> controls{p.mode_switch,   p.sources_view,      p.browse_button,      p.add_folder_button,
                                       p.watch_button,  p.clear_finished_button, p.url_entry,      p.quality_menu,
                                       p.cookies_menu,  p.edition_menu,      p.output_dir_button,  p.output_dir_path_label,
                                       p.make_menu,     p.codec_menu,        p.proxy_menu,         p.skip_existing_check,
                                       p.presets_button, p.looks_button, p.convert_button,
                                       p.cancel_button, p.progress,          p.status_label};
        QList<QRect> places;
        for (QWidget* control : controls) {
            const QRect place(control->mapTo(&w.root, QPoint(0, 0)), control->size());
            QVERIFY2(w.root.rect().contains(place) && control->isVisibleTo(&w.root), qPrintable(control->objectName() + control->metaObject()->className()));
            for (const QRect& other : std::as_const(places))
                QVERIFY(!other.intersects(place));
            places << place;
        }
        // The list beside the choices, and five rows of it in view.
        QVERIFY(p.sources_view->mapTo(&w.root, QPoint(0, 0)).x() + p.sources_view->width() <= p.quality_menu->mapTo(&w.root, QPoint(0, 0)).x());
        const QRect fifth = p.sources_view->visualRect(p.sources->index(4));
        QVERIFY2(p.sources_view->viewport()->rect().contains(fifth), qPrintable(QString::number(p.sources_view->height())));
    }

    // A size and place remembered on a larger screen, or at a smaller scale, are made to fit
    // the screen the window opens on.
    void a_remembered_size_fits_the_screen()
    {
        {
            Window w;
            w.root.resize(2048, 1160);
            w.root.move(300, 200);
            w.root.close();
        }
        Window w(QString(), false);
        w.gui.fit_on(QRect(0, 0, 960, 540));
        QVERIFY(QRect(0, 0, 960, 540).contains(w.root.frameGeometry()));
        QVERIFY(w.root.width() > 900);  // as wide as the screen lets it be
        QVERIFY(w.gui.wide());
    }

    // What a screen reader and a first look find: the list and the bar by name, a row told
    // as focused only while the list has the focus, placeholders of 4.5:1 in both
    // appearances, and at the first start a line of what the program makes.
    void the_window_can_be_read()
    {
        Window w;
        VideoConverterGUI::Parts p = w.gui.parts();
        QCOMPARE(p.sources_view->accessibleName(), QStringLiteral("Sources"));
        QCOMPARE(p.progress->accessibleName(), QStringLiteral("Progress"));
        auto* list = qobject_cast<SourceList*>(p.sources_view);
        QVERIFY(list->placeholder().startsWith("No file selected\n\nTurns videos and web videos into QuickTime files"));
        for (int appearance = 0; appearance < 2; ++appearance) {
            QTest::mouseClick(p.mode_switch, Qt::LeftButton);
            QCoreApplication::processEvents();
            const QColor field = p.url_entry->palette().color(QPalette::Base);
            const QColor placeholder = p.url_entry->palette().color(QPalette::PlaceholderText);
            QVERIFY2(placeholder.alpha() == 255 && contrast(placeholder, field) >= 4.5,
                     qPrintable(placeholder.name(QColor::HexArgb) + " on " + field.name()));
            QVERIFY(list->placeholder_colour().isValid());
        }
        w.gui.add_sources({"/videos/a.mp4", "/videos/b.mp4"});
        QCOMPARE(list->placeholder(), QStringLiteral("No file selected"));
        QVERIFY(QSettings().value("introduced").toBool());

        // Focus on a row, then elsewhere: the row is no longer told as focused.
        p.sources_view->setFocus(Qt::TabFocusReason);
        p.sources_view->setCurrentIndex(p.sources->index(1));
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(p.sources_view);
        QVERIFY(view);
        const auto focused_rows = [view] {
            int focused = 0;
            for (int i = 0; i < view->childCount(); ++i)
                focused += view->child(i) && view->child(i)->state().focused ? 1 : 0;
            return focused;
        };
        QTRY_COMPARE(focused_rows(), 1);
        p.url_entry->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(p.url_entry->hasFocus());
        QCOMPARE(focused_rows(), 0);
        // Back in the list, its row is where it was.
        p.sources_view->setFocus(Qt::TabFocusReason);
        QCOMPARE(p.sources_view->currentIndex().row(), 1);
    }

    // Keys: Ctrl+O is Browse; every control, the switch included, can take the focus.
    void keyboard()
    {
        Window w;
        w.desktop.file_answers << QStringList{"/videos/k.mp4"};
        QTest::keyClick(&w.root, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(w.gui.parts().sources->size(), 1);
        for (QWidget* control : std::initializer_list<QWidget*>{w.gui.parts().mode_switch, w.gui.parts().sources_view, w.gui.parts().browse_button,
                                                                w.gui.parts().url_entry, w.gui.parts().quality_menu, w.gui.parts().cookies_menu,
                                                                w.gui.parts().output_dir_button, w.gui.parts().convert_button})
            QVERIFY(control->focusPolicy() & Qt::TabFocus);
        QTest::keyClick(&w.root, Qt::Key_Q, Qt::AltModifier);  // Alt+Q: the quality menu
        QCOMPARE(QApplication::focusWidget(), w.gui.parts().quality_menu);
    }

    // Tab goes through every control, and wherever the focus is, it has an outline of its
    // own (a control the theme draws one for).
    void focus_always_shows()
    {
        Window w;
        const QList<QWidget*> outlined{w.gui.parts().mode_switch,   w.gui.parts().sources_view,      w.gui.parts().browse_button,
                                       w.gui.parts().url_entry,     w.gui.parts().quality_menu,      w.gui.parts().cookies_menu,
                                       w.gui.parts().edition_menu,  w.gui.parts().make_menu,         w.gui.parts().skip_existing_check,
                                       w.gui.parts().proxy_menu,        w.gui.parts().codec_menu,
                                       w.gui.parts().add_folder_button, w.gui.parts().watch_button,
                                       w.gui.parts().output_dir_button, w.gui.parts().convert_button, w.gui.parts().cancel_button,
                                       w.gui.parts().clear_finished_button, w.gui.parts().presets_button,
                                       w.gui.parts().looks_button};
        QVERIFY(QTest::qWaitForWindowActive(&w.root));
        w.gui.add_sources({"/videos/a.mp4"});  // so that Convert has something to do
        QSet<QWidget*> visited;
        for (int i = 0; i < 20; ++i) {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY2(outlined.contains(focused), focused ? qPrintable(focused->metaObject()->className()) : "nothing");
            visited << focused;
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        QVERIFY(visited.contains(w.gui.parts().convert_button) && visited.contains(w.gui.parts().url_entry));
    }

    // Tab goes through the controls as they stand on the screen, top to bottom and left to
    // right; in the list, Home, End and the arrows select.
    void tab_follows_the_screen()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.root));
        w.gui.add_sources({"/videos/a.mp4", "/videos/b.mp4", "/videos/c.mp4"});
        w.gui.parts().mode_switch->setFocus();
        QList<QWidget*> order;
        for (QWidget* focused = w.gui.parts().mode_switch; order.size() < 30 && !order.contains(focused);
             focused = QApplication::focusWidget()) {
            order << focused;
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        QVERIFY(order.contains(w.gui.parts().make_menu) && order.contains(w.gui.parts().output_dir_button));
        const auto centre = [&w](QWidget* widget) { return widget->mapTo(&w.root, widget->rect().center()); };
        for (int i = 1; i < order.size(); ++i) {
            const QPoint a = centre(order[i - 1]);
            const QPoint b = centre(order[i]);
            const bool below = b.y() > a.y() + 5;
            const bool right_on_the_same_line = std::abs(b.y() - a.y()) <= 12 && b.x() > a.x();
            QVERIFY2(below || right_on_the_same_line,
                     qPrintable(QStringLiteral("%1 after %2").arg(order[i]->metaObject()->className(),
                                                                 order[i - 1]->metaObject()->className())));
        }

        QListView* list = w.gui.parts().sources_view;
        list->setFocus();
        const auto selected = [&w] {
            QList<int> rows;
            for (const QModelIndex& index : w.gui.parts().sources_view->selectionModel()->selectedRows())
                rows << index.row();
            return rows;
        };
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(selected(), QList<int>{2});
        QTest::keyClick(list, Qt::Key_Home);
        QCOMPARE(selected(), QList<int>{0});
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(selected(), QList<int>{1});
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(w.gui.parts().sources->size(), 2);
        QCOMPARE(w.gui.parts().sources->row(1).source, QStringLiteral("/videos/c.mp4"));
    }

    // What the user chose is there at the next start; the choosers open at the output folder.
    void settings_stay()
    {
        WorkingDirectory work;
        QDir().mkdir("out");
        {
            Window w;
            w.desktop.directory_answers << work.file("out");
            QTest::mouseClick(w.gui.parts().output_dir_button, Qt::LeftButton);
            w.gui.parts().quality_menu->setCurrentText("high");
            w.gui.parts().edition_menu->setCurrentText("studio");
            w.gui.parts().cookies_menu->setCurrentText("firefox");
            emit w.gui.parts().cookies_menu->activated(w.gui.parts().cookies_menu->currentIndex());
            w.gui.parts().skip_existing_check->setChecked(true);
            QVERIFY(w.gui.parts().edition_menu->isEnabled());
            w.gui.parts().make_menu->setCurrentIndex(w.gui.parts().make_menu->findData("upload"));
            // The edition has no say in an upload file: it rests, and its tip says why.
            QVERIFY(!w.gui.parts().edition_menu->isEnabled());
            QVERIFY(w.gui.parts().edition_menu->toolTip().contains("the same for every edition"));
            QTest::mouseClick(w.gui.parts().mode_switch, Qt::LeftButton);
            w.root.resize(640, 700);
            w.root.close();
        }
        Window again(QString(), /*first_start=*/false);
        QCOMPARE(again.gui.output_dir(), work.file("out"));
        QCOMPARE(again.gui.parts().quality_menu->currentText(), QStringLiteral("high"));
        QCOMPARE(again.gui.parts().edition_menu->currentText(), QStringLiteral("studio"));
        QCOMPARE(again.gui.parts().cookies_menu->currentText(), QStringLiteral("firefox"));
        QVERIFY(again.gui.parts().skip_existing_check->isChecked());
        QCOMPARE(again.gui.parts().make_menu->currentData().toString(), QStringLiteral("upload"));
        QVERIFY(!again.gui.parts().edition_menu->isEnabled());
        QCOMPARE(again.gui.appearance(), QStringLiteral("Light"));
        QCOMPARE(again.root.size(), QSize(640, 700));
        QTest::mouseClick(again.gui.parts().output_dir_button, Qt::LeftButton);
        QCOMPARE(again.desktop.start_dirs, QStringList{work.file("out")});
        // An option on the window's command line wins over what is remembered.
        WindowArguments arguments;
        QCOMPARE(parse_window_arguments({"mezzanine", "--quality", "low"}, &arguments), std::nullopt);
        fill_form(again.gui, arguments);
        QCOMPARE(again.gui.parts().quality_menu->currentText(), QStringLiteral("low"));
        QCOMPARE(again.gui.parts().edition_menu->currentText(), QStringLiteral("studio"));
        QSettings().clear();
    }

    // Every key of the window is its own, in every text its controls show, and does what it
    // shows; the rows' menu and the range dialog likewise (German has the same in test_german).
    void every_key_is_its_own()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.root));
        const QStringList problems = key_problems(w);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    }
};

QTEST_MAIN(TestGuiWindow)
#include "test_gui_window.moc"
