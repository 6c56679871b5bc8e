// Camera cards that keep a clip in OP-Atom MXF files, one stream a file (a P2-like card's
// CONTENTS/VIDEO and CONTENTS/AUDIO, an editor's media folder): the picture file stands for
// the clip, and the sound files that name the same material package come with it.
#pragma once

#include "tool_runner.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace mezzanine {

// The material package an OP-Atom file's answer names; empty for any other file.
QString opatom_package(const QJsonObject& answer);

// Adds to the answer of the OP-Atom picture file `path` the audio streams of its sound files:
// the OP-Atom files beside it and in its folder's sibling folders (CONTENTS/AUDIO beside
// CONTENTS/VIDEO) that name its package, in name order; those whose names begin with the
// picture file's own (as a card names a clip's channels) are looked at first, the others
// only when none of them is one. Each stream added has the next "index" of the answer, and
// "file" and "file_index": its file and its index there. False when the run was stopped.
bool gather_clip_sound(QJsonObject& answer, const QString& path, const ToolOptions& options);

// Of a folder's files, those that are sources: an OP-Atom sound file whose package's picture
// file is among them comes with that one and is no source of its own.
QStringList without_clip_sound(const QStringList& files);

}  // namespace mezzanine
