#include "job_panel.h"

#include "address_field.h"
#include "choices_panel.h"
#include "presets_menu.h"
#include "conversion.h"
#include "estimate.h"
#include "look.h"
#include "output_folder.h"
#include "queue_panel.h"
#include "row_actions.h"
#include "sources_model.h"
#include "utils.h"
#include "widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtMath>

namespace mezzanine {

JobPanel::JobPanel(const Panels& panels, QObject* parent) : QObject(parent), panels_(panels)
{
    QWidget* master = panels_.master;
    convert_button_ = new QPushButton(tr("&Convert"), master);
    // Pause holds the running tools where they are, Resume lets them go on.
    pause_button_ = new QPushButton(tr("&Pause"), master);
    pause_button_->setEnabled(false);
    pause_button_->setToolTip(tr("Holds the running conversion; Resume goes on where it stopped."));
    connect(pause_button_, &QPushButton::clicked, this, [this] { toggle_pause(); });
    cancel_button_ = new QPushButton(tr("Ca&ncel"), master);
    cancel_button_->setEnabled(false);
    connect(cancel_button_, &QPushButton::clicked, this, [this] { cancel_conversion(); });

    progress_ = new QProgressBar(master);
    progress_->setOrientation(Qt::Horizontal);
    progress_->setRange(0, bar_steps);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->setAccessibleName(tr("Progress"));

    status_label_ = new QLabel(tr("Ready"), master);
    status_label_->setAlignment(Qt::AlignCenter);
    // A long error message wraps instead of widening the window.
    status_label_->setWordWrap(true);
}

void JobPanel::add_to(QVBoxLayout* bottom)
{
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    actions->addStretch(1);
    actions->addWidget(convert_button_);
    actions->addWidget(pause_button_);
    actions->addWidget(cancel_button_);
    actions->addStretch(1);
    bottom->addSpacing(10);
    bottom->addLayout(actions);
    bottom->addSpacing(12);
    bottom->addWidget(progress_);
    bottom->addSpacing(15);
    bottom->addWidget(status_label_);
}

QString JobPanel::status() const { return status_label_->text(); }

void JobPanel::set_status(const QString& text)
{
    if (paused_) {
        held_status_ = text;
        return;
    }
    if (status_label_->text() == text)
        return;
    status_label_->setText(text);
    emit status_changed(text);
}

// ---- the bar -------------------------------------------------------------------------

void JobPanel::set_bar_moving(bool moving)
{
    if (moving) {
        progress_->setTextVisible(false);
        progress_->setRange(0, 0);
    } else if (progress_->maximum() == 0) {
        progress_->setRange(0, bar_steps);
    }
}

void JobPanel::set_bar_fraction(double fraction)
{
    progress_->setValue(qRound(fraction * bar_steps));
    progress_->setFormat(QStringLiteral("%p%"));
    progress_->setTextVisible(progress_->maximum() > 0 && fraction > 0);
}

void JobPanel::show_progress_text(double fraction, std::optional<double> seconds_left)
{
    QString text = tr("%1%").arg(qFloor(fraction * 100));
    if (seconds_left)
        text += tr("  ·  %1 left").arg(format_clock(*seconds_left));
    show_bar_text(text);
}

void JobPanel::show_bar_text(const QString& text)
{
    progress_->setFormat(text);
    progress_->setTextVisible(true);
}

// ---- the controls --------------------------------------------------------------------

void JobPanel::update_convert()
{
    if (!panels_.queue || !panels_.address || !panels_.conversion)
        return;
    const bool something = panels_.queue->model()->size() > 0 || !panels_.address->text().trimmed().isEmpty();
    convert_button_->setEnabled(something && !panels_.conversion->locked());
}

void JobPanel::set_form_locked(bool locked)
{
    const ChoiceParts choices = panels_.choices->parts();
    for (QWidget* control : std::initializer_list<QWidget*>{
             choices.quality_menu, choices.cookies_menu, choices.edition_menu, choices.make_menu, choices.codec_menu,
             choices.proxy_menu, panels_.output->parts().output_dir_button, choices.skip_existing_check,
             panels_.presets->button(), convert_button_})
        control->setEnabled(!locked);
    panels_.choices->update_edition_choice();
    update_convert();
    // Keys go where the next thing to do is: Cancel while it runs, Convert after. The focus
    // leaves Cancel before Cancel is disabled, which would hand it on to the next control in
    // the chain (the appearance switch, where Space would flip the theme).
    QWidget* focus = panels_.master->focusWidget();
    if (!locked && (cancel_button_->hasFocus() || pause_button_->hasFocus() || !focus
                    || focus == panels_.look->mode_switch()))
        convert_button_->setFocus(Qt::OtherFocusReason);
    cancel_button_->setEnabled(locked);
    if (!locked) {
        paused_ = false;  // the job has ended, and its pause with it
        pause_button_->setText(tr("&Pause"));
    }
    pause_button_->setEnabled(locked);
    if (locked)
        cancel_button_->setFocus(Qt::OtherFocusReason);
    panels_.rows->update();
}

void JobPanel::toggle_pause()
{
    if (!panels_.conversion->running() || !cancel_button_->isEnabled())
        return;
    if (!paused_) {
        held_status_ = status();
        set_status(tr("Paused"));
        paused_ = true;
    } else {
        paused_ = false;
        set_status(held_status_);
    }
    panels_.conversion->job()->pause(paused_);
    pause_button_->setText(paused_ ? tr("&Resume") : tr("&Pause"));
}

void JobPanel::cancel_conversion()
{
    // A stop ends the pause too.
    if (paused_)
        toggle_pause();
    // The running tool is asked to stop at once; the status and the rows tell the rest.
    set_status(tr("Cancellation requested..."));
    panels_.conversion->stop();
    // Convert comes back when the job has ended, so that two jobs never overlap.
    cancel_button_->setEnabled(false);
}

}  // namespace mezzanine
