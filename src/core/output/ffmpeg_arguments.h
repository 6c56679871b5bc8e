// The ffmpeg command that carries out a plan: a pure function of the plan and the names,
// so that what ffmpeg is asked for can be read, and tested, without running it.
#pragma once

#include "plan.h"

#include <QString>
#include <QStringList>

namespace mezzanine {

// The whole argument vector, the program first. `input_path` is the source as the user
// named it; `output` is what ffmpeg writes to ("file:/dev/fd/7": the work file this run
// created). ffmpeg's progress blocks come on its standard output. With a proxy in the plan,
// `proxy_output` is where the same run writes it; a plan of the proxy only writes it to `output`.
// `reference_output`: where the same run writes the frames its picture is checked against (see
// picture_check.h), as they go into the encoder; none where the plan has no times to check.
// `looks`: the folder that holds the plan's LUTs and the name it burns in, as ffmpeg opens
// it ("/dev/fd/9": see look_files.h); only where the plan has them.
QStringList ffmpeg_arguments(const ConversionPlan& plan, const QString& input_path, const QString& output,
                             const QString& proxy_output = QString(), const QString& reference_output = QString(),
                             const QString& looks = QString());

}  // namespace mezzanine
