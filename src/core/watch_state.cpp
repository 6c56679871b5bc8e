/*
 * Keeps, for one pair of watched folder and output folder, a table of sources that failed, and
 * mirrors it in a JSON file. A source counts as failed before only while its size and time of
 * change match the recorded ones. Recording or forgetting a failure changes the table first and
 * then rewrites the file from it, so load() has to come first: a save without it would drop the
 * entries of earlier runs.
 */
#include "watch_state.h"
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

namespace mezzanine {

WatchState::WatchState(const QString& state_dir, const QString& folder, const QString& output_dir)
    : folder_(QFileInfo(folder).absoluteFilePath()), output_dir_(QFileInfo(output_dir).absoluteFilePath())
{
    // One file for each pair of folders: the name tells which, and stays short.
    const QByteArray both = (folder_ + QLatin1Char('\n') + output_dir_).toUtf8();
    // The first 16 hex digits are 64 bits of the hash, enough to tell apart folders that share a
    // last name.
    const QString key = QString::fromLatin1(QCryptographicHash::hash(both, QCryptographicHash::Sha256).toHex().left(16));
    // The root folder "/" has no last name.
    const QString base = QFileInfo(folder_).fileName().isEmpty() ? QStringLiteral("root") : QFileInfo(folder_).fileName();
    // A folder /media/Talks gives "watch-Talks-" plus the key. Both values go into one arg() call,
    // so a "%2" in a folder's name stays as it is.
    file_ = QDir(state_dir).filePath(QStringLiteral("watch-%1-%2.json").arg(base.left(40), key));
}

// Leaves the cause empty for the caller to fill in.
std::optional<WatchState::Failure> WatchState::as_it_is(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    return Failure{info.size(), info.lastModified().toMSecsSinceEpoch(), QString()};
}

std::optional<QString> WatchState::load()
{
    failures_.clear();
    QFile in(file_);
    if (!in.exists())
        return std::nullopt;
    QJsonParseError error{};
    // A file that cannot be opened gives an empty document and no parse error; the test for the
    // "failed" array then treats it as damaged.
    const QJsonDocument document = in.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(in.readAll(), &error) : QJsonDocument();
    const QJsonObject root = document.object();
    if (error.error != QJsonParseError::NoError || !root.value(QLatin1String("failed")).isArray()) {
        in.close();
        const QString aside = file_ + QStringLiteral(".damaged");
        // QFile::rename does not replace an existing file, so an earlier damaged copy has to go
        // first.
        QFile::remove(aside);
        QFile::rename(file_, aside);
        return Words::tr("The watch's memory '%1' was damaged; it is set aside as '%2', and failed sources will be "
                              "tried again.")
            .arg(file_, aside);
    }
    for (const QJsonValue& entry : root.value(QLatin1String("failed")).toArray()) {
        const QJsonObject one = entry.toObject();
        const QString path = one.value(QLatin1String("path")).toString();
        if (path.isEmpty())
            continue;
        // A missing size becomes -1, which matches no real file, so that source is tried again.
        failures_.insert(path, Failure{qint64(one.value(QLatin1String("size")).toDouble(-1)),
                                       qint64(one.value(QLatin1String("modified_ms")).toDouble()),
                                       one.value(QLatin1String("cause")).toString()});
    }
    return std::nullopt;
}

std::optional<QString> WatchState::failed_before(const QString& path) const
{
    const auto failure = failures_.constFind(path);
    if (failure == failures_.cend())
        return std::nullopt;
    const std::optional<Failure> now = as_it_is(path);
    if (!now || now->size != failure->size || now->modified_ms != failure->modified_ms)
        return std::nullopt;
    return failure->cause;
}

std::optional<QString> WatchState::record_failure(const QString& path, const QString& cause)
{
    std::optional<Failure> now = as_it_is(path);
    if (!now)
        return std::nullopt;
    now->cause = cause;
    failures_.insert(path, *now);
    // If the write fails the table still holds the entry, and the next save that succeeds includes
    // it.
    return save();
}

std::optional<QString> WatchState::forget(const QString& path)
{
    // A source without a recorded failure costs no write.
    if (!failures_.remove(path))
        return std::nullopt;
    return save();
}

std::optional<QString> WatchState::save() const
{
    QJsonArray failed;
    for (auto it = failures_.cbegin(); it != failures_.cend(); ++it) {
        failed.append(QJsonObject{{QStringLiteral("path"), it.key()},
                                  {QStringLiteral("size"), double(it->size)},
                                  {QStringLiteral("modified_ms"), double(it->modified_ms)},
                                  {QStringLiteral("cause"), it->cause}});
    }
    const QJsonObject root{{QStringLiteral("folder"), folder_}, {QStringLiteral("output_dir"), output_dir_},
                           {QStringLiteral("failed"), failed}};
    make_private_dir(QFileInfo(file_).absolutePath());
    // Written beside and renamed over: a crash leaves the old file or the new one. It names
    // the user's files: the user's alone.
    QSaveFile out(file_);
    // Permissions are narrowed before any content is written.
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || out.write(QJsonDocument(root).toJson()) < 0 || !out.commit())
        return Words::tr("Could not write the watch's memory '%1': %2.").arg(file_, out.errorString());
    return std::nullopt;
}

}  // namespace mezzanine
