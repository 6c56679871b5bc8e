// The steps of one conversion after its ffmpeg run: the written file checked and named, its
// proxy after it, or what a stopped or failed run leaves kept under a name that says so. The
// output room's own (converter.cpp runs them, finish.cpp holds them).
#pragma once

#include "converter.h"
#include "picture_check.h"
#include "translations.h"

#include <QDateTime>
#include <QTemporaryFile>

#include <future>
#include <memory>

namespace mezzanine {

ConversionResult failure(QString cause, bool output_trouble = false, bool output_lasting = false);

// How one ffmpeg run went: its outcome, how far it got, and which watch stopped it.
struct Encoding {
    ToolOutcome outcome;
    // The frames the picture is compared with afterwards, kept by the run as it encoded them
    // (none where the plan has no times to check, or no file could be made for them).
    std::unique_ptr<QTemporaryFile> reference;
    // Their comparison, started as the encode nears its end (none before).
    std::unique_ptr<PictureComparison> comparison;
    double position = 0;
    bool stalled = false;
    bool disk_full = false;
    QString held() const { return Words::tr("%1 s").arg(position, 0, 'f', 1); }
};

// ffmpeg ended well: the file is checked against the plan, its sidecars are written, and only
// then does it take its finished name.
ConversionResult finish_written(const ConversionRequest& request, const ConversionPlan& plan, const OutputNames& names,
                                const QDateTime& source_time, const QTemporaryFile* reference, PictureComparison* comparison,
                                ConversionResult result);
// The proxy beside a clip: checked once the clip took its finished name, and named only when
// its own check passes too. A clip that failed or was stopped leaves its proxy unfinished.
ConversionResult finish_proxy(const ConversionRequest& request, const ConversionPlan& plan, const OutputNames& names,
                              std::future<ProbeResult> read_back, ConversionResult result);
// A stopped or failed run keeps its playable part under a name that says so; a file that
// holds no stream is no file worth keeping.
ConversionResult end_unfinished(const ConversionRequest& request, const ConversionPlan& plan, const OutputNames& names,
                                const Encoding& encoding, ConversionResult result);

}  // namespace mezzanine
