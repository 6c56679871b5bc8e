// Presets on the command line: --save-preset keeps the choices given in a JSON file of the
// user's config folder, --preset takes them (the options given overriding them),
// --list-presets names them, and a preset that cannot be taken is a usage error naming it.
#include "cli_fixture.h"

#include <QJsonDocument>

namespace {

// A run whose config folder is the test's own.
QProcessEnvironment with_config(const WorkingDirectory& work)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", work.file("config"));
    return environment;
}

QJsonObject read_json(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void write_preset_file(const WorkingDirectory& work, const QString& name, const QByteArray& text)
{
    QVERIFY(QDir().mkpath(work.file("config/mezzanine/presets")));
    QFile file(work.file("config/mezzanine/presets/" + name + ".json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

}  // namespace

class TestCliPresets final : public QObject {
    Q_OBJECT
private slots:
    // The choices given, and only they, are kept (not where the files go, how the batch runs
    // or a program to run); the preset taken again writes a file in its codec, by its name
    // template, at the quality given after it; --list-presets names it.
    void saves_and_takes_a_preset()
    {
        WorkingDirectory work;
        const QProcessEnvironment environment = with_config(work);
        const Run saved = run_cli({"--save-preset", "interviews", "--codec", "prores", "--quality", "high", "--from", "0.5",
                                   "--always-convert", "--name", "{stem}_{codec}", "--on-finish", "true", "--output-dir",
                                   "elsewhere", "--jobs", "2"},
                                  environment);
        QCOMPARE(saved.status, 0);
        const QString path = work.file("config/mezzanine/presets/interviews.json");
        QVERIFY2(saved.out.contains("Saved the preset 'interviews' as '" + path + "'."), qPrintable(saved.out));
        QCOMPARE(read_json(path), (QJsonObject{{"codec", "prores"}, {"quality", "high"}, {"from", "0.5"}, {"always-convert", true},
                                               {"name", "{stem}_{codec}"}}));

        make_clip(work.file("clip.mp4"), {320, 240, 1.0, true});
        QVERIFY(QDir().mkdir("out"));
        const Run taken = run_cli({"--preset", "interviews", "--quality", "low", "--output-dir", "out", "clip.mp4"}, environment);
        QCOMPARE(taken.status, 0);
        const QJsonObject video = first_stream_of_type(probe_streams("out/clip_prores.mov"), "video");
        QCOMPARE(video.value("codec_name").toString(), QStringLiteral("prores"));
        QCOMPARE(video.value("profile").toString(), QStringLiteral("Proxy"));
        // From half a second on: half of the clip's 25 frames are left.
        QVERIFY2(video.value("nb_frames").toString().toInt() < 20, qPrintable(video.value("nb_frames").toString()));

        write_preset_file(work, "archive", R"({"quality": "archive"})");
        const Run listed = run_cli({"--list-presets"}, environment);
        QCOMPARE(listed.status, 0);
        QCOMPARE(listed.out, QStringLiteral("archive\ninterviews\n"));
    }

    // A preset saved on top of another keeps both's choices, the later given overriding.
    void a_preset_saved_from_a_preset()
    {
        WorkingDirectory work;
        const QProcessEnvironment environment = with_config(work);
        QCOMPARE(run_cli({"--save-preset", "a", "--codec", "prores", "--edition", "studio"}, environment).status, 0);
        QCOMPARE(run_cli({"--preset", "a", "--save-preset", "b", "--edition", "free", "--proxy", "half"}, environment).status, 0);
        QCOMPARE(read_json(work.file("config/mezzanine/presets/b.json")),
                 (QJsonObject{{"codec", "prores"}, {"edition", "free"}, {"proxy", "half"}}));
    }

    // A preset that cannot be taken, or a name that is none, is a usage error that names it.
    void presets_that_cannot_be_taken_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("file");  // written as bad.json
        QTest::addColumn<QString>("said");
        const QByteArray none;
        QTest::newRow("missing") << QStringList{"--preset", "nothing"} << none << "There is no preset 'nothing' (";
        QTest::newRow("a folder above") << QStringList{"--preset", "../bad"} << QByteArray("{}")
                                        << "'../bad' cannot name a preset";
        QTest::newRow("a slash") << QStringList{"--preset", "a/b"} << none << "'a/b' cannot name a preset";
        QTest::newRow("a leading dot") << QStringList{"--save-preset", ".hidden"} << none << "'.hidden' cannot name a preset";
        QTest::newRow("empty") << QStringList{"--save-preset", ""} << none << "A preset needs a name.";
        QTest::newRow("not JSON") << QStringList{"--preset", "bad"} << QByteArray("quality=high")
                                  << "The preset 'bad' is no preset this program wrote (";
        QTest::newRow("no choice") << QStringList{"--preset", "bad"} << QByteArray(R"({"output-dir": "/tmp"})")
                                   << "The preset 'bad' holds 'output-dir', which is no choice a preset keeps.";
        QTest::newRow("a switch with a value") << QStringList{"--preset", "bad"} << QByteArray(R"({"always-convert": "yes"})")
                                               << "The preset 'bad' gives 'always-convert' a value;";
        QTest::newRow("a value not taken") << QStringList{"--preset", "bad"} << QByteArray(R"({"quality": "ultra"})")
                                           << "The preset 'bad' cannot be taken: Unknown quality 'ultra'.";
    }

    void presets_that_cannot_be_taken()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, file);
        QFETCH(QString, said);
        WorkingDirectory work;
        if (!file.isNull())
            write_preset_file(work, "bad", file);
        make_clip(work.file("clip.mp4"));
        const Run run = run_cli(arguments + QStringList{"--output-dir", "out", "clip.mp4"}, with_config(work));
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.startsWith("Error: " + said), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists("out"));
        QVERIFY(!QFileInfo::exists(work.file("config/mezzanine/presets/.hidden.json")));
    }
};

QTEST_GUILESS_MAIN(TestCliPresets)
#include "test_cli_presets.moc"
