// What is done to the picture beyond making it right for the edit: a 3D LUT on the clip (and
// so on its proxy), one on the proxy only (log footage graded later, its proxies viewable
// now), and for review copies the timecode and the source's name burnt in. ffmpeg reads the
// LUTs and the name from a folder the conversion makes (`LOOK_*` below, see look_files.h), so
// that no character of a path or a name ever reaches the filter graph.
#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>

#include <optional>

namespace mezzanine {

// What is burnt into a review copy: the timecode (the source's, or one running from
// 00:00:00:00), the source's name.
enum class BurnIn { Timecode = 1, Name = 2 };
Q_DECLARE_FLAGS(BurnIns, BurnIn)
Q_DECLARE_OPERATORS_FOR_FLAGS(BurnIns)

// "timecode", "name", "timecode,name", "name,timecode": the forms --burn-in takes.
QStringList burn_in_choices();
std::optional<BurnIns> burn_in_named(const QString& text);
QString burn_in_text(BurnIns burn_in);  // "timecode,name"

struct PictureLooks {
    QString lut;        // a 3D LUT (.cube), as an absolute path: on the clip, and so on its proxy
    QString proxy_lut;  // on the proxy only, after `lut`
    BurnIns burn_in;    // on the proxy and the upload file, never on a Resolve clip
    QString name;       // what the name burnt in reads: the source's file name, without its extension
    bool needs_files() const { return !lut.isEmpty() || !proxy_lut.isEmpty() || burn_in.testFlag(BurnIn::Name); }
};

// The font the text is drawn in (Debian's fonts-dejavu-core).
inline const QString BURN_IN_FONT = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

// The names in the conversion's folder of looks: the clip's LUT, the proxy's, the name.
inline const QString LOOK_CLIP_LUT = QStringLiteral("clip.cube");
inline const QString LOOK_PROXY_LUT = QStringLiteral("proxy.cube");
inline const QString LOOK_NAME = QStringLiteral("name.txt");

// Why the file at `path` is no 3D LUT in the .cube form that ffmpeg's lut3d reads (one
// sentence), or nothing. Read whole, as lut3d will read it.
std::optional<QString> lut_problem(const QString& path);

// The filters that apply the LUT `file` of `folder` to frames in the limited-range YUV of
// `matrix` (ffmpeg's colorspace name, "bt709"): made RGB by that matrix, the LUT, and back,
// each step stated (ffmpeg's own conversion around lut3d takes BT.601 for every picture).
QString lut_filters(const QString& folder, const QString& file, const QString& matrix);

// The drawtext filters of `burn_in` for a picture `height` lines high at `rate` ("25/1",
// "30000/1001"), the timecode starting at `timecode` (HH:MM:SS:FF, or ; before the frames
// for drop-frame; 00:00:00:00 when empty), the name read from `folder`.
QStringList burn_in_filters(BurnIns burn_in, const QString& folder, const QString& timecode, const QString& rate, int height);

// `text` as one value of a filter's option within a filter graph: escaped for the option's
// parser and again for the graph's.
QString filter_value(const QString& text);

}  // namespace mezzanine
