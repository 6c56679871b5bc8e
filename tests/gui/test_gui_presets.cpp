// The Presets menu: the window's choices kept under a name in the same files as the command
// line's, a preset chosen into the form and the jobs, deleted, and one that cannot be taken
// said in a box that names it.
#include "window_fixture.h"

#include "presets.h"
#include "presets_menu.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The config folder of this test's own, for as long as it lives.
struct OwnConfig {
    explicit OwnConfig(const WorkingDirectory& work) : previous(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(work.file("config")));
    }
    ~OwnConfig() { qputenv("XDG_CONFIG_HOME", previous); }
    QByteArray previous;
};

QAction* action_named(QMenu* menu, const QString& name)
{
    for (QAction* action : menu->findChildren<QAction*>()) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

QJsonObject read_json(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

}  // namespace

class TestGuiPresets final : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        const QStringList problems = std::exchange(mnemonic_problems, {});
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    }

    // The form's choices saved under a name are the file the command line reads; a name
    // kept already is replaced only when the question says so.
    void saves_the_current_choices()
    {
        Window w;
        OwnConfig config(w.work);
        w.gui.parts().presets->rebuild();
        QVERIFY(w.gui.set_codec("prores"));
        QVERIFY(w.gui.set_quality("high"));
        QVERIFY(w.gui.set_proxy("quarter"));
        w.desktop.text_answers << "For Resolve";
        action_named(w.gui.parts().presets_menu, "save_preset")->trigger();
        const QString path = w.work.file("config/mezzanine/presets/For Resolve.json");
        QCOMPARE(read_json(path), (QJsonObject{{"for", "resolve"}, {"quality", "high"}, {"edition", "free"},
                                               {"codec", "prores"}, {"proxy", "quarter"}}));
        QTRY_VERIFY(action_named(w.gui.parts().presets_menu, "preset:For Resolve"));

        // Kept when the question is declined, replaced when it is answered.
        QVERIFY(w.gui.set_quality("low"));
        w.desktop.text_answers << "For Resolve";
        w.desktop.message_answers << 0;
        action_named(w.gui.parts().presets_menu, "save_preset")->trigger();
        QCOMPARE(w.desktop.messages.last().title, QStringLiteral("Replace Preset"));
        QCOMPARE(read_json(path).value("quality").toString(), QStringLiteral("high"));
        w.desktop.text_answers << "For Resolve";
        w.desktop.message_answers << 1;
        action_named(w.gui.parts().presets_menu, "save_preset")->trigger();
        QCOMPARE(read_json(path).value("quality").toString(), QStringLiteral("low"));

        // A name that is none is said, and nothing is written.
        w.desktop.text_answers << "../up";
        action_named(w.gui.parts().presets_menu, "save_preset")->trigger();
        QCOMPARE(w.desktop.messages.last().title, QStringLiteral("Preset not saved"));
        QVERIFY(!QFileInfo::exists(w.work.file("config/mezzanine/up.json")));
    }

    // A preset the command line saved, chosen in the menu: the form shows its choices and
    // Convert writes the file it asks for, by the name its template gives.
    void a_chosen_preset_converts()
    {
        Window w;
        OwnConfig config(w.work);
        QDir().mkpath(w.work.file("config/mezzanine/presets"));
        QFile file(w.work.file("config/mezzanine/presets/proxy.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"codec": "prores", "quality": "low", "name": "{stem}_{codec}_{quality}"})");
        file.close();
        w.gui.parts().presets->rebuild();
        action_named(w.gui.parts().presets_menu, "preset:proxy")->trigger();
        QCOMPARE(w.gui.parts().codec_menu->currentData().toString(), QStringLiteral("prores"));
        QCOMPARE(w.gui.parts().quality_menu->currentData().toString(), QStringLiteral("low"));

        make_clip(w.work.file("clip.mp4"), {320, 240, 0.4, true});
        QDir().mkdir("out");
        w.choose({w.work.file("clip.mp4")}, w.work.file("out"));
        // The row says before Convert the name it will write.
        QTRY_VERIFY_WITH_TIMEOUT(w.row(0).contains("clip_prores_low.mov"), 30'000);
        w.convert_and_wait();
        QCOMPARE(w.row(0), QStringLiteral("done → clip_prores_low.mov"));
        const QJsonObject video = first_stream_of_type(probe_streams("out/clip_prores_low.mov"), "video");
        QCOMPARE(video.value("codec_name").toString(), QStringLiteral("prores"));
        QCOMPARE(video.value("profile").toString(), QStringLiteral("Proxy"));
    }

    // File Names… sets the template of the window's jobs: the rows tell the name it gives,
    // Convert writes it, a preset saved keeps it, and a template that is none is said.
    void file_names_from_the_menu()
    {
        Window w;
        OwnConfig config(w.work);
        const auto names = [&w] { return action_named(w.gui.parts().presets_menu, "name_template"); };
        w.desktop.text_answers << "{stem}_{size}";
        names()->trigger();
        QCOMPARE(w.desktop.messages.last().title, QStringLiteral("File names not changed"));
        QVERIFY(w.desktop.messages.last().text.startsWith("Unknown field '{size}' in the name template;"));
        w.desktop.text_answers << "{n}_{stem}_{quality}";
        names()->trigger();
        names()->trigger();  // cancelled: the template stays
        QCOMPARE(w.desktop.proposed.last(), QStringLiteral("{n}_{stem}_{quality}"));

        make_clip(w.work.file("clip.mp4"));
        QDir().mkdir("out");
        w.choose({w.work.file("clip.mp4")}, w.work.file("out"));
        QTRY_VERIFY_WITH_TIMEOUT(w.row(0).contains("1_clip_medium.mov"), 30'000);
        w.convert_and_wait();
        QCOMPARE(w.row(0), QStringLiteral("done → 1_clip_medium.mov"));
        QCOMPARE(first_stream_of_type(probe_streams("out/1_clip_medium.mov"), "video").value("codec_name").toString(),
                 QStringLiteral("dnxhd"));

        w.desktop.text_answers << "named";
        action_named(w.gui.parts().presets_menu, "save_preset")->trigger();
        QCOMPARE(read_json(w.work.file("config/mezzanine/presets/named.json")).value("name").toString(),
                 QStringLiteral("{n}_{stem}_{quality}"));
        // An empty answer is the usual names again, which a preset then does not name.
        w.desktop.text_answers << "";
        names()->trigger();
        w.desktop.text_answers << "plain";
        action_named(w.gui.parts().presets_menu, "save_preset")->trigger();
        QVERIFY(!read_json(w.work.file("config/mezzanine/presets/plain.json")).contains("name"));
        QVERIFY(read_json(w.work.file("config/mezzanine/presets/plain.json")).contains("quality"));
        QSettings().remove("name_template");
    }

    // When a File Is Finished… sets the program run on each finished file: its one argument
    // is the file, under its finished name; one that is no program is said, and a preset
    // chosen keeps the program.
    void a_finish_command_from_the_menu()
    {
        Window w;
        OwnConfig config(w.work);
        const QString record = w.work.file("given.txt");
        const QString command = write_script(w.work.path(), "finished.sh", "{ echo \"$#\"; echo \"$1\"; } > '" + record + "'");
        const auto finish = [&w] { return action_named(w.gui.parts().presets_menu, "finish_command"); };
        w.desktop.text_answers << w.work.file("no-such-program");
        finish()->trigger();
        QCOMPARE(w.desktop.messages.last().title, QStringLiteral("Finish command not changed"));
        w.desktop.text_answers << command;
        finish()->trigger();
        QVERIFY(!write_preset("studio", {{"edition", {"studio"}}}));
        w.gui.parts().presets->rebuild();
        QVERIFY(w.gui.parts().presets->choose("studio"));

        make_clip(w.work.file("clip.mp4"));
        QDir().mkdir("out");
        w.choose({w.work.file("clip.mp4")}, w.work.file("out"));
        w.convert_and_wait();
        QCOMPARE(w.row(0), QStringLiteral("done → clip_DR_compatible.mov"));
        QFile given(record);
        QVERIFY(given.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(given.readAll()), "1\n" + w.work.file("out/clip_DR_compatible.mov") + "\n");
        QSettings().remove("on_finish");
    }

    // The window's own --preset fills the form as the menu does.
    void the_window_command_line_takes_a_preset()
    {
        Window w;
        OwnConfig config(w.work);
        QVERIFY(!write_preset("studio", {{"edition", {"studio"}}, {"for", {"resolve"}}}));
        WindowArguments arguments;
        QCOMPARE(parse_window_arguments({"mezzanine", "--preset", "studio", "--quality", "archive", "--name", "{n}-{stem}"},
                                        &arguments),
                 std::nullopt);
        QCOMPARE(arguments.job.name_template, QStringLiteral("{n}-{stem}"));
        fill_form(w.gui, arguments);
        QCOMPARE(w.gui.parts().edition_menu->currentData().toString(), QStringLiteral("studio"));
        QCOMPARE(w.gui.parts().quality_menu->currentData().toString(), QStringLiteral("archive"));
        WindowArguments missing;
        QCOMPARE(parse_window_arguments({"mezzanine", "--preset", "nothing"}, &missing), std::optional<int>(2));
    }

    // A preset that cannot be taken is said in a box that names it, and the form stays; one
    // deleted after the question is gone from the folder and the menu.
    void a_bad_preset_and_deleting()
    {
        Window w;
        OwnConfig config(w.work);
        QDir().mkpath(w.work.file("config/mezzanine/presets"));
        QFile file(w.work.file("config/mezzanine/presets/broken.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"quality": "ultra"})");
        file.close();
        w.gui.parts().presets->rebuild();
        QVERIFY(w.gui.set_quality("high"));
        QVERIFY(!w.gui.parts().presets->choose("broken"));
        QCOMPARE(w.desktop.messages.last().title, QStringLiteral("Preset not taken"));
        QCOMPARE(w.desktop.messages.last().text, QStringLiteral("The preset 'broken' cannot be taken: Unknown quality 'ultra'."));
        QCOMPARE(w.gui.parts().quality_menu->currentData().toString(), QStringLiteral("high"));

        w.desktop.message_answers << 0;
        action_named(w.gui.parts().presets_menu, "delete:broken")->trigger();
        QVERIFY(file.exists());
        w.desktop.message_answers << 1;
        action_named(w.gui.parts().presets_menu, "delete:broken")->trigger();
        QVERIFY(!file.exists());
        QTRY_VERIFY(!action_named(w.gui.parts().presets_menu, "preset:broken"));
    }
};

QTEST_MAIN(TestGuiPresets)
#include "test_gui_presets.moc"
