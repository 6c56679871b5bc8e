#include "claim.h"
#include "room.h"
#include "sshfs_share.h"
#include "support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <condition_variable>
#include <future>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mezzanine;
using namespace testing_support;

namespace {

// Sets a file's time of change `seconds_ago` back: a heartbeat that old.
void set_age(const QString& path, int seconds_ago)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time(nullptr) - seconds_ago;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
}

void write_text(const QString& path, const QByteArray& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A run that is gone: a child that ended, its number not given again yet.
qint64 ended_pid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

}  // namespace

class TestClaim final : public QObject {
    Q_OBJECT
private slots:
    // A claim left by another run stands in the way while that run lives: on this host its
    // process is asked; on another, its heartbeat must be seen to change within the stale
    // time of this host's own clock, whatever time its file says (a host whose clock is an
    // hour ahead or behind). A claim on another source of the same name does not stand in the
    // way (that source takes a numbered name). The stale time here is five seconds.
    void a_claim_holds_while_its_run_lives_data()
    {
        QTest::addColumn<QString>("holder");  // "self", "ended", "node2"
        QTest::addColumn<int>("age");         // seconds its file time is behind this host's clock
        QTest::addColumn<bool>("renewed");
        QTest::addColumn<bool>("same_source");
        QTest::addColumn<bool>("held");
        QTest::newRow("this host, a live run") << "self" << 0 << false << true << true;
        QTest::newRow("this host, a run that ended") << "ended" << 0 << false << true << false;
        QTest::newRow("another host, renewed") << "node2" << 5 << true << true << true;
        QTest::newRow("another host an hour behind, renewed") << "node2" << 3600 << true << true << true;
        QTest::newRow("another host an hour ahead, silent") << "node2" << -3600 << false << true << false;
        QTest::newRow("another host, silent") << "node2" << 5 << false << true << false;
        QTest::newRow("another host, another source") << "node2" << 5 << false << false << false;
    }
    void a_claim_holds_while_its_run_lives()
    {
        QFETCH(QString, holder);
        QFETCH(int, age);
        QFETCH(bool, renewed);
        QFETCH(bool, same_source);
        QFETCH(bool, held);
        set_heartbeat_stale(std::chrono::seconds(5));
        const auto normal = qScopeGuard([] { set_heartbeat_stale(HEARTBEAT_STALE); });
        WorkingDirectory work;
        QVERIFY(QDir().mkpath(work.file("out")) && QDir().mkpath(work.file("other")));
        make_clip(work.file("take.mp4"));
        make_clip(work.file("other/take.mp4"), Clip{.seconds = 0.4});
        const QString output = work.file("out/take_DR_compatible.mov");

        // The other run's claim: as this one writes it, then made that run's.
        auto first = OutputClaim::take(output, work.file("take.mp4"));
        auto* mine = std::get_if<std::unique_ptr<OutputClaim>>(&first);
        QVERIFY(mine && *mine);
        const QString path = (*mine)->path();
        QCOMPARE(path, work.file("out/.take_DR_compatible.mov.claim"));
        RunIdentity other = this_run();
        if (holder != "self") {
            if (holder == "ended") {
                other.pid = ended_pid();
            } else {
                other.host = QStringLiteral("node2");
                other.pid = 4242;
            }
            const QByteArray text = read_all(path);
            write_text(path, other.text().toUtf8() + text.mid(text.indexOf('\n')));
            set_age(path, age);
            mine->reset();  // not its claim any more: left as it is
            QVERIFY(QFileInfo::exists(path));
        }

        std::optional<RenewedElsewhere> heartbeat;
        if (renewed)
            heartbeat.emplace(path);
        auto second = OutputClaim::take(output, same_source ? work.file("take.mp4") : work.file("other/take.mp4"));
        if (held) {
            const auto* holding = std::get_if<OutputClaim::Holder>(&second);
            QVERIFY(holding);
            QCOMPARE(holding->run.host, other.host);
            return;
        }
        auto* taken = std::get_if<std::unique_ptr<OutputClaim>>(&second);
        QVERIFY(taken);
        // A stale claim is taken over, and which host's it was is told; one on another
        // source is left to it.
        QCOMPARE(bool(*taken), same_source);
        if (same_source) {
            QCOMPARE((*taken)->taken_over_from(), holder == "node2" ? QStringLiteral("node2") : QString());
            QVERIFY(read_all(path).startsWith(this_run().text().toUtf8()));
            taken->reset();
            QVERIFY(!QFileInfo::exists(path));
        }
    }

    // What stands at a claim's name and is no claim (a FIFO: opening it would wait for a
    // writer for ever) names no run: it goes once it has stayed silent, and the claim is made.
    void a_fifo_at_a_claims_name()
    {
        set_heartbeat_stale(std::chrono::seconds(2));
        const auto normal = qScopeGuard([] { set_heartbeat_stale(HEARTBEAT_STALE); });
        WorkingDirectory work;
        make_clip(work.file("take.mp4"));
        const QString output = work.file("take_DR_compatible.mov");
        QCOMPARE(::mkfifo(QFile::encodeName(claim_path_of(output)).constData(), 0600), 0);
        auto taken = OutputClaim::take(output, work.file("take.mp4"));
        auto* claim = std::get_if<std::unique_ptr<OutputClaim>>(&taken);
        QVERIFY(claim && *claim);
        QVERIFY(QFileInfo(claim_path_of(output)).isFile());
    }

    // The heartbeat: renewing a claim moves its time of change on; a claim taken over by
    // another run meanwhile is neither renewed nor removed by the run that lost it.
    void a_claim_is_renewed_and_removed_only_by_its_run()
    {
        WorkingDirectory work;
        make_clip(work.file("take.mp4"));
        auto taken = OutputClaim::take(work.file("take_DR_compatible.mov"), work.file("take.mp4"));
        std::unique_ptr<OutputClaim> claim = std::move(std::get<std::unique_ptr<OutputClaim>>(taken));
        QVERIFY(claim);
        set_age(claim->path(), 50);
        claim->renew();
        QVERIFY(QFileInfo(claim->path()).lastModified().secsTo(QDateTime::currentDateTime()) < 50);
        RunIdentity other = this_run();
        other.host = QStringLiteral("node3");
        write_text(claim->path(), other.text().toUtf8() + "\nits own\n");
        set_age(claim->path(), 50);
        claim->renew();
        QVERIFY(QFileInfo(claim->path()).lastModified().secsTo(QDateTime::currentDateTime()) >= 49);
        const QString path = claim->path();
        claim.reset();
        QVERIFY(QFileInfo::exists(path));
    }

    // Hosts that share a disk share its room: the ledger counts another host's line while its
    // renewal is seen to change, whatever its clock says (node2 is an hour behind), and drops
    // one that stays silent for the stale time (node3, whose clock is an hour ahead), as it
    // drops this host's ended runs at once.
    void the_room_ledger_counts_other_hosts_while_they_live()
    {
        set_heartbeat_stale(std::chrono::seconds(5));
        const auto normal = qScopeGuard([] { set_heartbeat_stale(HEARTBEAT_STALE); });
        WorkingDirectory work;
        RunIdentity behind = this_run();
        behind.host = QStringLiteral("node2");
        RunIdentity ahead = behind;
        ahead.host = QStringLiteral("node3");
        RunIdentity ended = this_run();
        ended.pid = ended_pid();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const auto write_lines = [&](qint64 renewed) {
            write_text(work.file(".mezzanine-room"), QStringLiteral("%1 1 1000000 %2\n%3 1 5000000 %4\n%5 1 7000000 %4\n")
                                                         .arg(behind.text())
                                                         .arg(renewed)
                                                         .arg(ahead.text())
                                                         .arg(now + 3600)
                                                         .arg(ended.text())
                                                         .toUtf8());
        };
        write_lines(now - 3600);
        RoomLedger ledger(work.path());
        // First seen, both count; the ended run at once does not.
        QCOMPARE(ledger.others(), qint64(6'000'000));
        // node2 renews its line, node3 is silent: once the stale time has passed without a
        // change, node3 is gone.
        for (qint64 renewed = now - 3600;; ++renewed) {
            write_lines(renewed);
            const qint64 others = ledger.others();
            QVERIFY(others >= 1'000'000);
            if (others == 1'000'000)
                break;
            QTest::qWait(100);
        }
        ledger.set_mine(3'000'000);
        const QByteArray lines = read_all(work.file(".mezzanine-room"));
        QVERIFY2(lines.contains("node2") && !lines.contains("node3") && lines.contains(" 3000000 "), lines.constData());
    }

    // A folder without hard links (FAT through FUSE): the claim is made by an exclusive
    // create, and a second run on the same source meets it.
    void a_claim_on_a_fat_folder()
    {
        WorkingDirectory work;
        FatMount fat(work.file("card.img"), work.file("card"), 16);
        if (!fat.mounted())
            QSKIP("a FAT file system cannot be mounted here (fusefat, mkfs.vfat and root are needed)");
        write_text(work.file("clip.mp4"), "a source");
        const QString output = work.file("card/clip_DR_compatible.mov");
        auto taken = OutputClaim::take(output, work.file("clip.mp4"));
        QVERIFY(std::holds_alternative<std::unique_ptr<OutputClaim>>(taken));
        QVERIFY(std::get<std::unique_ptr<OutputClaim>>(taken) != nullptr);
        QVERIFY(QFileInfo::exists(claim_path_of(output)));
        QVERIFY(read_all(claim_path_of(output)).startsWith(this_run().text().toUtf8()));
        const auto second = OutputClaim::take(output, work.file("clip.mp4"));
        QVERIFY(std::holds_alternative<OutputClaim::Holder>(second));
        std::get<std::unique_ptr<OutputClaim>>(taken).reset();
        QVERIFY(!QFileInfo::exists(claim_path_of(output)));
    }

    // Two hosts on one sshfs folder, where flock holds only on each host: the ledger's check
    // and take is still one step across them. The second host's check, begun while the first
    // decides, waits for it and counts the room it took; neither line is lost.
    void the_room_ledger_holds_across_hosts_without_shared_locks()
    {
        WorkingDirectory work;
        SshfsShare share(work.file("shared"));
        const QString first = share.mount("host1");
        const QString second = share.mount("host2");
        if (first.isEmpty() || second.isEmpty())
            QSKIP(qPrintable("no sshfs folder here: " + share.unavailable()));
        RoomLedger one(first);
        RoomLedger two(second);
        std::mutex mutex;
        std::condition_variable changed;
        bool two_waits = false;
        qint64 seen_by_two = -1;
        two.set_waiting([&](const RunIdentity&) {
            std::lock_guard lock(mutex);
            two_waits = true;
            changed.notify_all();
        });
        std::future<bool> two_reserved;
        const bool one_reserved = one.reserve(1'000, [&](qint64) {
            two_reserved = std::async(std::launch::async, [&] {
                return two.reserve(2'000, [&](qint64 others) {
                    std::lock_guard lock(mutex);
                    seen_by_two = others;
                    changed.notify_all();
                    return true;
                });
            });
            // Until the second host waits for the first, or (were the lock not shared) has
            // checked already.
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return two_waits || seen_by_two >= 0; });
            return true;
        });
        QVERIFY(one_reserved && two_reserved.get());
        QCOMPARE(seen_by_two, qint64(1'000));
        QCOMPARE(one.others(), qint64(2'000));
        QCOMPARE(two.others(), qint64(1'000));
        // The last to leave empties the ledger; it stays, as another host may remember it.
        one.set_mine(0);
        two.set_mine(0);
        QCOMPARE(QDir(share.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{".mezzanine-room"});
        QCOMPARE(read_all(QDir(share.folder()).filePath(".mezzanine-room")), QByteArray());
        // A lock left by a host that died holding it stays silent, and is taken over once the
        // stale time has passed on this host's clock.
        set_heartbeat_stale(std::chrono::seconds(2));
        const auto normal = qScopeGuard([] { set_heartbeat_stale(HEARTBEAT_STALE); });
        RunIdentity dead = this_run();
        dead.host = QStringLiteral("node9");
        write_text(QDir(share.folder()).filePath(".mezzanine-room.lock"), (dead.text() + " 1f\n").toUtf8());
        QString waited_for;
        one.set_waiting([&](const RunIdentity& holder) { waited_for = holder.host; });
        one.set_mine(3'000);
        QCOMPARE(waited_for, QStringLiteral("node9"));
        QCOMPARE(two.others(), qint64(3'000));
        // (The lock, read before it is removed, may stand as FUSE's ".fuse_hidden…" for a moment:
        // a file removed while open is kept under that name until it is closed.)
        QTRY_COMPARE_WITH_TIMEOUT(QDir(share.folder()).entryList(QDir::Files | QDir::Hidden),
                                  QStringList{".mezzanine-room"}, 60'000);
    }
};

QTEST_GUILESS_MAIN(TestClaim)
#include "test_claim.moc"
