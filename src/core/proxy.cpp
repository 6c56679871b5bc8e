/*
 * Plans the small DNxHR LB companion of a conversion. A size name becomes a ProxySize, proxy_frame
 * turns that into even dimensions, and plan_proxy writes the result into the ConversionPlan,
 * reading the size, frames, duration, audio and expected output already there. plan_proxy_only
 * then narrows that plan to the proxy, so it has to come after a plan_proxy that made one.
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

// Rounds up to an even number; the 1e-9 keeps a product that floating point left just above 256
// from becoming 258.
int even_up(double side) { return (int(std::ceil(side - 1e-9)) + 1) & ~1; }

}  // namespace

std::optional<ProxySize> proxy_size_named(const QString& name)
{
    if (name == QLatin1String("none"))
        return ProxySize::None;
    if (name == QLatin1String("half"))
        return ProxySize::Half;
    if (name == QLatin1String("quarter"))
        return ProxySize::Quarter;
    // An unknown name gives no value, which a caller can tell from "none", a valid choice.
    return std::nullopt;
}

std::optional<ProxyFrame> proxy_frame(int width, int height, ProxySize size)
{
    if (size == ProxySize::None || width < DNXHR_MIN_WIDTH || height < DNXHR_MIN_HEIGHT)
        return std::nullopt;
    const int divisor = size == ProxySize::Half ? 2 : 4;
    // Clearing the lowest bit rounds down to even: a width of 1366 at a quarter is 341, so 340.
    ProxyFrame frame{(width / divisor) & ~1, (height / divisor) & ~1};
    if (frame.width >= DNXHR_MIN_WIDTH && frame.height >= DNXHR_MIN_HEIGHT)
        return frame;
    // The clip's shape, grown until both sides are in DNxHR's range, and never beyond the clip.
    const double scale = std::max(double(DNXHR_MIN_WIDTH) / width, double(DNXHR_MIN_HEIGHT) / height);
    // The scale is at most 1 here, but rounding up could still pass an odd width: 257 at scale 1
    // gives 258, which the cap brings back to 256.
    frame.width = std::min(width & ~1, std::max(DNXHR_MIN_WIDTH, even_up(width * scale)));
    frame.height = std::min(height & ~1, std::max(DNXHR_MIN_HEIGHT, even_up(height * scale)));
    frame.enlarged = true;
    return frame;
}

void plan_proxy(const MediaProbe& probe, const QJsonObject& video, ProxySize size, ConversionPlan& plan)
{
    const auto frame = proxy_frame(plan.width, plan.height, size);
    if (!frame) {
        // No frame also comes back when no proxy was asked for, and that needs no warning.
        if (size != ProxySize::None)
            plan.warnings << Words::tr("The clip is %1×%2, smaller than the %3×%4 a DNxHR proxy needs: no proxy is made.")
                                 .arg(plan.width).arg(plan.height).arg(DNXHR_MIN_WIDTH).arg(DNXHR_MIN_HEIGHT);
        return;
    }
    if (frame->enlarged)
        plan.warnings << Words::tr("%1 of %2×%3 is smaller than DNxHR writes; the proxy is %4×%5.")
                             .arg(size == ProxySize::Half ? Words::tr("Half") : Words::tr("A quarter"))
                             .arg(plan.width).arg(plan.height).arg(frame->width).arg(frame->height);
    ProxyPlan proxy;
    proxy.width = frame->width;
    proxy.height = frame->height;
    // The clip's start: where its range begins, or the source's own.
    proxy.timecode = plan.timecode.isEmpty() ? source_timecode(probe, video) : plan.timecode;
    ExpectedOutput& expected = proxy.expected;
    expected = plan.expected;
    expected.video_codec = QStringLiteral("dnxhd");
    expected.profile = names_of(Profile::DnxhrLb).probed;
    expected.pix_fmt = names_of(Profile::DnxhrLb).pix_fmt;
    expected.width = proxy.width;
    expected.height = proxy.height;
    expected.audio_codecs.fill(QStringLiteral("pcm_s16le"));
    if (plan.frames && plan.duration) {
        double bytes = double(*plan.frames) * double(dnxhr_frame_bytes(Profile::DnxhrLb, proxy.width, proxy.height));
        // Two bytes per 16-bit sample: 10 s of 48000 Hz stereo adds 1,920,000 bytes.
        for (const AudioPlan& track : plan.audio)
            bytes += *plan.duration * track.sample_rate * track.channels * 2;
        proxy.projected_bytes = qint64(bytes);
        // Added to the main output's bytes, so a second call on the same plan would count a proxy
        // twice.
        plan.projected_bytes = plan.projected_bytes.value_or(0) + *proxy.projected_bytes;
    }
    plan.proxy = std::move(proxy);
}

void plan_proxy_only(ConversionPlan& plan)
{
    plan.proxy_only = true;
    // Replaces the sum with the proxy's share; plan.proxy must be set.
    plan.projected_bytes = plan.proxy->projected_bytes;
}

QString proxy_path(const QString& output_dir, const QString& named_after)
{
    const QString dir = join_path(output_dir.isEmpty() ? QStringLiteral(".") : output_dir, PROXY_FOLDER);
    return join_path(dir, split_extension(QFileInfo(named_after).fileName()).first + QLatin1String(".mov"));
}

}  // namespace mezzanine
