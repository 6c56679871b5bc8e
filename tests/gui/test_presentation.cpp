// What the window says of a job, from what the job reported, with no window: the final
// message, the status line, a row's facts and the notification; and the themes' contrast.
#include "batch.h"
#include "contrast.h"
#include "job_report.h"
#include "plan.h"
#include "presentation.h"
#include "support.h"
#include "theme.h"
#include "time_left.h"
#include "utils.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVariantMap>

#include <cmath>

using namespace mezzanine;

namespace {

// The flags for a source that was ready or converted earlier, and the proxy path, stay at their
// defaults; rows that need them set them on the returned value. The output path may equal the
// source, which is how a source that needed no conversion is built below.
Outcome converted(const QString& source, const QString& output, QStringList warnings = {})
{
    Outcome outcome;
    outcome.kind = Outcome::Kind::Converted;
    outcome.source = source;
    outcome.output_path = output;
    outcome.warnings = std::move(warnings);
    return outcome;
}

// With no log given, log_path stays empty, and the expected details then hold only the source and
// a colon, as in the batch rows of final_message_data.
Outcome failed(const QString& source, const QString& cause, const QString& log = QString())
{
    Outcome outcome;
    outcome.kind = Outcome::Kind::Failed;
    outcome.source = source;
    outcome.cause = cause;
    outcome.log_path = log;
    return outcome;
}

// The kind is not set here: the rows using this helper rely on a fresh Outcome counting as
// cancelled. If the default kind changed, "stopped" and the cancelled case in notification() would
// no longer test what they say.
Outcome cancelled(const QString& source)
{
    Outcome outcome;
    outcome.source = source;
    return outcome;
}

// Handed to final_message as its reader of logs, so no file is touched. One path has a log; any
// other path returns nothing and fills error, which must not be null. The text ends in a newline
// that the expected details do not have.
std::optional<QString> log_text(const QString& path, QString* error)
{
    if (path == QLatin1String("/logs/a.log"))
        return QStringLiteral("line 1\nline 2\n");
    *error = QStringLiteral("No such file or directory");
    return std::nullopt;
}

// Stands in for the desktop's notification service on a bus of the test's own.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList received;  // "summary: body"
    QString record_file;   // where each one is written too, when set

public slots:
    // QtDBus finds the slot by its name and the D-Bus types of its parameters, so the whole
    // signature of the desktop notification call has to stay, although only summary and body are
    // read. Changing a type, say uint to int, would keep the call from reaching it.
    uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expire_timeout)
    {
        Q_UNUSED(app_name);
        Q_UNUSED(replaces_id);
        Q_UNUSED(app_icon);
        Q_UNUSED(actions);
        Q_UNUSED(hints);
        Q_UNUSED(expire_timeout);
        received << summary + QStringLiteral(": ") + body;
        // The file is how the text gets from this process to the test's own, which waits for the
        // file to be non-empty. Append creates it if needed, and the QFile closes at the end of
        // the block, so the line is on disk before the call returns.
        if (!record_file.isEmpty()) {
            QFile record(record_file);
            if (record.open(QIODevice::Append))
                record.write((received.last() + QLatin1Char('\n')).toUtf8());
        }
        // The reply is the notification's id, which the protocol wants above zero.
        return 1;
    }
};

}  // namespace

class TestPresentation final : public QObject {
    Q_OBJECT
private slots:
    // A batch as the window tells it: the room check shows only until a source is under way;
    // a source that left is counted nowhere; a source cancelled on its own is counted, not
    // told; the bar counts each source for its share.
    void a_batch_counts_what_is_left()
    {
        Batch batch;
        batch.begin({10, 11, 12});
        batch.checking(1, 3);
        QCOMPARE(batch.counts().checking_done, 1);
        QCOMPARE(batch.counts().checking_total, 3);
        QCOMPARE(batch.counts().total, 3);
        batch.stage(0, Stage::Probing);
        batch.stage(1, Stage::Downloading);
        QCOMPARE(batch.counts().checking_done, -1);
        QCOMPARE(batch.counts().converting, 1);
        QCOMPARE(batch.counts().downloading, 1);
        batch.drop(2);
        QCOMPARE(batch.size(), 2);
        QCOMPARE(batch.id_at(2), -1);
        QCOMPARE(batch.index_of(11), 1);
        // The bar's time left is never less than what a running row says it needs.
        batch.progress(1, 0.5, 170.0);
        QCOMPARE(batch.seconds_left(), std::optional<double>(170.0));
        Outcome done;
        done.kind = Outcome::Kind::Converted;
        batch.finished(0, 10, done);
        QCOMPARE(batch.fraction(), 0.75);
        QVERIFY2(batch.bar_text().startsWith("75%  ·  1 of 2 done"), qPrintable(batch.bar_text()));
        QVERIFY2(batch.bar_text().endsWith("2:50 left"), qPrintable(batch.bar_text()));
        // Weighed by their work: the short one done, the long one (three times the work)
        // half-way, is five eighths of the batch.
        batch.weigh(0, 1e6);
        batch.weigh(1, 3e6);
        QCOMPARE(batch.fraction(), 0.625);
        // A cancelled one is counted apart from those done.
        Outcome stopped;
        stopped.kind = Outcome::Kind::Cancelled;
        batch.cancelled_alone(11);
        batch.finished(1, 11, stopped);
        QCOMPARE(batch.told_outcomes().size(), 1);
        QCOMPARE(batch.cancelled_one_by_one(), 1);
        QCOMPARE(batch.counts().done, 1);
        QCOMPARE(batch.counts().cancelled, 1);
        QCOMPARE(batch.seconds_left(), std::nullopt);
    }

    void final_message_data()
    {
        // QFETCH looks a column up by name and type, so the names and types here must match those
        // in final_message(). An empty folder stands for a message without the Open Folder button.
        QTest::addColumn<QList<Outcome>>("outcomes");
        QTest::addColumn<QString>("title");  // empty: no message
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("details");

        QTest::newRow("one converted")
            << QList<Outcome>{converted("/in/a.mp4", "/out/a_DR_compatible.mov")} << "Success"
            << "Conversion completed successfully!\n\nWrote a_DR_compatible.mov in /out." << QStringList{"&OK", "Open &Folder"}
            << "/out" << "";
        QTest::newRow("with a warning")
            << QList<Outcome>{converted("/in/a.mp4", "/out/a.mov", {"variable frame rate: written at a constant 30 fps"})}
            << "Success"
            << "Conversion completed successfully!\n\nWrote a.mov in /out.\n\nNotes:\nvariable frame rate: written at a constant 30 fps"
            << QStringList{"&OK", "Open &Folder"} << "/out" << "";
        // The log has two lines, fewer than the ten the heading speaks of, so both are shown and
        // the heading stays the same.
        QTest::newRow("one failed, its log behind it")
            << QList<Outcome>{failed("/in/a.mp4", "Conversion failed.", "/logs/a.log")} << "Error"
            << "An error occurred: Conversion failed." << QStringList{"&OK"} << ""
            << "Log: /logs/a.log\n\nLast 10 lines of log:\nline 1\nline 2";
        // When the log cannot be read, the reader's error takes the place of its lines; the path
        // is still given and the message itself does not change.
        QTest::newRow("a log that is gone")
            << QList<Outcome>{failed("/in/a.mp4", "Conversion failed.", "/logs/gone.log")} << "Error"
            << "An error occurred: Conversion failed." << QStringList{"&OK"} << ""
            << "Log: /logs/gone.log\n\nLast 10 lines of log:\nCould not read log file: No such file or directory";
        // Something was written: Open Folder stays.
        QTest::newRow("a batch with a failure")
            << QList<Outcome>{converted("/in/a.mp4", "/out/a.mov"), failed("/in/b.mp4", "Source '/in/b.mp4' does not exist."),
                              cancelled("/in/c.mp4")}
            << "Error" << "Converted 1 of 3 sources.\n\nFailed:\nb.mp4: Source '/in/b.mp4' does not exist."
            << QStringList{"&OK", "Open &Folder"} << "/out" << "/in/b.mp4:\n";
        // The output is the source itself and nothing was written. It still counts as converted,
        // giving "1 of 2", but offers no folder to open, unlike the row before it.
        Outcome ready = converted("/in/ready.mov", "/in/ready.mov");
        ready.already_compatible = true;
        QTest::newRow("a batch with a failure and nothing written")
            << QList<Outcome>{ready, failed("https://example.org/v", "Download failed: HTTP Error 404")} << "Error"
            << "Converted 1 of 2 sources.\n\nFailed:\nhttps://example.org/v: Download failed: HTTP Error 404"
            << QStringList{"&OK"} << "" << "https://example.org/v:\n";
        // A cancelled source with no failure beside it gives no message at all, even though
        // another source was converted. In the failure row above, the cancelled source only adds
        // to the total of 3.
        QTest::newRow("stopped") << QList<Outcome>{converted("/in/a.mp4", "/out/a.mov"), cancelled("/in/b.mp4")} << ""
                                 << "" << QStringList{} << "" << "";
        // Seven files are more than the message lists: it names the first five and sums up the
        // rest as "and 2 more".
        QList<Outcome> seven;
        for (int i = 1; i <= 7; ++i)
            seven << converted(QStringLiteral("/in/%1.mp4").arg(i), QStringLiteral("/out/%1.mov").arg(i));
        // What an earlier run wrote is said apart from what was written now.
        Outcome earlier = converted("/in/old.mp4", "/out/old_DR_compatible.mov");
        // The flag moves this source out of the "Wrote" line into a sentence of its own. When
        // every source is like this, the folder and its button stay, since the earlier files are
        // there to be opened.
        earlier.already_converted = true;
        QTest::newRow("one passed over")
            << QList<Outcome>{converted("/in/a.mp4", "/out/a_DR_compatible.mov"), earlier} << "Success"
            << "Conversion completed successfully!\n\nWrote a_DR_compatible.mov in /out.\n\n"
               "1 source was converted already; it was passed over."
            << QStringList{"&OK", "Open &Folder"} << "/out" << "";
        QTest::newRow("all passed over")
            << QList<Outcome>{earlier, earlier} << "Success"
            << "All 2 sources were converted already, in /out; nothing new was written."
            << QStringList{"&OK", "Open &Folder"} << "/out" << "";
        // Proxies: beside a clip, and the only file written for a source Resolve reads as it is.
        Outcome with_proxy = converted("/in/a.mp4", "/out/a_DR_compatible.mov");
        // In the expected text the clip of a.mp4 and its proxy share one line, while ready.mov,
        // which has no new clip, is listed by its proxy's path relative to /out. That makes 1 clip
        // and 2 proxies from two sources.
        with_proxy.proxy_path = "/out/Proxy/a_DR_compatible.mov";
        Outcome ready_with_proxy = ready;
        ready_with_proxy.proxy_path = "/out/Proxy/ready.mov";
        QTest::newRow("proxies")
            << QList<Outcome>{ready_with_proxy, with_proxy} << "Success"
            << "Conversion completed successfully!\n\nWrote 1 clip and 2 proxies in /out:\nProxy/ready.mov\na_DR_compatible.mov and its proxy"
            << QStringList{"&OK", "Open &Folder"} << "/out" << "";
        QTest::newRow("many") << seven << "Success"
                              << "Conversion completed successfully!\n\nWrote 7 files in /out:\n1.mov\n2.mov\n3.mov\n4.mov\n5.mov\nand 2 more"
                              << QStringList{"&OK", "Open &Folder"} << "/out" << "";
    }

    void final_message()
    {
        QFETCH(QList<Outcome>, outcomes);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QStringList, buttons);
        QFETCH(QString, folder);
        QFETCH(QString, details);
        // The namespace has to be written out: inside the class the plain name finds this slot,
        // not the function under test. The same goes for batch_status and row_facts.
        const auto final = mezzanine::final_message(outcomes, log_text);
        // Whether there is a message is compared first, because for the "stopped" row there is
        // nothing to dereference and the test ends just below.
        QCOMPARE(final.has_value(), !title.isEmpty());
        if (!final)
            return;
        QCOMPARE(final->message.title, title);
        QCOMPARE(final->message.text, text);
        QCOMPARE(final->message.buttons, buttons);
        QCOMPARE(final->message.escape_button, 0);  // Escape is "OK"
        QCOMPARE(final->folder, folder);
        // The value is an index into buttons: 1 is "Open &Folder", which comes after "&OK" at 0,
        // and -1 means that the button is absent.
        QCOMPARE(final->open_folder_button, folder.isEmpty() ? -1 : 1);
        QCOMPARE(final->message.details, details);
    }

    void batch_status_data()
    {
        QTest::addColumn<int>("checking");
        QTest::addColumn<int>("downloading");
        QTest::addColumn<int>("converting");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("failed");
        QTest::addColumn<int>("cancelled");
        QTest::addColumn<QString>("status");
        // The total of 40 is set in batch_status(), not in the table. A checking value of 0 or
        // more puts the check in the status line; the other rows pass -1 for no check under way.
        QTest::newRow("checking") << 12 << 0 << 0 << 0 << 0 << 0 << "Checking 12 of 40…";
        QTest::newRow("two side by side") << -1 << 0 << 2 << 1 << 0 << 0 << "2 converting · 1 of 40 done";
        QTest::newRow("first one") << -1 << 0 << 1 << 0 << 0 << 0 << "1 converting · 0 of 40 done";
        QTest::newRow("downloading") << -1 << 1 << 0 << 3 << 0 << 0 << "1 downloading · 3 of 40 done";
        QTest::newRow("both") << -1 << 1 << 1 << 0 << 0 << 0 << "1 converting · 1 downloading · 0 of 40 done";
        QTest::newRow("between two") << -1 << 0 << 0 << 5 << 0 << 0 << "5 of 40 done";
        // What failed or was cancelled is not done.
        QTest::newRow("failed and cancelled") << -1 << 0 << 1 << 2 << 1 << 3 << "1 converting · 2 of 40 done · 1 failed · 3 cancelled";
    }

    void batch_status()
    {
        QFETCH(int, checking);
        QFETCH(int, downloading);
        QFETCH(int, converting);
        QFETCH(int, done);
        QFETCH(int, failed);
        QFETCH(int, cancelled);
        QFETCH(QString, status);
        BatchCounts counts;
        counts.total = 40;
        counts.checking_done = checking;
        counts.checking_total = 40;
        counts.downloading = downloading;
        counts.converting = converting;
        counts.done = done;
        counts.failed = failed;
        counts.cancelled = cancelled;
        QCOMPARE(mezzanine::batch_status(counts), status);
    }

    // A converting row's time left, from the moments its conversion reports (seconds since it
    // began, the fraction done): nothing while the first seconds can't be trusted (a busy
    // machine's first seconds once promised hours), then a pace that changes smoothly; the
    // bar of a batch of that one source tells the same.
    void time_left_data()
    {
        QTest::addColumn<QList<QPointF>>("moments");
        QTest::addColumn<QString>("row");
        QTest::newRow("six seconds into a busy machine") << QList<QPointF>{{1, 0}, {2, 0.0002}, {4, 0.0005}, {6, 0.001}}
                                                         << "0%";
        QTest::newRow("a steady pace") << QList<QPointF>{{1, 0.05}, {2, 0.1}, {3, 0.15}, {4, 0.2}} << "20% · 0:16 left";
        // The seconds before the first frame (the tool starting) are not its pace.
        QTest::newRow("a late start") << QList<QPointF>{{5, 0}, {6, 0.05}, {7, 0.1}, {8, 0.15}, {9, 0.2}} << "20% · 0:16 left";
        // Ten seconds of a slow pace are worth telling, however little is done.
        QTest::newRow("busy all along") << QList<QPointF>{{1, 0.001}, {6, 0.006}, {11, 0.011}} << "1% · 16:29 left";
        QTest::newRow("a stall of five seconds")
            << QList<QPointF>{{1, 0.05}, {2, 0.1}, {3, 0.15}, {4, 0.2}, {5, 0.2}, {6, 0.2}, {7, 0.2}, {8, 0.2}, {9, 0.2}}
            << "20% · 0:26 left";
        // The machine is freed: the time left falls towards the new pace, second by second.
        QList<QPointF> freed{{1, 0.001}};
        for (int second = 1; second <= 15; ++second)
            freed << QPointF(1 + second, 0.001 + 0.002 * second);
        for (int second = 1; second <= 6; ++second)
            freed << QPointF(16 + second, 0.031 + 0.05 * second);
        QTest::newRow("the load ends") << freed << "33% · 0:28 left";
    }

    void time_left()
    {
        QFETCH(QList<QPointF>, moments);
        QFETCH(QString, row);
        TimeLeft time_left;
        Batch batch;
        batch.begin({7});
        std::optional<double> left;
        std::optional<double> before;
        for (const QPointF& moment : std::as_const(moments)) {
            left = time_left.at(moment.x(), moment.y());
            // Once told, it never grows by more than half from one report to the next.
            if (before && left)
                QVERIFY2(*left < *before * 1.5, qPrintable(QStringLiteral("%1 after %2").arg(*left).arg(*before)));
            before = left;
            batch.progress(0, moment.y(), left, moment.x());
        }
        QCOMPARE(JobReport::converting_detail(moments.last().y(), left), row);
        QCOMPARE(batch.bar_text().section(QStringLiteral("  ·  "), 2), left ? row.section(QStringLiteral(" · "), 1) : QString());
    }

    // A row's facts: the profile the plan writes in (or what it keeps), about how much, and
    // the output's name; a small frame's size is told in the unit it needs, never as 0.0 GB.
    void row_facts()
    {
        ConversionPlan plan;
        plan.timing.duration = 42.4;
        plan.width = 1080;
        plan.height = 1920;
        plan.profile = Profile::DnxhrHq;
        plan.projected_bytes = 1'234'000'000;
        QCOMPARE(mezzanine::row_facts(plan, "/out/tall_DR_compatible_1.mov"),
                 QStringLiteral("0:42 · 1080×1920 · DNxHR HQ · about 1.2 GB → tall_DR_compatible_1.mov"));
        plan.video_codec = QStringLiteral("copy");
        plan.source.codec = QStringLiteral("h264");
        QCOMPARE(mezzanine::row_facts(plan), QStringLiteral("0:42 · 1080×1920 · H.264 kept · about 1.2 GB"));
        plan.video_codec = QStringLiteral("dnxhd");
        plan.profile = Profile::DnxhrSq;
        plan.projected_bytes = 3'400'000;
        plan.width = 320;
        plan.height = 240;
        QCOMPARE(mezzanine::row_facts(plan), QStringLiteral("0:42 · 320×240 · DNxHR SQ · about 3 MB"));
        plan.ready_already = true;
        QCOMPARE(mezzanine::row_facts(plan), QStringLiteral("0:42 · 320×240 · nothing to write"));
        plan.proxy = ProxyPlan{256, 192, {}, {}, 2'100'000};
        QCOMPARE(mezzanine::row_facts(plan), QStringLiteral("0:42 · 320×240 · only its proxy · about 2 MB"));
    }

    // "Success" only when every source listed converted: sources left out as unreadable, or
    // cancelled one by one, are counted in the title, the first line and the notification.
    void the_final_words_count_what_was_left_out_data()
    {
        QTest::addColumn<QStringList>("unreadable");
        QTest::addColumn<int>("cancelled");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("notified");
        QTest::newRow("all converted") << QStringList{} << 0 << "Success" << "Conversion successful";
        QTest::newRow("one could not be read") << QStringList{"b.mp4: Source 'b.mp4' is empty."} << 0
                                               << "2 converted, 1 could not be read" << "2 converted, 1 could not be read";
        QTest::newRow("one cancelled alone") << QStringList{} << 1 << "2 converted, 1 cancelled" << "2 converted, 1 cancelled";
    }
    void the_final_words_count_what_was_left_out()
    {
        QFETCH(QStringList, unreadable);
        QFETCH(int, cancelled);
        QFETCH(QString, title);
        QFETCH(QString, notified);
        // Both outcomes converted in each row; what was left out reaches the functions only
        // through the extra arguments. That is why the titles say "2 converted" and not "2 of 3".
        const QList<Outcome> outcomes{converted("/in/a.mp4", "/out/a.mov"), converted("/in/c.mp4", "/out/c.mov")};
        const auto final = mezzanine::final_message(outcomes, log_text, unreadable, cancelled);
        QVERIFY(final);
        QCOMPARE(final->message.title, title);
        // When something was left out, the text opens with the title and a full stop, so the
        // expected start is built from the title column.
        QVERIFY2(final->message.text.startsWith(title == "Success" ? "Conversion completed successfully!" : title + "."),
                 qPrintable(final->message.text));
        QCOMPARE(notification_of(outcomes, int(unreadable.size()), cancelled).first, notified);
    }

    void notification()
    {
        // A single converted source is told by its file name without the folder, and a single
        // failed one by its cause. Larger batches get counts instead.
        QCOMPARE(notification_of({converted("/in/a.mp4", "/out/a.mov")}),
                 std::make_pair(QStringLiteral("Conversion successful"), QStringLiteral("a.mov")));
        // A batch is titled by what most happened.
        QCOMPARE(notification_of({converted("/in/a.mp4", "/out/a.mov"), converted("/in/c.mp4", "/out/c.mov"),
                                  failed("/in/b.mp4", "x")}),
                 std::make_pair(QStringLiteral("2 of 3 converted"), QStringLiteral("1 failed.")));
        QCOMPARE(notification_of({failed("/in/b.mp4", "Source 'b.mp4' is empty.")}),
                 std::make_pair(QStringLiteral("Conversion failed"), QStringLiteral("Source 'b.mp4' is empty.")));
        QCOMPARE(notification_of({cancelled("/in/a.mp4")}),
                 std::make_pair(QStringLiteral("Conversion cancelled"), QStringLiteral("0 of 1 sources converted.")));
    }

    // The notification goes over D-Bus to the desktop's service for it, which the bus
    // starts on the first call, as many desktops' daemons are (here a bus of the test's own,
    // and this program as the service); it is not asked first whether the service runs.
    void notification_over_the_bus()
    {
        QTemporaryDir dir;
        const QString record = dir.filePath("received.txt");
        QDir().mkpath(dir.filePath("services"));
        QFile service(dir.filePath("services/org.freedesktop.Notifications.service"));
        QVERIFY(service.open(QIODevice::WriteOnly));
        service.write(QStringLiteral("[D-BUS Service]\nName=org.freedesktop.Notifications\n"
                                     "Exec=/usr/bin/env MEZZANINE_TEST_NOTIFICATIONS_TO=%1 %2\n")
                          .arg(record, QCoreApplication::applicationFilePath())
                          .toUtf8());
        service.close();
        QFile config(dir.filePath("bus.conf"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                    "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                    "<busconfig><type>session</type><listen>unix:tmpdir=%1</listen>"
                                    "<servicedir>%1/services</servicedir>"
                                    "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                    "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                                    "</busconfig>\n")
                         .arg(dir.path())
                         .toUtf8());
        config.close();
        QProcess daemon;
        testing_support::ends_with_the_test(daemon);
        daemon.start(QStringLiteral("dbus-daemon"), {"--config-file=" + config.fileName(), "--nofork", "--print-address"});
        QVERIFY2(daemon.waitForReadyRead(-1), qPrintable(daemon.errorString()));
        const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
        {
            QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("client"));
            QVERIFY(client.isConnected());
            QVERIFY(!client.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")));
            QVERIFY(notify_over(client, QStringLiteral("Conversion successful"), QStringLiteral("a.mov")));
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(record).size() > 0, 20'000);
            QCOMPARE(mezzanine::read_text_file(record).value_or(QString()), QStringLiteral("Conversion successful: a.mov\n"));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        daemon.terminate();
        QVERIFY(daemon.waitForFinished(-1));
    }

    // Both theme files, in both their columns: text 4.5:1 against what it stands on, the
    // edges of controls (and the bar's fill) 3:1 against what is around them.
    void contrast_of_the_themes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("dark");
        // Two files with two columns each give four rows, so a failure names both the file and the
        // column.
        for (const char* name : {"custom_theme_dark.json", "custom_theme_light.json"}) {
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(name, dark ? "dark" : "light")))
                    << QStringLiteral(MEZZANINE_THEMES_DIR "/") + name << dark;
        }
    }

    void contrast_of_the_themes()
    {
        QFETCH(QString, file);
        QFETCH(bool, dark);
        QString error;
        const auto theme = load_theme(file, &error);
        QVERIFY2(theme, qPrintable(error));
        // Names of two theme roles: front is what is drawn, back is what it stands on or next to.
        struct Pair {
            const char* front;
            const char* back;
        };
        // Disabled text is held to the same 4.5 as the rest. A role drawn on a new background
        // needs its pair added here, or that contrast goes unchecked.
        const QList<Pair> text{{"text", "window"},          {"text", "field"},
                               {"text", "two_tone"},        {"text", "menu_dropdown"},
                               {"text_disabled", "window"}, {"text_disabled", "field"},
                               {"text_disabled", "two_tone"}, {"text_disabled", "button_disabled"},
                               {"text_disabled", "menu_dropdown"},
                               {"button_text", "button"},   {"button_text", "button_hover"},
                               {"menu_text", "menu"},       {"bar_text", "bar"},
                               {"bar_text", "bar_track"},   {"link", "window"},
                               {"problem", "two_tone"}};
        const QList<Pair> edges{{"field_border", "window"}, {"field_border", "field"},  {"field_border", "two_tone"},
                                {"button", "window"},       {"menu", "window"},         {"switch_on", "window"},
                                {"switch_off", "window"},   {"switch_knob", "switch_on"}, {"switch_knob", "switch_off"},
                                {"focus", "window"},        {"focus", "two_tone"},      {"focus", "field"},
                                {"bar", "bar_track"}};
        for (const auto& [pairs, least] : {std::pair{text, 4.5}, std::pair{edges, 3.0}}) {
            for (const Pair& pair : pairs) {
                // Both roles must be in the theme before their colours are compared, so a misspelt
                // name fails here. The message gives the front role only.
                QVERIFY2(theme->roles.contains(QLatin1String(pair.front)) && theme->roles.contains(QLatin1String(pair.back)),
                         pair.front);
                const double ratio = contrast(theme->colour(QLatin1String(pair.front), dark),
                                              theme->colour(QLatin1String(pair.back), dark));
                // The ratio is compared unrounded but printed with two decimals: 4.496 fails
                // against 4.5 although the message shows 4.50.
                QVERIFY2(ratio >= least, qPrintable(QStringLiteral("%1 on %2: %3:1").arg(pair.front, pair.back).arg(ratio, 0, 'f', 2)));
            }
        }
    }
};

// Started by the bus as the notification service of notification_over_the_bus: it takes
// one notification, writes it down and goes.
int serve_notifications(int argc, char* argv[], const QString& record)
{
    QCoreApplication app(argc, argv);
    // The bus puts its own address in this variable for the programs it starts, so the service
    // reaches the test's private bus and not the desktop's session bus.
    QDBusConnection bus = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_STARTER_ADDRESS"), QStringLiteral("starter"));
    NotificationService service;
    service.record_file = record;
    // The object is registered before the name. The bus holds the waiting call until the name is
    // owned and then delivers it, so taking the name first could let the call arrive with no
    // object to answer it.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.Notifications")))
        return 1;
    QTimer poll;
    // The loop is ended from a timer and not from Notify itself, so the slot has returned its id
    // before the program quits.
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (!service.received.isEmpty())
            app.quit();
    });
    poll.start(100);
    // Ends the process after a minute if no notification comes, so it is not left behind when the
    // test fails early.
    QTimer::singleShot(60'000, &app, &QCoreApplication::quit);
    return app.exec();
}

int main(int argc, char* argv[])
{
    // Only the service file sets this variable, so a normal run goes on to the tests. The choice
    // is made before any QCoreApplication exists, as each branch creates its own and a process may
    // have just one.
    const QString record = qEnvironmentVariable("MEZZANINE_TEST_NOTIFICATIONS_TO");
    if (!record.isEmpty())
        return serve_notifications(argc, argv, record);
    // No window is opened, so the core application is enough. It must exist before the tests run,
    // as they use timers, processes and the path of this program.
    QCoreApplication app(argc, argv);
    TestPresentation test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_presentation.moc"
