// The job's controls and what they tell: Convert, Pause and Cancel, the bar, and the status
// line under it. They sit below the form, out of the scroll area: on the smallest screen
// they stay in view, and the form above them scrolls.
#pragma once

#include "panels.h"

#include <QObject>
#include <QString>

#include <optional>

class QVBoxLayout;

namespace mezzanine {

class JobPanel : public QObject {
    Q_OBJECT
public:
    static constexpr int bar_steps = 1000;

    JobPanel(const Panels& panels, QObject* parent);

    JobParts parts() const { return {status_label_, progress_, convert_button_, pause_button_, cancel_button_}; }
    // The buttons, the bar and the status line, one under the other.
    void add_to(QVBoxLayout* bottom);
    QString status() const;
    // During a pause the line says so; what the job tells meanwhile shows when it goes on.
    void set_status(const QString& text);
    void set_bar_moving(bool moving);
    void set_bar_fraction(double fraction);
    void show_progress_text(double fraction, std::optional<double> seconds_left);
    void show_bar_text(const QString& text);
    // Convert has something to do only when a source is listed or typed; while a job runs
    // it rests.
    void update_convert();
    // While a job runs the choices it was started with rest; the list, Browse and the
    // address stay open, and what is added joins the running job.
    void set_form_locked(bool locked);
    bool paused() const { return paused_; }
    // Holds the running job's tools, or lets them go on.
    void toggle_pause();
    void cancel_conversion();

signals:
    void status_changed(const QString& status);

private:
    const Panels& panels_;
    QPushButton* convert_button_ = nullptr;
    QPushButton* pause_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_label_ = nullptr;
    bool paused_ = false;
    QString held_status_;  // what the status line says once the pause is lifted
};

}  // namespace mezzanine
