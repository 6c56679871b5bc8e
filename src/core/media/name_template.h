// The names the finished files take from a template (--name): fields of the source and of
// its plan in braces, "{stem}_DR_compatible" by default. The result is a file name in the
// output folder and nothing else; the extension stays the target's, and the numbering that
// never replaces a file follows as for any name.
#pragma once

#include "plan.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace mezzanine {

// What a template's fields stand for, for one source.
struct NameFields {
    QString stem;      // the source's name without its extension
    QString codec;     // what the picture is written in ("dnxhr", "prores", "h264")
    QString quality;   // "medium"
    QString profile;   // "DNxHR SQ"
    QString date;      // the recording date the source states, else its file's, YYYY-MM-DD
    QString reel;      // the source's reel name; empty when it has none
    QString timecode;  // the output's first timecode as HHMMSSFF
    int place = 1;     // its place in the batch, from 1
};

// The fields a template may name, without their braces: stem, codec, quality, …
const QStringList& name_template_fields();

// Why `name_template` is none ("Unknown field '{size}' in the name template; …"), or nothing.
std::optional<QString> name_template_problem(const QString& name_template);

// The fields of a source converted with `plan` from the file `source_path`.
NameFields name_fields(const ConversionPlan& plan, const QString& source_path, const QString& quality, int place);

// The name `name_template` gives, without an extension: each field's value with any "/"
// made "_", no leading dot, never "." or ".."; the source's stem where it comes out empty.
QString expand_name_template(const QString& name_template, const NameFields& fields);

}  // namespace mezzanine
