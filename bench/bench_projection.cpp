// How close the room check's projection comes to what the encoder writes, in each of the
// eight cells of the profile table. Prints "profile width height projected written error".
#include "config.h"
#include "converter.h"
#include "estimate.h"
#include "probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

using namespace mezzanine;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        const QString source = work.filePath(QStringLiteral("source_%1.mp4").arg(height));
        QProcess::execute(QStringLiteral("ffmpeg"),
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y"),
                           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("testsrc2=size=%1x%2:rate=25:duration=%3").arg(width).arg(height).arg(seconds),
                           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("sine=duration=%1").arg(seconds), QStringLiteral("-c:v"),
                           QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("aac"), source});
        const MediaSummary summary = summarize(*probe_media(source, nullptr, std::chrono::seconds(30), true).probe);
        for (const QString& quality : config::quality_levels()) {
            const QString out = work.filePath(quality);
            QDir().mkpath(out);
            if (!convert_video(source, out, quality))
                return 1;
            const QString profile = *config::dnxhd_profile_for_height(quality, height);
            const double projected = double(*projected_output_bytes(profile, summary));
            const double written = double(QFileInfo(QDir(out).filePath(QStringLiteral("source_%1_DR_compatible.mov").arg(height))).size());
            std::printf("%s %d %d %.0f %.0f %.4f\n", qPrintable(profile), width, height, projected, written,
                        std::abs(projected - written) / written);
            QDir(out).removeRecursively();
        }
    }
    return 0;
}
