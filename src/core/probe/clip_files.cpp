/*
 * Ties the separate OP-Atom files of one clip together by comparing the material package that
 * ffprobe reports for them. Both public functions get a file's answer through the same ffprobe
 * helper, then test its package and stream types. One starts from a picture's answer, searches the
 * folders around it and appends matching audio streams; the other filters a file list so that such
 * sound is not taken twice. No state is kept between calls, so files are probed afresh each time.
 */
#include "clip_files.h"

#include "config.h"
#include "utils.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <optional>

namespace mezzanine {
namespace {

// SMPTE 390M's label, as ffprobe gives it ("060e2b34.04010102.0d010201.10030000"): the
// operational pattern's kind is its 13th byte, 0x10 for OP-Atom.
bool is_opatom(const QJsonObject& tags)
{
    const QString pattern = tags.value(QLatin1String("operational_pattern_ul")).toString();
    return pattern.startsWith(QLatin1String("060e2b34.")) && pattern.section(QLatin1Char('.'), 3, 3).startsWith(QLatin1String("10"));
}

// ffprobe's answer for a file: its streams and container, or nothing. Empty when stopped.
std::optional<QJsonObject> answer_of(const QString& path, const ToolOptions& options, bool* stopped)
{
    const QStringList command = QStringList{config::FFPROBE_PATH} + config::FFPROBE_GLOBAL_OPTIONS
                                + QStringList{QStringLiteral("-show_streams"), QStringLiteral("-show_format"),
                                              QStringLiteral("-of"), QStringLiteral("json"), media_path_argument(path)};
    try {
        const ToolOutcome outcome = run_tool(command, options);
        if (outcome.status == ToolStatus::Stopped && stopped)
            *stopped = true;
        if (outcome.status != ToolStatus::Completed)
            return std::nullopt;
        // Output that is not a JSON object becomes an empty object here, not nullopt; it names no
        // package, so the callers pass over it all the same.
        return QJsonDocument::fromJson(outcome.stdout_text.toUtf8()).object();
    } catch (const ToolError&) {
        return std::nullopt;
    }
}

bool holds(const QJsonObject& answer, const QString& type)
{
    const QJsonArray streams = answer.value(QLatin1String("streams")).toArray();
    return std::any_of(streams.cbegin(), streams.cend(), [&](const QJsonValue& stream) {
        return stream.toObject().value(QLatin1String("codec_type")).toString() == type;
    });
}

bool is_mxf_name(const QString& name) { return QFileInfo(name).suffix().compare(QLatin1String("mxf"), Qt::CaseInsensitive) == 0; }

// The MXF files beside `path` and in its folder's sibling folders, `path` itself left out, in
// name order.
QStringList neighbours(const QString& path)
{
    const QFileInfo picture(path);
    // The picture's own folder goes first, so name order holds within a folder and among the
    // siblings, not over the whole list. At a filesystem root cdUp() fails and this folder is the
    // only one searched.
    QStringList folders{picture.absolutePath()};
    QDir parent(picture.absolutePath());
    if (parent.cdUp()) {
        for (const QString& sibling : parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString folder = parent.filePath(sibling);
            // Already listed above: a second entry would bring its sound files, and their streams,
            // in twice.
            if (folder != picture.absolutePath())
                folders << folder;
        }
    }
    QStringList files;
    for (const QString& folder : folders) {
        for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
            const QString file = QDir(folder).filePath(name);
            if (is_mxf_name(name) && QFileInfo(file) != picture)
                files << file;
        }
    }
    return files;
}

}  // namespace

QString opatom_package(const QJsonObject& answer)
{
    const QJsonObject tags = answer.value(QLatin1String("format")).toObject().value(QLatin1String("tags")).toObject();
    return is_opatom(tags) ? tags.value(QLatin1String("material_package_umid")).toString() : QString();
}

bool gather_clip_sound(QJsonObject& answer, const QString& path, const ToolOptions& options)
{
    const QString package = opatom_package(answer);
    // Nothing to gather counts as success. An answer that already holds audio is left alone, so a
    // second call does not add the same streams again.
    if (package.isEmpty() || !holds(answer, QStringLiteral("video")) || holds(answer, QStringLiteral("audio")))
        return true;
    const QStringList near = neighbours(path);
    const QString stem = QFileInfo(path).completeBaseName();
    QStringList named;
    QStringList others;
    // With picture 0001AB.MXF, 0001AB00.MXF goes to `named` and 0002CD00.MXF to `others`.
    for (const QString& file : near)
        (QFileInfo(file).completeBaseName().startsWith(stem, Qt::CaseInsensitive) ? named : others) << file;
    QJsonArray streams = answer.value(QLatin1String("streams")).toArray();
    int next_index = 0;
    // One past the highest index in use: a lone picture stream at 0 gives the first two sound
    // streams 1 and 2.
    for (const QJsonValue& stream : streams)
        next_index = std::max(next_index, stream.toObject().value(QLatin1String("index")).toInt() + 1);
    bool found = false;
    for (const QStringList& candidates : {named, others}) {
        for (const QString& file : candidates) {
            bool stopped = false;
            const auto sound = answer_of(file, options, &stopped);
            // `answer` is not written until the loops are done, so a stop leaves it as it was,
            // without half of the channels.
            if (stopped)
                return false;
            if (!sound || opatom_package(*sound) != package || holds(*sound, QStringLiteral("video")))
                continue;
            for (const QJsonValue& value : sound->value(QLatin1String("streams")).toArray()) {
                QJsonObject stream = value.toObject();
                if (stream.value(QLatin1String("codec_type")).toString() != QLatin1String("audio"))
                    continue;
                // Must be read before the next line overwrites "index" with the number in the
                // joined answer.
                stream.insert(QStringLiteral("file_index"), stream.value(QLatin1String("index")));
                stream.insert(QStringLiteral("index"), next_index++);
                stream.insert(QStringLiteral("file"), file);
                streams.append(stream);
                found = true;
            }
        }
        // Tested after a whole group, so that all its matching channels are taken; a match by name
        // spares an ffprobe run on each of the others.
        if (found)
            break;
    }
    answer.insert(QStringLiteral("streams"), streams);
    return true;
}

QStringList without_clip_sound(const QStringList& files)
{
    struct Seen {
        QString package;
        bool picture = false;
    };
    QHash<QString, Seen> seen;
    QSet<QString> pictured;
    // All files are probed before any is judged, since a sound file may be listed ahead of its
    // picture.
    for (const QString& file : files) {
        if (!is_mxf_name(file))
            continue;
        ToolOptions options;
        options.idle_limit = std::chrono::milliseconds(config::IDLE_LIMIT_MS);
        const auto answer = answer_of(file, options, nullptr);
        // A file that gives no answer or no package stays out of `seen`, and is therefore kept as
        // a source below.
        if (!answer)
            continue;
        const Seen one{opatom_package(*answer), holds(*answer, QStringLiteral("video"))};
        if (one.package.isEmpty())
            continue;
        seen.insert(file, one);
        if (one.picture)
            pictured.insert(one.package);
    }
    QStringList sources;
    for (const QString& file : files) {
        const auto it = seen.constFind(file);
        // Given sound of package P, picture of P and sound of Q, the last two are kept, in the
        // order given: Q has no picture here to bring its sound along.
        if (it == seen.cend() || it->picture || !pictured.contains(it->package))
            sources << file;
    }
    return sources;
}

}  // namespace mezzanine
