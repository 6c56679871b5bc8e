// The picture of a written file against its source: a few frames spread over the output,
// compared plane by plane with the same frames of the source taken through the plan's own
// filters, kept by the encoding run itself as it passes them to the encoder. A wrong pixel
// format or colour step (planes swapped, the wrong matrix, black frames) passes every check
// of streams and lengths; it fails this one.
#pragma once

#include "plan.h"
#include "tool_runner.h"

#include <QString>
#include <QStringList>

#include <future>
#include <optional>

namespace mezzanine {

// What a plane of a compared frame must reach at least, whole or at a quarter of its size,
// in dB of PSNR: well below what any DNxHR or ProRes profile or the H.264 encode gives of a right
// picture (DNxHR LB and ProRes 422 Proxy give over 38, even of heavy grain), far above a
// swapped pair of colour planes (under 10), a black frame, or BT.601 taken for BT.709 on
// coloured pictures (about 22).
inline constexpr double PICTURE_FLOOR_DB = 26.0;

// The output's times the frames are taken at: a fifth, a half and four fifths of its
// picture, each just before a frame of the source (so that a frame per field is matched
// with the field it came from); fewer where the picture has fewer frames to give. Empty where the frames cannot be matched one for one: a
// copied picture, a variable rate made constant, film returned from its pulldown, streams
// whose timestamps start again.
QList<double> picture_check_times(const ConversionPlan& plan);

// The frames the kept ones begin with, before those at `times`: the first of the picture,
// so that the run's output of them has its first packet at once (ffmpeg reports no progress
// until every output has one). None where the first time is that frame or the next.
int picture_lead_frames(const ConversionPlan& plan, const QList<double>& times);

// The filters that take the frames at `times` from the encoding run's own picture, as it goes
// into the encoder (the plan's filters done, in the plan's pixel format): the source's frames
// as the output should hold them, at the cost of a copy each.
QString picture_reference_filters(const ConversionPlan& plan, const QList<double>& times);

// The encoding run's output of those frames ("[reference]"), raw, to `path`.
QStringList picture_reference_output(const ConversionPlan& plan, const QList<double>& times, const QString& path);

// The ffmpeg command that compares the output's frames at `times` with the reference's.
QStringList picture_check_command(const ConversionPlan& plan, const QString& reference, const QString& output,
                                  const QList<double>& times);

// From ffmpeg's log of that command: the first frame whose plane falls below the floor, as a
// sentence; nothing when every plane reaches it.
std::optional<QString> picture_mismatch_in(const QString& log, const ConversionPlan& plan, const QList<double>& times);

// Runs the comparison at `times`. Nothing when the picture is right, or cannot be compared
// (ffmpeg cannot read the frames back, or the reference lacks one: the stream check has the
// last word then).
std::optional<QString> picture_mismatch(const ConversionPlan& plan, const QString& reference, const QString& output,
                                        const QList<double>& times, const StopToken* stop);

// The comparison started while the encode still runs, as it nears its end: its ffmpeg loads
// and then waits for the reference frames on a pipe, so that once the output is whole only
// the comparison itself is left to wait for (a batch's sources all end together, and an
// ffmpeg's start is a twentieth of a second). Dropped without its frames, it ends.
class PictureComparison {
public:
    PictureComparison(const ConversionPlan& plan, const QString& output, const QList<double>& times, const StopToken* stop);
    ~PictureComparison();
    PictureComparison(const PictureComparison&) = delete;
    PictureComparison& operator=(const PictureComparison&) = delete;

    // Gives it the frames kept in `reference` and waits for its word, as picture_mismatch's.
    // One that did not end well (it could not start, waited too long, or ended before it had
    // them all) is run again the usual way, on the file.
    std::optional<QString> compare(const QString& reference);

private:
    void drop();

    ConversionPlan plan_;
    QString output_;
    QList<double> times_;
    const StopToken* stop_;
    int write_end_ = -1;
    std::future<ToolOutcome> outcome_;
};

}  // namespace mezzanine
