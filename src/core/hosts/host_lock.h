// A lock that holds across hosts where flock does not: on a FUSE file system (sshfs, rclone,
// s3fs and the like) a lock never leaves the kernel of the host that takes it, so two hosts
// on one folder would both hold it.
#pragma once

#include "claim.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace mezzanine {

// Whether flock on the files of `dir` holds on this host alone: a FUSE file system's (statfs).
bool flock_stays_on_this_host(const QString& dir);

// A lock file made with O_EXCL (which the server of a share decides, for every host at
// once), naming the run that holds it and this one taking of it. A lock file of another run
// is waited for while that run lives, by the heartbeat rule of claims and the room's lines: on
// this host its process is asked; on another, the file must be seen to change within
// heartbeat_stale() of this process's own clock, else (a host that died holding it) it is
// taken over. A lock is held for moments, never as long as that.
class HostLock {
public:
    // Takes the lock at `path`, waiting while another live run holds it (`waiting` is told
    // whose lock it waits for, once, as the wait begins). Nothing, with `problem` said, where
    // no lock can be made there (a folder at the name, a read-only folder).
    static std::unique_ptr<HostLock> take(const QString& path, const std::function<void(const RunIdentity&)>& waiting,
                                          QString* problem);
    // Removes the file while it is still this taking's.
    ~HostLock();
    HostLock(const HostLock&) = delete;
    HostLock& operator=(const HostLock&) = delete;

private:
    HostLock(QByteArray path, QByteArray text) : path_(std::move(path)), text_(std::move(text)) {}
    QByteArray path_;
    QByteArray text_;
};

}  // namespace mezzanine
