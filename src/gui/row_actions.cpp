/*
 * Turns the rows selected in the queue's list into work: opening outputs, showing details, setting
 * a range, converting again, removing and cancelling. One set of QActions serves the context menu,
 * the Delete key and, through parts(), other users. Changes of the selection or of the model run
 * update(), which opens or closes the actions by the rows' states and by whether the running job
 * holds them. An action may be open for a mixed selection, so handlers such as opening, converting
 * again and removing pick out the rows they can act on. Clearing the finished rows is the
 * exception: it goes by the whole list and ignores the selection.
 */
#include "row_actions.h"

#include "conversion.h"
#include "desktop.h"
#include "job_report.h"
#include "opening.h"
#include "output_folder.h"
#include "choices_panel.h"
#include "queue_panel.h"
#include "range_dialog.h"
#include "source_probe.h"
#include "sources_model.h"
#include "utils.h"

#include <QAction>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>

namespace mezzanine {

namespace {

// A state in which a conversion has ended, well or not. This is wider than the model's
// finished_rows(), which lists Done rows alone.
bool finished(SourcesModel::State state)
{
    return state == SourcesModel::State::Done || state == SourcesModel::State::Failed
           || state == SourcesModel::State::Cancelled;
}

}  // namespace

// Panels is kept by reference, so it must outlive this object. Its queue, with view and model,
// must already exist, because take_keys() connects to them during construction.
RowActions::RowActions(const Panels& panels, QObject* parent) : QObject(parent), panels_(panels)
{
    // Makes an action owned by this object and ties its trigger to a member function, so it stays
    // valid after a menu that showed it is deleted.
    const auto action = [this](const QString& text, void (RowActions::*slot)()) {
        auto* made = new QAction(text, this);
        connect(made, &QAction::triggered, this, slot);
        return made;
    };
    open_action_ = action(tr("&Open"), &RowActions::open_selected);
    show_in_folder_action_ = action(tr("Show in &Folder"), &RowActions::show_selected_in_folder);
    details_action_ = action(tr("Show &Log/Details"), &RowActions::show_selected_details);
    set_range_action_ = action(tr("Set Ran&ge…"), &RowActions::set_selected_range);
    set_range_action_->setToolTip(tr("Converts only part of this source: from an in point to an out point."));
    convert_again_action_ = action(tr("Convert &Again"), &RowActions::convert_selected_again);
    remove_action_ = action(tr("&Remove"), &RowActions::remove_selected_sources);
    cancel_row_action_ = action(tr("&Cancel"), &RowActions::cancel_selected);
    cancel_row_action_->setToolTip(tr("Stops this source; the rest of the batch goes on."));
    clear_finished_action_ = action(tr("Clear Fi&nished"), &RowActions::clear_finished);
    // Comes last because it puts a shortcut on remove_action_, which must have been made by then.
    take_keys();
}

// Wires the list's keys, mouse and signals. The view must have its model set before this runs:
// setting a model gives the view a new selection model, and the connection made here would stay
// with the old one.
void RowActions::take_keys()
{
    QListView* view = panels_.queue->view();
    SourcesModel* model = panels_.queue->model();
    remove_action_->setShortcut(QKeySequence::Delete);
    // With the widget context Delete acts while the list itself has the focus, so the key still
    // deletes text in an entry field elsewhere. The action has to be added to the view for this
    // context to work.
    remove_action_->setShortcutContext(Qt::WidgetShortcut);
    view->addAction(remove_action_);
    // Qt emits this signal while the view's context menu policy is Qt::CustomContextMenu.
    connect(view, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { show_menu(pos); });
    const auto menu_from_keyboard = [this, view] {
        const QModelIndex current = view->currentIndex();
        // The centre of the current row is in viewport coordinates, as show_menu() expects, so its
        // indexAt() finds that row again. Without a current row the menu opens near the top left
        // corner.
        show_menu(current.isValid() ? view->visualRect(current).center() : QPoint(8, 8));
    };
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        auto* shortcut = new QShortcut(key, view, nullptr, nullptr, Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, menu_from_keyboard);
    }
    connect(view, &QAbstractItemView::doubleClicked, this, [this, view](const QModelIndex& index) {
        // open_selected() goes by the selection, so the double-clicked row is made the whole
        // selection first; otherwise other selected rows would open with it.
        view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        open_selected();
    });
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { update(); });
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { update(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { update(); });
    connect(panels_.queue->parts().clear_finished_button, &QPushButton::clicked, this, [this] { clear_finished(); });
}

RowParts RowActions::parts() const
{
    // Filled by position: the order here must follow the order of the members of RowParts.
    return {open_action_,          show_in_folder_action_, details_action_,    set_range_action_,
            convert_again_action_, remove_action_,         cancel_row_action_, clear_finished_action_};
}

// The selection model gives rows in no promised order. Sorting them means files open, and rows
// join a job, in the order of the list.
QList<int> RowActions::selected_rows() const
{
    QList<int> rows;
    for (const QModelIndex& index : panels_.queue->view()->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void RowActions::update()
{
    const SourcesModel* model = panels_.queue->model();
    const QList<int> rows = selected_rows();
    // With nothing selected this is false for whatever test, which closes the actions that depend
    // on it.
    const auto any = [&](auto&& test) {
        return std::any_of(rows.cbegin(), rows.cend(), [&](int row) { return test(model->row(row)); });
    };
    const auto has_output = [](const SourcesModel::Row& row) {
        return row.state == SourcesModel::State::Done && !row.output_path.isEmpty();
    };
    // A row that waits or runs in the job is the job's until it ends; one that waits can
    // leave its queue, one that runs can be cancelled.
    const auto in_job = [this](const SourcesModel::Row& row) { return panels_.conversion->index_of(row) >= 0; };
    // Example: with one Converting and one Waiting row of the job selected, Remove is open for the
    // waiting one and Cancel for the converting one.
    const auto running = [&in_job](const SourcesModel::Row& row) {
        return in_job(row) && row.state != SourcesModel::State::Waiting;
    };
    open_action_->setEnabled(any(has_output));
    show_in_folder_action_->setEnabled(any([](const SourcesModel::Row& row) { return !row.output_path.isEmpty(); }));
    details_action_->setEnabled(rows.size() == 1);
    // A range can't change once the job holds the row, and a problem row is never converted, so it
    // has no use for one.
    set_range_action_->setEnabled(rows.size() == 1 && !any(in_job)
                                  && !any([](const SourcesModel::Row& row) { return row.problem; }));
    convert_again_action_->setEnabled(
        any([](const SourcesModel::Row& row) { return finished(row.state) || !row.unreadable.isEmpty(); })
        && !any(in_job));
    // One row that isn't running is enough; remove_selected_sources() leaves the running ones
    // where they are.
    remove_action_->setEnabled(any([&running](const SourcesModel::Row& row) { return !running(row); }));
    cancel_row_action_->setEnabled(any(running));
    // The model keeps a count of its done rows, so this costs no walk through the list although
    // update() runs on each dataChanged.
    const bool done_rows = model->any_finished();
    clear_finished_action_->setEnabled(done_rows);
    panels_.queue->parts().clear_finished_button->setEnabled(done_rows);
}

// Returns as soon as the menu is up. The menu deletes itself on closing, so the returned pointer
// must not be kept beyond that.
QMenu* RowActions::show_menu(const QPoint& pos)
{
    QListView* view = panels_.queue->view();
    // The row under the pointer is the one acted on, unless it is among the selected.
    const QModelIndex at = view->indexAt(pos);
    if (at.isValid() && !view->selectionModel()->isSelected(at))
        view->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current row without touching the selection, so a right click inside a
    // selection of several rows keeps them all.
    if (at.isValid())
        view->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    // A click on a row already selected changes no selection and so sends no signal; the actions
    // are brought up to date here before they are shown.
    update();
    auto* menu = new QMenu(view);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addActions({open_action_, show_in_folder_action_, details_action_});
    menu->addSeparator();
    menu->addActions({set_range_action_, convert_again_action_, cancel_row_action_, remove_action_, clear_finished_action_});
    // Whatever of its actions is taken, however (a click, its key, its shortcut), the menu
    // goes: the actions are the window's and outlive it.
    for (QAction* action : menu->actions())
        connect(action, &QAction::triggered, menu, &QMenu::close);
    menu->popup(view->viewport()->mapToGlobal(pos));
    return menu;
}

void RowActions::open_selected()
{
    for (int row : selected_rows()) {
        const SourcesModel::Row& r = panels_.queue->model()->row(row);
        // Needs Done as well as a path, because a row that didn't finish can have the path of an
        // incomplete file.
        if (r.state == SourcesModel::State::Done && !r.output_path.isEmpty())
            open_or_say(panels_, this, QUrl::fromLocalFile(r.output_path), tr("the file"));
    }
}

void RowActions::show_selected_in_folder()
{
    QStringList shown;
    for (int row : selected_rows()) {
        const QString path = panels_.queue->model()->row(row).output_path;
        // Each folder is shown once, by the first selected output in it: /out/a.mov and /out/b.mov
        // open /out a single time, with a.mov's path.
        if (path.isEmpty() || shown.contains(QFileInfo(path).absolutePath()))
            continue;
        shown << QFileInfo(path).absolutePath();
        show_in_folder_or_say(panels_, this, path, tr("the folder"));
    }
}

void RowActions::show_selected_details()
{
    const QList<int> rows = selected_rows();
    if (rows.size() != 1)
        return;
    const SourcesModel::Row& row = panels_.queue->model()->row(rows.first());
    MessageBox message;
    message.title = tr("Details");
    QStringList lines{tr("Source: ") + row.source, tr("State: ") + SourcesModel::state_text(row)};
    if (!row.facts.isEmpty())
        lines << tr("Facts: ") + row.facts;
    if (!row.output_path.isEmpty())
        lines << tr("Output: ") + row.output_path;
    // The cause of a failed conversion goes before what the probe found, so at most one Cause line
    // appears.
    if (!row.cause.isEmpty())
        lines << tr("Cause: ") + row.cause;
    else if (!row.unreadable.isEmpty())
        lines << tr("Cause: ") + row.unreadable;
    if (!row.log_path.isEmpty())
        lines << tr("Log: ") + row.log_path;
    message.text = lines.join(QLatin1Char('\n'));
    QStringList details = row.details;
    // With a log, its tail takes the place of the row's stored details. It is read now, so it
    // shows the file as it is at this moment; a failed read puts its error there instead.
    if (!row.log_path.isEmpty()) {
        QString read_error;
        const auto log = read_text_file(row.log_path, &read_error);
        details = QStringList{tr("Last 20 lines of log:"),
                              log ? without_final_line_break(last_lines(*log, 20))
                                  : tr("Could not read log file: ") + read_error};
    }
    message.details = details.join(QLatin1Char('\n'));
    message.buttons = QStringList{tr("&OK")};
    if (!row.log_path.isEmpty())
        message.buttons << tr("Open &Log");
    // 1 is the position of "Open Log" in the buttons, which is added when there is a log path;
    // "OK" is 0.
    if (panels_.hooks->show_message(panels_.master, message) == 1)
        open_or_say(panels_, this, QUrl::fromLocalFile(row.log_path), tr("the log"));
}

void RowActions::set_selected_range()
{
    const QList<int> rows = selected_rows();
    if (rows.size() != 1)
        return;
    const SourcesModel::Row& r = panels_.queue->model()->row(rows.first());
    const auto [length, rate] = length_and_rate(panels_.queue->probes()->result(r.source));
    const QString name = is_web_address(r.source) ? r.source : QFileInfo(r.source).fileName();
    auto* dialog = new RangeDialog(name, r.range, length, rate, panels_.master);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once and the list can change while the dialog is up, so the row is
    // remembered by id, not index. If the row with id 7 was at 4 and row 1 is removed, row_of(7)
    // gives 3.
    const int id = r.id;
    connect(dialog, &QDialog::accepted, this, [this, dialog, id] {
        const int row = panels_.queue->model()->row_of(id);
        if (row < 0)
            return;
        panels_.queue->set_row_range(row, dialog->range());
        // Follows the change of range, so that the facts are worked out for the new part and the
        // options now chosen.
        panels_.queue->show_facts(row, panels_.choices->plan_options());
    });
    dialog->open();
}

void RowActions::convert_selected_again()
{
    SourcesModel* model = panels_.queue->model();
    QList<int> rows;
    for (int row : selected_rows()) {
        const SourcesModel::Row& r = model->row(row);
        // Ready rows in a mixed selection are passed over, as are rows the job already holds,
        // which would otherwise be queued twice.
        if ((finished(r.state) || !r.unreadable.isEmpty()) && panels_.conversion->index_of(r) < 0 && !r.problem)
            rows << row;
    }
    if (rows.isEmpty())
        return;
    // A running job takes the rows into its queue and the output folder isn't asked about again.
    // Without one, a new job starts with just these rows, once there is a folder to write to.
    if (panels_.conversion->running()) {
        for (int row : rows) {
            model->set_state(row, SourcesModel::State::Waiting);
            panels_.conversion->join(row);
        }
        return;
    }
    const QString output_dir = panels_.output->dir();
    if (output_dir.isEmpty() || !panels_.output->make_if_asked(output_dir))
        return;
    panels_.conversion->start(rows);
}

void RowActions::remove_selected_sources()
{
    SourcesModel* model = panels_.queue->model();
    QList<int> rows;
    for (int row : selected_rows()) {
        const SourcesModel::Row& r = model->row(row);
        // A waiting row leaves the job's queue; a running one stays until it is cancelled.
        if (panels_.conversion->index_of(r) >= 0 && !panels_.conversion->drop(r))
            continue;
        // The indexes are gathered first and removed in one call: removing inside the loop would
        // shift the rows still to be visited.
        rows << row;
    }
    model->remove_rows(rows);
    // Rows may have left the queue of a batch under way, so its status is told again; a job of one
    // row has no batch status to renew.
    if (panels_.conversion->running() && panels_.conversion->size() > 1)
        panels_.report->show_batch_status();
}

void RowActions::cancel_selected()
{
    for (int row : selected_rows())
        panels_.conversion->cancel(panels_.queue->model()->row(row));
}

// Takes Done rows only; failed and cancelled ones stay listed, so that they can be looked into or
// converted again.
void RowActions::clear_finished() { panels_.queue->model()->remove_rows(panels_.queue->model()->finished_rows()); }

}  // namespace mezzanine
