/*
 * Turns the choice of LUTs and burnt-in text into ffmpeg filter text, and finds what would make
 * that choice unusable. looks_problem checks the options as a whole and hands each LUT named in
 * them to lut_problem, which reads the file through. lut_filters and burn_in_filters only build
 * strings: they open no file and check nothing, and they pass paths, timecode and rate through
 * filter_value. The functions share no changing state, so the checks have to be made before the
 * filters are used.
 */
#include "looks.h"

#include "plan.h"
#include "translations.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace mezzanine {

QStringList burn_in_choices()
{
    return {QStringLiteral("timecode"), QStringLiteral("name"), QStringLiteral("timecode,name"), QStringLiteral("name,timecode")};
}

std::optional<BurnIns> burn_in_named(const QString& text)
{
    // Only the four exact forms get past this, so the substring tests below cannot be fooled by
    // other text. An empty text is refused too, not read as "no burn-in".
    if (!burn_in_choices().contains(text))
        return std::nullopt;
    BurnIns burn_in;
    if (text.contains(QLatin1String("timecode")))
        burn_in |= BurnIn::Timecode;
    if (text.contains(QLatin1String("name")))
        burn_in |= BurnIn::Name;
    return burn_in;
}

QString burn_in_text(BurnIns burn_in)
{
    // The order is fixed here, whatever was typed: "name,timecode" read by burn_in_named comes
    // back as "timecode,name". No flag gives an empty text, which burn_in_named does not take
    // back.
    QStringList names;
    if (burn_in.testFlag(BurnIn::Timecode))
        names << QStringLiteral("timecode");
    if (burn_in.testFlag(BurnIn::Name))
        names << QStringLiteral("name");
    return names.join(QLatin1Char(','));
}

std::optional<QString> lut_problem(const QString& path)
{
    // lut3d reads a LUT of at most 256 points a side; a file far larger than a 129-point one
    // is no LUT anyone grades with.
    constexpr qint64 most_bytes = 128 * 1024 * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Words::tr("Cannot read the LUT '%1': %2.").arg(path, file.errorString());
    // Asked before readAll, which would otherwise bring a file of any size into memory.
    if (file.size() > most_bytes)
        return Words::tr("'%1' is no 3D LUT in the .cube form: it is larger than any.").arg(path);
    const QList<QByteArray> lines = file.readAll().split('\n');
    // readAll has no way to report a failure and returns what it got, so a read that broke off is
    // told apart here from a LUT that is merely short.
    if (file.error() != QFileDevice::NoError)
        return Words::tr("Cannot read the LUT '%1': %2.").arg(path, file.errorString());
    // As lut3d reads it: anything before LUT_3D_SIZE but a LUT_ line passed over, then a line
    // of three numbers for each point, DOMAIN_ lines and comments among them.
    qint64 points = -1;
    qint64 found = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Trimming also takes the carriage return off lines that end in CR LF.
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (points < 0) {
            if (line.startsWith("LUT_1D_SIZE"))
                return Words::tr("'%1' is a 1D LUT; a 3D LUT (.cube) is needed.").arg(path);
            if (!line.startsWith("LUT_3D_SIZE"))
                continue;
            bool ok = false;
            const int size = line.mid(11).trimmed().toInt(&ok);
            // Leaves the loop with `points` still -1, so a size that is no number or out of range
            // ends in the same message as a file with no size at all.
            if (!ok || size < 2 || size > 256)
                break;
            points = qint64(size) * size * size;
            continue;
        }
        if (line.startsWith("DOMAIN_") || line.startsWith("LUT_3D_INPUT_RANGE") || line.startsWith("TITLE"))
            continue;
        // simplified() makes one space of each run of spaces or tabs, so columns padded for
        // alignment still split into three.
        const QList<QByteArray> numbers = line.simplified().split(' ');
        bool ok = numbers.size() == 3;
        for (const QByteArray& number : numbers) {
            bool number_ok = false;
            number.toDouble(&number_ok);
            ok = ok && number_ok;
        }
        // The line is counted from 1 over the whole file, blank lines and comments included, so
        // that it matches what a text editor shows.
        if (!ok)
            return Words::tr("'%1' is not a whole 3D LUT: line %2 is not three numbers.").arg(path).arg(i + 1);
        // Enough points end the check; whatever follows the last one is not looked at.
        if (++found == points)
            return std::nullopt;
    }
    if (points < 0)
        return Words::tr("'%1' is no 3D LUT in the .cube form: it names no LUT_3D_SIZE from 2 to 256.").arg(path);
    return Words::tr("'%1' ends after %2 of the %3 points its LUT_3D_SIZE asks for.").arg(path).arg(found).arg(points);
}

QString filter_value(const QString& text)
{
    const auto escaped = [](const QString& value, const QString& special) {
        QString out;
        for (const QChar c : value) {
            if (special.contains(c))
                out += QLatin1Char('\\');
            out += c;
        }
        return out;
    };
    // The order matters: ffmpeg undoes the graph's escaping first and the option's second, so the
    // option's goes on first. "a:b" becomes "a\:b", then "a\\:b", since the second pass escapes
    // the backslash of the first.
    return escaped(escaped(text, QStringLiteral("\\':")), QStringLiteral("\\'[],;"));
}

QString lut_filters(const QString& folder, const QString& file, const QString& matrix)
{
    // The names swscale takes for the matrices a plan states.
    static const QHash<QString, QString> swscale{
        {QStringLiteral("bt709"), QStringLiteral("bt709")},       {QStringLiteral("bt470bg"), QStringLiteral("bt470")},
        {QStringLiteral("smpte170m"), QStringLiteral("smpte170m")}, {QStringLiteral("smpte240m"), QStringLiteral("smpte240m")},
        {QStringLiteral("fcc"), QStringLiteral("fcc")},           {QStringLiteral("bt2020nc"), QStringLiteral("bt2020")},
        {QStringLiteral("bt2020c"), QStringLiteral("bt2020")}};
    // A matrix not in the table, or an empty one, is taken as BT.709.
    const QString named = swscale.value(matrix, QStringLiteral("bt709"));
    // Both scale steps name the same matrix; with two different ones the way back to YUV would
    // shift the colours. The 16-bit RGB between them keeps rounding small around the LUT.
    return QStringLiteral("scale=in_color_matrix=%1:in_range=tv:flags=accurate_rnd+full_chroma_int,format=gbrp16le,"
                          "lut3d=file=%2,scale=out_color_matrix=%1:out_range=tv:flags=accurate_rnd+full_chroma_int")
        .arg(named, filter_value(folder + QLatin1Char('/') + file));
}

QStringList burn_in_filters(BurnIns burn_in, const QString& folder, const QString& timecode, const QString& rate, int height)
{
    // White on a dark box, a twentieth of the picture high, clear of its edges.
    const int size = std::max(10, height / 20);
    const int margin = std::max(4, height / 40);
    const QString look = QStringLiteral("fontfile=%1:fontsize=%2:fontcolor=white:box=1:boxcolor=black@0.6:boxborderw=%3")
                             .arg(filter_value(BURN_IN_FONT))
                             .arg(size)
                             .arg(std::max(2, size / 5));
    QStringList filters;
    // The name stands at the top left. expansion=none has drawtext show a "%" or a backslash in it
    // as it is, not as the start of a sequence.
    if (burn_in.testFlag(BurnIn::Name))
        filters << QStringLiteral("drawtext=%1:textfile=%2:expansion=none:x=%3:y=%3")
                       .arg(look, filter_value(folder + QLatin1Char('/') + LOOK_NAME))
                       .arg(margin);
    if (burn_in.testFlag(BurnIn::Timecode)) {
        static const QRegularExpression form(QStringLiteral("^\\d{2}:\\d{2}:\\d{2}[:;.]\\d{2,3}$"));
        // Any other form starts from zero instead of reaching drawtext. filter_value below escapes
        // the colons, which would otherwise end the option's value.
        const QString start = form.match(timecode).hasMatch() ? timecode : QStringLiteral("00:00:00:00");
        filters << QStringLiteral("drawtext=%1:timecode=%2:timecode_rate=%3:x=(w-tw)/2:y=h-th-%4")
                       .arg(look, filter_value(start), filter_value(rate))
                       .arg(margin);
    }
    return filters;
}

std::optional<QString> looks_problem(const PlanOptions& options)
{
    const PictureLooks& looks = options.looks;
    // An empty path means no LUT and is passed over; the clip's LUT is checked first, and the
    // first cause found is the one told.
    for (const QString& lut : {looks.lut, looks.proxy_lut}) {
        if (!lut.isEmpty()) {
            if (auto cause = lut_problem(lut))
                return cause;
        }
    }
    // Both must hold: a target that can make proxies, and a proxy size that was chosen.
    const bool proxies = options.row().makes_proxies() && options.proxy != ProxySize::None;
    if (!looks.proxy_lut.isEmpty() && !proxies)
        return Words::tr("A LUT for the proxies alone needs proxies to be made.");
    if (looks.burn_in && options.row().edit_file && !proxies)
        return Words::tr("Text is burnt into review copies only, the proxies or the upload file, never into the clip "
                         "for DaVinci Resolve: make proxies to have it there.");
    if (looks.burn_in && !QFile::exists(BURN_IN_FONT))
        return Words::tr("Burnt-in text needs the font %1 (Debian's fonts-dejavu-core).").arg(BURN_IN_FONT);
    return std::nullopt;
}

}  // namespace mezzanine
