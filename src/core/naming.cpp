/*
 * Builds, splits, tests and claims the paths that media files are read from and written to.
 * Numbered names come from one scheme: split_extension cuts the wanted name once, and a counter
 * goes between stem and extension until a name is free. first_free_path only looks, so its answer
 * can be taken a moment later; open_new_file and move_to_first_free let the file system decide in
 * the same step that creates or renames. The rest finds videos under a folder and gives their
 * place below it.
 */
#include "naming.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace mezzanine {
namespace {

// An empty path means the current folder. The cleaning works on the text alone, so two spellings
// of one folder compare equal, but a symbolic link and its target do not.
QString absolute_clean(const QString& path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(path.isEmpty() ? QStringLiteral(".") : path));
}

}  // namespace

// With the protocol spelled out, ffmpeg cannot read a colon in a name such as "a:b.mov" as a
// protocol, nor a leading dash as an option.
QString media_path_argument(const QString& path)
{
    return QStringLiteral("file:") + absolute_clean(path);
}

// The extension keeps its dot, so the two parts joined always give the path back: "a/b.tar.gz"
// splits into "a/b.tar" and ".gz".
std::pair<QString, QString> split_extension(const QString& path)
{
    const qsizetype name_start = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // Covers no dot at all (-1), a dot in a folder's name, and a single dot that leads the name.
    if (dot <= name_start)
        return {path, QString()};
    // Dots that lead the name do not start an extension: "..a" has none.
    for (qsizetype i = name_start; i < dot; ++i) {
        if (path.at(i) != QLatin1Char('.'))
            return {path.left(dot), path.mid(dot)};
    }
    return {path, QString()};
}

QString generate_output_path(const QString& input_file_path, const QString& output_dir, const QString& suffix,
                             const QString& prefix, const QString& new_extension)
{
    const QString file_name = input_file_path.section(QLatin1Char('/'), -1);
    QString name = split_extension(file_name).first + suffix + new_extension;
    // A source named ".mp4" would give a hidden output that no file manager shows.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);

    const QString input_dir = QFileInfo(input_file_path).path();
    // The prefix is added only beside the source, and after the leading dots are stripped, so a
    // prefix's own dot would stay.
    if (absolute_clean(output_dir) == absolute_clean(input_dir))
        name = prefix + name;

    // An empty folder gets no slash, which would turn "clip.mov" into "/clip.mov".
    if (output_dir.isEmpty() || output_dir.endsWith(QLatin1Char('/')))
        return output_dir + name;
    return output_dir + QLatin1Char('/') + name;
}

bool path_taken(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, yet that name is occupied too.
    return info.exists() || info.isSymLink();
}

QString first_free_path(const QString& base, const std::function<void(const QString&)>& on_taken,
                        const std::function<bool(const QString&)>& taken)
{
    QString candidate = base;
    const auto [stem, extension] = split_extension(base);
    for (int counter = 1; taken(candidate); ++counter) {
        // Built from the stem each time, so "clip.mp4" leads to "clip_1.mp4", then "clip_2.mp4".
        // The callback hears the name to be tried next, not the one found taken.
        candidate = stem + QLatin1Char('_') + QString::number(counter) + extension;
        if (on_taken)
            on_taken(candidate);
    }
    return candidate;
}

bool open_new_file(QFile& file, const QString& base, const std::function<void(const QString&)>& on_taken,
                   QString* error)
{
    const auto [stem, extension] = split_extension(base);
    QString candidate = base;
    for (int counter = 1;; ++counter) {
        file.setFileName(candidate);
        // NewOnly is O_CREAT | O_EXCL: it never follows a link standing at the name.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        // A failure on a name nobody holds has another cause, such as a missing folder, and no
        // further number would cure it.
        if (!path_taken(candidate) || counter > 10'000) {
            if (error)
                *error = file.errorString();
            return false;
        }
        candidate = stem + QLatin1Char('_') + QString::number(counter) + extension;
        if (on_taken)
            on_taken(candidate);
    }
}

// The file closes on return but stays on disk, empty, and so holds the name for the caller.
std::optional<QString> claim_new_file(const QString& base, QString* error)
{
    QFile file;
    if (!open_new_file(file, base, {}, error))
        return std::nullopt;
    return file.fileName();
}

bool move_without_replacing(const QString& from, const QString& to, QString* error)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Kept at once, since a later call may overwrite errno.
    int failure = errno;
    // Some file systems know no RENAME_NOREPLACE; a hard link fails on a taken name too.
    if (failure == EINVAL || failure == ENOSYS) {
        if (::link(source.constData(), target.constData()) == 0) {
            ::unlink(source.constData());
            return true;
        }
        failure = errno;
    }
    if (error)
        *error = failure == EEXIST ? QStringLiteral("the name is taken") : QString::fromLocal8Bit(std::strerror(failure));
    return false;
}

std::optional<QString> move_to_first_free(const QString& from, const QString& base, QString* error)
{
    const auto [stem, extension] = split_extension(base);
    QString candidate = base;
    // Tries the base itself, then "_1" to "_9999".
    for (int counter = 1; counter <= 10'000; ++counter) {
        QString move_error;
        if (move_without_replacing(from, candidate, &move_error))
            return candidate;
        if (!path_taken(candidate)) {
            if (error)
                *error = move_error;
            return std::nullopt;
        }
        candidate = stem + QLatin1Char('_') + QString::number(counter) + extension;
    }
    if (error)
        *error = QStringLiteral("every name is taken");
    return std::nullopt;
}

QString join_path(const QString& dir, const QString& name)
{
    if (dir.endsWith(QLatin1Char('/')))
        return dir + name;
    return dir + QLatin1Char('/') + name;
}

bool is_web_address(const QString& source)
{
    return source.startsWith(QLatin1String("http://")) || source.startsWith(QLatin1String("https://"));
}

const QStringList VIDEO_EXTENSIONS{
    QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("mkv"), QStringLiteral("webm"),
    QStringLiteral("mov"), QStringLiteral("avi"), QStringLiteral("mts"), QStringLiteral("m2ts"),
    QStringLiteral("ts"),  QStringLiteral("mpg"), QStringLiteral("mpeg"), QStringLiteral("wmv"),
    QStringLiteral("flv"), QStringLiteral("3gp"), QStringLiteral("mxf"), QStringLiteral("ogv"),
    QStringLiteral("dv"),  QStringLiteral("vob")};

QStringList video_files_in(const QString& dir)
{
    QStringList patterns;
    for (const QString& extension : VIDEO_EXTENSIONS)
        patterns << QStringLiteral("*.") + extension;
    QStringList files;
    // Name filters ignore case by default, so "CLIP.MOV" is found too; linked folders are not
    // entered.
    QDirIterator it(dir, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    std::sort(files.begin(), files.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return files;
}

// For root "/in", "/in/day1/a.mov" gives "day1", and a file directly in the root gives an empty
// string.
QString tree_below(const QString& root, const QString& file)
{
    const QString relative = QDir(root).relativeFilePath(QFileInfo(file).absolutePath());
    return relative == QLatin1String(".") ? QString() : relative;
}

}  // namespace mezzanine
