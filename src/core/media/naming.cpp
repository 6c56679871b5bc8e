#include "naming.h"

#include "targets.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include "file_names.h"
#include "utils.h"
#include "translations.h"

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mezzanine {
namespace {

QString absolute_clean(const QString& path) { return absolute_name(path.isEmpty() ? QStringLiteral(".") : path); }

// The folder part of a path, by its text ("." where it has none).
QString folder_part(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
}

}  // namespace

namespace {

// `error`, and where the name holds what FAT and exFAT (cards, sticks, drives shared with other
// systems) take in none, that their file system may refuse it: they say only that the argument
// is invalid.
QString with_refused_name(const QString& error, const QString& path)
{
    static const QRegularExpression refused(QStringLiteral("[\\\\:*?\"<>|]"));
    if (const auto found = refused.match(path.section(QLatin1Char('/'), -1)); found.hasMatch())
        return Words::tr("%1; the folder's file system may refuse the '%2' in the name").arg(error, found.captured(0));
    return error;
}

}  // namespace

std::pair<QString, QString> split_extension(const QString& path)
{
    const qsizetype name_start = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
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
    return output_path_named(split_extension(file_name).first + suffix, input_file_path, output_dir, prefix, new_extension);
}

QString output_path_named(const QString& stem, const QString& input_file_path, const QString& output_dir,
                          const QString& prefix, const QString& new_extension)
{
    // A source's byte that is not UTF-8 is written %XX in its output's name: Resolve, like
    // every program that reads names as UTF-8, could not open the file named with it.
    QString name = writable_name(stem) + new_extension;
    // A source named ".mp4" would give a hidden output that no file manager shows.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);

    const QString input_dir = folder_part(input_file_path);
    if (absolute_clean(output_dir) == absolute_clean(input_dir))
        name = prefix + name;

    if (output_dir.isEmpty() || output_dir.endsWith(QLatin1Char('/')))
        return output_dir + name;
    return output_dir + QLatin1Char('/') + name;
}

bool path_taken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString first_free_path(const QString& base, const std::function<void(const QString&)>& on_taken,
                        const std::function<bool(const QString&)>& taken)
{
    QString candidate = base;
    const auto [stem, extension] = split_extension(base);
    for (int counter = 1; taken(candidate); ++counter) {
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
        if (!path_taken(candidate) || counter > 10'000) {
            if (error)
                *error = with_refused_name(file.errorString(), candidate);
            return false;
        }
        candidate = stem + QLatin1Char('_') + QString::number(counter) + extension;
        if (on_taken)
            on_taken(candidate);
    }
}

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
    int failure = errno;
    // Some file systems know no RENAME_NOREPLACE; a hard link fails on a taken name too.
    if (failure == EINVAL || failure == ENOSYS) {
        if (::link(source.constData(), target.constData()) == 0) {
            ::unlink(source.constData());
            return true;
        }
        failure = errno;
        // Nor hard links (FAT through FUSE, some network file systems): the name is taken
        // first by an exclusive create, and the file renamed over that empty file of its own.
        if (failure == EPERM || failure == EOPNOTSUPP || failure == ENOSYS || failure == EMLINK) {
            const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                failure = errno;
            } else {
                ::close(fd);
                if (::rename(source.constData(), target.constData()) == 0)
                    return true;
                failure = errno;
                ::unlink(target.constData());
            }
        }
    }
    if (error)
        *error = failure == EEXIST ? Words::tr("the name is taken") : with_refused_name(system_error_text(failure), to);
    return false;
}

std::optional<QString> move_to_first_free(const QString& from, const QString& base, QString* error)
{
    const auto [stem, extension] = split_extension(base);
    QString candidate = base;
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
        *error = Words::tr("every name is taken");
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

bool is_own_output_name(const QString& name)
{
    // Every target's finished name, and what a stopped run keeps of one.
    static const QRegularExpression ours = [] {
        QStringList finished;
        QStringList extensions;
        for (const OutputForm& form : output_forms()) {
            finished << QRegularExpression::escape(form.suffix) + QStringLiteral("(_\\d+)*") + QRegularExpression::escape(form.ext);
            extensions << QRegularExpression::escape(form.ext.mid(1));
        }
        extensions.removeDuplicates();
        return QRegularExpression(QStringLiteral("(%1|\\.incomplete(_\\d+)*\\.(%2))$")
                                      .arg(finished.join(QLatin1Char('|')), extensions.join(QLatin1Char('|'))),
                                  QRegularExpression::CaseInsensitiveOption);
    }();
    return ours.match(name).hasMatch();
}

namespace {

// A folder by what it is, not by how it was named.
using FolderId = std::pair<dev_t, ino_t>;

void walk(const QByteArray& dir, const QSet<FolderId>& skipped, const QStringList& patterns, FolderWalk& found,
          const std::function<void(const QString&)>& entering)
{
    if (entering)
        entering(name_from_bytes(dir));
    DIR* listing = ::opendir(dir.constData());
    if (!listing) {
        // The system's own words for the cause, in English whatever the locale.
        found.problems << Words::tr("The folder '%1' cannot be read (%2); its files are left out.")
                              .arg(escape_control_characters(name_from_bytes(dir)), QString::fromLatin1(::strerrordesc_np(errno)));
        return;
    }
    QList<QByteArray> folders;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        // Hidden entries are nobody's footage: work files, downloads under way, a sync
        // tool's temporary copies.
        if (name.startsWith('.'))
            continue;
        const QByteArray path = dir.endsWith('/') ? dir + name : dir + '/' + name;
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            // A download tool's unpacking under way (SABnzbd, NZBGet) is no footage yet.
            if (!skipped.contains({info.st_dev, info.st_ino}) && !name.startsWith("_UNPACK_"))
                folders << path;
            continue;
        }
        // A link to a file counts as the file; a link to a folder is not followed.
        if (S_ISLNK(info.st_mode) && (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)))
            continue;
        // A name whose bytes are not UTF-8 is kept as it is (file_names.h).
        const QString text = name_from_bytes(name);
        if (!patterns.contains(QFileInfo(text).suffix().toLower()) || is_own_output_name(text))
            continue;
        found.files << name_from_bytes(path);
    }
    ::closedir(listing);
    for (const QByteArray& folder : folders)
        walk(folder, skipped, patterns, found, entering);
}

}  // namespace

FolderWalk walk_video_folder(const QString& dir, const QStringList& left_out, const std::function<void(const QString&)>& entering)
{
    FolderWalk found;
    QSet<FolderId> skipped;
    for (const QString& folder : left_out) {
        struct stat info {};
        if (!folder.isEmpty() && ::stat(bytes_of_name(folder).constData(), &info) == 0)
            skipped.insert({info.st_dev, info.st_ino});
    }
    struct stat root {};
    if (::stat(bytes_of_name(dir).constData(), &root) == 0 && skipped.contains({root.st_dev, root.st_ino}))
        return found;
    QStringList patterns;
    for (const QString& extension : VIDEO_EXTENSIONS)
        patterns << extension;
    walk(bytes_of_name(dir), skipped, patterns, found, entering);
    std::sort(found.files.begin(), found.files.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return found;
}

QStringList video_files_in(const QString& dir) { return walk_video_folder(dir).files; }

QString tree_below(const QString& root, const QString& file)
{
    const QString relative = QDir(absolute_name(root)).relativeFilePath(folder_part(absolute_name(file)));
    return relative == QLatin1String(".") ? QString() : writable_name(relative);
}

}  // namespace mezzanine
