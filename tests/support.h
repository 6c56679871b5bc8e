// What the tests share: media made with ffmpeg's lavfi sources, a web server on
// 127.0.0.1, fake tools for failures the real ones cannot be made to show, and a record
// of the console messages.
#pragma once

#include "config.h"
#include "job.h"
#include "plan.h"
#include "probe.h"
#include "report.h"

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace testing_support {

struct Clip {
    int width = 320;
    int height = 240;
    double seconds = 0.2;
    bool audio = true;
    int rate = 25;
};

// A helper the test starts (a server, a watcher, a daemon) ends with the test, however the
// test ends: the kernel kills it when the test's process dies. Call before start().
void ends_with_the_test(QProcess& process);
// Sends `signal_number` to the program `process` runs, and to nothing else: a process that
// has ended has no id, and kill(0) would signal the whole process group (other tests too).
void signal_process(const QProcess& process, int signal_number);

// A live claim on `output` for `source`, as a run on `host` (another node on the same shared
// folder) leaves it; the claim file's path.
QString claim_as_host(const QString& output, const QString& source, const QString& host);

// The heartbeat of another host's run on a claim (or any file): its time of change moved
// every fifth of a second, by a process of its own (it goes on while the test waits in a
// blocking call), for as long as this lives.
class RenewedElsewhere {
public:
    explicit RenewedElsewhere(const QString& path);
    ~RenewedElsewhere();

private:
    QProcess process_;
};

// Writes a short clip (MPEG-4 video, AAC audio when asked for) and fails the test on error.
void make_clip(const QString& path, const Clip& clip = {});

// Runs ffmpeg with these arguments (after -y and the quiet options) and fails the test on error.
void make_media(const QStringList& arguments);

// The arguments of an ffmpeg run that copies `input` into `output` marked to be shown turned
// `degrees` clockwise, as a phone marks a portrait clip (the display matrix): in the form the
// installed ffmpeg takes (-display_rotation since ffmpeg 6; the rotate tag, which later
// releases ignore, before).
QStringList turned_copy(const QString& input, int degrees, const QString& output);

// One OP-Atom MXF file of a camera card's clip numbered `clip` (its material package named
// after it, as a camera names each clip's apart): its 1280×720 picture, or with `tone` a
// channel of 24-bit sound at that many Hz; 2 s long.
void make_clip_atom(const QString& path, int clip, int tone = 0);

// A clip that takes the encoder a while: black 1080p frames, cheap to make.
void make_long_clip(const QString& path, double seconds);

// ffprobe's view of a file's streams: {"streams": [{codec_type, codec_name, profile, pix_fmt, width,
// height, channels, sample_rate, r_frame_rate, nb_frames, tags: {timecode, reel_name}}, ...]}.
QJsonObject probe_streams(const QString& path);
QJsonObject first_stream_of_type(const QJsonObject& streams, const QString& type);

// The output of an ffmpeg run over `path` (its log, and what it writes to standard output).
QString ffmpeg_says(const QString& path, const QStringList& then);
// When the first white frame is shown, and when the first sound starts, in seconds of the one
// timeline ffmpeg reads both in (-1 for what is not there).
std::pair<double, double> flash_and_beep(const QString& path);

// Serves a directory over HTTP on 127.0.0.1 for as long as it lives (web_server.py, in the
// mode of its pace).
class WebServer {
public:
    // Live: a live HLS stream at /live.m3u8 made of the directory's seg0.ts … segN.ts,
    // which never ends.
    // Ranges: byte ranges answered, as a video site's file server does, so that a reader
    // can seek; counts what it sends.
    enum class Pace { Fast, SlowWithLength, SlowWithoutLength, Live, Ranges };
    explicit WebServer(const QString& directory, Pace pace = Pace::Fast);
    ~WebServer();
    QString url(const QString& file_name) const;
    // With Ranges: the body bytes sent so far.
    qint64 bytes_served();

private:
    QProcess process_;
    QByteArray heard_;
    int port_ = 0;
};

// A web video: a clip made by ffmpeg as web.mp4 in a site of its own, served from 127.0.0.1
// at the pace asked for as long as this lives; what a test hands yt-dlp as an address.
class WebVideo {
public:
    explicit WebVideo(const Clip& clip = {}, WebServer::Pace pace = WebServer::Pace::Fast);
    // The video's address.
    QString url() const { return server_->url(QStringLiteral("web.mp4")); }
    // Another address on the same site (a page that is gone, one added with file()).
    QString url(const QString& file_name) const { return server_->url(file_name); }
    // A file of the site, to put something there or to compare with.
    QString file(const QString& name) const { return site_.filePath(name); }

private:
    QTemporaryDir site_;
    std::optional<WebServer> server_;
};

// Records what the core says, as the command line would print it: notes as output, the
// rest as errors.
class Said {
public:
    mezzanine::Report report() const;
    QStringList errors() const;
    QStringList output() const;
    QString all_errors() const { return errors().join(QLatin1Char('\n')); }
    int count_errors_containing(const QString& text) const;

private:
    struct Lines {
        std::mutex mutex;
        QStringList out;
        QStringList err;
    };
    std::shared_ptr<Lines> lines_ = std::make_shared<Lines>();
};

// Records the lines the programs print on their console (print_note, print_warning, …) for
// as long as it lives.
class ConsoleRecord {
public:
    ConsoleRecord();
    ~ConsoleRecord();
    QStringList errors() const { return said_.errors(); }
    QStringList output() const { return said_.output(); }
    QString all_errors() const { return said_.all_errors(); }

private:
    Said said_;
};

// The choices of a Resolve conversion at `quality_level` (a quality's name) in the codec whose
// encoder is `encoder` (DNxHR when empty or unknown).
mezzanine::PlanOptions choices(const QString& quality_level, const QString& encoder = QString());
// Runs a job of `sources` to its end, `meanwhile` once it started; its outcomes in the order
// they came.
QList<mezzanine::Outcome> run_job(const QStringList& sources, const mezzanine::JobOptions& options,
                                  const std::function<void(mezzanine::Job&)>& meanwhile = {});
// convert_video and probe_media as the program calls them, with what they say recorded.
bool convert_saying(const Said& said, const QString& input, const QString& output_dir,
                    const QString& quality_level = mezzanine::config::DEFAULT_QUALITY_LEVEL);
mezzanine::ProbeResult probe_saying(const Said& said, const QString& path);

// A stand-in encoder (for MEZZANINE_FAKE_SCRIPT) that logs a real ffmpeg run of its own,
// writes nothing into the output and fails.
inline constexpr const char* FAILING_ENCODER = "ffmpeg -hide_banner -nostats -f lavfi -i testsrc2=duration=0.2 -f null -; exit 1";

// Writes an executable shell script and returns its path.
QString write_script(const QString& dir, const QString& name, const QString& body);

// Runs a test in a fresh working directory of its own, with a per-user data directory
// of its own (where the encoder logs go).
class WorkingDirectory {
public:
    WorkingDirectory();
    ~WorkingDirectory();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    QString data_home() const { return data_home_.path(); }
    // The encoder logs written so far, in name order.
    QStringList logs() const;

private:
    QTemporaryDir dir_;
    QTemporaryDir data_home_;
    QString previous_;
    QByteArray previous_data_home_;
};

// Whether a process with this pid still exists (and is not a zombie).
bool process_alive(qint64 pid);
// The pids of running processes whose command line contains `text`.
QList<qint64> processes_with_argument(const QString& text);
// Makes `dir` and mounts a tmpfs of `megabytes` on it; false where mounting is not allowed.
bool mount_tmpfs(const QString& dir, int megabytes);

// A FAT file system of `megabytes` in an image file, mounted at `dir` through FUSE (fusefat),
// as a camera card or a stick shared with other systems reads on Linux: no hard links, no
// rename that refuses to replace, no ':' in a name. Unmounted when it goes; false (and
// nothing mounted) where fusefat, mkfs.vfat or FUSE are not to be had (not root).
class FatMount {
public:
    FatMount(const QString& image, const QString& dir, int megabytes);
    ~FatMount();
    bool mounted() const { return mounted_; }

private:
    QString dir_;
    bool mounted_ = false;
};

// Segments for a live stream (seg0.ts …): `seconds` one-second pieces of noisy pictures
// that take about `megabytes_per_second` each.
void make_live_segments(const QString& dir, int seconds, int megabytes_per_second);

// `file` seen through a FUSE mount at `mountpoint` whose reads of bytes `from` up to `to`
// are never answered: the reader waits in the kernel, beyond even SIGKILL, until the mount
// goes (when this goes). Not ready where mounting is not allowed.
class StallingMount {
public:
    StallingMount(const QString& mountpoint, const QString& file, qint64 from, qint64 to);
    ~StallingMount();
    bool ready() const { return ready_; }
    // The file as the mount shows it.
    QString path() const { return path_; }

private:
    QProcess server_;
    QString mountpoint_;
    QString path_;
    bool ready_ = false;
};

// Whether the process has a handler of its own for the signal: it is ready for it.
bool catches_signal(qint64 pid, int signal_number);
// The pids of the ffmpeg runs that read `input` (its absolute path).
QList<qint64> encoders_of(const QString& input);

}  // namespace testing_support
