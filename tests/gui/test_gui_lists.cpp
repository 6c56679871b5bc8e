// Long lists: read to their end while their rows change, and a kept list shown whole at once.
#include "source_probe.h"
#include "window_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// `count` names for one short clip made by ffmpeg, each a link of its own: the probes read a
// real video for every row, and the rows' names tell them apart.
QStringList linked_clips(const WorkingDirectory& work, int count)
{
    const QString clip = work.file("clip.mp4");
    make_clip(clip);
    QDir(work.path()).mkdir("many");
    QStringList names;
    for (int n = 0; n < count; ++n) {
        names << work.file(QStringLiteral("many/take_%1.mp4").arg(n, 5, 10, QLatin1Char('0')));
        if (!QFile::link(clip, names.last()))
            return {};
    }
    return names;
}

// The row is laid out where it is and shown whole in the list.
bool shown_whole(QListView* view, int row)
{
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    return rect.isValid() && view->viewport()->rect().contains(rect);
}

// The list shows rows from its top to its bottom, every one laid out (no blank rows).
bool filled(QListView* view)
{
    const QRect area = view->viewport()->rect();
    const int height = view->visualRect(view->model()->index(0, 0)).height();
    return height > 0 && view->indexAt(QPoint(area.center().x(), 1)).isValid()
           && view->indexAt(QPoint(area.center().x(), area.bottom() - height)).isValid();
}

// The list as the last window kept it.
bool write_kept(const QString& path, const QStringList& sources)
{
    QJsonArray listed;
    for (const QString& source : sources)
        listed.append(QJsonObject{{"source", source}});
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly)
           && file.write(QJsonDocument(QJsonObject{{"version", 1}, {"sources", listed}}).toJson(QJsonDocument::Compact)) > 0
           && file.flush();
}

int probed(const SourcesModel* model, const QStringList& sources)
{
    int count = 0;
    for (const QString& source : sources)
        count += int(!model->row(model->row_of_source(source)).facts.isEmpty());
    return count;
}

}  // namespace

class TestGuiLists final : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        const QStringList problems = std::exchange(mnemonic_problems, {});
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    }

    void the_end_while_probes_come_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("2 000 rows") << 2000;
        QTest::newRow("50 000 rows") << 50000;
    }

    // End, Page Down, the scroll bar and the wheel reach the last row at once while the rows'
    // probes are still coming in, and go on reaching it as more come.
    void the_end_while_probes_come()
    {
        QFETCH(int, rows);
        Window w;
        const QStringList names = linked_clips(w.work, rows);
        QCOMPARE(names.size(), rows);
        SourcesModel* model = w.gui.parts().sources;
        QListView* view = w.gui.parts().sources_view;
        w.gui.add_sources(names);
        QCOMPARE(model->size(), rows);
        // A few probes have answered; the last row's is far from it.
        QTRY_VERIFY_WITH_TIMEOUT(probed(model, names) >= 3, 60'000);
        const int last = rows - 1;
        QVERIFY(w.gui.parts().probes->pending(names.last()));
        view->setFocus();
        view->setCurrentIndex(model->index(0));
        QTest::keyClick(view, Qt::Key_End);
        QCOMPARE(view->currentIndex().row(), last);
        QVERIFY(shown_whole(view, last));
        QVERIFY(filled(view));

        // More answers come: the list stays where it is, and each way down reaches the end.
        const int seen = probed(model, names);
        QTRY_VERIFY_WITH_TIMEOUT(probed(model, names) >= seen + 10, 60'000);
        QVERIFY(w.gui.parts().probes->pending(names.last()));
        QVERIFY(shown_whole(view, last));
        QVERIFY(filled(view));
        QTest::keyClick(view, Qt::Key_Home);
        QVERIFY(shown_whole(view, 0));
        QScrollBar* bar = view->verticalScrollBar();
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        QVERIFY(shown_whole(view, last));
        QVERIFY(filled(view));
        QTest::keyClick(view, Qt::Key_Home);
        // Page Down as far as it goes: it stops at the last row.
        int before = -1;
        while (view->currentIndex().row() != before) {
            before = view->currentIndex().row();
            QTest::keyClick(view, Qt::Key_PageDown);
        }
        QCOMPARE(view->currentIndex().row(), last);
        QTest::keyClick(view, Qt::Key_Home);
        // The wheel, fifty notches a turn, until the list goes no further: at its end.
        const QPointF middle = view->viewport()->rect().center();
        int value = -1;
        while (bar->value() != value) {
            value = bar->value();
            QWheelEvent wheel(middle, view->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, -120 * 50), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view->viewport(), &wheel);
        }
        QVERIFY(shown_whole(view, last));
        QVERIFY(filled(view));
    }

    void a_kept_list_shown_whole_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("2 000 rows") << 2000;
        QTest::newRow("50 000 rows") << 50000;
    }

    // A kept list restored is shown whole at once: its rows from the top, End at its last.
    void a_kept_list_shown_whole()
    {
        QFETCH(int, rows);
        const QString kept = QDir(config::state_directory()).filePath("queue.json");
        WorkingDirectory work;
        const QStringList names = linked_clips(work, rows);
        QCOMPARE(names.size(), rows);
        QVERIFY(write_kept(kept, names));
        const auto removed = qScopeGuard([&kept] { QFile::remove(kept); });

        Window w(QString(), false);
        w.desktop.message_answers << 0;  // Restore
        w.gui.keep_queue(true);
        SourcesModel* model = w.gui.parts().sources;
        QListView* view = w.gui.parts().sources_view;
        QCOMPARE(model->size(), rows);
        QVERIFY(shown_whole(view, 0));
        QVERIFY(filled(view));
        view->setFocus();
        view->setCurrentIndex(model->index(0));
        QTest::keyClick(view, Qt::Key_End);
        QCOMPARE(view->currentIndex().row(), rows - 1);
        QVERIFY(shown_whole(view, rows - 1));
        QVERIFY(filled(view));
        w.root.close();
    }

    // A restored list, its rows probed, goes on being kept as it changes: a range set on a
    // row is written without a close.
    void a_restored_list_kept_as_it_changes()
    {
        const QString kept = QDir(config::state_directory()).filePath("queue.json");
        WorkingDirectory work;
        const QStringList names = linked_clips(work, 3);
        QVERIFY(write_kept(kept, names));
        const auto removed = qScopeGuard([&kept] { QFile::remove(kept); });
        Window w(QString(), false);
        w.desktop.message_answers << 0;  // Restore
        w.gui.keep_queue(true);
        SourcesModel* model = w.gui.parts().sources;
        QCOMPARE(model->size(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(probed(model, names), 3, 60'000);
        SourceRange range;
        range.from = time_point_named("0:01");
        model->set_range(2, range, "0:01–0:02 of 0:02");
        const auto written = [&kept] {
            QFile file(kept);
            if (!file.open(QIODevice::ReadOnly))
                return QJsonArray();
            return QJsonDocument::fromJson(file.readAll()).object().value("sources").toArray();
        };
        QTRY_COMPARE_WITH_TIMEOUT(written().at(2).toObject().value("from").toString(), QStringLiteral("0:01"), 60'000);
        QCOMPARE(written().size(), 3);
        QCOMPARE(written().at(2).toObject().value("source").toString(), names.at(2));
    }
};

QTEST_MAIN(TestGuiLists)
#include "test_gui_lists.moc"
