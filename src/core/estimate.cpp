#include "estimate.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace mezzanine {
namespace {

// Bytes per 16x16 block of one frame, by profile (measured from ffmpeg's encoder; HQX
// spends what HQ does, in 10 bits).
double bytes_per_block(Profile profile)
{
    switch (profile) {
    case Profile::DnxhrLb: return 23.13;
    case Profile::DnxhrSq: return 74.33;
    case Profile::Dnxhr444: return 224.9;
    case Profile::DnxhrHq:
    case Profile::DnxhrHqx:
    case Profile::H264High: break;
    }
    return 112.39;
}

}  // namespace

qint64 dnxhr_frame_bytes(Profile profile, int width, int height)
{
    const qint64 blocks = qint64((width + 15) / 16) * ((height + 15) / 16);
    const auto bytes = static_cast<qint64>(static_cast<double>(blocks) * bytes_per_block(profile));
    return std::max<qint64>(8192, (bytes + 2048) / 4096 * 4096);
}

QString format_bytes(qint64 bytes)
{
    // Decimal units in the user's language, one decimal from a gigabyte up.
    return QLocale().formattedDataSize(std::max<qint64>(0, bytes), bytes >= 1'000'000'000 ? 1 : 0,
                                       QLocale::DataSizeSIFormat);
}

}  // namespace mezzanine
