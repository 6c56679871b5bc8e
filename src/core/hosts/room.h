// Room on a disk shared by every run that writes into one folder, in this process or in
// another (the same batch split over several command lines, or a second window).
#pragma once

#include "claim.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace mezzanine {

// A small file in the output folder, ".mezzanine-room", lists what each live run there
// will still write: one line "host boot pid start-time run bytes renewed". It is read and
// rewritten under an advisory lock (which NFS passes to its server; where flock stays on each
// host, a FUSE share such as sshfs, under a HostLock ".mezzanine-room.lock" too); lines of runs that are
// gone are dropped as they are read: on this host a process that ended, on another a line
// this process has not seen renewed for heartbeat_stale() of its own clock (one first seen
// counts until then). A run renews its line at least every HEARTBEAT_EVERY.
class RoomLedger {
public:
    explicit RoomLedger(const QString& dir);
    ~RoomLedger();
    RoomLedger(const RoomLedger&) = delete;
    RoomLedger& operator=(const RoomLedger&) = delete;

    // What the other runs into this folder will still write.
    qint64 others();
    // What this run will still write; 0 takes its line out.
    void set_mine(qint64 bytes);
    // In one step under the ledger's lock: asks `fits` with what the others will still write
    // and, when it says yes, sets this run's line to `bytes`. Two runs that check at once never
    // both take the same room. Whether it was set.
    bool reserve(qint64 bytes, const std::function<bool(qint64 others)>& fits);
    // Why the ledger cannot be used, after a call that could not open it (a folder, a link, a
    // FIFO or device, another user's file at its name): a sentence naming the file. Empty
    // while it can.
    QString problem() const { return problem_; }
    // Told whose lock a check waits for, as the wait begins.
    void set_waiting(std::function<void(const RunIdentity& holder)> waiting) { waiting_ = std::move(waiting); }

private:
    // Reads the lines of live runs, puts this run's in (when `mine` is set and `decide`, when
    // given, agrees), writes them back; the others' bytes.
    qint64 update(std::optional<qint64> mine, const std::function<bool(qint64 others)>& decide = {});
    // The ledger opened and locked (`shared`: on a share whose locks stay on each host, read
    // past this host's cache); a file taken out of the folder meanwhile (by the last run to
    // leave it) is opened again. -1 where there is none to read, or with problem_ said.
    int open_locked(bool shared, const std::function<bool()>& none_to_read);

    QString path_;
    QString self_;  // "host boot pid start-time run"
    QString problem_;
    std::function<void(const RunIdentity&)> waiting_;
};

}  // namespace mezzanine
