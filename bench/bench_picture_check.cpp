// What the picture's comparison adds to a one-minute clip. Each round runs the conversion's
// ffmpeg (the clip and the frames kept for the check), then the comparison on the written file,
// and an ffmpeg that does nothing (the cost of one more tool's start, which a comparison started
// ahead of the encode's end would save). Prints "encode_s compare_s start_s" per round.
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
        clock.restart();
        run_tool({QStringLiteral("ffmpeg"), QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("nullsrc=d=0.04"), QStringLiteral("-f"),
                  QStringLiteral("null"), QStringLiteral("-")},
                 ToolOptions{});
        const double start = clock.nsecsElapsed() / 1e9;
        if (!file_matches)
            return 1;
        std::printf("%.3f %.3f %.3f\n", encode, on_file, start);
        std::fflush(stdout);
        QFile::remove(output);
        QFile::remove(reference);
    }
    return 0;
}
