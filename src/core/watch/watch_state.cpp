#include "watch_state.h"
#include "file_names.h"
#include "translations.h"
#include "utils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

#include <unistd.h>

namespace mezzanine {

WatchState::WatchState(const QString& state_dir, const QString& folder, const QString& output_dir)
    : folder_(absolute_name(folder)), output_dir_(QFileInfo(output_dir).absoluteFilePath())
{
    // One file for each pair of folders: the name tells which, and stays short.
    const QByteArray both = bytes_of_name(folder_ + QLatin1Char('\n') + output_dir_);
    const QString key = QString::fromLatin1(QCryptographicHash::hash(both, QCryptographicHash::Sha256).toHex().left(16));
    const QString name = folder_.section(QLatin1Char('/'), -1);
    const QString base = name.isEmpty() ? QStringLiteral("root") : writable_name(name);
    file_ = QDir(state_dir).filePath(QStringLiteral("watch-%1-%2.json").arg(base.left(40), key));
}

std::optional<WatchState::Failure> WatchState::as_it_is(const QString& path)
{
    const QFileInfo info(openable_path(path));
    if (!info.isFile())
        return std::nullopt;
    return Failure{info.size(), info.lastModified().toMSecsSinceEpoch(), QString(), false};
}

namespace {

// More than any watch's memory holds: a million sources' lines.
constexpr qint64 MOST_MEMORY_BYTES = 256LL * 1024 * 1024;

// A source's path in a line: as text, and where its name holds bytes that are not UTF-8
// (which JSON's text cannot carry), as text a person reads beside the bytes themselves in hex,
// from which it is read back as it was.
QJsonObject with_path(QJsonObject entry, const QString& path)
{
    if (!holds_raw_bytes(path)) {
        entry.insert(QStringLiteral("path"), path);
        return entry;
    }
    entry.insert(QStringLiteral("path"), readable_name(path));
    entry.insert(QStringLiteral("path_bytes"), QString::fromLatin1(bytes_of_name(path).toHex()));
    return entry;
}

QString path_in(const QJsonObject& entry)
{
    if (const QJsonValue bytes = entry.value(QLatin1String("path_bytes")); bytes.isString())
        return name_from_bytes(QByteArray::fromHex(bytes.toString().toLatin1()));
    return entry.value(QLatin1String("path")).toString();
}

QJsonObject entry_of(const QString& path, qint64 size, qint64 modified_ms, const QString& cause, bool for_now)
{
    QJsonObject entry = with_path({{QStringLiteral("size"), double(size)},
                                   {QStringLiteral("modified_ms"), double(modified_ms)},
                                   {QStringLiteral("cause"), readable_name(cause)}},
                                  path);
    if (for_now)
        entry.insert(QStringLiteral("for_now"), true);
    return entry;
}

QJsonObject converted_entry(const QString& path, const WatchState::Converted& converted)
{
    return with_path({{QStringLiteral("size"), double(converted.stamp.size)},
                      {QStringLiteral("modified_ms"), double(converted.stamp.modified_ms)},
                      {QStringLiteral("sample"), converted.stamp.sample},
                      {QStringLiteral("converted"), converted.output}},
                     path);
}

QByteArray line_of(const QJsonObject& entry) { return QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n'; }

}  // namespace

std::optional<QString> WatchState::load()
{
    failures_.clear();
    converted_.clear();
    journal_lines_ = 0;
    // Never followed through a link nor waited on; what is not a file of its own at the
    // name (a link, a FIFO, a folder, one too large to be a memory) is set aside as damage.
    QString unreadable;
    const std::optional<QByteArray> read = read_state_file(file_, MOST_MEMORY_BYTES, &unreadable);
    if (!read && unreadable.isEmpty())
        return std::nullopt;
    const QByteArray content = read.value_or(QByteArray());
    const auto set_aside = [this] {
        const QString aside = file_ + QStringLiteral(".damaged");
        QFile::remove(aside);
        QFile::rename(file_, aside);
        return Words::tr("The watch's memory '%1' was damaged; it is set aside as '%2', and failed sources will be "
                         "tried again.")
            .arg(file_, aside);
    };
    const auto take = [this](const QJsonObject& one) {
        const QString path = path_in(one);
        if (path.isEmpty())
            return;
        if (one.value(QLatin1String("forget")).toBool()) {
            failures_.remove(path);
            return;
        }
        if (one.contains(QLatin1String("converted"))) {
            converted_.insert(path, Converted{Stamp{qint64(one.value(QLatin1String("size")).toDouble(-1)),
                                                    qint64(one.value(QLatin1String("modified_ms")).toDouble()),
                                                    one.value(QLatin1String("sample")).toString()},
                                              one.value(QLatin1String("converted")).toString()});
            return;
        }
        failures_.insert(path, Failure{qint64(one.value(QLatin1String("size")).toDouble(-1)),
                                       qint64(one.value(QLatin1String("modified_ms")).toDouble()),
                                       one.value(QLatin1String("cause")).toString(),
                                       one.value(QLatin1String("for_now")).toBool()});
    };
    if (!read)
        return set_aside();
    // The memory of an earlier version: one object with every failure in it.
    QJsonParseError error{};
    const QJsonDocument whole = QJsonDocument::fromJson(content, &error);
    if (error.error == QJsonParseError::NoError && whole.isObject() && whole.object().value(QLatin1String("failed")).isArray()) {
        for (const QJsonValue& entry : whole.object().value(QLatin1String("failed")).toArray())
            take(entry.toObject());
        return compact();
    }
    // A journal: a line for each change. A crash may leave its last line cut short, which is
    // passed over; a bad line before it is damage.
    const QList<QByteArray> lines = content.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        const QJsonDocument line = QJsonDocument::fromJson(lines[i], &error);
        if (error.error != QJsonParseError::NoError || !line.isObject()) {
            if (i == lines.size() - 1 && journal_lines_ > 0)
                break;
            failures_.clear();
            converted_.clear();
            return set_aside();
        }
        ++journal_lines_;
        take(line.object());
    }
    if (!content.isEmpty() && !content.endsWith('\n'))
        return compact();
    return std::nullopt;
}

std::optional<QString> WatchState::failed_before(const QString& path) const
{
    const auto failure = failures_.constFind(path);
    if (failure == failures_.cend() || failure->for_now)
        return std::nullopt;
    const std::optional<Failure> now = as_it_is(path);
    if (!now || now->size != failure->size || now->modified_ms != failure->modified_ms)
        return std::nullopt;
    return failure->cause;
}

std::optional<QString> WatchState::record_failure(const QString& path, const QString& cause, bool for_now)
{
    std::optional<Failure> now = as_it_is(path);
    if (!now)
        return std::nullopt;
    now->cause = cause;
    now->for_now = for_now;
    failures_.insert(path, *now);
    return append(line_of(entry_of(path, now->size, now->modified_ms, cause, for_now)));
}

std::optional<QString> WatchState::forget(const QString& path)
{
    if (!failures_.remove(path))
        return std::nullopt;
    return append(line_of(with_path({{QStringLiteral("forget"), true}}, path)));
}

namespace {

// SHA-256 of the size and of 64 KiB at the start, the middle and the end of the file.
QString content_sample(const QString& path, qint64 size)
{
    constexpr qint64 piece = 64 * 1024;
    QFile file(openable_path(path));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(size));
    for (const qint64 at : {qint64(0), std::max<qint64>(0, size / 2 - piece / 2), std::max<qint64>(0, size - piece)}) {
        if (!file.seek(at))
            return QString();
        hash.addData(file.read(piece));
    }
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace

bool WatchState::Stamp::same_file_as(const Stamp& other) const
{
    if (size != other.size)
        return false;
    if (!sample.isEmpty() && !other.sample.isEmpty())
        return sample == other.sample;
    return modified_ms == other.modified_ms;
}

std::optional<WatchState::Stamp> WatchState::stamp_of(const QString& path)
{
    const auto now = as_it_is(path);
    if (!now)
        return std::nullopt;
    return Stamp{now->size, now->modified_ms, content_sample(path, now->size)};
}

std::optional<WatchState::Converted> WatchState::converted(const QString& path) const
{
    const auto found = converted_.constFind(path);
    if (found == converted_.cend())
        return std::nullopt;
    return *found;
}

std::optional<QString> WatchState::record_converted(const QString& path, const Stamp& stamp, const QString& output)
{
    if (const auto known = converted_.constFind(path); known != converted_.cend() && known->stamp == stamp && known->output == output)
        return std::nullopt;
    converted_.insert(path, Converted{stamp, output});
    return append(line_of(converted_entry(path, Converted{stamp, output})));
}

std::optional<QString> WatchState::append(const QByteArray& line)
{
    // Written again whole, short, once most of its lines are of the past.
    if (journal_lines_ >= 2 * (failures_.size() + converted_.size()) + 100)
        return compact();
    make_private_dir(QFileInfo(file_).absolutePath());
    QString problem;
    const int fd = open_state_file_to_append(file_, &problem);
    if (fd < 0)
        return Words::tr("Could not write the watch's memory '%1': %2.").arg(file_, problem);
    QFile out;
    if (!out.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Words::tr("Could not write the watch's memory '%1': %2.").arg(file_, out.errorString());
    }
    if (out.write(line) != line.size() || !out.flush())
        return Words::tr("Could not write the watch's memory '%1': %2.").arg(file_, out.errorString());
    ++journal_lines_;
    return std::nullopt;
}

std::optional<QString> WatchState::compact()
{
    QByteArray content;
    for (auto it = failures_.cbegin(); it != failures_.cend(); ++it)
        content += line_of(entry_of(it.key(), it->size, it->modified_ms, it->cause, it->for_now));
    for (auto it = converted_.cbegin(); it != converted_.cend(); ++it)
        content += line_of(converted_entry(it.key(), *it));
    make_private_dir(QFileInfo(file_).absolutePath());
    // Written beside and renamed over: a crash leaves the old file or the new one. It names
    // the user's files: the user's alone.
    // A link at its name is replaced, never written through (a saved file follows links).
    if (QFileInfo(file_).isSymLink())
        QFile::remove(file_);
    QSaveFile out(file_);
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || out.write(content) != content.size() || !out.commit())
        return Words::tr("Could not write the watch's memory '%1': %2.").arg(file_, out.errorString());
    journal_lines_ = failures_.size() + converted_.size();
    return std::nullopt;
}

}  // namespace mezzanine
