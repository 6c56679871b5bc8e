#include "picture_check.h"

#include "config.h"
#include "utils.h"
#include "naming.h"
#include "translations.h"

#include <QRegularExpression>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace mezzanine {

QList<double> picture_check_times(const ConversionPlan& plan)
{
    if (plan.copies_video() || plan.source.variable_rate || plan.source.telecine || plan.expected.longer_allowed || !plan.timing.frame_rate
        || !(*plan.timing.frame_rate > 0))
        return {};
    const std::optional<double> length = plan.expected.video_duration ? plan.expected.video_duration : plan.timing.duration;
    if (!length || !(*length > 0))
        return {};
    // The source's frames: one output frame per field where it is deinterlaced.
    const double source_rate = plan.source.field_order.isEmpty() ? *plan.timing.frame_rate : *plan.timing.frame_rate / 2;
    const double first = plan.timing.picture_start.value_or(0.0);
    // Each frame once, and none past the last: a clip of a few frames has fewer than three
    // to give, and a time that finds no frame of its own leaves the comparison nothing to pair.
    const double last_frame = std::max(0.0, std::ceil(*length * source_rate - 1e-6) - 1);
    QList<double> times;
    for (const double share : {0.2, 0.5, 0.8}) {
        const double at = first + (*length - first) * share;
        const double frame = std::max(0.0, std::min(std::round(at * source_rate), last_frame) - 0.25);
        if (times.isEmpty() || frame / source_rate > times.last())
            times << frame / source_rate;
    }
    return times;
}

int picture_lead_frames(const ConversionPlan& plan, const QList<double>& times)
{
    const double rate = plan.timing.frame_rate.value_or(25.0);
    return !times.isEmpty() && (times.first() - plan.timing.picture_start.value_or(0.0)) * rate >= 2 ? 1 : 0;
}

QString picture_reference_filters(const ConversionPlan& plan, const QList<double>& times)
{
    // Each time is just before a frame of the output, which holds there the graph's frame
    // nearest it: the encoder takes a frame for each of its instants, the one whose time
    // rounds to it (a cut between two frames of the source starts the graph half a frame or
    // more off them, and the first frame is then written twice). So each window is the half
    // frame either side of the output's frame.
    const double rate = plan.timing.frame_rate.value_or(25.0);
    QStringList windows;
    for (const double at : times) {
        const double instant = std::ceil(at * rate - 1e-6) / rate;
        windows << QStringLiteral("gte(t,%1)*lt(t,%2)").arg(instant - 0.5 / rate, 0, 'f', 6).arg(instant + 0.5 / rate, 0, 'f', 6);
    }
    // The graph's first frame leads them: an output of ffmpeg's that has no packet yet holds
    // back its progress, which would otherwise say nothing until the first time.
    if (picture_lead_frames(plan, times) > 0)
        windows.prepend(QStringLiteral("eq(n,0)"));
    return QStringLiteral("select='%1',format=%2").arg(windows.join(QLatin1Char('+')), plan.pix_fmt);
}

QStringList picture_reference_output(const ConversionPlan& plan, const QList<double>& times, const QString& path)
{
    // As they are: a frame costs a copy, not an encode. Counted off, so that the run reads the
    // source no further than the last of them needs, and cut where the clip is.
    QStringList arguments{QStringLiteral("-map"), QStringLiteral("[reference]"), QStringLiteral("-c:v"), QStringLiteral("rawvideo"),
                          QStringLiteral("-fps_mode"), QStringLiteral("passthrough"), QStringLiteral("-frames:v"),
                          QString::number(times.size() + picture_lead_frames(plan, times))};
    if (plan.timing.cut_length)
        arguments << QStringLiteral("-t") << QString::number(*plan.timing.cut_length, 'f', 6);
    // A temporary file just made, empty: not truncated, as the outputs (ffmpeg_arguments.cpp).
    return arguments << QStringLiteral("-an") << QStringLiteral("-sn") << QStringLiteral("-dn") << QStringLiteral("-truncate")
                     << QStringLiteral("0") << QStringLiteral("-f") << QStringLiteral("nut") << path;
}

namespace {

// The comparison's command, the reference frames read from `reference_input` (an input's
// arguments, its "-i" last but one).
QStringList comparison_command(const ConversionPlan& plan, const QStringList& reference_input, const QString& output,
                               const QList<double>& times)
{
    QStringList command{config::FFMPEG_PATH, QStringLiteral("-hide_banner"), QStringLiteral("-nostats"),
                        QStringLiteral("-loglevel"), QStringLiteral("info"), QStringLiteral("-nostdin")};
    // One frame from each: a thread is all the raw frames and the filters use; the output's
    // decoder takes a fifth less time with two (0.11 s against 0.14 s for the whole run).
    const QStringList threads{QStringLiteral("-threads"), QStringLiteral("1")};
    const QStringList decoding{QStringLiteral("-threads"), QStringLiteral("2")};
    command << QStringLiteral("-filter_complex_threads") << QStringLiteral("1");
    // The inputs are not read ahead to guess what their headers leave open (a decode of the
    // output's first frame at each of its three opens): the filters take the pixel format
    // from the frames they are given.
    command << QStringLiteral("-nofind_stream_info");
    // The reference frames, one after another; then the output at each time, read on its own.
    command << threads << reference_input;
    for (const double at : times)
        command << decoding << QStringLiteral("-an") << QStringLiteral("-sn") << QStringLiteral("-dn") << QStringLiteral("-ss")
                << QString::number(at, 'f', 6) << QStringLiteral("-i") << media_path_argument(output);
    QStringList graph;
    QStringList branches;
    for (qsizetype i = 0; i < times.size(); ++i)
        branches << QStringLiteral("[reference%1]").arg(i);
    // Both sides stated in the colour the encoder was given, which the raw frames' file does
    // not keep: a newer ffmpeg would otherwise convert one side into the other's colour before
    // comparing them, and a right picture would fail.
    const QString stated = plan.colour.primaries.isEmpty()
                               ? QString()
                               : colour_statement(plan.colour.primaries, plan.colour.transfer, plan.colour.matrix, QStringLiteral("tv"))
                                     + QLatin1Char(',');
    graph << QStringLiteral("[0:v:0]%1split=%2").arg(stated).arg(times.size()) + branches.join(QString());
    // Each pair is compared twice: whole, and at a quarter of its width and height, each
    // pixel the mean of the ones it stands for. What the check is for (planes swapped, a
    // wrong matrix, black) shows in both; the fine detail a low profile drops from heavy grain
    // only in the whole frame (DNxHR LB of such a picture: 24 dB whole, 38 dB so), and values
    // a broken decode leaves beyond the format's bits only in the smaller one, which counts
    // them as they are where the whole one masks them. A plane fails only in both.
    const QString smaller = QStringLiteral("scale=%1:%2:flags=area").arg(std::max(2, plan.width / 8 * 2)).arg(std::max(2, plan.height / 8 * 2));
    const int lead = picture_lead_frames(plan, times);
    for (qsizetype i = 0; i < times.size(); ++i) {
        graph << QStringLiteral("[reference%1]trim=start_frame=%2:end_frame=%3,setpts=PTS-STARTPTS,split[source%1][source%1q]")
                     .arg(i).arg(i + lead).arg(i + lead + 1)
              << QStringLiteral("[%1:v:0]format=%2,%4trim=end_frame=1,setpts=PTS-STARTPTS,split[output%3][output%3q]")
                     .arg(i + 1).arg(plan.pix_fmt).arg(i).arg(stated)
              << QStringLiteral("[output%1][source%1]psnr").arg(i)
              << QStringLiteral("[output%1q]%2[output%1s]").arg(i).arg(smaller)
              << QStringLiteral("[source%1q]%2[source%1s]").arg(i).arg(smaller)
              << QStringLiteral("[output%1s][source%1s]psnr").arg(i);
    }
    command << QStringLiteral("-filter_complex") << graph.join(QLatin1Char(';')) << QStringLiteral("-an")
            << QStringLiteral("-sn") << QStringLiteral("-dn") << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");
    return command;
}

ToolOptions comparison_options(const StopToken* stop)
{
    ToolOptions options;
    options.stop = stop;
    options.idle_limit = std::chrono::milliseconds(config::IDLE_LIMIT_MS);
    return options;
}

}  // namespace

QStringList picture_check_command(const ConversionPlan& plan, const QString& reference, const QString& output,
                                  const QList<double>& times)
{
    return comparison_command(plan, {QStringLiteral("-i"), media_path_argument(reference)}, output, times);
}

std::optional<QString> picture_mismatch_in(const QString& log, const ConversionPlan& plan, const QList<double>& times)
{
    // "[Parsed_psnr_11 @ 0x…] PSNR y:54.07 u:51.83 v:52.17 average:…", one line a filter, in
    // the graph's order by the number of its name.
    static const QRegularExpression line(QStringLiteral("Parsed_psnr_(\\d+) @ [^]]*\\] PSNR y:(\\S+) u:(\\S+) v:(\\S+) "));
    QList<std::pair<int, std::array<double, 3>>> found;
    auto matches = line.globalMatch(log);
    while (matches.hasNext()) {
        const auto match = matches.next();
        std::array<double, 3> planes{};
        for (int plane = 0; plane < 3; ++plane) {
            bool ok = false;
            const QString text = match.captured(2 + plane);
            const double db = text.toDouble(&ok);
            planes[std::size_t(plane)] = text == QLatin1String("inf") ? 99.0 : ok ? db : 0.0;
        }
        found.append({match.captured(1).toInt(), planes});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // A reference frame missing (none in its window: the frames are not where the plan put
    // them) leaves the rest unpaired: nothing can be told then.
    if (found.size() != 2 * times.size())
        return std::nullopt;
    // Two a frame: whole, then at a quarter of its size; the better of the two counts.
    static const char* const names[3] = {"Y", "U", "V"};
    for (qsizetype i = 0; 2 * i + 1 < found.size() && i < times.size(); ++i) {
        for (int plane = 0; plane < 3; ++plane) {
            const double db = std::max(found[2 * i].second[std::size_t(plane)], found[2 * i + 1].second[std::size_t(plane)]);
            if (db >= PICTURE_FLOOR_DB)
                continue;
            const double rate = plan.timing.frame_rate.value_or(25.0);
            return Words::tr("Frame %1 of the output (at %2 s) does not match the source: its %3 plane is at %4 dB "
                             "PSNR, and a right picture has at least %5 dB.")
                .arg(qint64(std::ceil(times[i] * rate - 1e-6)))
                .arg(times[i], 0, 'f', 2)
                .arg(QLatin1String(names[plane]))
                .arg(db, 0, 'f', 1)
                .arg(PICTURE_FLOOR_DB, 0, 'f', 0);
        }
    }
    return std::nullopt;
}

std::optional<QString> picture_mismatch(const ConversionPlan& plan, const QString& reference, const QString& output,
                                        const QList<double>& times, const StopToken* stop)
{
    if (times.isEmpty() || reference.isEmpty())
        return std::nullopt;
    ToolOutcome outcome;
    try {
        outcome = run_tool(picture_check_command(plan, reference, output, times), comparison_options(stop));
    } catch (const ToolError&) {
        return std::nullopt;
    }
    if (outcome.status != ToolStatus::Completed)
        return std::nullopt;
    return picture_mismatch_in(outcome.stderr_text, plan, times);
}

PictureComparison::PictureComparison(const ConversionPlan& plan, const QString& output, const QList<double>& times,
                                     const StopToken* stop)
    : plan_(plan), output_(output), times_(times), stop_(stop)
{
    int ends[2];
    if (times.isEmpty() || ::pipe2(ends, O_CLOEXEC) != 0)
        return;
    write_end_ = ends[1];
    const int read_end = ends[0];
    // Written without waiting: a reader that is gone, or not reading, is seen (see compare).
    ::fcntl(write_end_, F_SETFL, ::fcntl(write_end_, F_GETFL) | O_NONBLOCK);
    ToolOptions options = comparison_options(stop);
    options.inherit_fds = {read_end};
    const QStringList command = comparison_command(
        plan, {QStringLiteral("-f"), QStringLiteral("nut"), QStringLiteral("-i"), QStringLiteral("pipe:%1").arg(read_end)}, output,
        times);
    outcome_ = std::async(std::launch::async, [command, options, read_end] {
        ToolOutcome outcome;
        try {
            outcome = run_tool(command, options);
        } catch (const ToolError& error) {
            outcome.status = ToolStatus::Failed;
            outcome.description = QString::fromLocal8Bit(error.what());
        }
        ::close(read_end);
        return outcome;
    });
}

PictureComparison::~PictureComparison() { drop(); }

void PictureComparison::drop()
{
    // The pipe's end closed unfed: ffmpeg finds no frames and ends.
    if (write_end_ >= 0)
        ::close(write_end_);
    write_end_ = -1;
    if (outcome_.valid())
        outcome_.wait();
}

std::optional<QString> PictureComparison::compare(const QString& reference)
{
    if (!outcome_.valid())
        return picture_mismatch(plan_, reference, output_, times_, stop_);
    // A reader that is gone makes the write fail, not the program: SIGPIPE is held on this
    // thread while it writes, and one raised is taken here.
    sigset_t broken_pipe;
    sigemptyset(&broken_pipe);
    sigaddset(&broken_pipe, SIGPIPE);
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, &broken_pipe, &mask);
    QFile frames(reference);
    bool fed = frames.open(QIODevice::ReadOnly);
    while (fed && !frames.atEnd()) {
        const QByteArray chunk = frames.read(1 << 20);
        if (chunk.isEmpty()) {
            fed = false;
            break;
        }
        for (qsizetype done = 0; fed && done < chunk.size();) {
            const ssize_t wrote = ::write(write_end_, chunk.constData() + done, std::size_t(chunk.size() - done));
            if (wrote > 0) {
                done += wrote;
            } else if (wrote < 0 && errno == EAGAIN) {
                // ffmpeg takes them as it compares; one that ended will not.
                if (outcome_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
                    fed = false;
                } else {
                    pollfd writable{write_end_, POLLOUT, 0};
                    ::poll(&writable, 1, 100);
                }
            } else if (wrote < 0 && errno == EINTR) {
                continue;
            } else {
                fed = false;  // it is gone
            }
        }
    }
    ::close(write_end_);
    write_end_ = -1;
    const timespec now{};
    while (sigtimedwait(&broken_pipe, nullptr, &now) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    const ToolOutcome outcome = outcome_.get();
    if (stop_ && stop_->stop_requested())
        return std::nullopt;
    if (!fed || outcome.status != ToolStatus::Completed)
        return picture_mismatch(plan_, reference, output_, times_, stop_);
    return picture_mismatch_in(outcome.stderr_text, plan_, times_);
}

}  // namespace mezzanine
