// "Watch a Folder…": the videos in a folder, and each one that arrives there complete, join
// the list as rows and are converted into the output folder, the tree kept below it.
#pragma once

#include "panels.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace mezzanine {

class FolderWatch;

class WatchPanel : public QObject {
    Q_OBJECT
public:
    // The button goes on `side`, in the row under the list.
    WatchPanel(const Panels& panels, QWidget* side, QObject* parent);
    ~WatchPanel() override;

    QPushButton* button() const { return button_; }
    // "Watch a Folder…" picks a folder and watches it; while a watch is on, "Stop Watching".
    void toggle();
    // The folder's videos, and each one that arrives complete, join the list and are
    // converted (files converted before are passed over). False, said, without an output
    // folder or with the output folder itself.
    bool watch_folder(const QString& folder);
    void stop();
    bool watching() const { return bool(watch_); }
    QString folder() const;  // empty while no watch is on
    // How long an arrival must stay unchanged before it counts as complete (5 s).
    void set_settle(std::chrono::milliseconds settle) { settle_ = settle; }
    // A job has ended while the folder is watched: the watch goes on.
    void job_ended();

private:
    void add_watched_file(const QString& path);
    // While a folder is watched and nothing runs: the rows not run yet are converted.
    void convert_waiting_rows();
    QString status() const;

    const Panels& panels_;
    QPushButton* button_ = nullptr;
    QString tip_;
    // The watched folder, while a watch is on.
    std::unique_ptr<FolderWatch> watch_;
    std::chrono::milliseconds settle_{5000};
};

}  // namespace mezzanine
