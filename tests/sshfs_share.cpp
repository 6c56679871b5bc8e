#include "sshfs_share.h"

#include "support.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {
namespace {

// Waits without a time limit, so the program must end by itself or go into the background. False
// covers a program that did not start, one that crashed and one with a nonzero exit code; `said`
// gets its output and errors together.
bool run(const QString& program, const QStringList& arguments, QString* said = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool ended = process.waitForFinished(-1);
    if (said)
        *said = QString::fromLocal8Bit(process.readAll()).trimmed();
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A port on 127.0.0.1 that no one listens on now.
int free_port()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // The port in `address` is still 0 here, which lets the kernel choose a free one; getsockname
    // then reads which it chose. If a step fails, the result stays 0.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    // The port must be let go before sshd can bind it, which leaves a moment in which another
    // process may take it.
    if (fd >= 0)
        ::close(fd);
    return port;
}

}  // namespace

SshfsShare::SshfsShare(const QString& dir) : dir_(dir)
{
    if (::geteuid() != 0) {
        unavailable_ = QStringLiteral("mounting through FUSE needs root here");
        return;
    }
    if (!QFile::exists(QStringLiteral("/dev/fuse"))) {
        unavailable_ = QStringLiteral("there is no /dev/fuse");
        return;
    }
    for (const char* program : {"sshfs", "ssh-keygen", "fusermount"}) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty()) {
            unavailable_ = QStringLiteral("%1 is not installed (scripts/bootstrap installs it)").arg(QLatin1String(program));
            return;
        }
    }
    if (!QFile::exists(QStringLiteral("/usr/sbin/sshd"))) {
        unavailable_ = QStringLiteral("sshd is not installed (openssh-server; scripts/bootstrap installs it)");
        return;
    }
    QDir().mkpath(folder());
    start_server();
}

SshfsShare::~SshfsShare()
{
    // Unmounted while the server still runs, so that sshfs has its peer until the end.
    for (const QString& mount : std::as_const(mounts_))
        run(QStringLiteral("fusermount"), {QStringLiteral("-u"), mount});
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        server_.waitForFinished(-1);
    }
}

QString SshfsShare::folder() const { return QDir(dir_).filePath(QStringLiteral("share")); }

bool SshfsShare::start_server()
{
    const QString keys = QDir(dir_).filePath(QStringLiteral("ssh"));
    QDir().mkpath(keys);
    QString said;
    for (const char* key : {"host_key", "user_key"}) {
        if (!run(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                                                QString(), QStringLiteral("-f"), QDir(keys).filePath(QLatin1String(key))},
                 &said)) {
            unavailable_ = QStringLiteral("ssh-keygen failed: ") + said;
            return false;
        }
    }
    // The one key that may log in is the user key made above; mount() offers its private half.
    QFile::copy(QDir(keys).filePath(QStringLiteral("user_key.pub")), QDir(keys).filePath(QStringLiteral("authorized_keys")));
    // sshd running as root wants its privilege separation folder, which its service makes at boot.
    ::mkdir("/run/sshd", 0755);
    // A port taken between the look and sshd's start is tried again with another.
    for (int tries = 0; tries < 5; ++tries) {
        port_ = free_port();
        const QString config = QDir(keys).filePath(QStringLiteral("sshd_config"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            break;
        // The first arg() fills %1; the two-argument form then fills %2 and %3 in one pass, so a
        // "%3" inside the first path would stay as it is.
        file.write(QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\nAuthorizedKeysFile %3\nPidFile none\n"
                                  "StrictModes no\nPasswordAuthentication no\nKbdInteractiveAuthentication no\nUsePAM no\n"
                                  "PermitRootLogin prohibit-password\nSubsystem sftp internal-sftp\n")
                       .arg(port_)
                       .arg(QDir(keys).filePath(QStringLiteral("host_key")), QDir(keys).filePath(QStringLiteral("authorized_keys")))
                       .toUtf8());
        file.close();
        server_.setProcessChannelMode(QProcess::MergedChannels);
        ends_with_the_test(server_);
        // With -D sshd stays in the foreground, so server_ follows the real server and can end it;
        // with -e its log goes to the error channel, which is read below.
        server_.start(QStringLiteral("/usr/sbin/sshd"), {QStringLiteral("-f"), config, QStringLiteral("-D"), QStringLiteral("-e")});
        // It says when it listens, or ends saying why not.
        QString told;
        // The text is gathered across reads, since the line may arrive in pieces. An sshd that
        // ends also ends the wait, through its state.
        while (!told.contains(QLatin1String("Server listening on")) && server_.state() != QProcess::NotRunning) {
            server_.waitForReadyRead(-1);
            told += QString::fromLocal8Bit(server_.readAll());
        }
        if (server_.state() != QProcess::NotRunning)
            return true;
        unavailable_ = QStringLiteral("sshd did not start: ") + told.trimmed();
    }
    return false;
}

QString SshfsShare::mount(const QString& name)
{
    if (!unavailable_.isEmpty())
        return QString();
    const QString point = QDir(dir_).filePath(name);
    QDir().mkpath(point);
    // The host key is new for each share, so it is neither checked nor remembered. BatchMode makes
    // ssh fail instead of asking a question, which run() would wait on forever.
    QString said;
    // sshfs goes into the background once the folder is mounted.
    if (!run(QStringLiteral("sshfs"),
             {QStringLiteral("-p"), QString::number(port_), QStringLiteral("-o"),
              QStringLiteral("IdentityFile=%1,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,BatchMode=yes")
                  .arg(QDir(dir_).filePath(QStringLiteral("ssh/user_key"))),
              QStringLiteral("root@127.0.0.1:") + folder(), point},
             &said)) {
        unavailable_ = QStringLiteral("sshfs could not mount: ") + said;
        return QString();
    }
    // Noted only after success: the destructor unmounts exactly what is in this list.
    mounts_ << point;
    return point;
}

}  // namespace testing_support
