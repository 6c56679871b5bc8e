/*
 * Builds the table of output kinds once and answers every lookup from it: by target, by codec, by
 * name, or for the row that writes a proxy. The order of the rows carries meaning, since lookups
 * return the first match, the fallbacks take the first row, and the lists of names and file forms
 * follow it. Quality levels are turned to and from names by their position in the configured list,
 * and the same position picks a row's profile.
 */
#include "targets.h"

#include "plan.h"
#include "plan_steps.h"
#include "translations.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace mezzanine {
namespace {

// The words of the table, in the user's language where the program installed a translation.
struct TargetWords {
    Q_DECLARE_TR_FUNCTIONS(Targets)
};

QString dnxhr_hint(const TargetRow& row, Quality quality)
{
    // 1080 and 2160 stand for the two sides of the limit in profile_for. Medium quality, for
    // instance, names the SQ profile first and the HQ one for taller pictures.
    return TargetWords::tr("%1 up to 1080 lines, %2 above")
        .arg(names_of(row.profile_for(quality, 1080)).shown, names_of(row.profile_for(quality, 2160)).shown);
}

QString prores_hint(const TargetRow& row, Quality quality)
{
    // One height is enough to ask about, since the ProRes row has the same profiles for tall
    // pictures.
    return TargetWords::tr("%1, 10-bit 4:2:2 at every size").arg(names_of(row.profile_for(quality, 1080)).shown);
}

QString upload_hint(const TargetRow&, Quality quality)
{
    // The row is not needed, but the parameter has to be there for the function to fit TargetRow's
    // hint pointer.
    return TargetWords::tr("H.264 at rate factor %1, AAC sound").arg(upload_crf(quality));
}

// The DNxHR row has to stay first: it is the fallback of target_row and proxy_row, and it must be
// able to make proxies, because plan_proxy reads its proxy profile without a test.
std::vector<TargetRow> make_rows()
{
    // What Resolve decodes as it is is copied, not encoded again.
    const QStringList edit_codecs{QStringLiteral("dnxhd"), QStringLiteral("prores"), QStringLiteral("cfhd")};
    std::vector<TargetRow> rows;

    TargetRow dnxhr;
    dnxhr.target = Target::Resolve;
    dnxhr.codec = Codec::Dnxhr;
    dnxhr.target_name = QStringLiteral("resolve");
    dnxhr.codec_name = QStringLiteral("dnxhr");
    dnxhr.target_label = TargetWords::tr("DaVinci Resolve file (.mov)");
    dnxhr.codec_label = QStringLiteral("DNxHR");
    dnxhr.target_help = TargetWords::tr("resolve (a .mov for DaVinci Resolve, in the codec --codec names)");
    dnxhr.encoder = QStringLiteral("dnxhd");
    dnxhr.written_codec = QStringLiteral("dnxhd");
    dnxhr.suffix = config::OUTPUT_SUFFIX;
    dnxhr.extension = config::DEFAULT_CONTAINER;
    dnxhr.muxer = QStringLiteral("mov");
    // By quality, lowest first: one step up above 1080 lines.
    dnxhr.profiles = {Profile::DnxhrLb, Profile::DnxhrSq, Profile::DnxhrHq, Profile::DnxhrHqx};
    dnxhr.tall_profiles = {Profile::DnxhrSq, Profile::DnxhrHq, Profile::DnxhrHqx, Profile::Dnxhr444};
    dnxhr.deep_profile = Profile::DnxhrHqx;
    dnxhr.full_chroma_profile = Profile::Dnxhr444;
    dnxhr.proxy_profile = Profile::DnxhrLb;
    dnxhr.edition_applies = true;
    dnxhr.copied_codecs = edit_codecs;
    dnxhr.min_width = DNXHR_MIN_WIDTH;
    dnxhr.min_height = DNXHR_MIN_HEIGHT;
    dnxhr.max_side = DNXHR_MAX_SIDE;
    dnxhr.edit_file = true;
    dnxhr.hint = dnxhr_hint;
    rows.push_back(dnxhr);

    // prores_ks: every profile 10-bit; 4444 for 4:4:4 and for a picture with alpha, which it keeps.
    TargetRow prores = dnxhr;
    // The target is named and described by its first row.
    prores.target_label.clear();
    prores.target_help.clear();
    prores.codec = Codec::Prores;
    prores.codec_name = QStringLiteral("prores");
    prores.codec_label = QStringLiteral("ProRes");
    prores.encoder = QStringLiteral("prores_ks");
    prores.threads_scale = true;
    prores.written_codec = QStringLiteral("prores");
    prores.profiles = {Profile::ProresProxy, Profile::ProresLt, Profile::Prores422, Profile::ProresHq};
    prores.tall_profiles = prores.profiles;
    // Drops the value copied from DNxHR: with every profile at 10 bits, a deep picture needs no
    // other one.
    prores.deep_profile.reset();
    prores.full_chroma_profile = Profile::Prores4444;
    prores.alpha_profile = Profile::Prores4444Alpha;
    prores.proxy_profile = Profile::ProresProxy;
    prores.min_width = 16;
    prores.min_height = 16;
    // Takes away the DNxHR bound that came with the copy.
    prores.max_side = 0;
    prores.hint = prores_hint;
    rows.push_back(prores);

    // Starts from a fresh row, so it has no proxy profile and no codec name. Its codec stays at
    // the default, Dnxhr, and those two empty fields are what keep proxy_row and codec_name from
    // taking it for the DNxHR row.
    TargetRow upload;
    upload.target = Target::Upload;
    upload.target_name = QStringLiteral("upload");
    upload.target_label = TargetWords::tr("Upload file (.mp4)");
    upload.codec_label = QStringLiteral("H.264");
    upload.target_help = TargetWords::tr("upload (an H.264 .mp4 for video sites)");
    upload.encoder = QStringLiteral("libx264");
    upload.threads_scale = true;
    upload.written_codec = QStringLiteral("h264");
    upload.suffix = QStringLiteral("_upload");
    upload.extension = QStringLiteral(".mp4");
    upload.muxer = QStringLiteral("mp4");
    // Quality does not change the profile here; it changes the rate factor, as the hint shows.
    upload.profiles.fill(Profile::H264High);
    upload.tall_profiles.fill(Profile::H264High);
    upload.tone_maps_hdr = true;
    upload.finish_plan = finish_upload;
    upload.rate_options = upload_rate;
    upload.sound_options = upload_sound;
    // Puts the index at the front of the file, so that playback can start before the whole file
    // has arrived.
    upload.muxer_options = {QStringLiteral("-movflags"), QStringLiteral("+faststart")};
    upload.hint = upload_hint;
    rows.push_back(upload);
    return rows;
}

}  // namespace

std::optional<Quality> quality_named(const QString& name)
{
    // The names are the quality levels', in their order (lowest first).
    const qsizetype index = config::quality_levels().indexOf(name);
    // Also turns away a name beyond the fourth level: a profile array has four entries, and a
    // larger index would make at() throw in profile_for.
    if (index < 0 || index > qsizetype(Quality::Archive))
        return std::nullopt;
    return Quality(index);
}

QString quality_name(Quality quality) { return config::quality_levels().value(qsizetype(quality)); }

Profile TargetRow::profile_for(Quality quality, int height) const
{
    // A picture of exactly 1080 lines still takes the lower set: DNxHR at high quality is HQ at
    // 1080 lines and HQX at 1081.
    return (height > 1080 ? tall_profiles : profiles).at(std::size_t(quality));
}

const std::vector<TargetRow>& target_rows()
{
    // Made at the first call and kept until the program ends, so references to rows stay valid.
    // The labels are translated at that moment, so a translation has to be installed before
    // anything asks for a row.
    static const std::vector<TargetRow> rows = make_rows();
    return rows;
}

const TargetRow& target_row(Target target, Codec codec)
{
    const auto& rows = target_rows();
    const TargetRow* first = nullptr;
    for (const TargetRow& row : rows) {
        if (row.target != target)
            continue;
        if (row.codec == codec)
            return row;
        // Remembered for a target without a row in this codec: Upload with Prores finds no exact
        // match and gets the one upload row.
        if (!first)
            first = &row;
    }
    return first ? *first : rows.front();
}

const TargetRow& proxy_row(Codec codec)
{
    for (const TargetRow& row : target_rows()) {
        // Matching the codec alone is not enough, as the upload row carries Dnxhr by default.
        if (row.codec == codec && row.makes_proxies())
            return row;
    }
    return target_rows().front();
}

std::optional<Target> target_named(const QString& name)
{
    for (const TargetRow& row : target_rows()) {
        if (!row.target_name.isEmpty() && row.target_name == name)
            return row.target;
    }
    return std::nullopt;
}

std::optional<Codec> codec_named(const QString& name)
{
    for (const TargetRow& row : target_rows()) {
        if (!row.codec_name.isEmpty() && row.codec_name == name)
            return row.codec;
    }
    return std::nullopt;
}

QString codec_name(Codec codec)
{
    for (const TargetRow& row : target_rows()) {
        // Skips rows that offer no choice of codec, whatever their codec field says.
        if (row.codec == codec && !row.codec_name.isEmpty())
            return row.codec_name;
    }
    return QString();
}

namespace {

// One name of each kind the rows give, in the table's order.
QStringList names_in_rows(QString TargetRow::*name)
{
    QStringList names;
    for (const TargetRow& row : target_rows()) {
        if (!(row.*name).isEmpty() && !names.contains(row.*name))
            names << row.*name;
    }
    return names;
}

}  // namespace

QStringList target_names() { return names_in_rows(&TargetRow::target_name); }

QStringList codec_names() { return names_in_rows(&TargetRow::codec_name); }

OutputForm output_form(Target target)
{
    // Asks with the default codec. That serves both Resolve rows, as ProRes copies its suffix and
    // extension from DNxHR.
    const TargetRow& row = target_row(target);
    return {row.suffix, row.extension};
}

QList<OutputForm> output_forms()
{
    QList<OutputForm> forms;
    for (const TargetRow& row : target_rows()) {
        const OutputForm form{row.suffix, row.extension};
        // Compares suffix and extension together, so the two Resolve rows give one entry.
        if (std::none_of(forms.cbegin(), forms.cend(), [&](const OutputForm& f) { return f.suffix == form.suffix && f.ext == form.ext; }))
            forms << form;
    }
    return forms;
}

}  // namespace mezzanine
