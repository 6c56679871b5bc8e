// The option table's rows for what is done to the picture and the sound: the LUTs, the text
// burnt into review copies, the sound tracks kept and their channels split; their reading into
// the `PlanOptions` and their usage errors. command_options' table holds them in its order.
#pragma once

#include "command_options.h"

#include <QCommandLineParser>
#include <QList>
#include <QString>

#include <optional>

namespace mezzanine {

QList<OptionRow> look_rows();
QList<OptionRow> sound_rows();

// --lut, --proxy-lut, --burn-in, --audio-tracks and --split-channels into `plan`.
void read_looks_and_sound(const QCommandLineParser& parser, PlanOptions& plan);
// A usage error of theirs (`plan` read from the same options), or nothing.
std::optional<QString> look_and_sound_problem(const QCommandLineParser& parser, const PlanOptions& plan);

}  // namespace mezzanine
