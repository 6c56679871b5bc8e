#include "estimate.h"

#include <QLocale>

#include <algorithm>
#include <array>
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
    default: break;
    }
    return 112.39;
}

bool is_prores(Profile profile) { return profile >= Profile::ProresProxy && profile <= Profile::Prores4444Alpha; }

}  // namespace

qint64 prores_frame_bytes(Profile profile, int width, int height)
{
    // prores_ks aims at a number of bits per block by the profile and by how many blocks a
    // frame has (up to 720×576, 960×720, 1440×1080, and beyond); it meets that aim on a
    // detailed picture to a few per cent. With an alpha plane it sets no real bound: the
    // figure is what it wrote of a detailed picture with one.
    static constexpr std::array<int, 4> block_limits{1620, 2700, 6075, 9216};
    static constexpr std::array<std::array<int, 4>, 5> bits_per_block{{
        {300, 242, 220, 194},      // Proxy
        {720, 560, 490, 440},      // LT
        {1050, 808, 710, 632},     // 422
        {1566, 1216, 1070, 950},   // HQ
        {2350, 1828, 1600, 1425},  // 4444
    }};
    const qint64 blocks = qint64((width + 15) / 16) * ((height + 15) / 16);
    std::size_t size_class = 0;
    while (size_class + 1 < block_limits.size() && blocks > block_limits[size_class])
        ++size_class;
    if (profile == Profile::Prores4444Alpha)
        return blocks * 800;
    const std::size_t row = std::size_t(profile) - std::size_t(Profile::ProresProxy);
    return blocks * bits_per_block.at(std::min<std::size_t>(row, 4)).at(size_class) / 8 + 64;
}

qint64 frame_bytes(Profile profile, int width, int height)
{
    if (profile == Profile::H264High)
        return 0;
    return is_prores(profile) ? prores_frame_bytes(profile, width, height) : dnxhr_frame_bytes(profile, width, height);
}

namespace {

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
