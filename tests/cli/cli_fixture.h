// The command line as the tests of tests/cli/test_cli_*.cpp run it: a run of mezzanine-cli with
// its status and what it printed, and a yt-dlp of the test's own in front of the real one.
#pragma once

#include "support.h"
#include "utils.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonObject>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

namespace cli_fixture {

struct Run {
    int status = -1;
    QString out;
    QString err;
};

// `program`: what runs the command line (unshare, with the command line among its arguments).
inline Run run_cli(const QStringList& arguments, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
            const QString& program = QStringLiteral(MEZZANINE_CLI_PATH))
{
    QProcess cli;
    cli.setProcessEnvironment(environment);
    ends_with_the_test(cli);
    cli.start(program, arguments);
    cli.waitForFinished(-1);
    return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
            QString::fromLocal8Bit(cli.readAllStandardOutput()), QString::fromLocal8Bit(cli.readAllStandardError())};
}

// The environment of a run whose YTDLP_PATH is a yt-dlp of the test's own: it writes each
// command it is given to used.txt in `work` and hands over to the real one, but with OLD set,
// when it says it is a yt-dlp from 2020 that takes cookies from brave and chrome only.
// This environment with YTDLP_PATH naming a script `name` in `dir` that does `body`.
inline QProcessEnvironment with_ytdlp(const QString& dir, const QString& name, const QString& body)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("YTDLP_PATH", write_script(dir, name, body));
    return environment;
}

inline QProcessEnvironment with_ytdlp_wrapper(const WorkingDirectory& work)
{
    return with_ytdlp(work.path(), "my-yt-dlp",
                      "echo \"$@\" >> '" + work.file("used.txt") + "'\n"
                      "[ \"$1\" = --version ] && [ -n \"$OLD\" ] && { echo 2020.01.01; exit 0; }\n"
                      "[ \"$1\" = --help ] && [ -n \"$OLD\" ] && {\n"
                      "  echo '  Currently supported browsers are: brave, chrome.'; exit 0; }\n"
                      "exec yt-dlp \"$@\"");
}

}  // namespace cli_fixture

using namespace cli_fixture;
