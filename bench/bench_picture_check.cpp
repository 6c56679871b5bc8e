// What starting the picture's comparison ahead saves on a one-minute clip. Each round runs the
// conversion's ffmpeg (the clip and the frames kept for the check), then the comparison on the
// written file as it is, and the comparison started ahead (its ffmpeg loaded, as it is in the
// encode's last seconds) and fed the kept frames. Prints "encode_s file_s ahead_s" per round.
#include "ffmpeg_arguments.h"
#include "picture_check.h"
#include "plan.h"
#include "probe.h"
#include "tool_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>

using namespace mezzanine;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 60.0;
    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("clip.mp4"));
    QProcess::execute(QStringLiteral("ffmpeg"),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-f"),
                       QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("testsrc2=size=1920x1080:rate=25:duration=%1").arg(seconds), QStringLiteral("-f"),
                       QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=%1").arg(seconds),
                       QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
                       QStringLiteral("-c:a"), QStringLiteral("aac"), source});
    const ProbeResult probed = probe_media(source, nullptr, std::chrono::seconds(60));
    PlanOptions options;
    options.quality = Quality::High;
    const auto plan = make_plan(*probed.probe, options, source).plan;
    if (!plan)
        return 1;
    const QList<double> times = picture_check_times(*plan);
    for (int round = 0; round < rounds; ++round) {
        const QString output = work.filePath(QStringLiteral("out%1.mov").arg(round));
        const QString reference = work.filePath(QStringLiteral("frames%1.nut").arg(round));
        QElapsedTimer clock;
        clock.start();
        const ToolOutcome encoded = run_tool(ffmpeg_arguments(*plan, source, output, QString(), reference), ToolOptions{});
        const double encode = clock.nsecsElapsed() / 1e9;
        if (encoded.status != ToolStatus::Completed)
            return 1;
        clock.restart();
        const bool file_matches = !picture_mismatch(*plan, reference, output, times, nullptr);
        const double on_file = clock.nsecsElapsed() / 1e9;
        PictureComparison ahead(*plan, output, times, nullptr);
        QThread::msleep(2000);  // the lead before the encode's end
        clock.restart();
        const bool ahead_matches = !ahead.compare(reference);
        const double started_ahead = clock.nsecsElapsed() / 1e9;
        if (!file_matches || !ahead_matches)
            return 1;
        std::printf("%.3f %.3f %.3f\n", encode, on_file, started_ahead);
        std::fflush(stdout);
        QFile::remove(output);
        QFile::remove(reference);
    }
    return 0;
}
