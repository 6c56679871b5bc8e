// Subtitle files beside an output: each text track of the source as "{output stem}.{label}.srt",
// written by one ffmpeg run while the output is checked, named with the output.
#pragma once

#include "converter.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace mezzanine {

struct Sidecar {
    std::unique_ptr<QFile> file;  // the hidden work file being written
    QString label;
};

// Each text subtitle track as a hidden work file beside `output_base`; one ffmpeg run
// writes them all, watched for progress as the encode is. A track that cannot be written
// is a warning. The files are finished (named) by finish_sidecars, after the check.
std::vector<Sidecar> write_sidecars(const ConversionRequest& request, const ConversionPlan& plan,
                                    const QString& output_base, const QString& log_path, QStringList& warnings,
                                    ToolStatus* status);
// The sidecars take their names beside the finished output, which Resolve imports.
QStringList finish_sidecars(std::vector<Sidecar>& sidecars, const QString& output_path, const QDateTime& source_time,
                            QStringList& warnings);

}  // namespace mezzanine
