// "Video and Sound…": the LUTs, the burnt-in text and the sound tracks taken in its dialog
// or from the window's command line, and what the files written with them hold.
#include "command_line.h"
#include "choices_panel.h"
#include "looks_panel.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>

namespace {

void write_constant_lut(const QString& path)
{
    QFile lut(path);
    QVERIFY(lut.open(QIODevice::WriteOnly));
    lut.write("LUT_3D_SIZE 2\n");
    for (int i = 0; i < 8; ++i)
        lut.write("0.25 0.5 0.75\n");
}

// The least and the most luma of the part of the frame at 0.5 s at the top left (a fifth of
// the width, an eighth of the height), where the name is burnt in.
std::pair<int, int> name_area(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-nostdin", "-ss", "0.5", "-i", path, "-vf", "crop=iw/5:ih/8:0:0,format=gray",
                            "-frames:v", "1", "-f", "rawvideo", "-"});
    ffmpeg.waitForFinished(-1);
    const QByteArray gray = ffmpeg.readAllStandardOutput();
    if (gray.isEmpty())
        return {-1, -1};
    const auto [least, most] = std::minmax_element(gray.cbegin(), gray.cend(), [](char a, char b) { return quint8(a) < quint8(b); });
    return {quint8(*least), quint8(*most)};
}

// The middle pixel of the first frame, RGB by the BT.709 matrix.
QList<int> middle_pixel(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-nostdin", "-i", path, "-vf",
                            "scale=in_color_matrix=bt709:in_range=tv,format=rgb24,crop=1:1", "-frames:v", "1", "-f",
                            "rawvideo", "-"});
    ffmpeg.waitForFinished(-1);
    QList<int> values;
    for (const char c : ffmpeg.readAllStandardOutput())
        values << quint8(c);
    return values;
}

QDialog* open_looks(Window& w)
{
    QTest::mouseClick(w.gui.parts().looks_button, Qt::LeftButton);
    auto* dialog = w.root.findChild<QDialog*>("looks_dialog");
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

}  // namespace

class TestGuiLooks final : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        const QStringList problems = std::exchange(mnemonic_problems, {});
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    }

    // A LUT that is none keeps the dialog open with the reason; one chosen is on the clip;
    // the timecode and the name are burnt into the proxy, not into the clip.
    void looks_in_the_window()
    {
        Window w;
        make_media({"-f", "lavfi", "-i", "color=c=gray:size=1280x720:rate=25:duration=1", "-c:v", "libx264", "-pix_fmt",
                    "yuv420p", "-timecode", "10:00:00:00", w.work.file("take.mp4")});
        QFile broken(w.work.file("broken.cube"));
        QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("LUT_3D_SIZE 2\n0 0 0\n") > 0);
        broken.close();
        write_constant_lut(w.work.file("grade: 'warm', [1].cube"));
        QVERIFY(QDir().mkpath(w.work.file("out")));
        w.choose({w.work.file("take.mp4")}, w.work.file("out"));
        QVERIFY(ChoicesPanel::choose(w.gui.parts().proxy_menu, "half"));
        QDialog* dialog = open_looks(w);
        QVERIFY(dialog);
        auto* lut = dialog->findChild<QLineEdit*>("lut_entry");
        lut->setText(broken.fileName());
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QVERIFY(dialog->isVisible());
        QVERIFY2(dialog->findChild<QLabel*>("looks_problem_label")->text().contains("ends after 1 of the 8 points"),
                 qPrintable(dialog->findChild<QLabel*>("looks_problem_label")->text()));
        w.desktop.lut_answers << w.work.file("grade: 'warm', [1].cube");
        QTest::mouseClick(dialog->findChild<QPushButton*>("lut_entry_button"), Qt::LeftButton);
        QCOMPARE(lut->text(), w.work.file("grade: 'warm', [1].cube"));
        dialog->findChild<QCheckBox*>("burn_timecode_check")->setChecked(true);
        dialog->findChild<QCheckBox*>("burn_name_check")->setChecked(true);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QTRY_VERIFY(!w.root.findChild<QDialog*>("looks_dialog"));
        QVERIFY2(w.gui.parts().looks_button->toolTip().contains("burnt in: timecode,name"),
                 qPrintable(w.gui.parts().looks_button->toolTip()));
        w.convert_and_wait();
        QVERIFY2(w.row(0).startsWith("done → "), qPrintable(w.row(0)));
        const QString clip = w.work.file("out/take_DR_compatible.mov");
        const QList<int> pixel = middle_pixel(clip);
        QCOMPARE(pixel.size(), 3);
        for (int c = 0; c < 3; ++c)
            QVERIFY2(std::abs(pixel[c] - QList<int>{64, 128, 191}[c]) <= 3, qPrintable(QString::number(pixel[c])));
        const auto [clip_least, clip_most] = name_area(clip);
        QVERIFY(clip_least >= 0 && clip_most - clip_least < 8);
        const auto [least, most] = name_area(w.work.file("out/Proxy/take_DR_compatible.mov"));
        QVERIFY2(least < 70 && most > 200, qPrintable(QStringLiteral("%1 %2").arg(least).arg(most)));
    }

    // Sound tracks that are no numbers keep the dialog open; the tracks kept and their
    // channels split are in the row's facts and in the file written.
    void sound_tracks_in_the_window()
    {
        Window w;
        make_media({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=0.6", "-f", "lavfi", "-i", "sine=d=0.6",
                    "-f", "lavfi", "-i", "sine=d=0.6,aformat=channel_layouts=stereo", "-map", "0", "-map", "1", "-map", "2",
                    "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", w.work.file("two.mp4")});
        QVERIFY(QDir().mkpath(w.work.file("out")));
        w.choose({w.work.file("two.mp4")}, w.work.file("out"));
        QTRY_VERIFY_WITH_TIMEOUT(w.row(0).startsWith("ready · "), 30'000);
        QDialog* dialog = open_looks(w);
        QVERIFY(dialog);
        auto* tracks = dialog->findChild<QLineEdit*>("tracks_entry");
        tracks->setText("second");
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel*>("looks_problem_label")->text(),
                 QStringLiteral("Sound tracks takes their numbers from 1, each once, separated by commas (1,3), not 'second'."));
        tracks->setText("2");
        dialog->findChild<QCheckBox*>("split_channels_check")->setChecked(true);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QTRY_VERIFY(!w.root.findChild<QDialog*>("looks_dialog"));
        QTRY_VERIFY2(w.row(0).endsWith(" · track 2 · 2 mono tracks → two_DR_compatible.mov"), qPrintable(w.row(0)));
        w.convert_and_wait();
        QVERIFY2(w.row(0).startsWith("done → "), qPrintable(w.row(0)));
        QProcess ffprobe;
        ffprobe.start("ffprobe", {"-v", "error", "-select_streams", "a", "-show_entries", "stream=channels:stream_tags=handler_name",
                                  "-of", "compact=p=0:nk=1", w.work.file("out/two_DR_compatible.mov")});
        ffprobe.waitForFinished(-1);
        QCOMPARE(QString::fromUtf8(ffprobe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts), (QStringList{"1|FL", "1|FR"}));
    }

    // The button stands after the presets on the output folder's line under the list, and at
    // the end of the folder's path beside the list; Tab reaches it where it stands.
    void the_button_in_the_keys_order()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.root));
        w.gui.add_sources({"/videos/a.mp4"});  // so that Convert takes the keys
        const VideoConverterGUI::Parts p = w.gui.parts();
        const auto next_after = [](QWidget* widget) {
            widget->setFocus();
            QTest::keyClick(widget, Qt::Key_Tab);
            return QApplication::focusWidget();
        };
        QVERIFY(!w.gui.wide());
        QCOMPARE(next_after(p.presets_button), p.looks_button);
        QCOMPARE(next_after(p.looks_button), p.make_menu);
        w.root.resize(1280, 720);
        QTRY_VERIFY(w.gui.wide());
        QCOMPARE(next_after(p.output_dir_button), p.looks_button);
        QCOMPARE(next_after(p.looks_button), p.make_menu);
    }

    // Text for a Resolve clip without proxies is refused at Convert with a sentence, and
    // nothing starts.
    void burnt_in_text_needs_a_review_copy()
    {
        Window w;
        make_clip(w.work.file("a.mp4"));
        w.choose({w.work.file("a.mp4")}, w.work.path());
        QDialog* dialog = open_looks(w);
        QVERIFY(dialog);
        dialog->findChild<QCheckBox*>("burn_timecode_check")->setChecked(true);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QTRY_VERIFY(!w.root.findChild<QDialog*>("looks_dialog"));
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        QCOMPARE(w.desktop.messages.size(), 1);
        QVERIFY2(w.desktop.messages[0].text.startsWith("Text is burnt into review copies only"), qPrintable(w.desktop.messages[0].text));
        QVERIFY(!w.gui.job_running());
    }

    // --lut, --proxy-lut, --burn-in, --audio-tracks and --split-channels fill the dialog; the
    // burn-in and the split are remembered by the next window, the LUTs and the tracks' numbers
    // are not.
    void looks_from_the_command_line()
    {
        {
            Window w;
            write_constant_lut(w.work.file("a.cube"));
            WindowArguments arguments;
            QCOMPARE(parse_window_arguments({"mezzanine", "--lut", w.work.file("a.cube"), "--proxy", "half", "--proxy-lut",
                                             w.work.file("a.cube"), "--burn-in", "name", "--audio-tracks", "3,1",
                                             "--split-channels"},
                                            &arguments),
                     std::nullopt);
            fill_form(w.gui, arguments);
            QDialog* dialog = open_looks(w);
            QVERIFY(dialog);
            QCOMPARE(dialog->findChild<QLineEdit*>("lut_entry")->text(), w.work.file("a.cube"));
            QCOMPARE(dialog->findChild<QLineEdit*>("proxy_lut_entry")->text(), w.work.file("a.cube"));
            QVERIFY(dialog->findChild<QCheckBox*>("burn_name_check")->isChecked());
            QVERIFY(!dialog->findChild<QCheckBox*>("burn_timecode_check")->isChecked());
            QCOMPARE(dialog->findChild<QLineEdit*>("tracks_entry")->text(), QStringLiteral("3,1"));
            QVERIFY(dialog->findChild<QCheckBox*>("split_channels_check")->isChecked());
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            QTRY_VERIFY(!w.root.findChild<QDialog*>("looks_dialog"));
        }
        Window again(QString(), /*first_start=*/false);
        QDialog* dialog = open_looks(again);
        QVERIFY(dialog);
        QVERIFY(dialog->findChild<QLineEdit*>("lut_entry")->text().isEmpty());
        QVERIFY(dialog->findChild<QCheckBox*>("burn_name_check")->isChecked());
        QVERIFY(dialog->findChild<QLineEdit*>("tracks_entry")->text().isEmpty());
        QVERIFY(dialog->findChild<QCheckBox*>("split_channels_check")->isChecked());
        dialog->reject();
    }
};

QTEST_MAIN(TestGuiLooks)
#include "test_gui_looks.moc"
