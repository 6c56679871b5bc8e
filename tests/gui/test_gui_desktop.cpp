// The window among the desktop: the opener, the real message boxes, notifications, the
// program's command line and the signals it is sent.
#include "window_fixture.h"

class TestGuiDesktop final : public QObject {
    Q_OBJECT
private slots:
    // Every message box a test made had a key of its own for each button.
    void cleanup()
    {
        const QStringList problems = std::exchange(mnemonic_problems, {});
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    }

    // mezzanine [--quality Q] [--cookies-from-browser B] [--output-dir DIR] [SOURCE...]
    void the_window_command_line()
    {
        WorkingDirectory work;
        QDir().mkdir("shoot");
        QVERIFY(QFile(work.file("shoot/x.mp4")).open(QIODevice::WriteOnly));
        WindowArguments arguments;
        QCOMPARE(parse_window_arguments({"mezzanine", "--quality", "archive", "--cookies-from-browser", "firefox",
                                         "--output-dir", "out", "a.mp4", "shoot", "https://example.invalid/v"},
                                        &arguments),
                 std::nullopt);
        QWidget root;
        FakeDesktop desktop;
        VideoConverterGUI gui(&root, desktop.hooks());
        fill_form(gui, arguments);
        QCOMPARE(gui.parts().quality_menu->currentText(), QStringLiteral("archive"));
        QCOMPARE(gui.parts().cookies_menu->currentText(), QStringLiteral("firefox"));
        // A folder named with --output-dir that does not exist is offered to be made.
        QTRY_COMPARE(gui.output_dir(), work.file("out"));
        QCOMPARE(desktop.messages.value(0).title, QStringLiteral("Make the folder?"));
        QVERIFY(QFileInfo(work.file("out")).isDir());
        QTRY_COMPARE(gui.parts().sources->size(), 3);
        QCOMPARE(gui.parts().sources->row(0).source, work.file("a.mp4"));
        QCOMPARE(gui.parts().sources->row(1).source, work.file("shoot/x.mp4"));
        QCOMPARE(gui.status(), QStringLiteral("Ready"));  // nothing starts until Convert

        QCOMPARE(parse_window_arguments({"mezzanine", "--quality", "ultra"}, &arguments), std::optional<int>(2));
        QProcess program;
        program.start(QStringLiteral(MEZZANINE_WINDOW_PATH), {"--help"});
        QVERIFY(program.waitForFinished(-1));
        QCOMPARE(program.exitCode(), 0);
        const QString help = QString::fromUtf8(program.readAllStandardOutput());
        QVERIFY2(help.startsWith("Usage: ") && help.contains("mezzanine [options] [SOURCE...]\n"), qPrintable(help));
        // --help-all adds the options of Qt's own that a window takes; no window opens.
        program.start(QStringLiteral(MEZZANINE_WINDOW_PATH), {"--help-all"});
        QVERIFY(program.waitForFinished(-1));
        QCOMPARE(program.exitCode(), 0);
        const QString help_all = QString::fromUtf8(program.readAllStandardOutput());
        QVERIFY2(help_all.contains("--output-dir") && help_all.contains("--platform"), qPrintable(help_all));
        program.start(QStringLiteral(MEZZANINE_WINDOW_PATH), {"--version"});
        QVERIFY(program.waitForFinished(-1));
        // The program's version, then the tools it runs, with their paths.
        const QString said = QString::fromUtf8(program.readAllStandardOutput());
        QVERIFY2(said.startsWith("mezzanine " MEZZANINE_VERSION "\nffmpeg "), qPrintable(said));
        QVERIFY(said.contains(QRegularExpression("\nyt-dlp \\d{4}\\.\\d+\\.\\d+.* \\(/")));
    }

    // Where no program opens a file, a folder or the home page, a message says so and
    // offers the path to copy.
    void nothing_opens_it()
    {
        Window w;
        make_clip(w.work.file("clip.mp4"));
        w.choose({w.work.file("clip.mp4")}, w.work.path());
        w.desktop.opens = false;
        w.desktop.message_answers << 1;  // the final message: Open Folder
        w.convert_and_wait();
        QCOMPARE(w.desktop.messages.size(), 2);
        QCOMPARE(w.desktop.messages[1].title, QStringLiteral("Could not open"));
        QCOMPARE(w.desktop.messages[1].text, "No program on this desktop opened the folder:\n\n" + w.work.path()
                                                 + "\n\nCopy the path to open it in a program of your choice.");
        QCOMPARE(w.desktop.messages[1].buttons, (QStringList{"Copy &Path", "&Close"}));
        QCOMPARE(w.desktop.messages[1].escape_button, 1);
        const QString output = w.work.file("recoded_clip_DR_compatible.mov");
        w.gui.parts().sources_view->selectionModel()->setCurrentIndex(w.gui.parts().sources->index(0), QItemSelectionModel::ClearAndSelect);
        w.desktop.message_answers << 0;  // Copy Path
        w.gui.parts().open_action->trigger();
        QVERIFY(w.desktop.messages.last().text.startsWith("No program on this desktop opened the file:\n\n" + output));
        QCOMPARE(QGuiApplication::clipboard()->text(), output);
        w.gui.parts().show_in_folder_action->trigger();
        QVERIFY(w.desktop.messages.last().text.contains("opened the folder:\n\n" + w.work.path() + "\n\n"));
        QTest::mouseClick(w.gui.parts().gitea_link, Qt::LeftButton);
        QVERIFY(w.desktop.messages.last().text.contains("opened the address:\n\n" + HOME_PAGE_URL + "\n\n"));
    }

    // In the real message boxes, Return, Escape and the title bar's close give the safe answer,
    // and every button has its mnemonic.
    void escape_gives_the_safe_answer_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("safe");
        QTest::addColumn<QString>("details");
        QTest::newRow("not enough space") << QStringList{"&Don't Convert", "Convert &Anyway"} << 0 << QString();
        QTest::newRow("quit") << QStringList{"&Stop and Quit", "&Keep Converting"} << 1 << QString();
        QTest::newRow("cancel the batch") << QStringList{"&Stop Converting", "&Keep Converting"} << 1 << QString();
        QTest::newRow("make the folder") << QStringList{"&Make Folder", "&Don't Make"} << 1 << QString();
        QTest::newRow("failure") << QStringList{"&OK", "Open &Folder"} << 0 << QStringLiteral("the log's last lines");
        QTest::newRow("could not open") << QStringList{"Copy &Path", "&Close"} << 1 << QString();
        QTest::newRow("a plain message") << QStringList{} << 0 << QString();
    }

    void escape_gives_the_safe_answer()
    {
        QFETCH(QStringList, buttons);
        QFETCH(int, safe);
        QFETCH(QString, details);
        QWidget root;
        root.show();
        const DesktopHooks hooks = DesktopHooks::system();
        MessageBox message{MessageBox::Kind::Question, "Question", "A question", details, buttons, safe, safe};
        // Return gives the same safe answer.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return);
        });
        QCOMPARE(hooks.show_message(&root, message), safe);
        for (const bool by_close : {false, true}) {
            QStringList labels;
            QTimer::singleShot(0, [&] {
                QTRY_VERIFY(QApplication::activeModalWidget());
                QWidget* box = QApplication::activeModalWidget();
                for (auto* button : box->findChildren<QPushButton*>())
                    labels << button->text();
                if (by_close)
                    box->close();
                else
                    QTest::keyClick(box, Qt::Key_Escape);
            });
            QCOMPARE(hooks.show_message(&root, message), safe);
            QSet<QChar> keys;
            for (const QString& label : labels) {
                QVERIFY2(label.contains('&'), qPrintable(label));
                const QChar key = label.at(label.indexOf('&') + 1).toLower();
                QVERIFY2(!keys.contains(key), qPrintable(label));
                keys.insert(key);
            }
            QCOMPARE(labels.contains("Show &Details..."), !details.isEmpty());
        }
    }

    // The desktop's opener is run as a process and its status heard: one that exits 3 (no
    // program for it, as xdg-open says on a desktop without a file manager) is a failure, for
    // an address, a file and a folder alike; one that exits 0 is not.
    void the_opener_tells_whether_it_opened()
    {
        WorkingDirectory work;
        QVERIFY(QDir().mkdir(work.file("bin")));
        write_script(work.file("bin"), "xdg-open", "echo \"$1\" >> \"$(dirname \"$0\")/asked\"\n"
                                                   "case \"$1\" in *fine*) exit 0 ;; esac\nexit 3\n");
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", work.file("bin").toLocal8Bit() + ":" + path);
        QVERIFY(QDir().mkdir(work.file("footage")));
        const DesktopHooks hooks = DesktopHooks::system();
        int failures = 0;
        hooks.open_url(QUrl::fromLocalFile(work.file("footage")), [&] { ++failures; });
        hooks.open_url(QUrl("https://example.invalid/"), [&] { ++failures; });
        hooks.show_in_folder(work.file("footage/clip_DR_compatible.mov"), [&] { ++failures; });
        QTRY_COMPARE_WITH_TIMEOUT(failures, 3, 30'000);
        // One that opens: asked, and no failure, once a failing one asked after it is heard.
        QVERIFY(QDir().mkdir(work.file("fine")));
        bool failed_fine = false;
        hooks.open_url(QUrl::fromLocalFile(work.file("fine")), [&] { failed_fine = true; });
        QTRY_VERIFY_WITH_TIMEOUT(read_text_file(work.file("bin/asked")).value_or(QString()).contains(work.file("fine")), 30'000);
        hooks.open_url(QUrl::fromLocalFile(work.file("footage")), [&] { ++failures; });
        QTRY_COMPARE_WITH_TIMEOUT(failures, 4, 30'000);
        qputenv("PATH", path);
        QVERIFY(!failed_fine);
        const QStringList asked = read_text_file(work.file("bin/asked"))->split('\n', Qt::SkipEmptyParts);
        QVERIFY(asked.contains(work.file("footage")));
        QVERIFY(asked.contains("https://example.invalid/"));
    }

    // A batch that ends while the window is not the active one says so on the desktop.
    void notified_when_not_looked_at()
    {
        Window w;
        make_clip(w.work.file("clip.mp4"));
        w.choose({w.work.file("clip.mp4")}, w.work.path());
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        w.gui.convert();
        QTRY_VERIFY_WITH_TIMEOUT(!w.gui.job_running() && w.gui.parts().convert_button->isEnabled(), 60'000);
        QCOMPARE(w.desktop.notifications.size(), 1);
        QCOMPARE(w.desktop.notifications[0].first, QStringLiteral("Conversion successful"));
        QCOMPARE(w.desktop.notifications[0].second, QStringLiteral("recoded_clip_DR_compatible.mov"));
    }

    // The program sent SIGINT, SIGTERM or SIGHUP quits the way closing it does: main returns.
    void signals_quit_the_program_data()
    {
        QTest::addColumn<int>("signal_number");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void signals_quit_the_program()
    {
        QFETCH(int, signal_number);
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(MEZZANINE_WINDOW_PATH));
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(catches_signal(program.processId(), signal_number), 10'000);
        signal_process(program, signal_number);
        QVERIFY(program.waitForFinished(-1));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 128 + signal_number);
    }

    // A signal while the window asks whether to stop the running job and quit (the desktop's
    // own box, its own event loop): the job stops with its file kept, the question closes,
    // nothing more is asked, and the program is told to end with 128 + the signal.
    void a_signal_closes_an_open_question()
    {
        ClearedSettings cleared(true);
        WorkingDirectory work;
        make_long_clip(work.file("long.mpg"), 120);
        QWidget root;
        VideoConverterGUI gui(&root);
        WindowArguments arguments;
        arguments.sources = {work.file("long.mpg")};
        arguments.output_dir = work.path();
        fill_form(gui, arguments);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QList<int> ended;
        connect(&gui, &VideoConverterGUI::ended_by_signal, this, [&ended](int status) { ended << status; });
        gui.convert();
        // Converting, with some of it written.
        QTRY_VERIFY_WITH_TIMEOUT(QRegularExpression("^converting [1-9]\\d*%")
                                     .match(gui.parts().sources->index(0).data(SourcesModel::StateTextRole).toString())
                                     .hasMatch(),
                                 120'000);
        QString asked;
        QTimer::singleShot(0, &gui, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            asked = QApplication::activeModalWidget()->findChild<QLabel*>("qt_msgbox_label")->text();
            gui.end_on_signal(SIGTERM);
        });
        root.close();
        QVERIFY2(asked.startsWith("A conversion is running. Stop it and quit?"), qPrintable(asked));
        QCOMPARE(ended, QList<int>{128 + SIGTERM});
        QVERIFY(!QApplication::activeModalWidget());
        QTRY_VERIFY_WITH_TIMEOUT(!gui.job_running(), 60'000);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY2(QDir(work.path()).entryList({"*.incomplete.mov"}).size() == 1, qPrintable(QDir(work.path()).entryList().join(", ") + " / " + gui.status()));
    }
};

QTEST_MAIN(TestGuiDesktop)
#include "test_gui_desktop.moc"
