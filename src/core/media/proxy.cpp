/*
 * Works out the proxy that goes with a clip: its frame, what its check expects, its projected
 * bytes and its path. plan_proxy reads the clip's finished plan, asks proxy_frame for a size the
 * codec's table row allows, and stores the result back in the same plan. plan_proxy_only comes
 * after it, as it reads the proxy stored there.
 */
#include "proxy.h"

#include "estimate.h"
#include "naming.h"
#include "plan_timing.h"
#include "translations.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace mezzanine {
namespace {

// Rounds up to an even number: 227.6 gives 228, 241.2 gives 242. The 1e-9 keeps a product a hair
// above a whole even number from being pushed to the next one.
int even_up(double side) { return (int(std::ceil(side - 1e-9)) + 1) & ~1; }

}  // namespace

QStringList proxy_size_names() { return {QStringLiteral("none"), QStringLiteral("half"), QStringLiteral("quarter")}; }

std::optional<ProxySize> proxy_size_named(const QString& name)
{
    // The position in the list is cast to the enum, so the names must stay in the order of
    // ProxySize's values.
    const qsizetype index = proxy_size_names().indexOf(name);
    return index < 0 ? std::nullopt : std::optional<ProxySize>(ProxySize(index));
}

std::optional<ProxyFrame> proxy_frame(int width, int height, ProxySize size, const TargetRow& row)
{
    const int min_width = row.min_width;
    const int min_height = row.min_height;
    if (size == ProxySize::None || width < min_width || height < min_height)
        return std::nullopt;
    const int divisor = size == ProxySize::Half ? 2 : 4;
    ProxyFrame frame{(width / divisor) & ~1, (height / divisor) & ~1};
    if (frame.width >= min_width && frame.height >= min_height)
        return frame;
    // The clip's shape, grown until both sides are in the codec's range, and never beyond the clip.
    const double scale = std::max(double(min_width) / width, double(min_height) / height);
    // The clip is at least the minimum on both sides, so the scale is at most 1. A quarter of
    // 1000×50 is 250×12; with a 16×16 minimum the scale is 0.32 and the frame 320×16. The cap
    // matters for odd sides: 17 at scale 1 would round up to 18, and is held at 16.
    frame.width = std::min(width & ~1, std::max(min_width, even_up(width * scale)));
    frame.height = std::min(height & ~1, std::max(min_height, even_up(height * scale)));
    frame.enlarged = true;
    return frame;
}

void plan_proxy(const MediaProbe& probe, const QJsonObject& video, ProxySize size, ConversionPlan& plan)
{
    const TargetRow& row = proxy_row(plan.proxy_codec);
    const auto frame = proxy_frame(plan.width, plan.height, size, row);
    if (!frame) {
        if (size != ProxySize::None)
            plan.warnings << Words::tr("The clip is %1×%2, smaller than the %3×%4 a %5 proxy needs: no proxy is made.")
                                 .arg(plan.width).arg(plan.height).arg(row.min_width).arg(row.min_height).arg(row.codec_label);
        return;
    }
    if (frame->enlarged)
        plan.warnings << Words::tr("%1 of %2×%3 is smaller than %6 writes; the proxy is %4×%5.")
                             .arg(size == ProxySize::Half ? Words::tr("Half") : Words::tr("A quarter"))
                             .arg(plan.width).arg(plan.height).arg(frame->width).arg(frame->height).arg(row.codec_label);
    ProxyPlan proxy;
    // The row has a proxy profile in every case: proxy_row returns one that makes proxies, or else
    // the first row, which does too.
    proxy.profile = *row.proxy_profile;
    proxy.width = frame->width;
    proxy.height = frame->height;
    // The clip's start: where its range begins, or the source's own.
    proxy.timecode = plan.tags.timecode.isEmpty() ? source_timecode(probe, video) : plan.tags.timecode;
    ExpectedOutput& expected = proxy.expected;
    // Starts from the clip's expectations, so that whatever is not replaced below is checked as
    // for the clip.
    expected = plan.expected;
    expected.video_codec = row.written_codec;
    expected.profile = names_of(proxy.profile).probed;
    expected.pix_fmt = names_of(proxy.profile).probed_pix_fmt;
    expected.width = proxy.width;
    expected.height = proxy.height;
    expected.audio_codecs.fill(QStringLiteral("pcm_s16le"));
    if (plan.timing.frames && plan.timing.duration) {
        double bytes = double(*plan.timing.frames) * double(frame_bytes(proxy.profile, proxy.width, proxy.height));
        // Two bytes a sample, for 16-bit PCM: 10 s of 48000 Hz stereo adds 1,920,000 bytes.
        for (const AudioPlan& track : plan.audio)
            bytes += *plan.timing.duration * track.sample_rate * track.channels * 2;
        proxy.projected_bytes = qint64(bytes);
        plan.projected_bytes = plan.projected_bytes.value_or(0) + *proxy.projected_bytes;
    }
    plan.proxy = std::move(proxy);
}

void plan_proxy_only(ConversionPlan& plan)
{
    plan.proxy_only = true;
    // Replaces the sum of clip and proxy that plan_proxy left. plan.proxy must hold a value here.
    plan.projected_bytes = plan.proxy->projected_bytes;
}

QString proxy_path(const QString& output_dir, const QString& named_after)
{
    const QString dir = join_path(output_dir.isEmpty() ? QStringLiteral(".") : output_dir, PROXY_FOLDER);
    return join_path(dir, split_extension(QFileInfo(named_after).fileName()).first + QLatin1String(".mov"));
}

}  // namespace mezzanine
