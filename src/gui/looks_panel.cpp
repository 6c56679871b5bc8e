/*
 * Takes the LUTs, the burn-in and the sound track choices in a dialog, and holds the accepted ones
 * for the other panels to read. LooksPanel gives the dialog its present choices;
 * LooksDialog::accept() builds new ones from the fields, checks them and only then lets the panel
 * copy them back. Each change of the panel's choices ends in changed(), which refreshes the
 * button's tip, the hint and the rows' facts. Accepting the dialog also stores the burn-in and the
 * split in QSettings, where restore() finds them.
 */
#include "looks_panel.h"

#include "choices_panel.h"
#include "desktop.h"
#include "queue_panel.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace mezzanine {

LooksDialog::LooksDialog(const PictureLooks& looks, const TrackChoice& tracks, DesktopHooks* hooks, QWidget* parent)
    : QDialog(parent), hooks_(hooks), looks_(looks), tracks_(tracks)
{
    setObjectName(QStringLiteral("looks_dialog"));
    setWindowTitle(tr("Video and Sound"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QWidget(this);
    // The grid must be on the form before the first file_row(), which fetches it back from
    // form->layout() with an unchecked cast.
    new QGridLayout(form);
    lut_entry_ = file_row(tr("&LUT:"), QStringLiteral("lut_entry"), looks.lut, form);
    lut_entry_->setToolTip(tr("A 3D LUT (.cube) applied to each clip, and so to its proxy."));
    proxy_lut_entry_ = file_row(tr("&Proxy LUT:"), QStringLiteral("proxy_lut_entry"), looks.proxy_lut, form);
    proxy_lut_entry_->setToolTip(tr("A 3D LUT (.cube) applied to the proxies only: log footage graded later, its "
                                    "proxies viewable now."));
    layout->addWidget(form);
    timecode_check_ = new QCheckBox(tr("Burn in the &timecode"), this);
    timecode_check_->setObjectName(QStringLiteral("burn_timecode_check"));
    timecode_check_->setChecked(looks.burn_in.testFlag(BurnIn::Timecode));
    name_check_ = new QCheckBox(tr("Burn in the &name"), this);
    name_check_->setObjectName(QStringLiteral("burn_name_check"));
    name_check_->setChecked(looks.burn_in.testFlag(BurnIn::Name));
    auto* burn_note = new QLabel(tr("Burnt in on the proxies and the upload file, never on a clip for DaVinci Resolve."), this);
    burn_note->setWordWrap(true);
    layout->addWidget(timecode_check_);
    layout->addWidget(name_check_);
    layout->addWidget(burn_note);
    auto* tracks_row = new QHBoxLayout;
    // An empty list of numbers stands for all tracks, as the placeholder says; accept() reads a
    // blank field back as that empty list.
    tracks_entry_ = new QLineEdit(track_numbers_text(tracks.numbers), this);
    tracks_entry_->setObjectName(QStringLiteral("tracks_entry"));
    tracks_entry_->setPlaceholderText(tr("all"));
    tracks_entry_->setToolTip(tr("The sound tracks kept, in this order: their numbers from 1, separated by commas (1,3)."));
    auto* tracks_label = new QLabel(tr("&Sound tracks:"), this);
    tracks_label->setBuddy(tracks_entry_);
    tracks_row->addWidget(tracks_label);
    tracks_row->addWidget(tracks_entry_, 1);
    layout->addLayout(tracks_row);
    split_check_ = new QCheckBox(tr("Split &channels into mono tracks"), this);
    split_check_->setObjectName(QStringLiteral("split_channels_check"));
    split_check_->setToolTip(tr("Each channel of each track kept as a mono track of its own, labelled by its channel."));
    split_check_->setChecked(tracks.split_channels);
    layout->addWidget(split_check_);
    problem_label_ = new QLabel(this);
    problem_label_->setObjectName(QStringLiteral("looks_problem_label"));
    problem_label_->setWordWrap(true);
    // Hidden until accept() refuses something and shows its reason here.
    problem_label_->hide();
    layout->addWidget(problem_label_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK leads to the overridden accept(), which may return with the dialog still open; Cancel
    // goes straight to QDialog's reject().
    connect(buttons, &QDialogButtonBox::accepted, this, &LooksDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LooksDialog::reject);
    layout->addWidget(buttons);
}

// Adds a label, a field and a button as one line of the form's grid, and returns the field for
// accept() to read. The button's object name is made from the field's: "lut_entry" gives
// "lut_entry_button".
QLineEdit* LooksDialog::file_row(const QString& label, const QString& name, const QString& value, QWidget* form)
{
    auto* grid = static_cast<QGridLayout*>(form->layout());
    // An empty QGridLayout already counts one row, so the first line goes to row 1 and the next to
    // row 2, with row 0 left empty.
    const int row = grid->rowCount();
    auto* entry = new QLineEdit(value, form);
    entry->setObjectName(name);
    entry->setPlaceholderText(tr("none"));
    entry->setMinimumWidth(320);
    auto* caption = new QLabel(label, form);
    caption->setBuddy(entry);
    auto* choose = new QPushButton(tr("Choose…"), form);
    choose->setObjectName(name + QStringLiteral("_button"));
    connect(choose, &QPushButton::clicked, this, [this, entry] {
        // The file dialog starts in the folder of the file now named; an empty answer leaves the
        // field as it was.
        const QString start = entry->text().isEmpty() ? QString() : QFileInfo(entry->text()).absolutePath();
        const QString chosen = hooks_->open_lut(this, start);
        if (!chosen.isEmpty())
            entry->setText(chosen);
    });
    grid->addWidget(caption, row, 0);
    grid->addWidget(entry, row, 1);
    grid->addWidget(choose, row, 2);
    return entry;
}

// Works on local copies, so that refused input leaves looks_ and tracks_ as they were. The track
// numbers are checked first, then the LUT, then the proxy LUT; the first problem is shown and ends
// the attempt.
void LooksDialog::accept()
{
    PictureLooks taken = looks_;
    // A relative path is taken from the current directory: "warm.cube" typed while that is
    // /media/a becomes "/media/a/warm.cube". A blank field stays an empty string, which the check
    // below and changed() take for no LUT.
    const auto file = [](const QLineEdit* entry) {
        const QString text = entry->text().trimmed();
        return text.isEmpty() ? QString() : QFileInfo(text).absoluteFilePath();
    };
    taken.lut = file(lut_entry_);
    taken.proxy_lut = file(proxy_lut_entry_);
    // The copy still carries the old flags; without clearing them, an unchecked box could not take
    // its flag away.
    taken.burn_in = {};
    if (timecode_check_->isChecked())
        taken.burn_in |= BurnIn::Timecode;
    if (name_check_->isChecked())
        taken.burn_in |= BurnIn::Name;
    TrackChoice tracks;
    tracks.split_channels = split_check_->isChecked();
    if (const QString numbers = tracks_entry_->text().trimmed(); !numbers.isEmpty()) {
        const auto named = track_numbers_named(numbers);
        if (!named) {
            problem_label_->setText(tr("Sound tracks takes their numbers from 1, each once, separated by commas (1,3), "
                                       "not '%1'.").arg(numbers));
            problem_label_->show();
            return;
        }
        tracks.numbers = *named;
    }
    for (const QString& lut : {taken.lut, taken.proxy_lut}) {
        if (lut.isEmpty())
            continue;
        if (const auto problem = lut_problem(lut)) {
            problem_label_->setText(*problem);
            problem_label_->show();
            return;
        }
    }
    // Both are set before QDialog::accept(), which emits accepted: the panel's handler reads
    // looks() and tracks() during that call.
    looks_ = taken;
    tracks_ = tracks;
    QDialog::accept();
}

LooksPanel::LooksPanel(const Panels& panels, QWidget* side, QObject* parent) : QObject(parent), panels_(panels)
{
    button_ = new QPushButton(tr("&Video && Sound…"), side);
    button_->setObjectName(QStringLiteral("looks_button"));
    // Beside another control on its line (see Frame), as wide as its words.
    button_->setProperty("compact", true);
    button_->setToolTip(tr("LUTs, the timecode and the name burnt into review copies, the sound tracks."));
    connect(button_, &QPushButton::clicked, this, [this] { edit(); });
}

void LooksPanel::edit()
{
    // One at a time, beside the window (which goes on taking its keys).
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    auto* dialog = new LooksDialog(looks_, tracks_, panels_.hooks, panels_.master);
    dialog_ = dialog;
    // Closing deletes the dialog, and the QPointer dialog_ then turns null by itself, so that the
    // next click makes a new one.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Runs only for an accepted dialog, which still exists at that point; a cancelled one changes
    // and stores nothing.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        looks_ = dialog->looks();
        tracks_ = dialog->tracks();
        QSettings().setValue(QStringLiteral("burn_in"), burn_in_text(looks_.burn_in));
        QSettings().setValue(QStringLiteral("split_channels"), tracks_.split_channels);
        changed();
    });
    dialog->show();
}

// Unlike an accepted dialog, this writes nothing to QSettings: a burn-in given here is stored only
// once the dialog is accepted with it.
void LooksPanel::set_looks(const PictureLooks& looks)
{
    looks_ = looks;
    changed();
}

void LooksPanel::set_tracks(const TrackChoice& tracks)
{
    tracks_ = tracks;
    changed();
}

void LooksPanel::restore()
{
    // Only the burn-in and the split are replaced; the LUTs and the track numbers stay. A text
    // that names no burn-in gives none. Called after set_looks() or set_tracks(), this overrides
    // the burn-in or the split given there.
    looks_.burn_in = burn_in_named(QSettings().value(QStringLiteral("burn_in")).toString()).value_or(BurnIns());
    tracks_.split_channels = QSettings().value(QStringLiteral("split_channels"), false).toBool();
    changed();
}

// The button says what is chosen; the hint and the rows' facts follow.
void LooksPanel::changed()
{
    // Only what differs from the defaults is listed: a LUT /media/a/warm.cube with the channels
    // split gives "LUT warm.cube · channels split". With nothing chosen, the tip is the
    // constructor's general one again.
    QStringList chosen;
    if (!looks_.lut.isEmpty())
        chosen << tr("LUT %1").arg(QFileInfo(looks_.lut).fileName());
    if (!looks_.proxy_lut.isEmpty())
        chosen << tr("proxy LUT %1").arg(QFileInfo(looks_.proxy_lut).fileName());
    if (looks_.burn_in)
        chosen << tr("burnt in: %1").arg(burn_in_text(looks_.burn_in));
    if (!tracks_.numbers.isEmpty())
        chosen << tr("sound tracks %1").arg(track_numbers_text(tracks_.numbers));
    if (tracks_.split_channels)
        chosen << tr("channels split");
    button_->setToolTip(chosen.isEmpty() ? tr("LUTs, the timecode and the name burnt into review copies, the sound tracks.")
                                         : chosen.join(QStringLiteral(" · ")));
    // panels_ is a reference, so these pointers are read as they stand at each call; a panel not
    // set yet is passed over.
    if (panels_.choices)
        panels_.choices->update_hint();
    if (panels_.queue)
        panels_.queue->refresh_facts();
}

}  // namespace mezzanine
