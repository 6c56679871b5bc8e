// The actions of a row: its menu and keys, cancelling or removing one, and its range.
#include "window_fixture.h"

class TestGuiRows final : public QObject {
    Q_OBJECT
private slots:
    // Every message box a test made had a key of its own for each button.
    void cleanup()
    {
        const QStringList problems = std::exchange(mnemonic_problems, {});
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    }

    // Before Convert a row says what it will write: the profile its plan has (the plan the
    // run makes, which the hint tells too, for the selected row), about how much, and the
    // output's name as the naming would pick it now (numbered past a file in the way); its
    // warnings wrap within the row at 1024 wide.
    void a_row_says_what_it_will_write()
    {
        Window w;
        w.gui.place_on(QRect(0, 0, 1024, 600));
        make_clip(w.work.file("wide.mp4"), {1920, 1080, 0.5, true});
        make_clip(w.work.file("tall.mp4"), {1080, 1920, 0.5, true});
        make_media({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=0.5", "-c:v", "libx264", "-pix_fmt",
                    "yuv420p10le", w.work.file("deep clip from the second camera.mp4")});
        write_not_a_video(w.work.file("recoded_tall_DR_compatible.mov"));
        w.choose({w.work.file("wide.mp4"), w.work.file("tall.mp4"), w.work.file("deep clip from the second camera.mp4")},
                 w.work.path());
        QTRY_VERIFY_WITH_TIMEOUT(w.row(0).startsWith("ready · 0:") && w.row(1).startsWith("ready · 0:")
                                     && w.row(2).startsWith("ready · 0:"), 30'000);
        QVERIFY2(w.row(0).contains(" · 1920×1080 · DNxHR SQ · about ") && w.row(0).endsWith(" → recoded_wide_DR_compatible.mov"),
                 qPrintable(w.row(0)));
        QVERIFY2(w.row(1).contains(" · 1080×1920 · DNxHR HQ · about ") && w.row(1).endsWith(" → recoded_tall_DR_compatible_1.mov"),
                 qPrintable(w.row(1)));
        const QString warning = "10-bit source: written as DNxHR HQX to keep its depth";
        QVERIFY2(w.row(2).endsWith(" → recoded_deep clip from the second camera_DR_compatible.mov · " + warning), qPrintable(w.row(2)));
        // The hint tells of the first row, and of the row selected.
        QLabel* hint = w.gui.parts().quality_info_label;
        QCOMPARE(hint->text(), QStringLiteral("DNxHR SQ for 1920×1080 · about 915 MB per minute"));
        QListView* view = w.gui.parts().sources_view;
        view->selectionModel()->select(w.gui.parts().sources->index(1), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(hint->text(), QStringLiteral("DNxHR HQ for 1080×1920 · about 1.4 GB per minute"));
        // The row of the warning holds all of its text, wrapped, at the list's width.
        QCoreApplication::processEvents();
        const QModelIndex deep = w.gui.parts().sources->index(2);
        const QRect place = view->visualRect(deep);
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const QRect needed = view->fontMetrics().boundingRect(place.adjusted(margin, 0, -margin, 0), Qt::TextWordWrap,
                                                              deep.data().toString());
        QVERIFY2(deep.data().toString().endsWith("\n" + warning), qPrintable(deep.data().toString()));
        QVERIFY2(needed.height() <= place.height() && view->viewport()->rect().contains(place),
                 qPrintable(QStringLiteral("%1 of %2").arg(needed.height()).arg(place.height())));
        // Every row of one height.
        QCOMPARE(view->visualRect(w.gui.parts().sources->index(0)).height(), place.height());
        w.convert_and_wait();
        QCOMPARE(w.row(1), QStringLiteral("done → recoded_tall_DR_compatible_1.mov"));
        QCOMPARE(first_stream_of_type(probe_streams(w.work.file("recoded_tall_DR_compatible_1.mov")), "video").value("profile").toString(),
                 QStringLiteral("DNXHR HQ"));
        QCOMPARE(first_stream_of_type(probe_streams(w.work.file("recoded_wide_DR_compatible.mov")), "video").value("profile").toString(),
                 QStringLiteral("DNXHR SQ"));
    }

    // The rows' actions on a done and a failed row, by menu, key and double click.
    void row_actions()
    {
        Window w;
        make_clip(w.work.file("good.mp4"));
        write_not_a_video(w.work.file("bad.mp4"));
        w.choose({w.work.file("good.mp4"), w.work.file("bad.mp4")}, w.work.path());
        w.convert_and_wait();
        QCOMPARE(w.row(0), QStringLiteral("done → recoded_good_DR_compatible.mov"));
        QVERIFY(w.row(1).startsWith("failed → "));
        const QString output = w.work.file("recoded_good_DR_compatible.mov");
        // A row is one line; its tip holds its whole state, then where it comes from and goes.
        QCOMPARE(w.gui.parts().sources->index(0).data(Qt::ToolTipRole).toString(),
                 w.row(0) + "\nSource: " + w.work.file("good.mp4") + "\nOutput: " + output);
        QCOMPARE(w.gui.parts().sources->index(1).data(Qt::ToolTipRole).toString(), w.row(1) + "\nSource: " + w.work.file("bad.mp4"));
        // The batch with a failure still offers the folder of what it wrote.
        QCOMPARE(w.desktop.messages[0].buttons, (QStringList{"&OK", "Open &Folder"}));
        w.desktop.messages.clear();
        w.desktop.opened.clear();

        // Shift+F10 opens the menu on the current row; the done row can be opened and shown.
        QItemSelectionModel* selection = w.gui.parts().sources_view->selectionModel();
        w.gui.parts().sources_view->setFocus();
        selection->setCurrentIndex(w.gui.parts().sources->index(0), QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(w.gui.parts().sources_view, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QStringList texts;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                texts << action->text();
        }
        QCOMPARE(texts, (QStringList{"&Open", "Show in &Folder", "Show &Log/Details", "Set Ran&ge…", "Convert &Again",
                                     "&Cancel", "&Remove", "Clear Fi&nished"}));
        QVERIFY(w.gui.parts().open_action->isEnabled() && w.gui.parts().show_in_folder_action->isEnabled());
        menu->close();
        w.gui.parts().open_action->trigger();
        QCOMPARE(w.desktop.opened, QList<QUrl>{QUrl::fromLocalFile(output)});
        w.gui.parts().show_in_folder_action->trigger();
        QCOMPARE(w.desktop.shown_in_folder, QStringList{output});
        const QPoint row_one = w.gui.parts().sources_view->visualRect(w.gui.parts().sources->index(0)).center();
        QTest::mouseClick(w.gui.parts().sources_view->viewport(), Qt::LeftButton, {}, row_one);
        QTest::mouseDClick(w.gui.parts().sources_view->viewport(), Qt::LeftButton, {}, row_one);
        QCOMPARE(w.desktop.opened.size(), 2);

        // The failed row: its details, then converted again once its file is a video.
        selection->setCurrentIndex(w.gui.parts().sources->index(1), QItemSelectionModel::ClearAndSelect);
        QVERIFY(!w.gui.parts().open_action->isEnabled());
        w.gui.parts().details_action->trigger();
        QCOMPARE(w.desktop.messages.size(), 1);
        QVERIFY2(w.desktop.messages[0].text.contains("Cause: ffprobe could not read"), qPrintable(w.desktop.messages[0].text));
        QFile::remove(w.work.file("bad.mp4"));
        make_clip(w.work.file("bad.mp4"));
        w.gui.parts().convert_again_action->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!w.gui.job_running() && w.gui.parts().convert_button->isEnabled(), 60'000);
        QCOMPARE(w.row(1), QStringLiteral("done → recoded_bad_DR_compatible.mov"));
        QCOMPARE(w.row(0), QStringLiteral("done → recoded_good_DR_compatible.mov"));  // not taken again

        // Remove takes the selected row; Clear Finished the rest of the done ones.
        w.choose({w.work.file("later.mp4")}, QString());
        selection->setCurrentIndex(w.gui.parts().sources->index(1), QItemSelectionModel::ClearAndSelect);
        w.gui.parts().remove_action->trigger();
        QCOMPARE(w.gui.parts().sources->size(), 2);
        QTest::mouseClick(w.gui.parts().clear_finished_button, Qt::LeftButton);
        QCOMPARE(w.gui.parts().sources->size(), 1);
        QCOMPARE(w.gui.parts().sources->row(0).source, w.work.file("later.mp4"));
        QVERIFY(!w.gui.parts().clear_finished_button->isEnabled());
    }

    // In a running batch a waiting row can be removed (it leaves the queue) and the running
    // one cancelled on its own: that source stops, its part kept, and the batch goes on.
    void cancel_one_row_and_remove_a_waiting_one()
    {
        Window w;
        make_long_clip(w.work.file("long.mpg"), 120);
        make_clip(w.work.file("a.mp4"), {320, 240, 0.5, true});
        make_clip(w.work.file("b.mp4"), {320, 240, 0.5, true});
        w.choose({w.work.file("long.mpg"), w.work.file("a.mp4"), w.work.file("b.mp4")}, w.work.path());
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.row(0).startsWith("converting ") && w.row(0).endsWith(" left"), 30'000);
        QVERIFY2(w.row(2).startsWith("waiting · 0:01 · 320×240 · DNxHR SQ · about "), qPrintable(w.row(2)));
        QItemSelectionModel* selection = w.gui.parts().sources_view->selectionModel();
        selection->setCurrentIndex(w.gui.parts().sources->index(2), QItemSelectionModel::ClearAndSelect);
        QVERIFY(w.gui.parts().remove_action->isEnabled());
        QVERIFY(!w.gui.parts().cancel_row_action->isEnabled());
        w.gui.parts().remove_action->trigger();
        QCOMPARE(w.gui.parts().sources->size(), 2);
        QTRY_COMPARE(w.gui.status(), QStringLiteral("1 converting · 0 of 2 done"));

        selection->setCurrentIndex(w.gui.parts().sources->index(0), QItemSelectionModel::ClearAndSelect);
        QVERIFY(!w.gui.parts().remove_action->isEnabled());
        QVERIFY(w.gui.parts().cancel_row_action->isEnabled());
        QMenu* menu = w.gui.parts().row_actions->show_menu(w.gui.parts().sources_view->visualRect(w.gui.parts().sources->index(0)).center());
        QVERIFY(menu->actions().contains(w.gui.parts().cancel_row_action));
        QTRY_VERIFY(menu->isVisible());
        // The menu goes with the action it was open for.
        const QPointer<QMenu> open_menu = menu;
        w.gui.parts().cancel_row_action->trigger();
        QTRY_VERIFY(!open_menu || !open_menu->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!w.gui.job_running() && w.gui.parts().convert_button->isEnabled(), 60'000);
        QCOMPARE(w.row(0), QStringLiteral("cancelled → recoded_long_DR_compatible.incomplete.mov"));
        QCOMPARE(w.row(1), QStringLiteral("done → recoded_a_DR_compatible.mov"));
        QVERIFY(!QFile::exists(w.work.file("recoded_b_DR_compatible.mov")));
        // Not "successful": the cancelled row is counted apart.
        QCOMPARE(w.gui.status(), QStringLiteral("1 converted, 1 cancelled."));
        QCOMPARE(w.desktop.messages.size(), 1);
        QCOMPARE(w.desktop.messages[0].title, QStringLiteral("1 converted, 1 cancelled"));
        QVERIFY2(w.desktop.messages[0].text.startsWith("1 converted, 1 cancelled.\n\nWrote recoded_a_DR_compatible.mov in ")
                     && w.desktop.messages[0].text.endsWith("\n\n1 source was cancelled."),
                 qPrintable(w.desktop.messages[0].text));
    }

    // "Set Range…" on a row: its length is shown, a text that is no time or a range outside
    // the source keeps the dialog open with the reason, Escape leaves the row as it was,
    // and the range taken is shown in the row and converted, for that row only.
    void a_rows_range()
    {
        Window w;
        make_clip(w.work.file("six.mp4"), {320, 240, 6.0, true});
        make_clip(w.work.file("other.mp4"), {320, 240, 1.0, true});
        w.choose({w.work.file("six.mp4"), w.work.file("other.mp4")}, w.work.path());
        QTRY_VERIFY_WITH_TIMEOUT(w.row(0).startsWith("ready · 0:06 · ") && w.row(1).startsWith("ready · 0:01 · "), 30'000);
        w.gui.parts().sources_view->selectionModel()->setCurrentIndex(w.gui.parts().sources->index(0), QItemSelectionModel::ClearAndSelect);
        QMenu* menu = w.gui.parts().row_actions->show_menu(w.gui.parts().sources_view->visualRect(w.gui.parts().sources->index(0)).center());
        QVERIFY(menu->actions().contains(w.gui.parts().set_range_action));
        menu->close();
        const auto open_dialog = [&w] {
            w.gui.parts().set_range_action->trigger();
            auto* dialog = w.root.findChild<QDialog*>("range_dialog");
            return dialog && dialog->isVisible() ? dialog : nullptr;
        };
        QDialog* dialog = open_dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>("range_length_label")->text(), QStringLiteral("six.mp4 is 0:06 long."));
        auto* in = dialog->findChild<QLineEdit*>("range_in_entry");
        auto* out = dialog->findChild<QLineEdit*>("range_out_entry");
        auto* problem = dialog->findChild<QLabel*>("range_problem_label");
        QTest::keyClicks(in, "soon");
        QTest::keyClick(in, Qt::Key_Return);
        QVERIFY(dialog->isVisible());
        QCOMPARE(problem->text(), QStringLiteral("In takes seconds, MM:SS, HH:MM:SS[.mmm] or HH:MM:SS:FF, not 'soon'."));
        in->setText("0:01");
        out->setText("0:09");
        QTest::keyClick(out, Qt::Key_Return);
        QCOMPARE(problem->text(), QStringLiteral("The range 0:01–0:09 is not inside the source, which is 0:06 long."));
        // The forms it takes are in view; a timecode counts fewer frames than the source's
        // 25 a second.
        QVERIFY(dialog->findChild<QLabel*>("range_forms_label")->isVisible());
        in->setText("00:00:01:25");
        out->clear();
        QTest::keyClick(in, Qt::Key_Return);
        QCOMPARE(problem->text(), QStringLiteral("In 00:00:01:25 counts 25 frames; the source has 25 a second."));
        QTest::keyClick(out, Qt::Key_Escape);
        QTRY_VERIFY(!w.root.findChild<QDialog*>("range_dialog"));
        QVERIFY(w.row(0).startsWith("ready · 0:06 · "));

        dialog = open_dialog();
        QVERIFY(dialog);
        dialog->findChild<QLineEdit*>("range_in_entry")->setText("1");
        dialog->findChild<QLineEdit*>("range_out_entry")->setText("0:03");
        QTest::keyClick(dialog->findChild<QLineEdit*>("range_out_entry"), Qt::Key_Return);
        QTRY_VERIFY(!w.root.findChild<QDialog*>("range_dialog"));
        QVERIFY2(w.row(0).startsWith("ready · 0:01–0:03 of 0:06 · 0:02 · 320×240"), qPrintable(w.row(0)));
        QVERIFY2(w.row(1).startsWith("ready · 0:01 · "), qPrintable(w.row(1)));
        w.convert_and_wait();
        // Done, the row still tells the part it was.
        QVERIFY2(w.row(0).endsWith(" · 0:01–0:03 of 0:06"), qPrintable(w.row(0)));
        QCOMPARE(first_stream_of_type(probe_streams(w.work.file("recoded_six_DR_compatible.mov")), "video").value("nb_frames").toString(),
                 QStringLiteral("50"));
        QCOMPARE(first_stream_of_type(probe_streams(w.work.file("recoded_other_DR_compatible.mov")), "video").value("nb_frames").toString(),
                 QStringLiteral("25"));
    }
};

QTEST_MAIN(TestGuiRows)
#include "test_gui_rows.moc"
