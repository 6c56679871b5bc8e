// What Convert makes of the form's choices, and what the window tells of a run that ends.
#include "window_fixture.h"

class TestGuiConvert final : public QObject {
    Q_OBJECT
private slots:
    // Every message box a test made had a key of its own for each button.
    void cleanup()
    {
        const QStringList problems = std::exchange(mnemonic_problems, {});
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    }

    void local_file_converted()
    {
        Window w;
        make_clip(w.work.file("clip.mp4"), {1920, 1080, 1.0, true});
        QDir().mkdir("out");
        w.choose({w.work.file("clip.mp4")}, w.work.file("out"));
        // The hint names the profile and the size a minute of this source takes.
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.parts().quality_info_label->text(),
                                  QStringLiteral("DNxHR SQ for 1920×1080 · about 915 MB per minute"), 10'000);
        w.gui.parts().quality_menu->setCurrentText("high");
        QCOMPARE(w.gui.parts().quality_info_label->text(), QStringLiteral("DNxHR HQ for 1920×1080 · about 1.4 GB per minute"));
        QSignalSpy statuses(&w.gui, &VideoConverterGUI::status_changed);
        w.desktop.message_answers << 1;  // "Open Folder"
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        QCOMPARE(w.gui.status(), QStringLiteral("Starting..."));
        QVERIFY(!w.gui.parts().convert_button->isEnabled());
        // The list and what adds to it stay open while the job runs; the choices it was
        // started with do not change under it.
        QVERIFY(w.gui.parts().browse_button->isEnabled());
        QVERIFY(w.gui.parts().sources_view->isEnabled());
        QVERIFY(w.gui.parts().cancel_button->hasFocus());
        QVERIFY(!w.gui.parts().quality_menu->isEnabled());
        QVERIFY(w.gui.parts().mode_switch->isEnabled());
        QVERIFY(w.gui.parts().cancel_button->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!w.gui.job_running() && w.gui.parts().convert_button->isEnabled(), 60'000);

        QCOMPARE(w.gui.status(), QStringLiteral("Conversion successful!"));
        QVERIFY(bar_full(w.gui.parts().progress));
        QVERIFY(!w.gui.parts().cancel_button->isEnabled());
        // The keys are at Convert again, not at the appearance switch.
        QVERIFY(w.gui.parts().convert_button->hasFocus());
        QCOMPARE(seen(statuses), (QStringList{"Starting...", "Converting video...", "Conversion successful!"}));
        QCOMPARE(w.row(0), QStringLiteral("done → clip_DR_compatible.mov"));
        QCOMPARE(w.desktop.messages.size(), 1);
        QCOMPARE(w.desktop.messages[0].title, QStringLiteral("Success"));
        QCOMPARE(w.desktop.messages[0].text, "Conversion completed successfully!\n\nWrote clip_DR_compatible.mov in "
                                                 + w.work.file("out") + ".");
        QCOMPARE(w.desktop.messages[0].buttons, (QStringList{"&OK", "Open &Folder"}));
        QCOMPARE(w.desktop.opened, QList<QUrl>{QUrl::fromLocalFile(w.work.file("out"))});
        QCOMPARE(first_stream_of_type(probe_streams("out/clip_DR_compatible.mov"), "video").value("profile").toString(),
                 QStringLiteral("DNXHR HQ"));

        // Convert again: nothing is left to convert.
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        QCOMPARE(w.desktop.messages.last().text, QStringLiteral("Every source in the list is converted already."));
    }

    // The window's --on-finish runs on each finished file, its path the one argument, once
    // the row is done; a failing one leaves the file converted.
    void a_finish_command()
    {
        WorkingDirectory scripts;
        const QString record = scripts.file("given.txt");
        const QString command = write_script(scripts.path(), "finished.sh",
                                             "{ echo \"$#\"; echo \"$1\"; } > '" + record + "'\nexit 1");
        WindowArguments arguments;
        QCOMPARE(parse_window_arguments({"mezzanine", "--on-finish", command}, &arguments), std::nullopt);
        QCOMPARE(arguments.job.on_finish, command);
        JobOptions options = Window::quick();
        options.on_finish = arguments.job.on_finish;
        Window w(QString(), true, nullptr, options);
        make_clip(w.work.file("clip.mp4"));
        QDir().mkdir("out");
        w.choose({w.work.file("clip.mp4")}, w.work.file("out"));
        w.convert_and_wait();
        // The row tells the warning.
        QVERIFY2(w.row(0).startsWith("done → clip_DR_compatible.mov · The finish command on '"
                                     + w.work.file("out/clip_DR_compatible.mov") + "' failed: "),
                 qPrintable(w.row(0)));
        QFile given(record);
        QVERIFY(given.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(given.readAll()), "1\n" + w.work.file("out/clip_DR_compatible.mov") + "\n");
        QCOMPARE(first_stream_of_type(probe_streams("out/clip_DR_compatible.mov"), "video").value("codec_name").toString(),
                 QStringLiteral("dnxhd"));
    }

    // The edition decides what is kept, and the hint says it; "Skip files converted before"
    // is remembered and passes over what an earlier run wrote.
    void edition_and_resume()
    {
        {
            Window w;
            make_media({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=0.5", "-f", "lavfi", "-i",
                        "sine=duration=0.5", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", w.work.file("phone.mp4")});
            w.choose({w.work.file("phone.mp4")}, w.work.path());
            w.gui.parts().edition_menu->setCurrentText("studio");
            QTRY_VERIFY_WITH_TIMEOUT(w.gui.parts().quality_info_label->text().startsWith("H.264 kept · sound to PCM · about "), 10'000);
            w.gui.parts().skip_existing_check->setChecked(true);
            w.convert_and_wait();
            QCOMPARE(w.row(0), QStringLiteral("done → recoded_phone_DR_compatible.mov · H.264 kept for Resolve Studio, which decodes it on an NVIDIA GPU only · video copied"));
            QCOMPARE(first_stream_of_type(probe_streams(w.work.file("recoded_phone_DR_compatible.mov")), "video")
                         .value("codec_name").toString(), QStringLiteral("h264"));
            // Listed again, it is passed over: converted before.
            w.gui.parts().sources->remove_rows({0});
            w.choose({w.work.file("phone.mp4")}, QString());
            w.convert_and_wait();
            QCOMPARE(w.row(0), QStringLiteral("done → converted before: recoded_phone_DR_compatible.mov · H.264 kept for Resolve Studio, which decodes it on an NVIDIA GPU only"));
            QVERIFY(!QFile::exists(w.work.file("recoded_phone_DR_compatible_1.mov")));
        }
        Window again(QString(), /*first_start=*/false);
        QVERIFY(again.gui.parts().skip_existing_check->isChecked());
        again.gui.parts().skip_existing_check->setChecked(false);
    }

    // The window's Make choice drives the same job: a file for upload.
    void make_an_upload_file()
    {
        Window w;
        make_clip(w.work.file("cut.mp4"), {640, 360, 0.5, true});
        w.choose({w.work.file("cut.mp4")}, w.work.path());
        w.gui.parts().make_menu->setCurrentIndex(w.gui.parts().make_menu->findData("upload"));
        QTRY_VERIFY_WITH_TIMEOUT(w.gui.parts().quality_info_label->text().startsWith("H.264 for 640×360 · about "), 10'000);
        w.convert_and_wait();
        QCOMPARE(w.row(0), QStringLiteral("done → recoded_cut_upload.mp4"));
        QCOMPARE(first_stream_of_type(probe_streams(w.work.file("recoded_cut_upload.mp4")), "video").value("codec_name").toString(),
                 QStringLiteral("h264"));
        w.gui.parts().make_menu->setCurrentIndex(0);
    }

    // The Codec choice: the hint tells the chosen codec's profile and size per minute before
    // the run, the clip and its proxy are written in ProRes, the choice is remembered (by its
    // own word), and it rests while Make is Upload, which has no choice of codec.
    void prores_from_the_codec_menu()
    {
        {
            Window w;
            make_clip(w.work.file("clip.mp4"), {1920, 1080, 0.5, true});
            QDir().mkdir("out");
            w.choose({w.work.file("clip.mp4")}, w.work.file("out"));
            QComboBox* codecs = w.gui.parts().codec_menu;
            QCOMPARE(codecs->currentText(), QStringLiteral("DNxHR"));
            w.gui.parts().quality_menu->setCurrentText("high");
            codecs->setCurrentIndex(codecs->findData("prores"));
            w.gui.parts().proxy_menu->setCurrentIndex(w.gui.parts().proxy_menu->findData("quarter"));
            QTRY_VERIFY_WITH_TIMEOUT(w.gui.parts().quality_info_label->text().startsWith(
                                         "ProRes 422 for 1920×1080 · proxy 480×270 · about "),
                                     10'000);
            QVERIFY(w.gui.parts().quality_info_label->text().contains(" GB per minute"));
            QVERIFY(w.gui.parts().proxy_menu->toolTip().contains("ProRes 422 Proxy"));
            w.convert_and_wait();
            QCOMPARE(w.row(0), QStringLiteral("done → clip_DR_compatible.mov and its proxy"));
            QCOMPARE(first_stream_of_type(probe_streams("out/clip_DR_compatible.mov"), "video").value("profile").toString(),
                     QStringLiteral("Standard"));
            QCOMPARE(first_stream_of_type(probe_streams("out/Proxy/clip_DR_compatible.mov"), "video").value("profile").toString(),
                     QStringLiteral("Proxy"));
            w.gui.parts().make_menu->setCurrentIndex(w.gui.parts().make_menu->findData("upload"));
            QVERIFY(!codecs->isEnabled());
            QVERIFY(codecs->toolTip().contains("H.264 only"));
            w.gui.parts().make_menu->setCurrentIndex(0);
            QVERIFY(codecs->isEnabled());
        }
        Window again(QString(), /*first_start=*/false);
        QCOMPARE(again.gui.parts().codec_menu->currentData().toString(), QStringLiteral("prores"));
        QCOMPARE(QSettings().value("codec").toString(), QStringLiteral("prores"));
        QSettings().clear();
    }

    // The Proxies choice: each clip's proxy is written beside it in the same run, the hint,
    // the row and the final message say so; it is remembered, and rests while Make is Upload.
    void proxies_beside_the_clips()
    {
        {
            Window w;
            make_clip(w.work.file("clip.mp4"), {1280, 720, 0.5, true});
            QDir().mkdir("out");
            w.choose({w.work.file("clip.mp4")}, w.work.file("out"));
            QComboBox* proxies = w.gui.parts().proxy_menu;
            QCOMPARE(proxies->currentText(), QStringLiteral("None"));
            proxies->setCurrentIndex(proxies->findData("half"));
            QTRY_VERIFY_WITH_TIMEOUT(w.gui.parts().quality_info_label->text().contains(" for 1280×720 · proxy 640×360 · about "),
                                     10'000);
            w.convert_and_wait();
            QCOMPARE(w.row(0), QStringLiteral("done → clip_DR_compatible.mov and its proxy"));
            QCOMPARE(w.desktop.messages.last().text, "Conversion completed successfully!\n\nWrote clip_DR_compatible.mov and its "
                                                     "proxy in " + w.work.file("out") + ".");
            const QJsonObject proxy = first_stream_of_type(probe_streams("out/Proxy/clip_DR_compatible.mov"), "video");
            QCOMPARE(proxy.value("profile").toString(), QStringLiteral("DNXHR LB"));
            QCOMPARE(proxy.value("width").toInt(), 640);
            w.gui.parts().make_menu->setCurrentIndex(w.gui.parts().make_menu->findData("upload"));
            QVERIFY(!proxies->isEnabled());
            w.gui.parts().make_menu->setCurrentIndex(0);
            QVERIFY(proxies->isEnabled());
        }
        Window again(QString(), /*first_start=*/false);
        QCOMPARE(again.gui.parts().proxy_menu->currentText(), QStringLiteral("Half size"));
        QSettings().clear();
    }

    // What the plan says of a source shows in the hint before Convert, on its row, and in
    // the final message.
    void warnings_of_the_plan()
    {
        Window w;
        make_media({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=0.5", "-c:v", "libx264", "-pix_fmt",
                    "yuv420p10le", w.work.file("deep.mp4")});
        w.choose({w.work.file("deep.mp4")}, w.work.path());
        const QString warning = "10-bit source: written as DNxHR HQX to keep its depth";
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.parts().quality_info_label->text(),
                                  "DNxHR HQX for 640×360 · about 154 MB per minute\n" + warning, 10'000);
        // The row tells it before the job, with the source's facts.
        QCOMPARE(w.row(0), "ready · 0:01 · 640×360 · DNxHR HQX · about 1 MB → recoded_deep_DR_compatible.mov · " + warning);
        w.convert_and_wait();
        QCOMPARE(w.row(0), "done → recoded_deep_DR_compatible.mov · " + warning);
        QCOMPARE(w.desktop.messages.size(), 1);
        QVERIFY2(w.desktop.messages[0].text.endsWith("\n\nNotes:\n" + warning), qPrintable(w.desktop.messages[0].text));
    }

    // Two files and an address, in order, each row showing its state as it goes; one
    // Success message names what was written, in the list's order.
    void two_files_and_an_address_in_order()
    {
        Window w;
        WebVideo web;
        make_clip(w.work.file("one.mp4"), {320, 240, 1.0, true});
        make_clip(w.work.file("two.mp4"), {320, 240, 0.5, false});
        QDir().mkdir("out");
        w.choose({w.work.file("one.mp4"), w.work.file("two.mp4")}, w.work.file("out"));
        QTest::keyClicks(w.gui.parts().url_entry, web.url());
        RowHistory history(w.gui.parts().sources);
        QSignalSpy statuses(&w.gui, &VideoConverterGUI::status_changed);
        w.convert_and_wait();
        QVERIFY(history.of[0].contains("converting"));
        QVERIFY(history.of[2].contains("downloading"));
        bool percent_shown = false;
        for (const QString& state : history.of[0])
            percent_shown = percent_shown || (state.startsWith("converting ") && state.contains("%"));
        QVERIFY2(percent_shown, qPrintable(history.of[0].join(" | ")));
        QCOMPARE(w.row(0), QStringLiteral("done → one_DR_compatible.mov"));
        QCOMPARE(w.row(1), QStringLiteral("done → two_DR_compatible.mov"));
        QCOMPARE(w.row(2), QStringLiteral("done → web_DR_compatible.mov"));
        QVERIFY2(seen(statuses).contains("1 converting · 1 of 3 done"), qPrintable(seen(statuses).join(" | ")));
        QVERIFY(seen(statuses).contains("1 downloading · 2 of 3 done"));
        QCOMPARE(w.desktop.messages.size(), 1);
        QCOMPARE(w.desktop.messages[0].text,
                 "Conversion completed successfully!\n\nWrote 3 files in " + w.work.file("out")
                     + ":\none_DR_compatible.mov\ntwo_DR_compatible.mov\nweb_DR_compatible.mov");
    }

    // A download fills the bar and its row with the percentage, speed and time left; the
    // status line keeps "Downloading video...".
    void download_fills_the_bar()
    {
        Window w;
        WebVideo web({320, 240, 2.0, true}, WebServer::Pace::SlowWithLength);
        w.choose({}, w.work.path());
        QTest::keyClicks(w.gui.parts().url_entry, web.url());
        RowHistory history(w.gui.parts().sources);
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.gui.parts().progress->maximum() > 0 && w.gui.parts().progress->value() > 0
                                     && w.gui.status() == QStringLiteral("Downloading video..."),
                                 30'000);
        QTRY_VERIFY2_WITH_TIMEOUT(w.gui.parts().progress->format().contains(QRegularExpression("^\\d+% · ")),
                                  qPrintable(w.gui.parts().progress->format()), 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.gui.job_running() && w.gui.parts().convert_button->isEnabled(), 60'000);
        bool shown = false;
        for (const QString& state : history.of[0])
            shown = shown || QRegularExpression("^downloading \\d+% · .*/s").match(state).hasMatch();
        QVERIFY2(shown, qPrintable(history.of[0].join(" | ")));
        QCOMPARE(w.gui.status(), QStringLiteral("Conversion successful!"));
    }

    // Side by side, the short second source ends first; the bar tells the batch as a whole
    // and the Success message still names the files in the list's order.
    void two_side_by_side()
    {
        WorkingDirectory work;
        make_clip(work.file("long.mp4"), {1280, 720, 4.0, true});
        make_clip(work.file("short.mp4"), {320, 240, 0.2, true});
        make_clip(work.file("mid.mp4"), {320, 240, 1.0, true});
        QWidget root;
        FakeDesktop desktop;
        JobOptions options = Window::quick();
        options.parallel = 2;
        VideoConverterGUI gui(&root, desktop.hooks(), QString(), options);
        gui.add_sources({work.file("long.mp4"), work.file("short.mp4"), work.file("mid.mp4")});
        gui.set_output_dir(work.path());
        QSignalSpy statuses(&gui, &VideoConverterGUI::status_changed);
        QTest::mouseClick(gui.parts().convert_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(gui.parts().progress->format().contains("1 of 3 done"), 60'000);
        QTRY_VERIFY_WITH_TIMEOUT(!gui.job_running() && gui.parts().convert_button->isEnabled(), 60'000);
        // The status counts what runs side by side, and what is done.
        QVERIFY2(seen(statuses).contains("2 converting · 0 of 3 done"), qPrintable(seen(statuses).join(" | ")));
        QVERIFY2(seen(statuses).contains("2 converting · 1 of 3 done"), qPrintable(seen(statuses).join(" | ")));
        QCOMPARE(desktop.messages.size(), 1);
        QCOMPARE(desktop.messages[0].text, "Conversion completed successfully!\n\nWrote 3 files in " + work.path()
                                               + ":\nrecoded_long_DR_compatible.mov\nrecoded_short_DR_compatible.mov"
                                                 "\nrecoded_mid_DR_compatible.mov");
        QVERIFY(bar_full(gui.parts().progress));
    }

    // The message tells this source's own cause, with yt-dlp's lines behind it, never a
    // log of an earlier run.
    void failed_download()
    {
        Window w;
        WebVideo web;
        QFile old_log("ffmpeg_output.log");
        QVERIFY(old_log.open(QIODevice::WriteOnly));
        old_log.write("Exiting normally, received signal 2.\n");
        old_log.close();
        w.choose({}, w.work.path());
        QTest::keyClicks(w.gui.parts().url_entry, web.url("missing.mp4"));
        w.convert_and_wait();
        QVERIFY2(w.gui.status().startsWith(QStringLiteral("Error: Download failed: ")) && w.gui.status().contains("404"),
                 qPrintable(w.gui.status()));
        QVERIFY(w.row(0).startsWith("failed → Download failed: "));
        QVERIFY(bar_empty(w.gui.parts().progress));
        QCOMPARE(w.desktop.messages.size(), 1);
        const MessageBox& message = w.desktop.messages[0];
        QCOMPARE(message.title, QStringLiteral("Error"));
        QCOMPARE(message.kind, MessageBox::Kind::Error);
        QCOMPARE(message.text, "An error occurred: " + w.gui.status().mid(7));
        QVERIFY(message.details.contains("ERROR: "));  // yt-dlp's own lines
        QVERIFY(!message.text.contains("received signal") && !message.details.contains("received signal"));
    }

    void failed_conversion_names_its_log()
    {
        Window w;
        make_clip(w.work.file("tiny.mp4"));
        w.choose({w.work.file("tiny.mp4")}, w.work.path());
        qputenv("MEZZANINE_FAKE_SCRIPT", FAILING_ENCODER);
        w.convert_and_wait();
        qunsetenv("MEZZANINE_FAKE_SCRIPT");
        QCOMPARE(w.work.logs().size(), 1);
        const QString log_path = w.work.logs().first();
        QCOMPARE(w.gui.status(), "Error: Conversion failed. Check " + log_path + " for details.");
        QVERIFY(bar_empty(w.gui.parts().progress));
        QFile log(log_path);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLocal8Bit(log.readAll()).split('\n');
        QVERIFY(lines.size() > 11);  // the tail is a true tail
        const QString tail = lines.mid(lines.size() - 11, 10).join('\n');
        QCOMPARE(w.desktop.messages.size(), 1);
        QCOMPARE(w.desktop.messages[0].text, "An error occurred: Conversion failed. Check " + log_path + " for details.");
        QCOMPARE(w.desktop.messages[0].details, "Log: " + log_path + "\n\nLast 10 lines of log:\n" + tail);
    }

    void source_without_duration_moves_the_bar()
    {
        Window w;
        QProcess ffmpeg;
        ffmpeg.setStandardOutputFile(w.work.file("stream.mkv"));
        ffmpeg.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1280x720:duration=4", "-c:v",
                                "mpeg4", "-f", "matroska", "-"});
        QVERIFY(ffmpeg.waitForFinished(-1));
        w.choose({w.work.file("stream.mkv")}, w.work.path());
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.status(), QStringLiteral("Converting video..."), 10'000);
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.parts().progress->maximum(), 0, 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.gui.job_running() && w.gui.parts().convert_button->isEnabled(), 60'000);
        QCOMPARE(w.gui.status(), QStringLiteral("Conversion successful!"));
        QVERIFY(bar_full(w.gui.parts().progress));
    }

    // A batch that needs more room than the output directory has asks first (the free
    // space is an injected figure here); "Don't Convert", the default, converts nothing and
    // leaves the rows as they were. With "Convert Anyway" the room goes in list order.
    void batch_short_of_room()
    {
        WorkingDirectory work;
        make_clip(work.file("a.mp4"), {640, 360, 2.0, true});
        make_clip(work.file("b.mp4"), {640, 360, 2.0, true});
        QWidget root;
        FakeDesktop desktop;
        JobOptions options = Window::quick();
        options.parallel = 2;
        // Room for about one output: what is written in the folder is taken from it.
        qint64 budget = 1'000'000;
        options.free_space = [&budget, dir = work.path()](const QString&) {
            qint64 used = 0;
            for (const QFileInfo& file : QDir(dir).entryInfoList({"*.mov", ".*.part"}, QDir::Files | QDir::Hidden))
                used += file.size();
            return budget - used;
        };
        VideoConverterGUI gui(&root, desktop.hooks(), QString(), options);
        gui.add_sources({work.file("a.mp4"), work.file("b.mp4")});
        gui.set_output_dir(work.path());
        const auto row = [&gui](int index) { return gui.parts().sources->index(index).data(SourcesModel::StateTextRole).toString(); };
        QTRY_VERIFY_WITH_TIMEOUT(row(0).startsWith("ready · 0:02 · 640×360 · DNxHR SQ · about ") && row(1).startsWith("ready · "), 10'000);
        const QString before = row(0);
        // Room for one output and half of another.
        const qint64 one = *make_plan(*probe_media(work.file("a.mp4")).probe, PlanOptions{}, work.file("a.mp4")).plan->projected_bytes;
        budget = room_needed(one) + one / 2;
        QTest::mouseClick(gui.parts().convert_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!gui.job_running() && gui.parts().convert_button->isEnabled(), 60'000);
        QCOMPARE(desktop.messages.size(), 1);
        QCOMPARE(desktop.messages[0].kind, MessageBox::Kind::Question);
        QVERIFY2(QRegularExpression(QStringLiteral("^The listed sources need about \\d+ MB in '%1', and \\d+ MB is free\\.")
                                        .arg(QRegularExpression::escape(work.path())))
                     .match(desktop.messages[0].text)
                     .hasMatch(),
                 qPrintable(desktop.messages[0].text));
        QCOMPARE(desktop.messages[0].buttons, (QStringList{"&Don't Convert", "Convert &Anyway"}));
        QCOMPARE(desktop.messages[0].escape_button, 0);
        QCOMPARE(row(0), before);
        QVERIFY(row(1).startsWith("ready · "));
        QCOMPARE(gui.status(), QStringLiteral("Ready"));
        QVERIFY(work.logs().isEmpty());

        // "Convert Anyway": the first listed source takes the room, the second no longer fits.
        desktop.message_answers << 1;
        QTest::mouseClick(gui.parts().convert_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!gui.job_running() && gui.parts().convert_button->isEnabled(), 60'000);
        QCOMPARE(row(0), QStringLiteral("done → recoded_a_DR_compatible.mov"));
        QVERIFY2(row(1).startsWith("failed → Not enough space in '" + work.path() + "': about "), qPrintable(row(1)));
    }
};

QTEST_MAIN(TestGuiConvert)
#include "test_gui_convert.moc"
