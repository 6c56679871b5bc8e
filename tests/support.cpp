/*
 * Prepares what the tests work on, runs the converter's core for them and looks at the processes
 * that result. Media come from blocking ffmpeg runs, and a clip that cannot be made ends the test
 * program through qFatal; the FUSE and FAT mounts instead keep a flag that the test asks for.
 * Long-lived helpers are tied to the test by ends_with_the_test() before they start, and are
 * stopped by the destructor of the object that owns them. Messages of the core pass through
 * Said::report() into lists shared under a mutex, and the process questions are answered from
 * /proc.
 */
#include "support.h"

#include "claim.h"
#include "console.h"
#include "converter.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace testing_support {

namespace {

// The caller gives inputs, codecs and the output. -y lets a file of the same name be replaced and
// -nostdin keeps ffmpeg from reading the test's input; at log level "error" the text shown by
// qFatal is the failure itself.
void run_ffmpeg(const QStringList& arguments)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                                       QStringLiteral("error"), QStringLiteral("-nostdin"),
                                                       QStringLiteral("-y")}
                                               + arguments);
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0)
        qFatal("could not make a test clip: %s", ffmpeg.readAll().constData());
}

}  // namespace

void make_media(const QStringList& arguments) { run_ffmpeg(arguments); }

// Only builds the arguments, for make_media() to run. The streams are copied, so the pictures stay
// as they are and just the mark changes.
QStringList turned_copy(const QString& input, int degrees, const QString& output)
{
    // Asked of the installed ffmpeg once per test program; later calls use the kept answer.
    static const bool display_rotation = [] {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-h"), QStringLiteral("long")});
        ffmpeg.waitForFinished(-1);
        return ffmpeg.readAll().contains("-display_rotation");
    }();
    // -display_rotation counts counterclockwise, hence the minus: 90 degrees clockwise becomes
    // -90. It is an input option and must come before -i, while the rotate tag below belongs to
    // the output and comes after it, with the sign unchanged.
    if (display_rotation)
        return {QStringLiteral("-display_rotation:v:0"), QString::number(-degrees), QStringLiteral("-i"), input,
                QStringLiteral("-c"), QStringLiteral("copy"), output};
    return {QStringLiteral("-i"), input, QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-metadata:s:v:0"),
            QStringLiteral("rotate=%1").arg(degrees), output};
}

namespace {

// Runs in the child before its exec, in the test's memory (QProcess starts it with a
// vfork-like clone): built without the sanitizers, whose marks of its frame in their shadow
// memory would be the test's own (see the tool runner's child).
__attribute__((no_sanitize("address", "undefined"))) void die_with_the_test()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

}  // namespace

// The modifier is run in the child when start() is called, so setting it later has no effect on a
// running process. The kernel ties the signal to the thread that started the child, so that thread
// has to live as long as the helper is needed.
void ends_with_the_test(QProcess& process)
{
    process.setChildProcessModifier(die_with_the_test);
}

void signal_process(const QProcess& process, int signal_number)
{
    if (const qint64 pid = process.processId(); pid > 0)
        ::kill(pid_t(pid), signal_number);
}

RenewedElsewhere::RenewedElsewhere(const QString& path)
{
    ends_with_the_test(process_);
    // The path is handed over as $0 and not written into the script, so spaces and quotes in it
    // need no care. With -c, touch does not bring back a file that has been removed.
    process_.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do touch -c -- \"$0\"; sleep 0.2; done"), path});
    // Waits for the shell to run, not for its first touch: the file's time may change a little
    // later.
    process_.waitForStarted();
}

RenewedElsewhere::~RenewedElsewhere()
{
    process_.kill();
    process_.waitForFinished();
}

// Takes a real claim first, so that the file has the form the program itself writes, and then
// rewrites its first line. The path is empty when the claim is not granted or its file cannot be
// opened.
QString claim_as_host(const QString& output, const QString& source, const QString& host)
{
    // This run's claim, then made the other host's run's: the source's part stays as written.
    auto taken = mezzanine::OutputClaim::take(output, source);
    auto* claim = std::get_if<std::unique_ptr<mezzanine::OutputClaim>>(&taken);
    if (!claim || !*claim)
        return QString();
    const QString path = (*claim)->path();
    // A copy in which only the host differs; the other fields remain those of this run.
    mezzanine::RunIdentity run = mezzanine::this_run();
    run.host = host;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return QString();
    const QByteArray text = file.readAll();
    file.resize(0);
    // The first line names the run and is replaced; the rest is kept from its newline on.
    // "old\nsource" becomes the new run's text followed by "\nsource". The file is emptied before,
    // so nothing of a longer old text is left at the end.
    file.write(run.text().toUtf8() + text.mid(text.indexOf('\n')));
    file.close();
    claim->reset();  // no longer this run's: it stays
    return path;
}

void make_clip(const QString& path, const Clip& clip)
{
    const QString seconds = QString::number(clip.seconds);
    // With the defaults of Clip this reads testsrc2=size=320x240:rate=25:duration=0.2, which is
    // five frames.
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4")
                              .arg(clip.width)
                              .arg(clip.height)
                              .arg(clip.rate)
                              .arg(seconds)};
    // A second input of the same length; with no -map given, ffmpeg takes the picture from the
    // first and the sound from this one.
    if (clip.audio)
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("sine=frequency=440:duration=%1").arg(seconds);
    arguments << QStringLiteral("-c:v") << QStringLiteral("mpeg4") << QStringLiteral("-q:v") << QStringLiteral("10");
    if (clip.audio)
        arguments << QStringLiteral("-c:a") << QStringLiteral("aac");
    // The "file:" prefix keeps ffmpeg from reading a colon in the path as the end of a protocol's
    // name.
    arguments << QStringLiteral("file:") + QFileInfo(path).absoluteFilePath();
    run_ffmpeg(arguments);
}

// Lets ffmpeg write the file and then patches the clip's number into its bytes. `clip` should be
// from 1 to 255: it is stored in one byte, and 0 would leave the file as ffmpeg made it. Files of
// one clip, its picture and its sound, get the same number.
void make_clip_atom(const QString& path, int clip, int tone)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QStringList input = tone > 0 ? QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                     QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=2").arg(tone),
                                                     QStringLiteral("-c:a"), QStringLiteral("pcm_s24le")}
                                       : QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                     QStringLiteral("testsrc2=size=1280x720:rate=25:duration=2"),
                                                     QStringLiteral("-c:v"), QStringLiteral("mpeg2video")};
    // ffmpeg names a package by chance unless asked to be exact, when every file names the
    // same one; the clip's number then goes into it (the material number's first byte).
    run_ffmpeg(input + QStringList{QStringLiteral("-fflags"), QStringLiteral("+bitexact"), QStringLiteral("-f"),
                                   QStringLiteral("mxf_opatom"), QStringLiteral("file:") + QFileInfo(path).absoluteFilePath()});
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        qFatal("could not open %s", qPrintable(path));
    QByteArray bytes = file.readAll();
    const QByteArray label = QByteArray::fromHex("060A2B340101010501010D0013");
    // The label with the 18 zero bytes that an exact run leaves behind it. If they are not found,
    // the test program stops here instead of going on with clips that cannot be told apart.
    const QByteArray exact = label + QByteArray(18, '\0');
    if (!bytes.contains(exact))
        qFatal("%s names no package as expected", qPrintable(path));
    // Replaces each occurrence, so that all of them name the same package. For clip 2 the label is
    // followed by 3 zero bytes, a 2 and 14 zero bytes: 18 again, so nothing in the file moves and
    // its offsets stay valid.
    bytes.replace(exact, label + QByteArray(3, '\0') + char(clip) + QByteArray(14, '\0'));
    // Reading left the position at the end, so it goes back to the start. The size is the same as
    // before and the old content is wholly covered.
    if (!file.seek(0) || file.write(bytes) != bytes.size())
        qFatal("could not write %s", qPrintable(path));
}

void make_long_clip(const QString& path, double seconds)
{
    // At 25 frames a second, -g 250 allows up to ten seconds between key frames.
    run_ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("color=black:size=1920x1080:rate=25:duration=%1").arg(seconds), QStringLiteral("-c:v"),
                QStringLiteral("mpeg2video"), QStringLiteral("-g"), QStringLiteral("250"),
                QStringLiteral("file:") + QFileInfo(path).absoluteFilePath()});
}

// Reads standard output alone, so that a warning cannot spoil the JSON. If ffprobe fails or prints
// nothing usable, the object has no "streams", and first_stream_of_type() then finds nothing.
QJsonObject probe_streams(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=codec_type,codec_name,profile,pix_fmt,width,height,channels,sample_rate,r_frame_rate,nb_frames:stream_tags=timecode,reel_name"), QStringLiteral("-of"),
                   QStringLiteral("json"), QStringLiteral("file:") + QFileInfo(path).absoluteFilePath()});
    ffprobe.waitForFinished(-1);
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
}

// `then` follows the input, so it holds output options and the output. The exit code is not looked
// at: the caller judges by the text, which has the log and standard output mixed.
QString ffmpeg_says(const QString& path, const QStringList& then)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-nostats", "-nostdin", "-i", path} + then);
    ffmpeg.waitForFinished(-1);
    return QString::fromUtf8(ffmpeg.readAll());
}

// One ffmpeg run measures both: signalstats gives each frame's mean brightness and silencedetect
// the ends of silences. The sound is found by the end of a silence, so at least 0.01 s of quiet
// has to come before it.
std::pair<double, double> flash_and_beep(const QString& path)
{
    const QString log = ffmpeg_says(path, {"-vf", "signalstats,metadata=print:key=lavfi.signalstats.YAVG", "-af",
                                           "silencedetect=n=-30dB:d=0.01", "-f", "null", "-"});
    double flash = -1, shown = 0;
    static const QRegularExpression frame_time("pts_time:(-?[0-9.]+)");
    static const QRegularExpression brightness("YAVG=([0-9.]+)");
    // A frame's time is printed before its brightness, so `shown` is the time of the frame that a
    // YAVG line speaks of. After pts_time:0.96 with YAVG=16 and pts_time:1 with YAVG=235 the flash
    // is at 1; later bright frames do not change it.
    for (const QString& line : log.split('\n')) {
        if (const auto at = frame_time.match(line); at.hasMatch())
            shown = at.captured(1).toDouble();
        if (const auto y = brightness.match(line); y.hasMatch() && flash < 0 && y.captured(1).toDouble() > 128)
            flash = shown;
    }
    const auto beep = QRegularExpression("silence_end: (-?[0-9.]+)").match(log);
    return {flash, beep.hasMatch() ? beep.captured(1).toDouble() : -1};
}

QJsonObject first_stream_of_type(const QJsonObject& streams, const QString& type)
{
    for (const QJsonValue& stream : streams.value(QLatin1String("streams")).toArray()) {
        if (stream.toObject().value(QLatin1String("codec_type")).toString() == type)
            return stream.toObject();
    }
    return {};
}

// Returns only once the server has named its port, so url() can be used at once. A server that
// ends without naming one stops the test program with what it said.
WebServer::WebServer(const QString& directory, Pace pace)
{
    process_.setProcessChannelMode(QProcess::MergedChannels);
    ends_with_the_test(process_);
    // These words are the modes web_server.py is started with; Fast leaves the switch and gets
    // "files".
    const QString mode = [pace] {
        switch (pace) {
        case Pace::SlowWithLength: return QStringLiteral("slow-length");
        case Pace::SlowWithoutLength: return QStringLiteral("slow-no-length");
        case Pace::Live: return QStringLiteral("live");
        case Pace::Ranges: return QStringLiteral("ranges");
        case Pace::Fast: break;
        }
        return QStringLiteral("files");
    }();
    process_.start(QStringLiteral("python3"), {QStringLiteral(MEZZANINE_TESTS_DIR "/web_server.py"), directory, mode});
    static const QRegularExpression serving(QStringLiteral("port (\\d+)"));
    QByteArray said;
    while (port_ == 0 && process_.waitForReadyRead(-1)) {
        said += process_.readAll();
        const auto match = serving.match(QString::fromUtf8(said));
        if (match.hasMatch())
            port_ = match.captured(1).toInt();
    }
    if (port_ == 0)
        qFatal("the test web server did not start: %s", said.constData());
}

WebServer::~WebServer()
{
    process_.kill();
    process_.waitForFinished();
}

// Adds up the "served N" notes of the server: "served 100" and "served 50" make 150. The whole
// text kept in heard_ is counted anew at each call, so a note cut between two reads is counted in
// full once the rest has come.
qint64 WebServer::bytes_served()
{
    // A wait of 0 ms takes in what the pipe already holds, without an event loop and without
    // blocking.
    process_.waitForReadyRead(0);
    heard_ += process_.readAll();
    qint64 bytes = 0;
    static const QRegularExpression served(QStringLiteral("served (\\d+)"));
    for (auto it = served.globalMatch(QString::fromUtf8(heard_)); it.hasNext();)
        bytes += it.next().captured(1).toLongLong();
    return bytes;
}

// The name goes in as it stands, with no percent-encoding, so it should hold only characters an
// address may have.
QString WebServer::url(const QString& file_name) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(port_).arg(file_name);
}

// The clip is in place before the server starts. server_ is declared after site_ and so is
// destroyed first: the folder outlives the server that reads it.
WebVideo::WebVideo(const Clip& clip, WebServer::Pace pace)
{
    make_clip(file(QStringLiteral("web.mp4")), clip);
    server_.emplace(site_.path(), pace);
}

// The sink is one for the whole program, and the destructor sets an empty one instead of bringing
// back an earlier one, so two records should not overlap. Said counts every level but Note as an
// error, so Detail is enough to mark a line as one.
ConsoleRecord::ConsoleRecord()
{
    mezzanine::set_console_sink([report = said_.report()](bool is_error, const QString& line) {
        report({is_error ? mezzanine::Level::Detail : mezzanine::Level::Note, line});
    });
}

ConsoleRecord::~ConsoleRecord() { mezzanine::set_console_sink({}); }

// `quality_level` must be a name that quality_named() knows. If no Resolve row has the encoder,
// the codec stays the default of PlanOptions; if several have it, the last one counts.
mezzanine::PlanOptions choices(const QString& quality_level, const QString& encoder)
{
    mezzanine::PlanOptions options;
    options.quality = mezzanine::quality_named(quality_level).value();
    for (const mezzanine::TargetRow& row : mezzanine::target_rows())
        if (row.target == mezzanine::Target::Resolve && row.encoder == encoder)
            options.codec = row.codec;
    return options;
}

QList<mezzanine::Outcome> run_job(const QStringList& sources, const mezzanine::JobOptions& options,
                                  const std::function<void(mezzanine::Job&)>& meanwhile)
{
    mezzanine::Job job(sources, options);
    QList<mezzanine::Outcome> outcomes;
    bool finished = false;
    // Declared last, so destroyed first: its connections are gone before `finished`, `outcomes`
    // and the job are, and no late signal can reach a dead variable. The connections are made
    // before start(), so that an early outcome is not missed.
    QObject receiver;
    QObject::connect(&job, &mezzanine::Job::item_finished, &receiver,
                     [&](int, const mezzanine::Outcome& outcome) { outcomes << outcome; });
    QObject::connect(&job, &mezzanine::Job::finished, &receiver, [&] { finished = true; });
    job.start();
    if (meanwhile)
        meanwhile(job);
    // The macro leaves with a plain return, which a function with a result cannot have; the lambda
    // gives it one of its own. It runs the event loop meanwhile. After 300 s the test is marked as
    // failed and the outcomes so far are returned.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(finished, 300'000); }();
    return outcomes;
}

bool convert_saying(const Said& said, const QString& input, const QString& output_dir, const QString& quality_level)
{
    return mezzanine::convert_video(input, output_dir, choices(quality_level), {}, nullptr, said.report());
}

mezzanine::ProbeResult probe_saying(const Said& said, const QString& path)
{
    return mezzanine::probe_media(path, nullptr, std::chrono::milliseconds(mezzanine::config::IDLE_LIMIT_MS), said.report());
}

mezzanine::Report Said::report() const
{
    // The function holds its own share of the lists, so it may be called even after the Said it
    // came from is gone.
    return [lines = lines_](const mezzanine::Message& message) {
        const bool is_error = message.level != mezzanine::Level::Note;
        const QString line = mezzanine::message_line(message);
        // Held over the append and the print, so that messages from several threads are recorded
        // and logged in the same order.
        std::lock_guard lock(lines->mutex);
        (is_error ? lines->err : lines->out) << line;
        // Keep the messages in the test log too: a failure is easier to read with them.
        std::fprintf(stderr, "%s %s\n", is_error ? "[err]" : "[out]", line.toLocal8Bit().constData());
    };
}

QStringList Said::errors() const
{
    std::lock_guard lock(lines_->mutex);
    return lines_->err;
}

QStringList Said::output() const
{
    std::lock_guard lock(lines_->mutex);
    return lines_->out;
}

// Counts lines, not occurrences: a line with the text twice adds one. It searches a copy, so the
// mutex is not held meanwhile.
int Said::count_errors_containing(const QString& text) const
{
    int count = 0;
    for (const QString& line : errors())
        count += line.contains(text) ? 1 : 0;
    return count;
}

QString write_script(const QString& dir, const QString& name, const QString& body)
{
    const QString path = QDir(dir).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("could not write %s", qPrintable(path));
    file.write("#!/bin/sh\n" + body.toUtf8() + "\n");
    // Closed before anyone runs it: Linux can refuse to execute a file that is still open for
    // writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    return path;
}

// The working directory and the environment belong to the whole process, so both old values are
// saved before the body changes them. Objects of this kind must end in the reverse order of their
// making.
WorkingDirectory::WorkingDirectory() : previous_(QDir::currentPath()), previous_data_home_(qgetenv("XDG_DATA_HOME"))
{
    QDir::setCurrent(dir_.path());
    qputenv("XDG_DATA_HOME", data_home_.path().toLocal8Bit());
}

WorkingDirectory::~WorkingDirectory()
{
    // Done before the members go, so the process has left the temporary folder by the time it is
    // removed.
    QDir::setCurrent(previous_);
    qputenv("XDG_DATA_HOME", previous_data_home_);
}

QStringList WorkingDirectory::logs() const
{
    QDir dir(data_home_.filePath(QStringLiteral("mezzanine/logs")));
    QStringList paths;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

bool process_alive(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = status.readAll();
    // The program's name stands in parentheses and may itself contain some, so the last one is
    // looked for. In "42 (sh) Z 1" it is at index 6 and the state letter at 8; Z is a zombie.
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && stat.size() > close + 2 && stat.at(close + 2) != 'Z';
}

QList<qint64> processes_with_argument(const QString& text)
{
    QList<qint64> pids;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // The arguments are separated by null bytes; as spaces they let `text` span several, such
        // as "-i file:/a". The test's own process is listed too if its command line has the text.
        // A process that ends during the search is left out.
        if (cmdline.open(QIODevice::ReadOnly) && QString::fromLocal8Bit(cmdline.readAll().replace('\0', ' ')).contains(text)
            && process_alive(pid))
            pids << pid;
    }
    return pids;
}

// The mount stays until the caller takes it down; nothing here does.
bool mount_tmpfs(const QString& dir, int megabytes)
{
    QDir().mkpath(dir);
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=%1m").arg(megabytes), QStringLiteral("tmpfs"), dir});
    return mount.waitForFinished(-1) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
}

// mounted_ stays false on every early return, and the destructor then leaves `dir` alone. The
// messages of the tools go to the test's error output.
FatMount::FatMount(const QString& image, const QString& dir, int megabytes) : dir_(dir)
{
    const auto run = [](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    };
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("fusefat")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("mkfs.vfat")).isEmpty() || !QFile::exists(QStringLiteral("/dev/fuse")))
        return;
    QDir().mkpath(dir);
    QFile file(image);
    // The size is computed in 64 bits: 4096 megabytes are 4294967296 bytes, more than an int
    // holds.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(megabytes) * 1024 * 1024))
        return;
    file.close();
    // fusefat goes into the background once the file system is mounted.
    mounted_ = run(QStringLiteral("mkfs.vfat"), {image}) && run(QStringLiteral("fusefat"), {QStringLiteral("-o"), QStringLiteral("rw+"), image, dir});
}

FatMount::~FatMount()
{
    if (mounted_)
        QProcess::execute(QStringLiteral("umount"), {dir_});
}

void make_live_segments(const QString& dir, int seconds, int megabytes_per_second)
{
    // MPEG-2 at a fixed quantiser on noise: its size follows the picture's.
    const int side = std::max(64, 160 * megabytes_per_second);
    make_media({"-f", "lavfi", "-i",
                QStringLiteral("testsrc=size=%1x%2:rate=25:duration=%3,noise=alls=60:allf=t").arg(side).arg(side * 9 / 16 / 2 * 2).arg(seconds),
                "-f", "lavfi", "-i", QStringLiteral("sine=duration=%1").arg(seconds), "-c:v", "mpeg2video", "-q:v", "2",
                "-c:a", "mp2", "-f", "hls", "-hls_time", "1", "-hls_list_size", "0", "-hls_segment_filename",
                dir + "/seg%d.ts", dir + "/made.m3u8"});
}

StallingMount::StallingMount(const QString& mountpoint, const QString& file, qint64 from, qint64 to)
    : mountpoint_(mountpoint), path_(QDir(mountpoint).filePath(QFileInfo(file).fileName()))
{
    QDir().mkpath(mountpoint);
    server_.setProcessChannelMode(QProcess::MergedChannels);
    ends_with_the_test(server_);
    server_.start(QStringLiteral("python3"), {QStringLiteral(MEZZANINE_TESTS_DIR "/stall_fs.py"), mountpoint,
                                              QFileInfo(file).absoluteFilePath(), QString::number(from), QString::number(to)});
    QByteArray said;
    // Ends at either word or when the server itself ends, so a missing python3 does not hang the
    // test: ready_ is then false.
    while (!said.contains("ready") && !said.contains("failed") && server_.waitForReadyRead(-1))
        said += server_.readAll();
    ready_ = said.contains("ready");
}

StallingMount::~StallingMount()
{
    // Its end aborts the connection: every read still waiting ends, and so do its readers.
    server_.terminate();
    // A server that does not end at the request is killed: this is its end, not a test.
    if (!server_.waitForFinished(10'000))
        server_.kill();
    // Collects the killed process; for one that has ended already it returns at once.
    server_.waitForFinished();
    QProcess umount;
    // With -l the mount point is detached even while something still uses it. The result is not
    // looked at, since the mount may be gone with its server.
    umount.start(QStringLiteral("umount"), {QStringLiteral("-l"), mountpoint_});
    umount.waitForFinished();
}

bool catches_signal(qint64 pid, int signal_number)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The mask is hexadecimal, and signal n has bit n - 1: SIGTERM, 15, is bit 14, so a mask
        // of 4000 has it set.
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal_number - 1)) & 1;
    }
    return false;
}

// Other programs may read the same input, so only those with "-c:v" among their arguments are
// kept. The path is matched as text: one that merely begins with `input` is found as well.
QList<qint64> encoders_of(const QString& input)
{
    QList<qint64> pids;
    for (qint64 pid : processes_with_argument(QStringLiteral("-i file:") + input)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains("-c:v"))
            pids << pid;
    }
    return pids;
}

}  // namespace testing_support
