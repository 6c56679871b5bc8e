#include "picture_check.h"

#include "config.h"
#include "naming.h"
#include "translations.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace mezzanine {

QList<double> picture_check_times(const ConversionPlan& plan)
{
    if (plan.copies_video() || plan.variable_rate || plan.telecine || !plan.seekable || plan.expected.longer_allowed || !plan.frame_rate
        || !(*plan.frame_rate > 0))
        return {};
    const std::optional<double> length = plan.expected.video_duration ? plan.expected.video_duration : plan.duration;
    if (!length || !(*length > 0))
        return {};
    // The source's frames: one output frame per field where it is deinterlaced.
    const double source_rate = plan.field_order.isEmpty() ? *plan.frame_rate : *plan.frame_rate / 2;
    const double first = plan.picture_start.value_or(0.0);
    QList<double> times;
    for (const double share : {0.2, 0.5, 0.8}) {
        const double at = first + (*length - first) * share;
        const double frame = std::max(0.0, std::round(at * source_rate) - 0.25);
        times << frame / source_rate;
    }
    return times;
}

QList<double> at_key_frames(const ConversionPlan& plan, const QString& source, double source_start,
                            const QList<double>& times, const StopToken* stop)
{
    if (times.isEmpty())
        return times;
    // In the source's own timestamps: where each time lies, the file's start added.
    const double shift = source_start + plan.cut_from.value_or(0.0) - plan.sound_delay;
    QStringList intervals;
    for (const double at : times)
        intervals << QStringLiteral("%1%+#1").arg(at + shift, 0, 'f', 6);
    const QStringList command{config::FFPROBE_PATH, QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                              QString::number(plan.video_index), QStringLiteral("-skip_frame"), QStringLiteral("nokey"),
                              QStringLiteral("-read_intervals"), intervals.join(QLatin1Char(',')), QStringLiteral("-show_entries"),
                              QStringLiteral("frame=best_effort_timestamp_time"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                              media_path_argument(source)};
    ToolOptions options;
    options.stop = stop;
    options.idle_limit = std::chrono::milliseconds(config::IDLE_LIMIT_MS);
    ToolOutcome outcome;
    try {
        outcome = run_tool(command, options);
    } catch (const ToolError&) {
        return times;
    }
    if (outcome.status != ToolStatus::Completed)
        return times;
    QList<double> keys;
    for (const QString& line : outcome.stdout_text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double key = line.trimmed().remove(QLatin1Char(',')).toDouble(&ok);
        if (ok)
            keys << key - shift;
    }
    QList<double> moved = times;
    for (qsizetype i = 0; i < moved.size() && i < keys.size(); ++i) {
        // A key frame before the output's first picture, or past the time, cannot stand for it.
        // A seek to a key frame's own time starts there and keeps it.
        if (keys[i] <= moved[i] + 1e-6 && keys[i] >= plan.picture_start.value_or(0.0) && keys[i] >= 0)
            moved[i] = keys[i];
    }
    return moved;
}

QStringList picture_check_command(const ConversionPlan& plan, const QString& source, const QString& output,
                                  const QList<double>& times)
{
    QStringList command{config::FFMPEG_PATH, QStringLiteral("-hide_banner"), QStringLiteral("-nostats"),
                        QStringLiteral("-loglevel"), QStringLiteral("info"), QStringLiteral("-nostdin")};
    // One frame from each: a thread each is all they use.
    const QStringList threads{QStringLiteral("-threads"), QStringLiteral("1")};
    command << QStringLiteral("-filter_complex_threads") << QStringLiteral("1");
    // Each frame is read on its own: two inputs a time, the source's seek counted in its
    // own timeline (the cut's start, less what a late picture was put off by). Only the
    // pictures are read.
    const double shift = plan.cut_from.value_or(0.0) - plan.sound_delay;
    for (const double at : times) {
        command << threads << QStringLiteral("-an") << QStringLiteral("-sn") << QStringLiteral("-dn") << QStringLiteral("-ss")
                << QString::number(std::max(0.0, at + shift), 'f', 6) << QStringLiteral("-i") << media_path_argument(source);
        command << threads << QStringLiteral("-an") << QStringLiteral("-sn") << QStringLiteral("-dn") << QStringLiteral("-ss")
                << QString::number(at, 'f', 6) << QStringLiteral("-i") << media_path_argument(output);
    }
    QStringList graph;
    const QString steps = plan.filters.isEmpty() ? QString() : plan.filters.join(QLatin1Char(',')) + QLatin1Char(',');
    // Each pair is compared twice: whole, and at a quarter of its width and height, each
    // pixel the mean of the ones it stands for. What the check is for (planes swapped, a
    // wrong matrix, black) shows in both; the fine detail a low profile drops from heavy grain
    // only in the whole frame (DNxHR LB of such a picture: 24 dB whole, 38 dB so), and values
    // a broken decode leaves beyond the format's bits only in the smaller one, which counts
    // them as they are where the whole one masks them. A plane fails only in both.
    const QString smaller = QStringLiteral("scale=%1:%2:flags=area").arg(std::max(2, plan.width / 8 * 2)).arg(std::max(2, plan.height / 8 * 2));
    for (qsizetype i = 0; i < times.size(); ++i) {
        graph << QStringLiteral("[%1:%2]%3format=%4,trim=end_frame=1,split[source%5][source%5q]")
                     .arg(2 * i).arg(plan.video_index).arg(steps, plan.pix_fmt).arg(i)
              << QStringLiteral("[%1:v:0]format=%2,trim=end_frame=1,split[output%3][output%3q]").arg(2 * i + 1).arg(plan.pix_fmt).arg(i)
              << QStringLiteral("[output%1][source%1]psnr").arg(i)
              << QStringLiteral("[output%1q]%2[output%1s]").arg(i).arg(smaller)
              << QStringLiteral("[source%1q]%2[source%1s]").arg(i).arg(smaller)
              << QStringLiteral("[output%1s][source%1s]psnr").arg(i);
    }
    command << QStringLiteral("-filter_complex") << graph.join(QLatin1Char(';')) << QStringLiteral("-an")
            << QStringLiteral("-sn") << QStringLiteral("-dn") << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");
    return command;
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
    // Two a frame: whole, then at a quarter of its size; the better of the two counts.
    static const char* const names[3] = {"Y", "U", "V"};
    for (qsizetype i = 0; 2 * i + 1 < found.size() && i < times.size(); ++i) {
        for (int plane = 0; plane < 3; ++plane) {
            const double db = std::max(found[2 * i].second[std::size_t(plane)], found[2 * i + 1].second[std::size_t(plane)]);
            if (db >= PICTURE_FLOOR_DB)
                continue;
            const double rate = plan.frame_rate.value_or(25.0);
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

std::optional<QString> picture_mismatch(const ConversionPlan& plan, const QString& source, const QString& output,
                                        const QList<double>& times, const StopToken* stop)
{
    if (times.isEmpty())
        return std::nullopt;
    ToolOptions options;
    options.stop = stop;
    options.idle_limit = std::chrono::milliseconds(config::IDLE_LIMIT_MS);
    ToolOutcome outcome;
    try {
        outcome = run_tool(picture_check_command(plan, source, output, times), options);
    } catch (const ToolError&) {
        return std::nullopt;
    }
    if (outcome.status != ToolStatus::Completed)
        return std::nullopt;
    return picture_mismatch_in(outcome.stderr_text, plan, times);
}

}  // namespace mezzanine
