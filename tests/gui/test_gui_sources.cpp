// The list of sources: what adds to it, what it says of each source before Convert, and how it is kept.
#include "file_names.h"
#include "window_fixture.h"

namespace {

// A folder dropped on the window; whether the window took it.
bool dropped(Window& w, const QString& folder)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(folder)});
    QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w.root, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w.root, &drop);
    return true;
}

// The sources the list holds, in its order.
QStringList listed(Window& w)
{
    QStringList sources;
    for (int i = 0; i < w.gui.parts().sources->size(); ++i)
        sources << w.gui.parts().sources->row(i).source;
    return sources;
}

}  // namespace

class TestGuiSources final : public QObject {
    Q_OBJECT
private slots:
    // Every message box a test made had a key of its own for each button.
    void cleanup()
    {
        const QStringList problems = std::exchange(mnemonic_problems, {});
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    }

    // Browse adds one or more files; an address entered with Enter is kept beside them;
    // nothing is listed twice; Delete removes what is selected.
    void the_list_of_sources()
    {
        Window w;
        w.choose({"/videos/a.mp4", "/videos/b.mkv"}, "/out");
        QTest::keyClicks(w.gui.parts().url_entry, "https://example.invalid/v");
        QTest::keyClick(w.gui.parts().url_entry, Qt::Key_Return);
        QCOMPARE(w.gui.parts().url_entry->text(), QString());
        w.choose({"/videos/a.mp4"}, QString());  // already listed
        QTest::mouseClick(w.gui.parts().browse_button, Qt::LeftButton);  // a cancelled chooser adds nothing
        QCOMPARE(w.gui.parts().sources->size(), 3);
        QCOMPARE(w.gui.parts().sources->row(2).source, QStringLiteral("https://example.invalid/v"));
        QCOMPARE(w.gui.output_dir(), QStringLiteral("/out"));
        QCOMPARE(w.row(0), QStringLiteral("ready"));

        w.gui.parts().sources_view->setFocus();
        w.gui.parts().sources_view->selectionModel()->select(w.gui.parts().sources->index(1), QItemSelectionModel::Select);
        QTest::keyClick(w.gui.parts().sources_view, Qt::Key_Delete);
        QCOMPARE(w.gui.parts().sources->size(), 2);
        QCOMPARE(w.gui.parts().sources->row(1).source, QStringLiteral("https://example.invalid/v"));
    }

    // A folder dropped on the window adds the video files in it and below it, in name order.
    void a_dropped_folder()
    {
        Window w;
        QDir().mkpath("shoot/day2");
        for (const char* name : {"shoot/b.MP4", "shoot/a.mov", "shoot/notes.txt", "shoot/day2/c.mkv"})
            QVERIFY(QFile(w.work.file(name)).open(QIODevice::WriteOnly));
        QVERIFY(dropped(w, w.work.file("shoot")));
        // The folder is walked off the UI thread: its files come a moment later.
        QTRY_COMPARE(listed(w), (QStringList{w.work.file("shoot/a.mov"), w.work.file("shoot/b.MP4"),
                                            w.work.file("shoot/day2/c.mkv")}));
    }

    // A camera card dropped on the window lists one row for each clip, its picture file: the
    // sound files that name its package come with it.
    void a_dropped_camera_card()
    {
        Window w;
        for (const auto& [name, clip, tone] : {std::tuple{"card/CONTENTS/VIDEO/0001AB.MXF", 1, 0},
                                               std::tuple{"card/CONTENTS/AUDIO/0001AB00.MXF", 1, 440},
                                               std::tuple{"card/CONTENTS/AUDIO/0001AB01.MXF", 1, 880},
                                               std::tuple{"card/CONTENTS/VIDEO/0002CD.MXF", 2, 0},
                                               std::tuple{"card/CONTENTS/AUDIO/0002CD00.MXF", 2, 660}})
            make_clip_atom(w.work.file(name), clip, tone);
        QVERIFY(dropped(w, w.work.file("card")));
        QTRY_COMPARE_WITH_TIMEOUT(listed(w), (QStringList{w.work.file("card/CONTENTS/VIDEO/0001AB.MXF"),
                                                         w.work.file("card/CONTENTS/VIDEO/0002CD.MXF")}),
                                  60'000);
    }

    void validation_messages()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.root));
        // With nothing listed or typed, Convert has nothing to do and says so by resting.
        QVERIFY(!w.gui.parts().convert_button->isEnabled());
        QTest::keyClicks(w.gui.parts().url_entry, "x");
        QVERIFY(w.gui.parts().convert_button->isEnabled());
        w.gui.parts().url_entry->clear();
        QVERIFY(!w.gui.parts().convert_button->isEnabled());
        QTest::keyClick(&w.root, Qt::Key_C, Qt::AltModifier);  // Alt+C is Convert
        QCoreApplication::processEvents();
        QCOMPARE(w.desktop.messages.size(), 0);

        // A first start proposes the Videos folder. An address left in the field is added
        // by Convert, beside the chosen file; an output folder that is missing is offered
        // to be made, and the safe answer makes nothing and starts nothing.
        QCOMPARE(w.gui.output_dir(), QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
        w.gui.set_output_dir(w.work.file("new/out"));
        w.choose({"/videos/a.mp4"}, QString());
        QTest::keyClicks(w.gui.parts().url_entry, "https://example.invalid/v");
        w.desktop.message_answers << 1;
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        const MessageBox asked = w.desktop.messages.last();
        QCOMPARE(asked.text, "The output directory '" + w.work.file("new/out") + "' does not exist. Make it?");
        QCOMPARE(asked.buttons, (QStringList{"&Make Folder", "&Don't Make"}));
        QCOMPARE(asked.escape_button, 1);
        QVERIFY(!QFileInfo::exists(w.work.file("new")));
        QCOMPARE(w.gui.parts().sources->size(), 2);
        QCOMPARE(w.gui.status(), QStringLiteral("Ready"));
        QVERIFY(w.gui.parts().convert_button->isEnabled());
    }

    // The URL field takes an http or https address with a host, or the name of a local file;
    // other text stays in the field with the reason under it.
    void addresses_checked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("listed");  // empty: refused
        QTest::newRow("words") << "hello world" << "";
        QTest::newRow("no scheme") << "www.x.org/v" << "";
        QTest::newRow("no host") << "https:///v" << "";
        QTest::newRow("a local file") << "clip.mp4" << "clip.mp4";
        QTest::newRow("https") << "https://example.org/v?id=1" << "https://example.org/v?id=1";
        // A path as a file manager or a shell gives it (@ is the test's folder).
        QTest::newRow("file address") << "file://@/clip.mp4" << "clip.mp4";
        QTest::newRow("quoted") << "'@/clip.mp4'" << "clip.mp4";
        QTest::newRow("double quoted") << "\"clip.mp4\"" << "clip.mp4";
        QTest::newRow("home") << "~/clip.mp4" << "clip.mp4";
    }

    void addresses_checked()
    {
        QFETCH(QString, text);
        QFETCH(QString, listed);
        Window w;
        make_clip(w.work.file("clip.mp4"));
        text.replace('@', w.work.path());
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", w.work.path().toUtf8());
        const auto restore_home = qScopeGuard([&home] { qputenv("HOME", home); });
        QTest::keyClicks(w.gui.parts().url_entry, text);
        QTest::keyClick(w.gui.parts().url_entry, Qt::Key_Return);
        if (listed.isEmpty()) {
            QCOMPARE(w.gui.parts().sources->size(), 0);
            QCOMPARE(w.gui.parts().url_entry->text(), text);
            QVERIFY(w.gui.parts().url_problem_label->isVisible());
            QCOMPARE(w.gui.parts().url_problem_label->text(), QStringLiteral("'%1' is neither a web address nor a file or folder").arg(text));
            QVERIFY(w.gui.parts().url_problem_label->wordWrap());  // a long one is never cut
            // Convert does not start on it either.
            QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
            QVERIFY(!w.gui.job_running());
            QVERIFY(w.desktop.messages.isEmpty());
        } else {
            QCOMPARE(w.gui.parts().sources->size(), 1);
            QCOMPARE(w.gui.parts().sources->row(0).source, listed == "clip.mp4" ? w.work.file("clip.mp4") : listed);
            QVERIFY(w.gui.parts().url_entry->text().isEmpty());
            QVERIFY(!w.gui.parts().url_problem_label->isVisible());
        }
    }

    // A source that can't be read says so on its row as soon as it is listed, in the
    // problem colour, and Convert passes it over and says so; one that fails during the
    // batch is told with its cause in the one message the batch ends with.
    void bad_sources_before_convert()
    {
        Window w;
        make_clip(w.work.file("good.mp4"));
        make_clip(w.work.file("gone.mp4"));
        write_not_a_video(w.work.file("notes.mp4"));
        QFile random(w.work.file("noise.mov"));
        QVERIFY(random.open(QIODevice::WriteOnly));
        for (int i = 0; i < 4096; ++i)
            random.write(QByteArray(1, char((i * 7919) % 251)));
        random.close();
        w.choose({w.work.file("missing.mp4"), w.work.file("good.mp4"), w.work.file("notes.mp4"),
                  w.work.file("noise.mov"), w.work.file("gone.mp4")},
                 w.work.path());
        QTRY_COMPARE_WITH_TIMEOUT(w.row(0), "can't be read: Source '" + w.work.file("missing.mp4") + "' does not exist.", 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(w.row(1).startsWith("ready · 0:00 · 320×240 · DNxHR SQ · about "), 10'000);
        QTRY_COMPARE_WITH_TIMEOUT(w.row(2), "can't be read: ffprobe could not read '" + w.work.file("notes.mp4")
                                                + "': Invalid data found when processing input.", 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(w.row(3).startsWith("can't be read: "), 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(w.row(4).startsWith("ready · "), 10'000);
        // Marked in the problem colour of the appearance in use, and told by its details.
        const QColor dark_problem = w.gui.parts().sources->index(0).data(Qt::ForegroundRole).value<QColor>();
        QVERIFY(dark_problem.isValid());
        QVERIFY(!w.gui.parts().sources->index(1).data(Qt::ForegroundRole).isValid());
        QTest::mouseClick(w.gui.parts().mode_switch, Qt::LeftButton);
        QVERIFY(w.gui.parts().sources->index(2).data(Qt::ForegroundRole).value<QColor>() != dark_problem);
        QTest::mouseClick(w.gui.parts().mode_switch, Qt::LeftButton);
        w.gui.parts().sources_view->selectionModel()->setCurrentIndex(w.gui.parts().sources->index(2), QItemSelectionModel::ClearAndSelect);
        w.gui.parts().details_action->trigger();
        QVERIFY2(w.desktop.messages.last().text.contains("Cause: ffprobe could not read"), qPrintable(w.desktop.messages.last().text));
        w.desktop.messages.clear();

        // Gone after its probe: it fails in the batch.
        QFile::remove(w.work.file("gone.mp4"));
        w.convert_and_wait();
        QCOMPARE(w.gui.status(), QStringLiteral("Error: 1 of 2 sources failed."));
        QCOMPARE(w.desktop.messages.size(), 1);
        QCOMPARE(w.desktop.messages[0].text,
                 QStringLiteral("Converted 1 of 2 sources.\n\nFailed:\ngone.mp4: Source '%1' does not exist.\n\n"
                                "Passed over, as they can't be read:\nmissing.mp4: Source '%2' does not exist.\n"
                                "notes.mp4: ffprobe could not read '%3': Invalid data found when processing input.\nnoise.mov: ")
                         .arg(w.work.file("gone.mp4"), w.work.file("missing.mp4"), w.work.file("notes.mp4"))
                     + w.gui.parts().sources->row(3).unreadable);
        QCOMPARE(w.row(1), QStringLiteral("done → recoded_good_DR_compatible.mov"));
        QVERIFY(w.row(0).startsWith("can't be read: "));
        // Convert again takes only what is not done, and a file that is back.
        QFile::remove(w.work.file("recoded_good_DR_compatible.mov"));
        make_clip(w.work.file("gone.mp4"));
        w.convert_and_wait();
        QCOMPARE(w.row(4), QStringLiteral("done → recoded_gone_DR_compatible.mov"));
        QVERIFY(!QFile::exists(w.work.file("recoded_good_DR_compatible.mov")));
        // Nothing readable left: Convert says so and starts nothing.
        w.gui.parts().sources->remove_rows({1, 4});
        w.desktop.messages.clear();
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        QVERIFY(!w.gui.job_running());
        QCOMPARE(w.desktop.messages.size(), 1);
        QVERIFY2(w.desktop.messages[0].text.startsWith("No source in the list is left to convert; these can't be read:\nmissing.mp4: "),
                 qPrintable(w.desktop.messages[0].text));
    }

    // The list is kept as it changes and offered back at the next start: a done row stays
    // done and Convert passes over it, a range stays; declined, the list starts empty.
    void the_list_is_kept()
    {
        const QString kept = QDir(config::state_directory()).filePath("queue.json");
        QFile::remove(kept);
        WorkingDirectory work;
        make_clip(work.file("a.mp4"));
        make_clip(work.file("b.mp4"));
        {
            Window w;
            w.gui.keep_queue(true);
            QVERIFY(w.desktop.messages.isEmpty());  // nothing kept yet: nothing asked
            w.choose({work.file("a.mp4")}, work.path());
            w.convert_and_wait();
            w.desktop.messages.clear();
            w.gui.add_sources({work.file("b.mp4")});
            SourceRange range;
            range.from = time_point_named("0:01");
            w.gui.parts().sources->set_range(1, range, "0:01–0:03 of 0:03");
            w.root.close();
        }
        QVERIFY(QFileInfo(kept).isFile());
        QCOMPARE(QFileInfo(kept).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        {
            Window w(QString(), false);
            w.desktop.message_answers << 0;  // Restore
            w.gui.keep_queue(true);
            QCOMPARE(w.desktop.messages.size(), 1);
            QCOMPARE(w.desktop.messages[0].text, QStringLiteral("Restore the 2 sources of the last session?"));
            QCOMPARE(w.desktop.messages[0].buttons, (QStringList{"&Restore", "Start &Empty"}));
            SourcesModel* rows = w.gui.parts().sources;
            QCOMPARE(rows->size(), 2);
            QCOMPARE(rows->row(0).state, SourcesModel::State::Done);
            QCOMPARE(rows->row(1).state, SourcesModel::State::Ready);
            QCOMPARE(rows->row(1).range.from->text, QStringLiteral("0:01"));
            QCOMPARE(rows->row(1).range_shown, QStringLiteral("0:01–0:03 of 0:03"));
            QCOMPARE(rows->rows_to_convert(), QList<int>{1});
            w.root.close();
        }
        {
            Window w(QString(), false);
            w.desktop.message_answers << 1;  // Start Empty
            w.gui.keep_queue(true);
            QCOMPARE(w.gui.parts().sources->size(), 0);
        }
        QFile::remove(kept);
    }

    // A source taken off the list and listed again gets its facts back: the probe's answer
    // belongs to the file.
    void a_source_listed_again()
    {
        Window w;
        make_clip(w.work.file("clip.mp4"), {640, 360, 1.0, true});
        w.gui.add_sources({w.work.file("clip.mp4")});
        QTRY_VERIFY_WITH_TIMEOUT(w.row(0).contains("640×360"), 10'000);
        const QString told = w.row(0);
        w.gui.parts().sources->remove_rows({0});
        w.gui.add_sources({w.work.file("clip.mp4")});
        QTRY_COMPARE_WITH_TIMEOUT(w.row(0), told, 10'000);
    }

    // A name in a folder whose bytes are not UTF-8 is a row like any other, its bytes kept.
    void a_folder_with_a_name_that_is_not_utf8()
    {
        Window w;
        QDir().mkpath(w.work.file("shoot"));
        make_clip(w.work.file("shoot/a.mp4"));
        QVERIFY(QFile::copy(w.work.file("shoot/a.mp4"), w.work.file("shoot/c.mp4")));
        const QByteArray odd = QFile::encodeName(w.work.file("shoot")) + "/caf\xe9.mp4";
        QVERIFY(::rename(QFile::encodeName(w.work.file("shoot/c.mp4")).constData(), odd.constData()) == 0);
        w.gui.add_sources({w.work.file("shoot")});
        QTRY_COMPARE(w.gui.parts().sources->size(), 2);
        const int odd_row = w.gui.parts().sources->row(0).source.endsWith("a.mp4") ? 1 : 0;
        QCOMPARE(bytes_of_name(w.gui.parts().sources->row(odd_row).source), odd);
        const QString shown = w.gui.parts().sources->data(w.gui.parts().sources->index(odd_row), Qt::DisplayRole).toString();
        QVERIFY2(shown.startsWith("caf\\xe9.mp4  —  "), qPrintable(shown));
        QVERIFY(w.gui.parts().sources->row(odd_row).state != SourcesModel::State::Failed);
        QCOMPARE(w.gui.parts().sources->rows_to_convert(), (QList<int>{0, 1}));
        QVERIFY(::rename(odd.constData(), QFile::encodeName(w.work.file("shoot/c.mp4")).constData()) == 0);
    }

    // Browse and Add Folder open where the last listed file lies, else where the last source
    // came from (also after a restart), else in Videos, else at home; never in the output
    // folder. Add Folder and a folder typed in the address field add its videos.
    void where_sources_are_looked_for()
    {
        WorkingDirectory work;
        const QByteArray home = qgetenv("HOME");
        QDir().mkpath(work.file("home"));
        qputenv("HOME", QFile::encodeName(work.file("home")));
        const QString videos = work.file("home/Videos");
        {
            Window w;
            w.gui.set_output_dir(videos);
            QTest::mouseClick(w.gui.parts().browse_button, Qt::LeftButton);
            QCOMPARE(w.desktop.start_dirs.last(), work.file("home"));  // no Videos folder yet
            QDir().mkpath(videos);
            QTest::mouseClick(w.gui.parts().browse_button, Qt::LeftButton);
            QCOMPARE(w.desktop.start_dirs.last(), work.file("home"));  // Videos is the output folder
            w.gui.set_output_dir(work.file("out"));
            QTest::mouseClick(w.gui.parts().browse_button, Qt::LeftButton);
            QCOMPARE(w.desktop.start_dirs.last(), videos);
            QDir().mkpath(work.file("shoot"));
            w.choose({work.file("shoot/a.mp4")}, QString());
            QTest::mouseClick(w.gui.parts().add_folder_button, Qt::LeftButton);
            QCOMPARE(w.desktop.start_dirs.last(), work.file("shoot"));
            w.gui.parts().sources->remove_rows({0});

            // Add Folder, and a folder in the address field, walk it as a drop does.
            QDir().mkpath(work.file("card/DCIM"));
            make_clip(work.file("card/DCIM/c1.mp4"));
            QDir().mkpath(work.file("tapes"));
            make_clip(work.file("tapes/t1.mov"));
            w.desktop.directory_answers << work.file("card");
            QTest::mouseClick(w.gui.parts().add_folder_button, Qt::LeftButton);
            QTRY_COMPARE(w.gui.parts().sources->size(), 1);
            QCOMPARE(w.gui.parts().sources->row(0).source, work.file("card/DCIM/c1.mp4"));
            QCOMPARE(w.gui.parts().sources->row(0).subdir, QStringLiteral("DCIM"));
            QTest::keyClicks(w.gui.parts().url_entry, work.file("tapes"));
            QTest::keyClick(w.gui.parts().url_entry, Qt::Key_Return);
            QTRY_COMPARE(w.gui.parts().sources->size(), 2);
            QCOMPARE(w.gui.parts().sources->row(1).source, work.file("tapes/t1.mov"));
            QVERIFY(!w.gui.parts().url_problem_label->isVisible());
            w.gui.parts().sources->remove_rows({0, 1});
            // Convert with a folder in the field converts what the folder holds.
            w.gui.set_output_dir(work.file("out"));
            QDir().mkpath(work.file("out"));
            QTest::keyClicks(w.gui.parts().url_entry, work.file("tapes"));
            w.convert_and_wait();
            QCOMPARE(w.row(0), QStringLiteral("done → t1_DR_compatible.mov"));
            w.gui.parts().sources->remove_rows({0});
        }
        Window again(QString(), /*first_start=*/false);
        QTest::mouseClick(again.gui.parts().browse_button, Qt::LeftButton);
        QCOMPARE(again.desktop.start_dirs.last(), work.file("tapes"));
        qputenv("HOME", home);
    }
};

QTEST_MAIN(TestGuiSources)
#include "test_gui_sources.moc"
