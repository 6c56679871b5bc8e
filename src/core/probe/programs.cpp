/*
 * Narrows a probe of a source with several programmes to one of them and words what was left out.
 * The "programs" array of the probe is first turned into a list of programmes that hold streams;
 * the choice is made on that list, by number or by the first real picture. The streams of the
 * other programmes are then taken out of a copy of the probe, so the caller's own probe stays as
 * it was. A number that matches nothing gives a cause instead, with the probe unfiltered.
 */
#include "programs.h"

#include "translations.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace mezzanine {
namespace {

struct Program {
    int number = 0;
    QString title;
    QList<QJsonObject> streams;
};

QList<Program> programs_of(const MediaProbe& probe)
{
    QList<Program> programs;
    for (const QJsonValue& value : probe.document.value(QLatin1String("programs")).toArray()) {
        const QJsonObject object = value.toObject();
        Program program;
        // "program_id" stands in only when "program_num" is absent or no number; with neither, the
        // number is 0.
        program.number = object.value(QLatin1String("program_num")).toInt(object.value(QLatin1String("program_id")).toInt());
        program.title = object.value(QLatin1String("tags")).toObject().value(QLatin1String("service_name")).toString().trimmed();
        for (const QJsonValue& stream : object.value(QLatin1String("streams")).toArray())
            program.streams << stream.toObject();
        // Dropped here, an empty programme counts neither towards the choice nor in the messages.
        if (!program.streams.isEmpty())
            programs << program;
    }
    return programs;
}

// Cover art and other stills do not count, so a radio service with a logo is not taken for
// television.
bool has_picture(const Program& program)
{
    return std::any_of(program.streams.cbegin(), program.streams.cend(), [](const QJsonObject& stream) {
        return stream.value(QLatin1String("codec_type")).toString() == QLatin1String("video") && !is_still_picture(stream);
    });
}

// "2 (Two)", "2".
QString program_name(const Program& program)
{
    return program.title.isEmpty() ? QString::number(program.number)
                                   : QStringLiteral("%1 (%2)").arg(program.number).arg(program.title);
}

// "2 (Two: 720×576 picture, 1 sound track in fra)".
QString described(const Program& program)
{
    QStringList parts;
    int sound = 0;
    QStringList languages;
    for (const QJsonObject& stream : program.streams) {
        const QString type = stream.value(QLatin1String("codec_type")).toString();
        if (type == QLatin1String("video") && !is_still_picture(stream))
            parts << Words::tr("%1×%2 picture")
                         .arg(stream.value(QLatin1String("width")).toInt())
                         .arg(stream.value(QLatin1String("height")).toInt());
        if (type == QLatin1String("audio")) {
            ++sound;
            const QString language = stream.value(QLatin1String("tags")).toObject().value(QLatin1String("language")).toString();
            // Each language is named once and "und" not at all: two tracks in fra read "2 sound
            // tracks in fra".
            if (!language.isEmpty() && language != QLatin1String("und") && !languages.contains(language))
                languages << language;
        }
    }
    if (sound > 0)
        parts << (sound == 1 ? Words::tr("1 sound track") : Words::tr("%1 sound tracks").arg(sound))
                     + (languages.isEmpty() ? QString() : Words::tr(" in %1").arg(languages.join(QLatin1String(", "))));
    const QString what = parts.join(QLatin1String(", "));
    if (program.title.isEmpty())
        return what.isEmpty() ? QString::number(program.number) : QStringLiteral("%1 (%2)").arg(program.number).arg(what);
    // Title and description go in with one arg() call, so a "%3" within a title is not taken for a
    // placeholder.
    return what.isEmpty() ? program_name(program) : QStringLiteral("%1 (%2: %3)").arg(program.number).arg(program.title, what);
}

}  // namespace

ProgramChoice one_program(const MediaProbe& probe, std::optional<int> wanted, const QString& source)
{
    ProgramChoice choice;
    choice.probe = probe;
    const QList<Program> programs = programs_of(probe);
    // With fewer than two programmes there is nothing to separate, and the probe goes back whole.
    // The exception is a single programme whose number is not the one asked for: it goes on to the
    // refusal below.
    if (programs.size() < 2 && !(wanted && programs.size() == 1 && programs.first().number != *wanted))
        return choice;
    qsizetype chosen = -1;
    for (qsizetype i = 0; i < programs.size() && chosen < 0; ++i) {
        if (wanted ? programs[i].number == *wanted : has_picture(programs[i]))
            chosen = i;
    }
    // No programme has a picture: the first is taken, for its sound.
    if (chosen < 0 && !wanted)
        chosen = 0;
    // Reached only with `wanted` set, since the fallback above settles the other case; `*wanted`
    // relies on that.
    if (chosen < 0) {
        QStringList names;
        for (const Program& program : programs)
            names << program_name(program);
        choice.cause = Words::tr("Source '%1' holds no programme %2; it holds %3.")
                           .arg(source)
                           .arg(*wanted)
                           .arg(names.join(QLatin1String(", ")));
        return choice;
    }
    // The chosen programme's streams and those of none; another programme's are left.
    QSet<int> others;
    // Every programme's streams go in, then the chosen one's come out, so a stream that two
    // programmes share is kept. With programme 1 holding 0 and 1, programme 2 holding 1 and 2, and
    // 1 chosen, only 2 is left out; a stream 3 of no programme stays.
    for (qsizetype i = 0; i < programs.size(); ++i) {
        for (const QJsonObject& stream : programs[i].streams)
            others.insert(stream.value(QLatin1String("index")).toInt());
    }
    for (const QJsonObject& stream : programs[chosen].streams)
        others.remove(stream.value(QLatin1String("index")).toInt());
    QJsonArray kept;
    for (const QJsonValue& stream : probe.document.value(QLatin1String("streams")).toArray()) {
        if (!others.contains(stream.toObject().value(QLatin1String("index")).toInt()))
            kept.append(stream);
    }
    // Only "streams" is replaced. The streams keep their "index", which may no longer be their
    // position in the array.
    choice.probe.document.insert(QStringLiteral("streams"), kept);
    QStringList left;
    for (qsizetype i = 0; i < programs.size(); ++i) {
        if (i != chosen)
            left << described(programs[i]);
    }
    if (!left.isEmpty())
        choice.left = Words::tr("programme %1 converted; left out: programme %2 (--program chooses another)")
                          .arg(program_name(programs[chosen]), left.join(QLatin1String("; ")));
    return choice;
}

}  // namespace mezzanine
