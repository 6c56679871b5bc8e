// What can be done with the selected rows of the list: a menu on the right button, the Menu
// key and Shift+F10; Delete removes, a double click opens.
#pragma once

#include "panels.h"

#include <QList>
#include <QObject>

class QMenu;
class QPoint;

namespace mezzanine {

class RowActions : public QObject {
    Q_OBJECT
public:
    RowActions(const Panels& panels, QObject* parent);

    RowParts parts() const;
    // Each action open where it can act on the selected rows.
    void update();
    // The rows' menu, at `pos` in the list's viewport (the current row's place for a key).
    QMenu* show_menu(const QPoint& pos);
    void open_selected();
    void show_selected_in_folder();
    void show_selected_details();
    // "Set Range…" of the one selected row: a dialog of its in and out points.
    void set_selected_range();
    void convert_selected_again();
    // Waiting rows of a running job leave its queue; a running one stays (Cancel it).
    void remove_selected_sources();
    // The selected rows that are downloading or converting stop; the batch goes on.
    void cancel_selected();
    void clear_finished();

private:
    QList<int> selected_rows() const;
    void take_keys();

    const Panels& panels_;
    QAction* open_action_ = nullptr;
    QAction* show_in_folder_action_ = nullptr;
    QAction* details_action_ = nullptr;
    QAction* set_range_action_ = nullptr;
    QAction* convert_again_action_ = nullptr;
    QAction* remove_action_ = nullptr;
    QAction* cancel_row_action_ = nullptr;
    QAction* clear_finished_action_ = nullptr;
};

}  // namespace mezzanine
