// A folder shared over SSH as the hosts of a farm share a network folder: an sshd of the
// test's own on 127.0.0.1 (its own port, host key and authorized key, all in a folder of the
// test's; no system setting is read or changed) and sshfs mounts of one folder, each mount
// another host's view of it. Through sshfs, flock holds only within one mount, a rename that
// refuses to replace fails with EINVAL and attributes are cached.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testing_support {

class SshfsShare {
public:
    // The shared folder is `dir`/share; the mounts are made in `dir` too.
    explicit SshfsShare(const QString& dir);
    ~SshfsShare();
    SshfsShare(const SshfsShare&) = delete;
    SshfsShare& operator=(const SshfsShare&) = delete;

    // Why the share cannot be had here (not root, no FUSE, no sshd or sshfs, sshd did not
    // start); empty when it can.
    QString unavailable() const { return unavailable_; }
    // The shared folder as the server has it.
    QString folder() const;
    // One more mount of the shared folder at `dir`/`name`, as another host sees it; empty (and
    // unavailable() saying why) where it could not be mounted.
    QString mount(const QString& name);

private:
    bool start_server();

    QString dir_;
    QString unavailable_;
    QProcess server_;
    int port_ = 0;
    QStringList mounts_;
};

}  // namespace testing_support
