// Room on a disk shared by every run that writes into one folder, in this process or in
// another (the same batch split over several command lines, or a second window).
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace mezzanine {

// A small file in the output folder, ".mezzanine-room", lists what each live run there
// will still write: one line "pid start-time run bytes". It is read and rewritten under an
// advisory lock; lines of processes that are gone are dropped as they are read. On a
// network share the lock and the process check hold only among runs on one host.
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

private:
    // Reads the lines of live runs, puts this run's in (when `mine` is set), writes them back;
    // the others' bytes.
    qint64 update(std::optional<qint64> mine);

    QString path_;
    QString self_;  // "pid start-time run"
};

}  // namespace mezzanine
