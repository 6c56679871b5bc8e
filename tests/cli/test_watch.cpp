// mezzanine-cli --watch, run as a user runs it, with the real ffmpeg and ffprobe.
#include "support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <csignal>

using namespace testing_support;

namespace {

// One watch running: what it printed so far, on both streams.
class Watching {
public:
    Watching(const QString& state_home, const QStringList& arguments, const QString& program = QStringLiteral(MEZZANINE_CLI_PATH))
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_STATE_HOME"), state_home);
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process_, &QProcess::readyRead, [this] { said_ += QString::fromUtf8(process_.readAll()); });
        ends_with_the_test(process_);
        process_.start(program, arguments);
    }
    ~Watching()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    const QString& said() const { return said_; }
    // The exit status after `signal_number`.
    int stop(int signal_number)
    {
        signal_process(process_, signal_number);
        if (!process_.waitForFinished(-1))
            return -1;
        said_ += QString::fromUtf8(process_.readAll());
        return process_.exitCode();
    }

private:
    QProcess process_;
    QString said_;
};

// A folder to watch and one to convert into, in a working directory of the test's own, and a
// memory of the watch's own.
struct Folders {
    // Has to stay the first member: `in` and `out` are initialised from it, and members are
    // initialised in the order of their declaration.
    WorkingDirectory work;
    // Lives as long as the Folders object, not as long as one watch, so a second watch in the same
    // test finds what the first one remembered.
    QTemporaryDir state;
    const QString in = work.file(QStringLiteral("in"));
    const QString out = work.file(QStringLiteral("out"));
    Folders() { QVERIFY(QDir().mkpath(in) && QDir().mkpath(out)); }
    // The settle time is set to half a second to keep the waits short. A test that converts into
    // another folder writes its own list.
    QStringList arguments() const
    {
        return {QStringLiteral("--watch"), in, QStringLiteral("--output-dir"), out, QStringLiteral("--settle"), QStringLiteral("0.5")};
    }
};

// Gives paths relative to `dir`, such as "day 2/b-roll_DR_compatible.mov", in sorted order, so
// that a whole tree can be compared with one list. An exact comparison also proves that nothing
// else was left behind.
QStringList files_below(const QString& dir)
{
    QStringList found;
    // Hidden files count too: a leftover ".take_DR_compatible.mov.claim" or ".part" file would
    // otherwise go unnoticed in the comparisons.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(dir).relativeFilePath(it.next());
    // QDirIterator promises no order, and the expected lists are written in sorted order.
    found.sort();
    return found;
}

}  // namespace

class TestWatch : public QObject {
    Q_OBJECT
private slots:
    void converts_what_arrives_and_remembers_what_failed();
    void a_signal_keeps_the_incomplete_file_and_leaves_no_tool();
    void two_watches_on_one_folder_share_its_arrivals();
    void a_missing_output_folder_pauses_the_watch();
    void an_arrival_too_big_is_set_aside_and_the_rest_goes_on();
    void a_file_that_grows_after_its_conversion_is_converted_again();
    void a_file_touched_after_its_conversion_is_not();
    void names_not_utf8();
    void usage_errors_data();
    void usage_errors();
};

// Two watches on one folder and one output folder (two hosts on a share, or two by mistake):
// each arrival is converted once, never as a numbered second copy; the watch that came second
// waits for it and passes it over (silently, as a watch passes over what was converted).
void TestWatch::two_watches_on_one_folder_share_its_arrivals()
{
    Folders folders;
    // A memory of its own for the second watch: the two can then learn of each other's work
    // through the output folder alone, as two hosts would.
    QTemporaryDir other_state;
    Watching first(folders.state.path(), folders.arguments());
    Watching second(other_state.path(), folders.arguments());
    // Both have to be watching before the clip arrives. If one started late, the other could be
    // done by then and no "waiting for it" line would come.
    QTRY_VERIFY_WITH_TIMEOUT(first.said().contains(QLatin1String("Watching '")) && second.said().contains(QLatin1String("Watching '")),
                             60'000);
    make_long_clip(folders.work.file(QStringLiteral("take.mpg")), 6);
    // The clip is made outside the watched folder and renamed into it, so it appears there
    // complete and in one step instead of growing under the watch's eyes.
    QVERIFY(QFile::rename(folders.work.file(QStringLiteral("take.mpg")), QDir(folders.in).filePath(QStringLiteral("take.mpg"))));
    // The claim is a hidden file beside the output: a dot, the output's full name, then ".claim".
    const QString claim = QDir(folders.out).filePath(QStringLiteral(".take_DR_compatible.mov.claim"));
    // Either watch may be the one that gets the claim, so the two outputs are searched as one
    // text.
    QTRY_VERIFY_WITH_TIMEOUT((first.said() + second.said()).contains(QLatin1String("; waiting for it.")), 120'000);
    // Waits for the claim to go as well as for the message. Stopping the watches in between could
    // leave the claim in the list compared below.
    QTRY_VERIFY_WITH_TIMEOUT((first.said() + second.said()).contains(QLatin1String("Converted '")) && !QFileInfo::exists(claim),
                             120'000);
    QCOMPARE(first.stop(SIGTERM) == 143 && second.stop(SIGTERM) == 143, true);
    // The exact list rules out a numbered copy such as "take_DR_compatible_1.mov" and a leftover
    // claim.
    QCOMPARE(files_below(folders.out), QStringList{QStringLiteral("take_DR_compatible.mov")});
    QCOMPARE((first.said() + second.said()).count(QLatin1String("Converted '")), 1);
}

// What is there, what arrives in a new folder, a broken file reported once; after a restart
// nothing is converted again and the broken file is not tried again.
void TestWatch::converts_what_arrives_and_remembers_what_failed()
{
    Folders folders;
    const QString &in = folders.in, &out = folders.out;
    WorkingDirectory& work = folders.work;
    // Made before the watch starts, so this one tests what is already in the folder; "b-roll.mp4"
    // and "late.mp4" come later, while a watch runs.
    make_clip(QDir(in).filePath(QStringLiteral("interview.mp4")));
    {
        QFile broken(QDir(in).filePath(QStringLiteral("broken.mp4")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // 4096 bytes of the letter x carry a video's name but no media. The inner scope closes the
        // file, and so writes it out, before the watch looks at it.
        broken.write(QByteArray(4096, 'x'));
    }
    // Used unchanged for both watches. With the same state folder as well, the second is a restart
    // of the first.
    const QStringList arguments = folders.arguments();
    {
        Watching watch(folders.state.path(), arguments);
        QTRY_VERIFY_WITH_TIMEOUT(watch.said().contains(QLatin1String("Converted '") + QDir(in).filePath(QStringLiteral("interview.mp4"))),
                                 60'000);
        QTRY_VERIFY_WITH_TIMEOUT(watch.said().contains(QLatin1String("broken.mp4")) && watch.said().contains(QLatin1String("Error: ")),
                                 60'000);
        // A subfolder made while the watch runs has to be watched too, and its name, space
        // included, comes back in the output tree.
        QVERIFY(QDir().mkpath(QDir(in).filePath(QStringLiteral("day 2"))));
        make_clip(work.file(QStringLiteral("b-roll.mp4")));
        QVERIFY(QFile::rename(work.file(QStringLiteral("b-roll.mp4")), QDir(in).filePath(QStringLiteral("day 2/b-roll.mp4"))));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(out).filePath(QStringLiteral("day 2/b-roll_DR_compatible.mov"))), 60'000);
        QCOMPARE(watch.stop(SIGTERM), 143);
        // Two converted are "interview.mp4" and "day 2/b-roll.mp4"; the one failure is
        // "broken.mp4", counted a single time although it stayed in the folder throughout.
        QVERIFY2(watch.said().contains(QLatin1String("Done: 2 converted, 1 failed, 0 cancelled.")), qPrintable(watch.said()));
    }
    QCOMPARE(files_below(out), (QStringList{QStringLiteral("day 2/b-roll_DR_compatible.mov"),
                                            QStringLiteral("interview_DR_compatible.mov")}));
    // What the watch remembers is one file in the "mezzanine" folder under its state home. The
    // next watch reads its knowledge from there.
    QCOMPARE(QDir(folders.state.filePath(QStringLiteral("mezzanine"))).entryList(QDir::Files).size(), 1);
    {
        Watching again(folders.state.path(), arguments);
        QTRY_VERIFY_WITH_TIMEOUT(again.said().contains(QLatin1String("Not tried again: '") + QDir(in).filePath(QStringLiteral("broken.mp4"))),
                                 30'000);
        // Something new still converts; what came before it did not run again.
        make_clip(QDir(in).filePath(QStringLiteral("late.mp4")));
        QTRY_VERIFY_WITH_TIMEOUT(again.said().contains(QLatin1String("Converted '") + QDir(in).filePath(QStringLiteral("late.mp4"))),
                                 60'000);
        // SIGINT ends the watch in the same orderly way as SIGTERM, with 128 + 2 = 130.
        QCOMPARE(again.stop(SIGINT), 130);
        // The counts are those of this run alone: "late.mp4" is the one conversion, and the
        // remembered failure does not count as a new one.
        QVERIFY2(again.said().contains(QLatin1String("Done: 1 converted, 0 failed, 0 cancelled.")), qPrintable(again.said()));
        QVERIFY2(!again.said().contains(QLatin1String("Analyzing input file: ") + QDir(in).filePath(QStringLiteral("broken.mp4"))),
                 qPrintable(again.said()));
    }
    QCOMPARE(files_below(out), (QStringList{QStringLiteral("day 2/b-roll_DR_compatible.mov"),
                                            QStringLiteral("interview_DR_compatible.mov"),
                                            QStringLiteral("late_DR_compatible.mov")}));
    // The sources are as they were.
    QCOMPARE(files_below(in), (QStringList{QStringLiteral("broken.mp4"), QStringLiteral("day 2/b-roll.mp4"),
                                           QStringLiteral("interview.mp4"), QStringLiteral("late.mp4")}));
}

// Stops a watch in the middle of a conversion and checks four things: the status, that the encoder
// processes are gone, that the hidden ".part" file now has its ".incomplete.mov" name, and that
// the source is still there.
void TestWatch::a_signal_keeps_the_incomplete_file_and_leaves_no_tool()
{
    Folders folders;
    const QString &in = folders.in, &out = folders.out;
    WorkingDirectory& work = folders.work;
    Watching watch(folders.state.path(), folders.arguments());
    QTRY_VERIFY_WITH_TIMEOUT(watch.said().contains(QLatin1String("Watching '")), 30'000);
    // Long enough that the encoder is still at work when the signal comes; a short clip could be
    // finished by then.
    make_long_clip(work.file(QStringLiteral("long.mpg")), 120);
    QVERIFY(QFile::rename(work.file(QStringLiteral("long.mpg")), QDir(in).filePath(QStringLiteral("long.mpg"))));
    const QString source = QDir(in).filePath(QStringLiteral("long.mpg"));
    QTRY_VERIFY_WITH_TIMEOUT(!encoders_of(source).isEmpty(), 60'000);
    // The process numbers are noted while the encoder runs. They are needed after the stop to ask
    // whether those same processes are still alive.
    const QList<qint64> encoders = encoders_of(source);
    // Something written, so that there is a file to keep.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(QDir(out).filePath(QStringLiteral(".long_DR_compatible.mov.part"))).size() > 1'000'000, 60'000);
    QCOMPARE(watch.stop(SIGTERM), 143);
    for (qint64 pid : encoders)
        QVERIFY(!process_alive(pid));
    // Neither the finished name nor a ".part" or claim file may be there, so a later run finds
    // "long_DR_compatible.mov" free.
    QCOMPARE(files_below(out), QStringList{QStringLiteral("long_DR_compatible.incomplete.mov")});
    QVERIFY(QFileInfo::exists(source));
}

// The output folder gone (a disk not mounted): what arrives waits, and is converted once the
// folder is back; the folder is never made by the watch.
void TestWatch::a_missing_output_folder_pauses_the_watch()
{
    Folders folders;
    const QString &in = folders.in, &out = folders.out;
    Watching watch(folders.state.path(), folders.arguments());
    QTRY_VERIFY_WITH_TIMEOUT(watch.said().contains(QLatin1String("Watching '")), 30'000);
    // Removed only after the watch has started with the folder in place: the case is an output
    // folder lost on the way, not one missing from the start.
    QVERIFY(QDir(out).removeRecursively());
    make_clip(QDir(in).filePath(QStringLiteral("clip.mp4")));
    QTRY_VERIFY_WITH_TIMEOUT(watch.said().contains(QLatin1String("The watch is paused: Output directory '") + out), 30'000);
    QVERIFY(!QFileInfo::exists(out));
    // The test brings the folder back itself, having just checked that the watch did not.
    QVERIFY(QDir().mkpath(out));
    QTRY_VERIFY_WITH_TIMEOUT(watch.said().contains(QLatin1String("The watch goes on: '") + out), 30'000);
    QTRY_VERIFY_WITH_TIMEOUT(watch.said().contains(QLatin1String("Converted '") + QDir(in).filePath(QStringLiteral("clip.mp4"))),
                             60'000);
    // SIGHUP is 1, so the status is 129.
    QCOMPARE(watch.stop(SIGHUP), 129);
    // The wait for the folder costs the clip nothing: it counts as converted, with no failure
    // before it.
    QVERIFY2(watch.said().contains(QLatin1String("Done: 1 converted, 0 failed, 0 cancelled.")), qPrintable(watch.said()));
}

// A source that does not fit on the output disk is set aside (not failed, not remembered as a
// failure) and the watch goes on: a small one after it converts at once; the big one is
// converted once the disk has room.
void TestWatch::an_arrival_too_big_is_set_aside_and_the_rest_goes_on()
{
    Folders folders;
    const QString small = folders.work.file(QStringLiteral("small"));
    // Mounting needs rights that not every machine gives the test, so the case is skipped without
    // them.
    if (!mount_tmpfs(small, 60))
        QSKIP("a tmpfs cannot be mounted here");
    // Unmounts on every way out, a failed QVERIFY included. It is declared after the folders and
    // before the watch, so on leaving the watch ends first, then the disk is unmounted, then the
    // folders are removed.
    struct Unmount {
        QString dir;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {dir}); }
    } unmount{small};
    make_long_clip(folders.work.file(QStringLiteral("long.mpg")), 6);
    QVERIFY(QFile::rename(folders.work.file(QStringLiteral("long.mpg")), QDir(folders.in).filePath(QStringLiteral("long.mpg"))));
    // Written out in full because the output goes to the small disk and not to folders.out.
    Watching watch(folders.state.path(), {QStringLiteral("--watch"), folders.in, QStringLiteral("--output-dir"), small,
                                          QStringLiteral("--settle"), QStringLiteral("0.5")});
    QTRY_VERIFY_WITH_TIMEOUT(watch.said().contains(QStringLiteral("'%1' is set aside: Not enough space in '%2'")
                                                       .arg(QDir(folders.in).filePath(QStringLiteral("long.mpg")), small)),
                             60'000);
    make_clip(folders.work.file(QStringLiteral("short.mp4")));
    QVERIFY(QFile::rename(folders.work.file(QStringLiteral("short.mp4")), QDir(folders.in).filePath(QStringLiteral("short.mp4"))));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(small).filePath(QStringLiteral("short_DR_compatible.mov"))), 60'000);
    // One source that does not fit must not stop the others, unlike a missing output folder, which
    // pauses the whole watch.
    QVERIFY(!watch.said().contains(QLatin1String("The watch is paused")));
    // A remount with a larger size keeps the files on the tmpfs and its path, so the running watch
    // sees the same folder with more room.
    QCOMPARE(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,size=400m"), small}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(watch.said().contains(QStringLiteral("'%1' is tried again: the output folder has ")
                                                       .arg(QDir(folders.in).filePath(QStringLiteral("long.mpg")))),
                             30'000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(small).filePath(QStringLiteral("long_DR_compatible.mov"))), 120'000);
    QCOMPARE(watch.stop(SIGTERM), 143);
    // Being set aside is not a failure: both clips end as converted and the failed count stays 0.
    QVERIFY2(watch.said().contains(QLatin1String("Done: 2 converted, 0 failed, 0 cancelled.")), qPrintable(watch.said()));
}

// A recorder that writes in bursts: its file, converted after the first burst settled, grows
// again. The watch converts it again; the new output takes the plain name, and the earlier one
// (from the shorter file) is kept under its incomplete name, said in a line. After a restart
// nothing is converted a third time.
void TestWatch::a_file_that_grows_after_its_conversion_is_converted_again()
{
    Folders folders;
    const QString take = QDir(folders.in).filePath(QStringLiteral("take.mp4"));
    make_clip(folders.work.file(QStringLiteral("first.mp4")), {320, 240, 1.0, true});
    make_clip(folders.work.file(QStringLiteral("whole.mp4")), {320, 240, 3.0, true});
    QVERIFY(QFile::copy(folders.work.file(QStringLiteral("first.mp4")), take));
    const QString output = QDir(folders.out).filePath(QStringLiteral("take_DR_compatible.mov"));
    const QString earlier = QDir(folders.out).filePath(QStringLiteral("take_DR_compatible.incomplete.mov"));
    const auto seconds_of = [](const QString& path) {
        return first_stream_of_type(probe_streams(path), "video").value("nb_frames").toString().toInt() / 25.0;
    };
    {
        Watching watch(folders.state.path(), folders.arguments());
        QTRY_VERIFY_WITH_TIMEOUT(watch.said().contains(QLatin1String("Converted '") + take), 60'000);
        QCOMPARE(seconds_of(output), 1.0);
        // The same file, written on: more of the recording.
        {
            QFile grown(take);
            QFile whole(folders.work.file(QStringLiteral("whole.mp4")));
            QVERIFY(grown.open(QIODevice::WriteOnly) && whole.open(QIODevice::ReadOnly));
            grown.write(whole.readAll());
        }
        QTRY_VERIFY_WITH_TIMEOUT(watch.said().contains(QStringLiteral("'%1' changed after it was converted: it was converted again "
                                                                      "into '%2', and the earlier output, made from the file as "
                                                                      "it was then, is kept as '%3'.")
                                                           .arg(take, output, earlier)),
                                 60'000);
        QCOMPARE(watch.stop(SIGTERM), 143);
        // Both conversions' lines name the file their output is now, not a numbered one.
        QCOMPARE(watch.said().count(QStringLiteral("Converted '%1' to '%2'").arg(take, output)), 2);
        QVERIFY2(!watch.said().contains(QStringLiteral("Converted '%1' to '%2'").arg(take, QDir(folders.out).filePath("take_DR_compatible_1.mov"))),
                 qPrintable(watch.said()));
    }
    QCOMPARE(files_below(folders.out), (QStringList{QStringLiteral("take_DR_compatible.incomplete.mov"),
                                                    QStringLiteral("take_DR_compatible.mov")}));
    QCOMPARE(seconds_of(output), 3.0);
    QCOMPARE(seconds_of(earlier), 1.0);
    Watching again(folders.state.path(), folders.arguments());
    QTRY_VERIFY_WITH_TIMEOUT(again.said().contains(QLatin1String("Watching '")), 30'000);
    make_clip(QDir(folders.in).filePath(QStringLiteral("later.mp4")));
    QTRY_VERIFY_WITH_TIMEOUT(again.said().contains(QLatin1String("Converted '") + QDir(folders.in).filePath(QStringLiteral("later.mp4"))),
                             60'000);
    QCOMPARE(again.stop(SIGTERM), 143);
    QVERIFY2(!again.said().contains(QLatin1String("Converting '") + take), qPrintable(again.said()));
    QCOMPARE(files_below(folders.out).size(), 3);
}

// A converted source whose time of change alone moves (`touch`, a copy that kept its bytes)
// is the same recording: not converted again, its output not set aside, while the watch runs
// and when it starts again.
void TestWatch::a_file_touched_after_its_conversion_is_not()
{
    Folders folders;
    const QString take = QDir(folders.in).filePath(QStringLiteral("take.mp4"));
    make_clip(take, {320, 240, 1.0, true});
    const utimbuf later_time{2'000'000'000, 2'000'000'000};
    for (const QString& marker : {QStringLiteral("second.mp4"), QStringLiteral("third.mp4")}) {
        Watching watch(folders.state.path(), folders.arguments());
        if (marker == QLatin1String("second.mp4")) {
            QTRY_VERIFY_WITH_TIMEOUT(watch.said().contains(QLatin1String("Converted '") + take), 60'000);
            QCOMPARE(::utime(QFile::encodeName(take).constData(), &later_time), 0);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(watch.said().contains(QLatin1String("Watching '")), 30'000);
        }
        // An arrival after it, converted once what the touch caused has been dealt with.
        make_clip(QDir(folders.in).filePath(marker));
        QTRY_VERIFY_WITH_TIMEOUT(watch.said().contains(QLatin1String("Converted '") + QDir(folders.in).filePath(marker)), 60'000);
        QCOMPARE(watch.stop(SIGTERM), 143);
        QCOMPARE(watch.said().count(QLatin1String("Converting '") + take), marker == QLatin1String("second.mp4") ? 1 : 0);
        QVERIFY2(!watch.said().contains(QLatin1String("changed after it was converted")), qPrintable(watch.said()));
    }
    QCOMPARE(files_below(folders.out), (QStringList{QStringLiteral("second_DR_compatible.mov"), QStringLiteral("take_DR_compatible.mov"),
                                                    QStringLiteral("third_DR_compatible.mov")}));
}

// Arrivals whose names hold bytes that are not UTF-8 (there at the start, moved in within a
// folder so named): converted, their outputs named with the byte written %XX, every line
// naming them with \xNN; a broken one is remembered under its own name, and after a restart
// neither is looked at again. A watched folder so named is watched too.
void TestWatch::names_not_utf8()
{
    Folders folders;
    const QByteArray in = QFile::encodeName(folders.in);
    const QByteArray work = QFile::encodeName(folders.work.path());
    make_clip(folders.work.file(QStringLiteral("clip.mp4")), {320, 240, 0.5, true});
    QCOMPARE(::link((work + "/clip.mp4").constData(), (in + "/caf\xe9.mp4").constData()), 0);
    {
        QFile broken(folders.work.file(QStringLiteral("broken.mp4")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray(4096, 'x'));
    }
    QCOMPARE(::rename((work + "/broken.mp4").constData(), (in + "/br\xe8.mp4").constData()), 0);
    const QString clip = folders.in + QStringLiteral("/caf\\xe9.mp4");
    const QString broken = folders.in + QStringLiteral("/br\\xe8.mp4");
    const QString later = folders.in + QStringLiteral("/day \\xe8/clip.mp4");
    {
        Watching watch(folders.state.path(), folders.arguments());
        QTRY_VERIFY_WITH_TIMEOUT(watch.said().contains(QStringLiteral("Converted '%1' to '%2/caf%E9_DR_compatible.mov'").arg(clip, folders.out)),
                                 60'000);
        QTRY_VERIFY_WITH_TIMEOUT(watch.said().contains(QStringLiteral("could not read '%1'").arg(broken)), 60'000);
        // The tool's own lines name the file too, never the descriptor it was handed.
        QVERIFY2(watch.said().contains(QStringLiteral("ffprobe Stderr: file:%1: ").arg(broken)) && !watch.said().contains("/fd/"),
                 qPrintable(watch.said()));
        QVERIFY(::mkdir((work + "/day \xe8").constData(), 0700) == 0);
        QCOMPARE(::link((work + "/clip.mp4").constData(), (work + "/day \xe8/clip.mp4").constData()), 0);
        QCOMPARE(::rename((work + "/day \xe8").constData(), (in + "/day \xe8").constData()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(watch.said().contains(QStringLiteral("Converted '%1' to '%2/day %E8/clip_DR_compatible.mov'").arg(later, folders.out)),
                                 60'000);
        QCOMPARE(watch.stop(SIGTERM), 143);
        QVERIFY2(watch.said().contains(QLatin1String("Done: 2 converted, 1 failed, 0 cancelled.")), qPrintable(watch.said()));
        QVERIFY2(!watch.said().contains(QChar::ReplacementCharacter), qPrintable(watch.said()));
    }
    {
        Watching again(folders.state.path(), folders.arguments());
        QTRY_VERIFY_WITH_TIMEOUT(again.said().contains(QLatin1String("Not tried again: '") + broken), 30'000);
        make_clip(QDir(folders.in).filePath(QStringLiteral("late.mp4")));
        QTRY_VERIFY_WITH_TIMEOUT(again.said().contains(QLatin1String("Converted '") + QDir(folders.in).filePath(QStringLiteral("late.mp4"))),
                                 60'000);
        QCOMPARE(again.stop(SIGTERM), 143);
        QVERIFY2(again.said().contains(QLatin1String("Done: 1 converted, 0 failed, 0 cancelled.")), qPrintable(again.said()));
        QVERIFY2(!again.said().contains(QLatin1String("Analyzing input file: ") + folders.in + QLatin1String("/caf")), qPrintable(again.said()));
        QVERIFY2(!again.said().contains(QLatin1String("Analyzing input file: ") + broken), qPrintable(again.said()));
    }
    QCOMPARE(files_below(folders.out), (QStringList{QStringLiteral("caf%E9_DR_compatible.mov"), QStringLiteral("day %E8/clip_DR_compatible.mov"),
                                                    QStringLiteral("late_DR_compatible.mov")}));
    // Qt cannot remove them.
    for (const char* name : {"/caf\xe9.mp4", "/br\xe8.mp4", "/day \xe8/clip.mp4"})
        QCOMPARE(::unlink((in + name).constData()), 0);
    QCOMPARE(::rmdir((in + "/day \xe8").constData()), 0);

    // A watched folder so named is watched (the shell's printf makes its bytes from octal).
    const QByteArray odd = work + "/in \xe9";
    QVERIFY(::mkdir(odd.constData(), 0700) == 0);
    Watching watch(folders.state.path(),
                   {QStringLiteral("-c"), QStringLiteral("exec \"$0\" --watch \"$(printf '%1')\" --output-dir \"$1\" --settle 0.5")
                                              .arg(folders.work.path() + QStringLiteral("/in \\351")),
                    QStringLiteral(MEZZANINE_CLI_PATH), folders.out},
                   QStringLiteral("sh"));
    QTRY_VERIFY_WITH_TIMEOUT(watch.said().contains(QStringLiteral("Watching '%1/in \\xe9'").arg(folders.work.path())), 30'000);
    QCOMPARE(::link((work + "/clip.mp4").constData(), (odd + "/take.mp4").constData()), 0);
    QTRY_VERIFY_WITH_TIMEOUT(watch.said().contains(QStringLiteral("Converted '%1/in \\xe9/take.mp4' to '%2/take_DR_compatible.mov'")
                                                       .arg(folders.work.path(), folders.out)),
                             60'000);
    QCOMPARE(watch.stop(SIGTERM), 143);
    QCOMPARE(::unlink((odd + "/take.mp4").constData()), 0);
    QCOMPARE(::rmdir(odd.constData()), 0);
}

// The rows leave out the output folder, since usage_errors() adds "--output-dir out" to each. This
// is why the row "into itself" names "out" as the folder to watch.
void TestWatch::usage_errors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("a source too") << QStringList{QStringLiteral("--watch"), QStringLiteral("in"), QStringLiteral("clip.mp4")}
                                  << QStringLiteral("--watch takes its folder alone");
    QTest::newRow("no folder") << QStringList{QStringLiteral("--watch"), QStringLiteral("missing")}
                               << QStringLiteral("The folder to watch, 'missing', does not exist");
    QTest::newRow("into itself") << QStringList{QStringLiteral("--watch"), QStringLiteral("out")}
                                 << QStringLiteral("cannot be the watched folder itself");
    QTest::newRow("no settle time") << QStringList{QStringLiteral("--watch"), QStringLiteral("in"), QStringLiteral("--settle"),
                                                   QStringLiteral("0")}
                                    << QStringLiteral("--settle takes a number of seconds above 0, not '0'");
    QTest::newRow("settle alone") << QStringList{QStringLiteral("--settle"), QStringLiteral("2"), QStringLiteral("clip.mp4")}
                                  << QStringLiteral("--settle, --scan and --follow-links go with --watch");
}

void TestWatch::usage_errors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    WorkingDirectory work;
    QVERIFY(QDir().mkpath(work.file(QStringLiteral("in"))) && QDir().mkpath(work.file(QStringLiteral("out"))));
    QProcess cli;
    cli.setWorkingDirectory(work.path());
    ends_with_the_test(cli);
    cli.start(QStringLiteral(MEZZANINE_CLI_PATH), arguments + QStringList{QStringLiteral("--output-dir"), QStringLiteral("out")});
    QVERIFY(cli.waitForFinished(-1));
    QCOMPARE(cli.exitCode(), 2);
    const QString said = QString::fromUtf8(cli.readAllStandardError());
    QVERIFY2(said.contains(error), qPrintable(said));
}

// Builds a main() with a QCoreApplication: the event loop that QProcess and the QTRY macros use is
// there, and no display is needed.
QTEST_GUILESS_MAIN(TestWatch)
#include "test_watch.moc"
