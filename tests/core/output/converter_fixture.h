// What the tests of tests/core/output/test_converter*.cpp share: a file's field order and bytes,
// and an audio track of a plan.
#pragma once

#include "converter.h"
#include "ffmpeg_arguments.h"
#include "picture_check.h"
#include "plan.h"
#include "quicktime_fields.h"
#include "support.h"
#include "tool_runner.h"
#include "utils.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTest>

#include <thread>

Q_DECLARE_METATYPE(mezzanine::ConversionPlan)

namespace converter_fixture {

// The field order ffprobe reads in the first video stream of `path`.
inline QString field_order_of(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=field_order", "-of",
                              "default=nw=1:nk=1", path});
    ffprobe.waitForFinished(-1);
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed();
}

inline QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline mezzanine::AudioPlan track(int index, const QString& language, const QString& codec, int channels = 2)
{
    mezzanine::AudioPlan track;
    track.index = index;
    track.language = language;
    track.codec = codec;
    track.channels = channels;
    return track;
}

}  // namespace converter_fixture

using namespace converter_fixture;

using namespace mezzanine;
using namespace testing_support;
