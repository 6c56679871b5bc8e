// What the window tells of a running job, from what the job reports: each source's row, the
// bar and the status line as it goes, and at its end the status, the desktop notification
// and the final message, made by the plain functions of presentation.cpp.
#pragma once

#include "job.h"
#include "panels.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace mezzanine {

class JobReport : public QObject {
    Q_OBJECT
public:
    JobReport(const Panels& panels, QObject* parent);

    // What the status line said as the job started ("Starting...", "Checking 2 of 5…"):
    // when nothing else was said by its end, the end says "Ready".
    void note_opening();
    // "name: can't be read: …" of the sources Convert passed over, for the final message.
    void set_passed_over(const QStringList& passed_over) { passed_over_ = passed_over; }
    void checking(int done, int total);
    void on_stage(int index, Stage stage);
    void on_progress(int index, const JobProgress& progress);
    // A converting row's progress: "42% · 0:12 left", or "0%" while its time left can't be
    // told yet.
    static QString converting_detail(double fraction, std::optional<double> seconds_left);
    void on_item_finished(int index, const Outcome& outcome);
    void show_batch_status();
    // A batch fills the bar as a whole.
    void show_batch_fraction();
    // The bar and the status line once the job has ended.
    void tell_end();
    void notify_if_inactive();
    void report_outcomes();

private:
    const Panels& panels_;
    QStringList passed_over_;
    QString opening_status_;
};

}  // namespace mezzanine
