// What the tests of tests/core/job/test_job*.cpp share: a record of what a job says, one source
// run alone, the probes a run made, and what ffmpeg finds in a file.
#pragma once

#include "job.h"
#include "support.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include <sys/file.h>
#include <sys/stat.h>

using namespace mezzanine;
using namespace testing_support;

namespace job_fixture {

// What a job reported, in the order it arrived on this thread.
struct Record : QObject {
    explicit Record(Job& job)
    {
        connect(&job, &Job::stage_changed, this, [this](int index, Stage stage) {
            events << QStringLiteral("%1 %2").arg(index).arg(stage_name(stage));
        });
        connect(&job, &Job::progress_changed, this, [this](int index, const JobProgress& progress) {
            progress_of[index] << progress;
        });
        connect(&job, &Job::item_finished, this, [this](int index, const Outcome& outcome) {
            events << QStringLiteral("%1 %2").arg(index).arg(kind_name(outcome.kind));
            outcomes << outcome;
        });
        connect(&job, &Job::finished, this, [this] { finished = true; });
        connect(&job, &Job::message, this, [this](int, const Message& message) { messages << message.text; });
    }

    static QString stage_name(Stage stage)
    {
        switch (stage) {
        case Stage::Downloading: return QStringLiteral("downloading");
        case Stage::Probing: return QStringLiteral("probing");
        case Stage::Converting: return QStringLiteral("converting");
        }
        return {};
    }
    static QString kind_name(Outcome::Kind kind)
    {
        switch (kind) {
        case Outcome::Kind::Converted: return QStringLiteral("converted");
        case Outcome::Kind::Failed: return QStringLiteral("failed");
        case Outcome::Kind::Cancelled: return QStringLiteral("cancelled");
        }
        return {};
    }

    QStringList events;
    QList<Outcome> outcomes;
    QStringList messages;
    QHash<int, QList<JobProgress>> progress_of;
    bool finished = false;
};

// A job of one source, run to its end: its outcome and what it said on the way (no outcome
// when it did not end).
struct Ended {
    std::optional<Outcome> outcome;
    QStringList messages;
};
inline Ended run_one(const QString& source, const JobOptions& options)
{
    Job job({source}, options);
    Record record(job);
    job.start();
    if (!QTest::qWaitFor([&] { return record.finished; }, 60'000) || record.outcomes.isEmpty())
        return {};
    return {record.outcomes[0], record.messages};
}

// How many times ffprobe looked at a source's streams (the check of an output is not
// counted, nor a look at the first frames where the streams leave a question).
inline int probe_runs(const QString& log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    int runs = 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        runs += line.contains("-show_streams") && !line.contains("_DR_compatible") ? 1 : 0;
    return runs;
}

// The names of this process's threads that begin with `prefix`, sorted.
inline QStringList threads_named(const QString& prefix)
{
    QStringList names;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly)) {
            const QString name = QString::fromUtf8(comm.readAll()).trimmed();
            if (name.startsWith(prefix))
                names << name;
        }
    }
    names.sort();
    return names;
}

// The checksum of every video packet, in order.
inline QStringList packet_sums(const QString& path)
{
    QStringList sums;
    for (const QString& line : ffmpeg_says(path, {"-map", "0:v", "-c", "copy", "-f", "framemd5", "-"}).split('\n')) {
        if (line.startsWith("0,"))
            sums << line.section(',', -1).trimmed();
    }
    return sums;
}

inline QString tag_of(const QJsonObject& stream, const char* key)
{
    return stream.value("tags").toObject().value(QLatin1String(key)).toString();
}

}  // namespace job_fixture

using namespace job_fixture;
