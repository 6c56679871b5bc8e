// A source that holds several programmes (a broadcast's transport stream, several services
// of one multiplex): one is converted, its picture and its sound, and the rest is said.
#pragma once

#include "probe.h"

#include <QString>

#include <optional>

namespace mezzanine {

struct ProgramChoice {
    // The source as the chosen programme: its streams, and those of no programme.
    MediaProbe probe;
    // Why there is none: the programme asked for is not in the source.
    std::optional<QString> cause;
    // What was left out, one sentence; empty when the source holds one programme.
    QString left;
};

// The programme `wanted` names (its number, as the source gives it), else the first with a
// picture. A programme without streams (a service the multiplex lists but the recording does
// not hold) is no programme. `source` names the source in the cause.
ProgramChoice one_program(const MediaProbe& probe, std::optional<int> wanted, const QString& source);

}  // namespace mezzanine
