// The room a job's encodes hold in its output folder, and the question a short folder asks
// before a batch starts. Each encode reserves its projection and gives back what it wrote;
// the folder's ledger tells other runs into it (on this host or another) what this job will
// still write. Room is handed out in the order sources started.
#pragma once

#include "report.h"
#include "tool_runner.h"

#include <QElapsedTimer>
#include <QMap>
#include <QSet>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace mezzanine {

class RoomLedger;

class JobRoom {
public:
    // `free_space`: the bytes free in a folder (QStorageInfo's figure when not set).
    explicit JobRoom(std::function<qint64(const QString& dir)> free_space);
    ~JobRoom();

    // The ledger of the job's output folder, for the time the job runs.
    void open_ledger(const QString& output_dir);
    void close_ledger();

    // Waits until `projected` bytes fit beside what the others will still write, once every
    // local source started before this one (`earlier`) is past its room step; false when
    // `stop` came first, or (`problem` said) when the folder's ledger cannot be used.
    bool reserve(int index, qint64 projected, const QString& dir, const StopToken* stop,
                 const std::function<QList<int>()>& earlier, QString* problem);
    void release(int index);
    // The source has passed its room step (reserved, needed none, or ended): the next may take its room.
    void mark_past(int index);
    // How far the source's encode is (0..1); the ledger hears of it now and then.
    void progress(int index, double done);
    // The bytes free in `dir` less what the other encodes will still write.
    qint64 free_beside(int index, const QString& dir) const;
    qint64 free_in(const QString& dir) const;
    // The job's line in the ledger renewed, while it holds room.
    void renew();

    // Before the first source: the batch needs more room than there is, and asks.
    void answer(bool convert_anyway);
    bool wait_for_answer(const StopToken& stop);

    // Wakes every waiter, so that a stop is seen at once.
    void wake();

private:
    struct Reservation {
        qint64 projected = 0;
        double done = 0;  // 0..1
    };
    qint64 still_to_write(int except_index) const;  // with mutex_ held
    void publish();                                 // with mutex_ held

    const std::function<qint64(const QString&)> free_space_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QMap<int, Reservation> reservations_;
    QSet<int> past_;
    std::unique_ptr<RoomLedger> ledger_;
    QElapsedTimer since_published_;
    std::optional<bool> answer_;
};

}  // namespace mezzanine
