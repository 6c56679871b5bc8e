// Cost of one progress poll against the length of the progress file: ffmpeg appends a
// block, the monitor polls. Prints "size_bytes median_us p90_us" per file size.
#include "utils.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

QByteArray block(int n)
{
    return QStringLiteral("frame=%1\nfps=25.0\nstream_0_0_q=0.0\nbitrate=N/A\ntotal_size=%2\n"
                          "out_time_us=%3\nout_time_ms=%3\nout_time=00:00:01.000000\ndup_frames=0\n"
                          "drop_frames=0\nspeed=1.02x\nprogress=continue\n")
        .arg(n)
        .arg(qint64(n) * 1000)
        .arg(qint64(n) * 40000)
        .toUtf8();
}

}  // namespace

int main(int argc, char** argv)
{
    const int polls = argc > 1 ? std::atoi(argv[1]) : 2000;
    QTemporaryDir dir;
    std::printf("%-12s %10s %10s\n", "size_bytes", "median_us", "p90_us");
    for (const qint64 size : {qint64(10'000), qint64(1'000'000), qint64(10'000'000)}) {
        const QString path = dir.filePath(QStringLiteral("progress_%1.log").arg(size));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        int n = 0;
        while (file.size() < size)
            file.write(block(++n));
        file.flush();

        mezzanine::ProgressReader reader(path);
        reader.poll();  // the monitor starts with the file as it is
        std::vector<double> times;
        times.reserve(static_cast<size_t>(polls));
        for (int i = 0; i < polls; ++i) {
            file.write(block(++n));
            file.flush();
            const auto start = std::chrono::steady_clock::now();
            reader.poll();
            const auto end = std::chrono::steady_clock::now();
            times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }
        std::sort(times.begin(), times.end());
        std::printf("%-12lld %10.2f %10.2f\n", static_cast<long long>(size), times[times.size() / 2],
                    times[times.size() * 9 / 10]);
    }
    return 0;
}
