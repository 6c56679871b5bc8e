// "Video and Sound…": the LUTs, the text burnt into review copies, the sound tracks kept
// and their channels split. The button opens a dialog that takes them, each LUT checked as it
// is taken, and its tip says what is chosen; the choices' plan options read them from here.
#pragma once

#include "panels.h"
#include "plan.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mezzanine {

// The dialog: each LUT's file (typed or chosen) and the burn-in's two boxes; it stays open,
// saying why, while a LUT named is none that can be read.
class LooksDialog : public QDialog {
    Q_OBJECT
public:
    LooksDialog(const PictureLooks& looks, const TrackChoice& tracks, DesktopHooks* hooks, QWidget* parent);
    PictureLooks looks() const { return looks_; }
    TrackChoice tracks() const { return tracks_; }

public slots:
    void accept() override;

private:
    QLineEdit* file_row(const QString& label, const QString& name, const QString& value, QWidget* form);

    DesktopHooks* hooks_;
    QLineEdit* lut_entry_ = nullptr;
    QLineEdit* proxy_lut_entry_ = nullptr;
    QCheckBox* timecode_check_ = nullptr;
    QCheckBox* name_check_ = nullptr;
    QLineEdit* tracks_entry_ = nullptr;
    QCheckBox* split_check_ = nullptr;
    QLabel* problem_label_ = nullptr;
    PictureLooks looks_;
    TrackChoice tracks_;
};

class LooksPanel : public QObject {
    Q_OBJECT
public:
    LooksPanel(const Panels& panels, QWidget* side, QObject* parent);

    QPushButton* button() const { return button_; }
    // Where the choices take them from.
    const PictureLooks& looks() const { return looks_; }
    const TrackChoice& tracks() const { return tracks_; }
    // From the command line; the burn-in and the split are remembered, the LUTs and the
    // tracks' numbers are this window's.
    void set_looks(const PictureLooks& looks);
    void set_tracks(const TrackChoice& tracks);
    void restore();
    // Opens the dialog and takes what it accepts.
    void edit();

private:
    void changed();

    const Panels& panels_;
    QPushButton* button_ = nullptr;
    QPointer<LooksDialog> dialog_;
    PictureLooks looks_;
    TrackChoice tracks_;
};

}  // namespace mezzanine
