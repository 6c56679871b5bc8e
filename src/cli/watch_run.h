// mezzanine-cli --watch: a watch folder run until a signal ends it or the folder goes.
#pragma once

#include "job.h"
#include "watch.h"

#include <QCoreApplication>
#include <QString>

namespace mezzanine {

// Watches `folder` with `options` for every conversion; the program's exit status: 0 when
// nothing failed, 1 after a failure or when the folder went away, 128 + the signal's number
// after a signal.
int run_watch(QCoreApplication& app, const QString& folder, const JobOptions& options, const WatchOptions& watch_options);

}  // namespace mezzanine
