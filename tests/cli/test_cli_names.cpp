// The names the finished files take from --name: its fields read from each source, the
// numbering that never replaces a file, and a template that is refused before anything runs.
#include "cli_fixture.h"

class TestCliNames final : public QObject {
    Q_OBJECT
private slots:
    // Each field, from a source that states its recording date and timecode and one that
    // does not; the files are what the other options chose.
    void the_fields_of_each_source()
    {
        WorkingDirectory work;
        make_media({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=0.4", "-metadata",
                    "creation_time=2024-05-01T10:00:00Z", "-timecode", "01:02:03:04", "-pix_fmt", "yuv420p",
                    work.file("stated.mov")});
        make_clip(work.file("plain.mp4"));
        QFile plain(work.file("plain.mp4"));
        QVERIFY(plain.open(QIODevice::ReadWrite));
        QVERIFY(plain.setFileTime(QDateTime(QDate(2023, 2, 3), QTime(12, 0)), QFileDevice::FileModificationTime));
        plain.close();
        const QString plain_date = QFileInfo(work.file("plain.mp4")).lastModified().date().toString(Qt::ISODate);
        QVERIFY(QDir().mkdir("out"));
        const Run run = run_cli({"--jobs", "1", "--codec", "prores", "--quality", "low", "--name",
                                 "{n}_{stem}_{codec}_{quality}_{profile}_{date}_{timecode}", "--output-dir", "out",
                                 "stated.mov", "plain.mp4"});
        QCOMPARE(run.status, 0);
        const QString stated = "out/1_stated_prores_low_ProRes 422 Proxy_2024-05-01_01020304.mov";
        const QString other = "out/2_plain_prores_low_ProRes 422 Proxy_" + plain_date + "_00000000.mov";
        QVERIFY2(run.out.contains("Converted 'stated.mov' to '" + stated + "'"), qPrintable(run.out));
        for (const QString& written : {stated, other}) {
            const QJsonObject video = first_stream_of_type(probe_streams(written), "video");
            QCOMPARE(video.value("codec_name").toString(), QStringLiteral("prores"));
            QCOMPARE(video.value("profile").toString(), QStringLiteral("Proxy"));
        }
    }

    // A name taken already is numbered, as any name; --skip-existing finds the templated name
    // again.
    void never_replaces_a_file()
    {
        WorkingDirectory work;
        make_clip(work.file("clip.mp4"));
        QVERIFY(QDir().mkdir("out"));
        QFile taken("out/clip-for-edit.mov");
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.write("someone's file");
        taken.close();
        const Run run = run_cli({"--name", "{stem}-for-edit", "--output-dir", "out", "clip.mp4"});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.err.contains("Output file 'out/clip-for-edit.mov' already exists. Trying 'out/clip-for-edit_1.mov'."),
                 qPrintable(run.err));
        QVERIFY(taken.open(QIODevice::ReadOnly));
        QCOMPARE(taken.readAll(), QByteArray("someone's file"));
        QCOMPARE(first_stream_of_type(probe_streams("out/clip-for-edit_1.mov"), "video").value("codec_name").toString(),
                 QStringLiteral("dnxhd"));
        const Run again = run_cli({"--name", "{stem}-for-edit", "--skip-existing", "--output-dir", "out", "clip.mp4"});
        QCOMPARE(again.status, 0);
        QVERIFY2(again.out.contains("Already converted: 'out/clip-for-edit_1.mov'"), qPrintable(again.out));
    }

    // Sources of one batch, at once, that the template names alike: each its own number.
    void sources_named_alike()
    {
        WorkingDirectory work;
        make_clip(work.file("a.mp4"));
        make_clip(work.file("b.mp4"));
        make_clip(work.file("c.mp4"));
        QVERIFY(QDir().mkdir("out"));
        const Run run = run_cli({"--jobs", "3", "--name", "{quality}", "--output-dir", "out", "a.mp4", "b.mp4", "c.mp4"});
        QCOMPARE(run.status, 0);
        QStringList written = QDir("out").entryList(QDir::Files);
        written.sort();
        QCOMPARE(written, (QStringList{"medium.mov", "medium_1.mov", "medium_2.mov"}));
        for (const QString& name : std::as_const(written))
            QCOMPARE(first_stream_of_type(probe_streams("out/" + name), "video").value("codec_name").toString(),
                     QStringLiteral("dnxhd"));
    }

    // A template that would leave the folder, or names a field there is not, is a usage error.
    void refused_templates_data()
    {
        QTest::addColumn<QString>("name_template");
        QTest::addColumn<QString>("said");
        QTest::newRow("an unknown field") << "{stem}_{size}" << "Error: Unknown field '{size}' in the name template;";
        QTest::newRow("a folder above") << "../{stem}" << "Error: The name template '../{stem}' would leave the output folder";
    }

    void refused_templates()
    {
        QFETCH(QString, name_template);
        QFETCH(QString, said);
        WorkingDirectory work;
        make_clip(work.file("clip.mp4"));
        const Run run = run_cli({"--name", name_template, "--output-dir", "out", "clip.mp4"});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.startsWith(said), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists("out"));
    }
};

QTEST_GUILESS_MAIN(TestCliNames)
#include "test_cli_names.moc"
