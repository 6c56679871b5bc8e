// The steps a plan is made in, each on the plan as it stands; the media room's own.
#pragma once

#include "plan.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace mezzanine {

// The sound and subtitle tracks, the file's creation time (plan_tracks.cpp).
void plan_tracks(const MediaProbe& probe, const QJsonObject& video, ConversionPlan& plan, const QString& audio_codec);
// The tracks `choice` keeps, in its order, each channel a track of its own where it splits
// them; why it cannot (a track the source does not have).
std::optional<QString> keep_tracks(const TrackChoice& choice, const QString& source, ConversionPlan& plan);
// What the audio tracks add to a projection of `seconds`.
double sound_bytes(const ConversionPlan& plan, double seconds);
void expect_tracks(ConversionPlan& plan);

// The picture (plan_picture.cpp). Its colour stated on its frames, as the source gives it or
// the HD/SD default where it says nothing.
void describe_colour(const QJsonObject& video, ConversionPlan& plan);
void plan_profile(const QJsonObject& video, const PlanOptions& options, ConversionPlan& plan);
// The frame written, upright and even; why the target's encoder cannot take it.
std::optional<QString> plan_frame(const QJsonObject& video, const TargetRow& row, const QString& source, ConversionPlan& plan);
// IMX (D-10) stores 608 lines: 32 of vertical blanking above the 576 of the picture. They are
// cut off (an even count: the fields keep their order), and the pixels given the shape they
// have in a 576-line picture.
void plan_imx(const QJsonObject& video, ConversionPlan& plan);
// 4:2:2 needs an even frame size: an odd one loses its last column or row.
void plan_even_size(ConversionPlan& plan);
// The output starts with the earlier of the picture and its sound (each track from its first
// sample heard): a later first picture comes with its lead, filled with that picture, and a
// later track with silence. The output's frames fall on a grid from its start, so the first
// (after a first frame held long, the second) is placed on the next frame of the grid and the
// sound put off by as much; the video's length grows by the lead where the stream's length
// does not count it.
void place_picture(const MediaProbe& probe, const QJsonObject& video, bool mpeg_stream, std::optional<double>& video_length,
                   ConversionPlan& plan);

// The upload target's steps (upload_plan.cpp): x264's rate factor at `quality`; the plan
// finished for H.264 and AAC (an HDR source tone-mapped, the first track kept, the size
// capped), and the encoders' options.
int upload_crf(Quality quality);
std::optional<QString> finish_upload(ConversionPlan& plan, const PlanOptions& options, const QString& source);
QStringList upload_rate(const ConversionPlan& plan);
QStringList upload_sound(const ConversionPlan& plan);

}  // namespace mezzanine
