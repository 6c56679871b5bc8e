// How close the room check's projection comes to what the encoder writes: in each of the
// eight cells of DNxHR's profile table and each of ProRes' profiles (on a detailed picture,
// which is what ProRes spends its bits on), and for a variable-rate, an interlaced, a
// slow-motion and a joined source whose picture size changes.
// Prints "name width height projected written error written_bytes_per_minute".
#include "config.h"
#include "converter.h"
#include "plan.h"
#include "probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

using namespace mezzanine;

namespace {

void make(const QStringList& arguments)
{
    QProcess::execute(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"),
                                                            QStringLiteral("-nostdin"), QStringLiteral("-y")} + arguments);
}

// Converts `source` at `quality` in `codec` and prints how far the plan's projection was off.
bool measure(const QString& name, const QString& source, const QString& quality, const QString& out,
             Codec codec = Codec::Dnxhr)
{
    QDir().mkpath(out);
    PlanOptions options;
    options.quality = *quality_named(quality);
    options.codec = codec;
    const auto plan = make_plan(*probe_media(source, nullptr, std::chrono::seconds(30)).probe, options, source).plan;
    if (!plan || !plan->projected_bytes || !convert_video(source, out, options))
        return false;
    const QString written_path =
        QDir(out).filePath(QFileInfo(source).completeBaseName() + QStringLiteral("_DR_compatible.mov"));
    const double projected = double(*plan->projected_bytes);
    const double written = double(QFileInfo(written_path).size());
    const double minute = plan->timing.duration ? written * 60 / *plan->timing.duration : 0;
    std::printf("%s %d %d %.0f %.0f %.4f %.0f\n", qPrintable(name), plan->width, plan->height, projected, written,
                std::abs(projected - written) / written, minute);
    QDir(out).removeRecursively();
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        const QString source = work.filePath(QStringLiteral("source_%1.mp4").arg(height));
        make({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
              QStringLiteral("testsrc2=size=%1x%2:rate=25:duration=%3").arg(width).arg(height).arg(seconds),
              QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=%1").arg(seconds),
              QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("aac"), source});
        for (const QString& quality : config::quality_levels()) {
            if (!measure(names_of(target_row(Target::Resolve, Codec::Dnxhr).profile_for(*quality_named(quality), height)).encoder, source, quality, work.filePath(quality)))
                return 1;
        }
    }
    // ProRes on a detailed picture (grain on every frame, kept losslessly): its profile for
    // each quality, at 1080p and 2160p.
    for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        const QString source = work.filePath(QStringLiteral("detailed_%1.mkv").arg(height));
        make({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
              QStringLiteral("testsrc2=size=%1x%2:rate=25:duration=%3,noise=alls=12:allf=t").arg(width).arg(height).arg(seconds),
              QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=%1").arg(seconds),
              QStringLiteral("-c:v"), QStringLiteral("ffv1"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), source});
        for (const QString& quality : config::quality_levels()) {
            const Profile profile = target_row(Target::Resolve, Codec::Prores).profile_for(*quality_named(quality), height);
            if (!measure(QStringLiteral("prores_") + names_of(profile).encoder, source, quality, work.filePath(quality), Codec::Prores))
                return 1;
        }
    }
    // A phone's variable rate: 30 fps, then 24 fps; written at one constant rate.
    const QString vfr = work.filePath(QStringLiteral("vfr.mp4"));
    make({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
          QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=%1").arg(seconds), QStringLiteral("-f"),
          QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=1920x1080:rate=24:duration=%1").arg(seconds),
          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=%1").arg(2 * seconds),
          QStringLiteral("-filter_complex"), QStringLiteral("[0][1]concat=n=2:v=1:a=0[v]"), QStringLiteral("-map"),
          QStringLiteral("[v]"), QStringLiteral("-map"), QStringLiteral("2"), QStringLiteral("-fps_mode"), QStringLiteral("vfr"),
          QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-c:a"), QStringLiteral("aac"), vfr});
    if (!measure(QStringLiteral("vfr"), vfr, QStringLiteral("medium"), work.filePath(QStringLiteral("vfr"))))
        return 1;
    // 576i, top field first: one frame per field.
    const QString interlaced = work.filePath(QStringLiteral("interlaced.mpg"));
    make({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
          QStringLiteral("testsrc2=size=720x576:rate=25:duration=%1").arg(2 * seconds), QStringLiteral("-f"),
          QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=%1").arg(2 * seconds),
          QStringLiteral("-vf"), QStringLiteral("setfield=tff"), QStringLiteral("-flags"), QStringLiteral("+ildct+ilme"),
          QStringLiteral("-c:v"), QStringLiteral("mpeg2video"),
          QStringLiteral("-c:a"), QStringLiteral("mp2"), interlaced});
    if (!measure(QStringLiteral("interlaced"), interlaced, QStringLiteral("medium"), work.filePath(QStringLiteral("interlaced"))))
        return 1;
    // A phone's slow motion: 240 fps nominal, one frame in eight missing (about 210 on
    // average); written at 240.
    const QString slow = work.filePath(QStringLiteral("slowmo.mp4"));
    make({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
          QStringLiteral("testsrc2=size=1920x1080:rate=240:duration=%1").arg(seconds), QStringLiteral("-vf"),
          QStringLiteral("select='not(eq(mod(n\\,8)\\,0))'"), QStringLiteral("-fps_mode"), QStringLiteral("vfr"),
          QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), slow});
    if (!measure(QStringLiteral("slowmo"), slow, QStringLiteral("medium"), work.filePath(QStringLiteral("slowmo"))))
        return 1;
    // Two recordings joined as MPEG-TS, 4:3 then 16:9, timestamps going on: fitted into the first frame.
    const QString joined = work.filePath(QStringLiteral("joined.ts"));
    QByteArray both;
    for (int part = 0; part < 2; ++part) {
        const QString piece = work.filePath(QStringLiteral("part%1.ts").arg(part));
        make({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
              QStringLiteral("testsrc2=size=%1:rate=25:duration=%2").arg(part == 0 ? "1440x1080" : "1920x1080").arg(seconds),
              QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=%1").arg(seconds),
              QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-c:a"), QStringLiteral("aac"),
              QStringLiteral("-output_ts_offset"), QString::number(part * seconds), QStringLiteral("-f"), QStringLiteral("mpegts"),
              piece});
        QFile file(piece);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        both += file.readAll();
    }
    QFile file(joined);
    if (!file.open(QIODevice::WriteOnly) || file.write(both) != both.size())
        return 1;
    file.close();
    if (!measure(QStringLiteral("joined"), joined, QStringLiteral("medium"), work.filePath(QStringLiteral("joined"))))
        return 1;
    return 0;
}
