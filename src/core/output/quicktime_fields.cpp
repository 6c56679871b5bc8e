#include "quicktime_fields.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <optional>

namespace mezzanine {
namespace {

quint32 read_u32(const QByteArray& bytes, qsizetype at)
{
    return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16) | (quint32(quint8(bytes[at + 2])) << 8)
           | quint32(quint8(bytes[at + 3]));
}

void write_u32(QByteArray& bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (24 - 8 * i)) & 0xff);
}

struct Box {
    qsizetype at = 0;    // where it starts in the buffer
    qsizetype size = 0;  // header included
    QByteArray type;
};

// The boxes in [from, to) of `bytes`; nothing when one does not fit or has a 64-bit size.
// Fewer than 8 bytes may be left after the last (QuickTime ends a list with a 32-bit zero).
std::optional<QList<Box>> boxes_in(const QByteArray& bytes, qsizetype from, qsizetype to)
{
    QList<Box> found;
    while (from + 8 <= to) {
        const qsizetype size = read_u32(bytes, from);
        if (size == 0 && to - from == 4)
            break;
        if (size < 8 || from + size > to)
            return std::nullopt;
        found << Box{from, size, bytes.mid(from + 4, 4)};
        from += size;
    }
    return to - from < 8 ? std::optional<QList<Box>>(found) : std::nullopt;
}

std::optional<Box> child(const QByteArray& bytes, const Box& parent, const char* type, qsizetype header = 8)
{
    const auto children = boxes_in(bytes, parent.at + header, parent.at + parent.size);
    if (!children)
        return std::nullopt;
    for (const Box& box : *children) {
        if (box.type == type)
            return box;
    }
    return std::nullopt;
}

}  // namespace

bool state_field_order(const QString& path, const QString& order)
{
    // QuickTime's two bytes: how many fields, and which comes first (as ffmpeg reads them).
    quint8 fields = 2;
    quint8 first = 0;
    if (order == QLatin1String("progressive"))
        fields = 1;
    else if (order == QLatin1String("tt"))
        first = 1;
    else if (order == QLatin1String("bb"))
        first = 6;
    else if (order == QLatin1String("tb"))
        first = 9;
    else if (order == QLatin1String("bt"))
        first = 14;
    else
        return false;

    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    // The top-level boxes, read by their headers only; the index must be the last.
    qint64 at = 0;
    qint64 moov_at = -1;
    qint64 moov_size = 0;
    while (at + 8 <= file.size()) {
        if (!file.seek(at))
            return false;
        const QByteArray header = file.read(16);
        if (header.size() < 8)
            return false;
        qint64 size = read_u32(header, 0);
        if (size == 1 && header.size() == 16)
            size = (qint64(read_u32(header, 8)) << 32) | read_u32(header, 12);
        if (size < 8)
            return false;
        if (header.mid(4, 4) == "moov") {
            moov_at = at;
            moov_size = size;
        }
        at += size;
    }
    if (moov_at < 0 || moov_at + moov_size != file.size() || at != file.size() || moov_size > 256 * 1024 * 1024)
        return false;
    if (!file.seek(moov_at))
        return false;
    QByteArray moov = file.read(moov_size);
    if (moov.size() != moov_size || read_u32(moov, 0) != quint32(moov_size))
        return false;

    // moov > trak (the one whose handler is "vide") > mdia > minf > stbl > stsd > its first entry.
    const Box root{0, moov.size(), QByteArrayLiteral("moov")};
    const auto traks = boxes_in(moov, 8, moov.size());
    if (!traks)
        return false;
    for (const Box& trak : *traks) {
        if (trak.type != "trak")
            continue;
        const auto mdia = child(moov, trak, "mdia");
        const auto hdlr = mdia ? child(moov, *mdia, "hdlr") : std::nullopt;
        if (!hdlr || hdlr->size < 20 || moov.mid(hdlr->at + 16, 4) != "vide")
            continue;
        const auto minf = child(moov, *mdia, "minf");
        const auto stbl = minf ? child(moov, *minf, "stbl") : std::nullopt;
        const auto stsd = stbl ? child(moov, *stbl, "stsd") : std::nullopt;
        // stsd: version and flags, an entry count, then the entries.
        const auto entries = stsd ? boxes_in(moov, stsd->at + 16, stsd->at + stsd->size) : std::nullopt;
        if (!entries || entries->isEmpty())
            return false;
        const Box entry = entries->first();
        // A visual sample entry: 8 bytes of header and 78 of its own before its extensions.
        constexpr qsizetype visual_fields = 8 + 78;
        const auto extensions = boxes_in(moov, entry.at + visual_fields, entry.at + entry.size);
        if (!extensions)
            return false;
        for (const Box& extension : *extensions) {
            if (extension.type == "fiel")
                return true;  // stated already
        }
        QByteArray fiel(10, '\0');
        write_u32(fiel, 0, 10);
        fiel.replace(4, 4, "fiel");
        fiel[8] = char(fields);
        fiel[9] = char(first);
        // After the last of the entry's boxes, before any zero that ends them.
        const qsizetype insert_at = extensions->isEmpty() ? entry.at + visual_fields
                                                          : extensions->last().at + extensions->last().size;
        // Every box that holds the new one grows by its size.
        for (const Box& holder : {root, trak, *mdia, *minf, *stbl, *stsd, entry})
            write_u32(moov, holder.at, read_u32(moov, holder.at) + 10);
        moov.insert(insert_at, fiel);
        // The index ends the file: written again in place, it only grows.
        if (!file.seek(moov_at) || file.write(moov) != moov.size() || !file.flush())
            return false;
        return true;
    }
    return false;
}

}  // namespace mezzanine
