#include "estimate.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace mezzanine {
namespace {

// Bytes per 16x16 block of one frame, by profile (measured from ffmpeg's encoder; HQX
// spends what HQ does, in 10 bits).
double bytes_per_block(const QString& profile)
{
    if (profile == QLatin1String("dnxhr_lb"))
        return 23.13;
    if (profile == QLatin1String("dnxhr_sq"))
        return 74.33;
    if (profile == QLatin1String("dnxhr_444"))
        return 224.9;
    return 112.39;  // dnxhr_hq, dnxhr_hqx
}

}  // namespace

qint64 dnxhr_frame_bytes(const QString& profile, int width, int height)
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
