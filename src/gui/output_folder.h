// Where the files go: the output folder, chosen with "Select Directory", remembered, and
// made when the user says so.
#pragma once

#include "panels.h"

#include <QObject>
#include <QString>

namespace mezzanine {

class OutputFolder : public QObject {
    Q_OBJECT
public:
    OutputFolder(const Panels& panels, QWidget* side, QObject* parent);

    OutputParts parts() const { return {label_, button_, path_label_}; }
    QString dir() const { return dir_; }
    void set_dir(const QString& dir);
    // As set_dir; a folder that does not exist is offered to be made.
    void offer(const QString& dir);
    // An output directory that does not exist: made when the user says so. False when not.
    bool make_if_asked(const QString& dir);
    // The folder the user chose last time; the first start proposes the Videos folder.
    void restore();

private:
    void select();

    const Panels& panels_;
    QLabel* label_ = nullptr;
    QPushButton* button_ = nullptr;
    QLabel* path_label_ = nullptr;
    QString dir_;
};

}  // namespace mezzanine
