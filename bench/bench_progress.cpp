// Cost of taking in one block of ffmpeg's "-progress pipe:1" output: the lines of a
// block handed to the parser as the tool runner hands them over. Prints "median_us p90_us".
#include "utils.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

QList<QByteArray> block(int n)
{
    return QStringLiteral("frame=%1\nfps=25.0\nstream_0_0_q=0.0\nbitrate=N/A\ntotal_size=%2\n"
                          "out_time_us=%3\nout_time_ms=%3\nout_time=00:00:01.000000\ndup_frames=0\n"
                          "drop_frames=0\nspeed=1.02x\nprogress=continue")
        .arg(n)
        .arg(qint64(n) * 1000)
        .arg(qint64(n) * 40000)
        .toUtf8()
        .split('\n');
}

}  // namespace

int main(int argc, char** argv)
{
    const int blocks = argc > 1 ? std::atoi(argv[1]) : 20000;
    mezzanine::ProgressParser parser;
    std::vector<double> times;
    times.reserve(static_cast<size_t>(blocks));
    for (int n = 1; n <= blocks; ++n) {
        const QList<QByteArray> lines = block(n);
        const auto start = std::chrono::steady_clock::now();
        for (const QByteArray& line : lines)
            parser.take_line(line);
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%.3f %.3f\n", times[times.size() / 2], times[times.size() * 9 / 10]);
    return 0;
}
