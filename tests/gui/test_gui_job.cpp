// A running job: cancelled, paused, closed, joined by new sources, and fed by a watched folder.
#include "window_fixture.h"

class TestGuiJob final : public QObject {
    Q_OBJECT
private slots:
    // Every message box a test made had a key of its own for each button.
    void cleanup()
    {
        const QStringList problems = std::exchange(mnemonic_problems, {});
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    }

    // A watched folder: what is there and what arrives later (in a new folder, its tree
    // kept) become rows and are converted as they come, with no message box between; the
    // status line tells the watch while nothing runs; the folder is remembered.
    void watch_a_folder()
    {
        Window w;
        QVERIFY(QDir().mkpath("in") && QDir().mkpath("out"));
        make_clip(w.work.file("in/there.mp4"));
        // A row of the user's own, from another folder: the watch does not start it.
        QVERIFY(QDir().mkpath("elsewhere"));
        make_clip(w.work.file("elsewhere/mine.mp4"));
        w.choose({w.work.file("elsewhere/mine.mp4")}, w.work.file("out"));
        w.gui.set_watch_settle(std::chrono::milliseconds(300));
        w.desktop.directory_answers << w.work.file("in");
        QTest::mouseClick(w.gui.parts().watch_button, Qt::LeftButton);
        QCOMPARE(w.gui.watching_folder(), w.work.file("in"));
        QCOMPARE(w.gui.parts().watch_button->text(), QStringLiteral("Stop &Watching"));
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.parts().sources->size(), 2, 20'000);
        QTRY_COMPARE_WITH_TIMEOUT(w.row(1), QStringLiteral("done → there_DR_compatible.mov"), 60'000);
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.status(), QStringLiteral("Watching 'in'"), 20'000);

        QVERIFY(QDir().mkpath("in/day 2"));
        make_clip(w.work.file("late.mp4"));
        QVERIFY(QFile::rename("late.mp4", "in/day 2/late.mp4"));
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.parts().sources->size(), 3, 20'000);
        QTRY_COMPARE_WITH_TIMEOUT(w.row(2), QStringLiteral("done → late_DR_compatible.mov"), 60'000);
        QVERIFY(QFileInfo::exists("out/day 2/late_DR_compatible.mov"));
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.status(), QStringLiteral("Watching 'in'"), 20'000);
        QVERIFY(w.desktop.messages.isEmpty());

        // A file being copied in shows the moment it is seen, and converts once complete;
        // one that goes before it is complete leaves the list.
        make_clip(w.work.file("copied.mp4"));
        QFile whole(w.work.file("copied.mp4"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QFile copy(w.work.file("in/copied.mp4"));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(bytes.left(bytes.size() / 2));
        copy.flush();
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.parts().sources->size(), 4, 20'000);
        QCOMPARE(w.row(3), QStringLiteral("arriving — waiting until it is complete"));
        QCOMPARE(w.gui.parts().sources->rows_to_convert(), QList<int>{0});
        QFile dropped(w.work.file("in/dropped.mp4"));
        QVERIFY(dropped.open(QIODevice::WriteOnly));
        dropped.write(bytes.left(1000));
        dropped.flush();
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.parts().sources->size(), 5, 20'000);
        QCOMPARE(w.row(4), QStringLiteral("arriving — waiting until it is complete"));
        dropped.close();
        QVERIFY(dropped.remove());
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.parts().sources->size(), 4, 20'000);
        copy.write(bytes.mid(bytes.size() / 2));
        copy.close();
        QTRY_COMPARE_WITH_TIMEOUT(w.row(3), QStringLiteral("done → copied_DR_compatible.mov"), 60'000);
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.status(), QStringLiteral("Watching 'in'"), 20'000);

        QVERIFY2(w.row(0).startsWith("ready"), qPrintable(w.row(0)));
        QVERIFY(!QFileInfo::exists("out/mine_DR_compatible.mov"));
        QTest::mouseClick(w.gui.parts().watch_button, Qt::LeftButton);
        QVERIFY(w.gui.watching_folder().isEmpty());
        QCOMPARE(w.gui.parts().watch_button->text(), QStringLiteral("&Watch a Folder…"));
        QCOMPARE(w.gui.status(), QStringLiteral("Ready"));
        QCOMPARE(QSettings().value("watch_folder").toString(), w.work.file("in"));
        QSettings().clear();
    }

    // Cancel (here Escape) in the middle of a batch stops the running ffmpeg at once and
    // marks the rest cancelled; a job before it leaves nothing on the bar.
    void cancel_in_the_middle_of_a_batch()
    {
        Window w;
        make_clip(w.work.file("short.mp4"), {320, 240, 0.5, true});
        make_long_clip(w.work.file("long.mpg"), 120);
        w.choose({w.work.file("short.mp4")}, w.work.path());
        w.convert_and_wait();
        QVERIFY(bar_full(w.gui.parts().progress));
        w.desktop.messages.clear();
        QSignalSpy values(w.gui.parts().progress, &QProgressBar::valueChanged);
        w.choose({w.work.file("long.mpg"), w.work.file("short.mp4") + ".copy"}, QString());
        QFile::copy(w.work.file("short.mp4"), w.work.file("short.mp4.copy"));
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.gui.parts().progress->value() > 0, 30'000);
        for (const auto& value : values)
            QVERIFY(value.at(0).toInt() < w.gui.parts().progress->maximum() / 2);
        // A batch's bar tells the whole; the row tells the source's own time left.
        QTRY_VERIFY_WITH_TIMEOUT(w.gui.parts().progress->format().contains("0 of 2 done"), 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(w.row(1).startsWith("converting ") && w.row(1).endsWith(" left"), 30'000);
        const QList<qint64> encoders = encoders_of(w.work.file("long.mpg"));
        QCOMPARE(encoders.size(), 1);

        // Escape asks first; its safe answers (Return, Escape) go on.
        w.desktop.message_answers << 1;
        QTest::keyClick(&w.root, Qt::Key_Escape);
        QCOMPARE(w.desktop.messages.size(), 1);
        QCOMPARE(w.desktop.messages[0].buttons, (QStringList{"&Stop Converting", "&Keep Converting"}));
        QCOMPARE(w.desktop.messages[0].escape_button, 1);
        QCOMPARE(w.desktop.messages[0].default_button, 1);
        QVERIFY(w.gui.parts().cancel_button->isEnabled());
        QVERIFY(process_alive(encoders[0]));
        // Stop Converting: no box after it, the status line and the rows say it.
        w.desktop.message_answers << 0;
        QTest::keyClick(&w.root, Qt::Key_Escape);
        QCOMPARE(w.gui.status(), QStringLiteral("Cancellation requested..."));
        QVERIFY(!w.gui.parts().cancel_button->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!process_alive(encoders[0]), 2'000);
        QTRY_VERIFY_WITH_TIMEOUT(w.gui.parts().convert_button->isEnabled(), 5'000);
        QCOMPARE(w.gui.status(), QStringLiteral("Conversion cancelled."));
        QCOMPARE(w.row(1), QStringLiteral("cancelled → recoded_long_DR_compatible.incomplete.mov"));
        QCOMPARE(w.row(2), QStringLiteral("cancelled"));
        QVERIFY(bar_empty(w.gui.parts().progress));
        QCOMPARE(w.desktop.messages.size(), 2);  // the two questions, no error message after them
        QCOMPARE(first_stream_of_type(probe_streams("recoded_long_DR_compatible.incomplete.mov"), "video").value("codec_name").toString(),
                 QStringLiteral("dnxhd"));
        QVERIFY(!QFile::exists("recoded_short.mp4_DR_compatible.mov"));
    }

    // Closing during a job asks: Stop and Quit stops the encoder and closes, Keep Converting
    // (also Return's and Escape's answer) goes back with the job untouched. A window destroyed right after its job was stopped
    // goes cleanly.
    void closed_during_a_job()
    {
        Window w;
        make_long_clip(w.work.file("long.mpg"), 120);
        w.choose({w.work.file("long.mpg")}, w.work.path());
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.gui.parts().progress->value() > 0, 30'000);
        const QList<qint64> encoders = encoders_of(w.work.file("long.mpg"));
        QCOMPARE(encoders.size(), 1);

        w.desktop.message_answers << 1;  // "Keep Converting"
        QTest::keyClick(&w.root, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(w.desktop.messages.size(), 1);
        QCOMPARE(w.desktop.messages[0].kind, MessageBox::Kind::Question);
        QCOMPARE(w.desktop.messages[0].buttons, (QStringList{"&Stop and Quit", "&Keep Converting"}));
        QCOMPARE(w.desktop.messages[0].escape_button, 1);
        QCOMPARE(w.desktop.messages[0].default_button, 1);  // a reflexive Return goes on
        QVERIFY(w.root.isVisible());
        QVERIFY(process_alive(encoders[0]));
        QVERIFY(w.gui.job_running());

        // Stop and Quit: the window goes at once, the encoder is stopped without the
        // UI thread waiting for it, and the window closes when the job has ended, and says
        // that the program may end (a hidden window's close would not end it).
        QSignalSpy quit(&w.gui, &VideoConverterGUI::quit_ready);
        w.root.close();
        QVERIFY(!w.root.isVisible());
        QCOMPARE(w.gui.status(), QStringLiteral("Stopping..."));
        QTRY_VERIFY_WITH_TIMEOUT(!process_alive(encoders[0]), 5'000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.gui.job_running(), 5'000);
        QCOMPARE(quit.count(), 1);
        QCOMPARE(w.desktop.messages.size(), 2);  // the two questions, nothing after them
        QCOMPARE(first_stream_of_type(probe_streams(w.work.file("recoded_long_DR_compatible.incomplete.mov")), "video")
                     .value("codec_name")
                     .toString(),
                 QStringLiteral("dnxhd"));

        // Stopped and destroyed at once, events of the job still on their way.
        make_clip(w.work.file("clip.mp4"));
        for (int round = 0; round < 3; ++round) {
            QWidget root;
            FakeDesktop desktop;
            VideoConverterGUI gui(&root, desktop.hooks());
            gui.add_sources({w.work.file("clip.mp4")});
            gui.set_output_dir(w.work.path());
            QTest::mouseClick(gui.parts().convert_button, Qt::LeftButton);
            QTest::qWait(100 * round);
            gui.parts().job->stop();
        }
        QCoreApplication::processEvents();
    }

    // Pause holds the running encoder and Resume lets it go on; Cancel during a pause stops
    // it as it would a running one, and the next job starts unpaused.
    void pause_and_resume()
    {
        Window w;
        VideoConverterGUI::Parts p = w.gui.parts();
        QVERIFY(!p.pause_button->isEnabled());
        make_long_clip(w.work.file("long.mpg"), 120);
        w.choose({w.work.file("long.mpg")}, w.work.path());
        QTest::mouseClick(p.convert_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(p.progress->value() > 0, 30'000);
        const QList<qint64> encoders = encoders_of(w.work.file("long.mpg"));
        QCOMPARE(encoders.size(), 1);
        const auto held = [](qint64 pid) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                return false;
            const QByteArray text = stat.readAll();
            return text.mid(text.lastIndexOf(')') + 2, 1) == "T";
        };
        const QString running = w.gui.status();
        QVERIFY(p.pause_button->isEnabled());
        QTest::mouseClick(p.pause_button, Qt::LeftButton);
        QCOMPARE(w.gui.status(), QStringLiteral("Paused"));
        QCOMPARE(p.pause_button->text(), QStringLiteral("&Resume"));
        QTRY_VERIFY_WITH_TIMEOUT(held(encoders[0]), 5'000);
        QTest::mouseClick(p.pause_button, Qt::LeftButton);
        QCOMPARE(p.pause_button->text(), QStringLiteral("&Pause"));
        QCOMPARE(w.gui.status(), running);
        QTRY_VERIFY_WITH_TIMEOUT(!held(encoders[0]), 5'000);
        const int before = p.progress->value();
        QTRY_VERIFY_WITH_TIMEOUT(p.progress->value() > before, 30'000);

        QTest::mouseClick(p.pause_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(held(encoders[0]), 5'000);
        QTest::mouseClick(p.cancel_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!process_alive(encoders[0]), 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.gui.job_running(), 10'000);
        QCOMPARE(w.gui.status(), QStringLiteral("Conversion cancelled."));
        QCOMPARE(p.pause_button->text(), QStringLiteral("&Pause"));
        QVERIFY(!p.pause_button->isEnabled());
        QVERIFY(!w.gui.parts().job_panel->paused());
    }

    // A source listed in the instant after the job took its last one and before its end
    // reached the window starts the next job; it never stays waiting.
    void a_source_listed_as_the_job_ends()
    {
        Window w;
        make_clip(w.work.file("a.mp4"));
        make_clip(w.work.file("b.mp4"));
        w.choose({w.work.file("a.mp4")}, w.work.path());
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        // The job's thread ends; what it said, its end too, waits in this thread's queue.
        QVERIFY(w.gui.parts().job->wait(60'000));
        w.gui.add_sources({w.work.file("b.mp4")});
        QTRY_VERIFY_WITH_TIMEOUT(w.gui.parts().sources->row(1).state == SourcesModel::State::Done, 60'000);
        QVERIFY(QFile::exists(w.work.file("recoded_b_DR_compatible.mov")));
    }

    // A job that ends while the close question is open tells its outcome after the answer.
    void job_ends_while_asked_to_close()
    {
        Window w;
        make_clip(w.work.file("clip.mp4"), {320, 240, 1.0, true});
        w.choose({w.work.file("clip.mp4")}, w.work.path());
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        w.desktop.while_message_shown = [&w] {
            w.desktop.while_message_shown = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(w.gui.parts().convert_button->isEnabled(), 60'000);
        };
        w.desktop.message_answers << 1;  // "Keep Converting"
        QVERIFY(!w.root.close());
        QCOMPARE(w.desktop.messages.size(), 2);
        QCOMPARE(w.desktop.messages[0].kind, MessageBox::Kind::Question);
        QCOMPARE(w.desktop.messages[1].title, QStringLiteral("Success"));
    }

    // A cancelled download is not converted.
    void cancel_during_download()
    {
        Window w;
        QDir().mkdir("bin");
        // A length of its own, so that another suite's sleep on this machine is not taken for it.
        const QString sleeper = QStringLiteral("sleep 297.%1").arg(QCoreApplication::applicationPid());
        write_script(w.work.file("bin"), "yt-dlp", "exec " + sleeper);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", w.work.file("bin").toLocal8Bit() + ':' + path);
        w.choose({}, w.work.path());
        QTest::keyClicks(w.gui.parts().url_entry, "https://example.invalid/video");
        QSignalSpy statuses(&w.gui, &VideoConverterGUI::status_changed);
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.status(), QStringLiteral("Downloading video..."), 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(!processes_with_argument(sleeper).isEmpty(), 10'000);
        const QList<qint64> downloader = processes_with_argument(sleeper);
        QTest::mouseClick(w.gui.parts().cancel_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.gui.parts().convert_button->isEnabled(), 5'000);
        qputenv("PATH", path);
        for (qint64 pid : downloader)
            QVERIFY(!process_alive(pid));
        QCOMPARE(seen(statuses), (QStringList{"Starting...", "Downloading video...", "Cancellation requested...",
                                              "Conversion cancelled."}));
        QCOMPARE(w.desktop.messages.size(), 0);
        QVERIFY(w.work.logs().isEmpty());
    }

    // A source added while a job runs joins it: Browse, a drop and the address field alike,
    // and the list stays open and follows the running row.
    void added_during_a_job()
    {
        Window w;
        make_clip(w.work.file("first.mp4"), {1280, 720, 6.0, false});
        make_clip(w.work.file("second.mp4"), {320, 240, 0.5, true});
        make_clip(w.work.file("third.mp4"), {320, 240, 0.5, true});
        w.choose({w.work.file("first.mp4")}, w.work.path());
        QSignalSpy statuses(&w.gui, &VideoConverterGUI::status_changed);
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.row(0).startsWith("converting"), 30'000);
        QVERIFY(w.gui.parts().sources_view->isEnabled());
        w.choose({w.work.file("second.mp4")}, QString());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(w.work.file("third.mp4"))});
        QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w.root, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w.root, &drop);
        QCOMPARE(w.gui.parts().sources->size(), 3);
        QVERIFY(w.gui.job_running());
        QTRY_VERIFY_WITH_TIMEOUT(!w.gui.job_running() && w.gui.parts().convert_button->isEnabled(), 120'000);
        QCOMPARE(w.row(0), QStringLiteral("done → recoded_first_DR_compatible.mov"));
        QCOMPARE(w.row(1), QStringLiteral("done → recoded_second_DR_compatible.mov"));
        QCOMPARE(w.row(2), QStringLiteral("done → recoded_third_DR_compatible.mov"));
        // One job, one message for all three.
        QCOMPARE(seen(statuses).count("Starting..."), 1);
        QVERIFY2(seen(statuses).contains("1 converting · 2 of 3 done"), qPrintable(seen(statuses).join(" | ")));
        QCOMPARE(w.desktop.messages.size(), 1);
        QVERIFY(w.desktop.messages[0].text.startsWith("Conversion completed successfully!\n\nWrote 3 files in "));
    }

    // A long list follows the running row while the job runs, unless the user scrolled.
    void the_list_follows_the_running_row()
    {
        Window w;
        QStringList files;
        for (int i = 0; i < 30; ++i) {
            files << w.work.file(QStringLiteral("c%1.mp4").arg(i, 2, 10, QLatin1Char('0')));
            if (i == 0)
                make_clip(files.last(), {320, 240, 0.2, false});
            else
                QFile::copy(files.first(), files.last());
        }
        w.choose(files, w.work.path());
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.row(25).startsWith("converting") || w.row(25).startsWith("done"), 120'000);
        const QRect last = w.gui.parts().sources_view->visualRect(w.gui.parts().sources->index(25));
        QVERIFY(w.gui.parts().sources_view->viewport()->rect().intersects(last));
        QTRY_VERIFY_WITH_TIMEOUT(!w.gui.job_running() && w.gui.parts().convert_button->isEnabled(), 120'000);
    }
};

QTEST_MAIN(TestGuiJob)
#include "test_gui_job.moc"
