// What the tests of tests/core/media/test_plan*.cpp share: ffmpeg's test sources, the first
// bright frame and sound of a file, and one source converted.
#pragma once

#include "converter.h"
#include "job.h"
#include "plan.h"
#include "probe.h"
#include "support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

using namespace mezzanine;
using namespace testing_support;

namespace plan_fixture {

inline const QStringList picture(const QString& size, double seconds = 1.0, int rate = 25)
{
    return {"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3").arg(size).arg(rate).arg(seconds)};
}

inline const QStringList sound(double seconds = 1.0)
{
    return {"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds)};
}

// When the picture first turns bright, by ffmpeg's signalstats, in seconds of the file.
inline double first_bright_frame(const QString& path)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-f", "lavfi", QStringLiteral("movie=%1,signalstats").arg(path), "-show_entries",
                            "frame=pts_time:frame_tags=lavfi.signalstats.YAVG", "-of", "csv=p=0"});
    probe.waitForFinished(-1);
    for (const QString& line : QString::fromUtf8(probe.readAllStandardOutput()).split('\n')) {
        if (line.section(',', 1, 1).toDouble() > 100)
            return line.section(',', 0, 0).toDouble();
    }
    return -1;
}

// When the first track's sound first rises out of silence, by ffmpeg's silencedetect.
inline double first_sound(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-i", path, "-map", "0:a:0", "-af", "silencedetect=n=-30dB:d=0.2", "-f", "null", "-"});
    ffmpeg.waitForFinished(-1);
    const auto match = QRegularExpression("silence_end: ([0-9.]+)").match(QString::fromUtf8(ffmpeg.readAllStandardError()));
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

// One source through a job: the warnings it said (but that of a source without sound) and
// how it ended; waits until the job has finished.
struct Converted {
    QStringList warnings;
    QList<Outcome> outcomes;
};

inline Converted convert_one(const QString& source, const JobOptions& options)
{
    Job job({source}, options);
    Converted result;
    QObject::connect(&job, &Job::warning, [&](int, const QString& text) {
        if (!text.startsWith("No audio"))
            result.warnings << text;
    });
    QObject::connect(&job, &Job::item_finished, [&](int, const Outcome& outcome) { result.outcomes << outcome; });
    bool finished = false;
    QObject::connect(&job, &Job::finished, [&] { finished = true; });
    job.start();
    if (!QTest::qWaitFor([&] { return finished; }, 120'000))
        result.outcomes.clear();  // it never finished: nothing to look at
    return result;
}

inline double rate_value(const QString& text)
{
    const double den = text.section('/', 1, 1).toDouble();
    return den > 0 ? text.section('/', 0, 0).toDouble() / den : 0;
}

}  // namespace plan_fixture

using namespace plan_fixture;
