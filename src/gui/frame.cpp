#include "frame.h"

#include "address_field.h"
#include "choices_panel.h"
#include "looks_panel.h"
#include "job_panel.h"
#include "opening.h"
#include "output_folder.h"
#include "presets_menu.h"
#include "queue_panel.h"
#include "widgets.h"
#include "window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QSettings>
#include <QTimer>

#include <algorithm>

namespace mezzanine {

namespace {

// The frame the window manager adds: known once the window is shown, else room for a title
// bar and thin borders.
QSize frame_of(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const bool framed = window->isVisible() && frame.height() > window->height();
    return framed ? QSize(frame.width() - window->width(), frame.height() - window->height()) : QSize(8, 34);
}

// A screen as the window's size depends on it: its free area and its scale.
QString screen_key(const QScreen* screen)
{
    if (!screen)
        return {};
    const QSize area = screen->availableGeometry().size();
    return QStringLiteral("%1x%2@%3").arg(area.width()).arg(area.height()).arg(screen->devicePixelRatio());
}

}  // namespace

Frame::Frame(const Panels& panels, QObject* parent) : QObject(parent), panels_(panels)
{
    QWidget* master = panels_.master;
    // The form from the top, 20 px in from the sides, in a scroll area so that every
    // control stays reachable on a small screen; the list of sources takes the height that
    // is left. The bar, the status line and the footer sit at the bottom, 10 px in.
    auto* column = new QVBoxLayout(master);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scroll_area_ = new QScrollArea(master);
    scroll_area_->setFrameShape(QFrame::NoFrame);
    scroll_area_->setWidgetResizable(true);
    scroll_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from control to control, never to the area itself, where focus would not show.
    scroll_area_->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("mezzanine_content"));
    scroll_area_->setWidget(content);
    column->addWidget(scroll_area_, 1);
    // Two sides: the queue (the list and its buttons), which takes the room that is left,
    // and the choices, beside it on a wide window and under it on a narrow one (see arrange).
    sides_ = new QBoxLayout(QBoxLayout::TopToBottom, content);
    sides_->setContentsMargins(0, 0, 0, 0);
    sides_->setSpacing(0);
    queue_side_ = new QWidget(content);
    choices_side_ = new QWidget(content);
    sides_->addWidget(queue_side_, 1);
    sides_->addWidget(choices_side_, 0);
    master->installEventFilter(this);
    content->installEventFilter(this);
}

void Frame::build_bottom()
{
    QWidget* master = panels_.master;
    footer_.frame = new QFrame(master);
    footer_.frame->setStyleSheet(QStringLiteral("QFrame { background: transparent; }"));
    auto* footer = new QHBoxLayout(footer_.frame);
    footer->setContentsMargins(10, 0, 10, 0);
    footer_.nickname = new QLabel(tr("by quillbeck"), footer_.frame);
    footer_.link = new LinkLabel(HOME_PAGE_URL, footer_.frame);
    QFont link_font(QStringLiteral("sans-serif"), 12);
    link_font.setUnderline(true);
    footer_.link->setFont(link_font);
    footer_.link->setCursor(Qt::PointingHandCursor);
    footer_.link->setObjectName(QStringLiteral("home_link"));
    connect(footer_.link, &LinkLabel::clicked, this,
            [this] { open_or_say(panels_, this, QUrl(HOME_PAGE_URL), tr("the address")); });
    footer->addWidget(footer_.nickname);
    footer->addStretch(1);
    footer->addWidget(footer_.link);

    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(10, 0, 10, 10);
    bottom->setSpacing(0);
    panels_.job->add_to(bottom);
    bottom->addSpacing(5);
    bottom->addWidget(footer_.frame);
    static_cast<QVBoxLayout*>(master->layout())->addLayout(bottom);
}

FrameParts Frame::parts() const { return {panels_.master, scroll_area_, footer_.frame, footer_.nickname, footer_.link}; }

bool Frame::wide_enough(QSize size)
{
    // Side by side from 1024 wide, and on a short screen as soon as the list and the choices
    // both have room beside each other: stacked, they would not fit its height.
    return size.width() >= 1024 || (size.width() >= 760 && size.height() < 720);
}

void Frame::arrange(bool wide)
{
    // The choices' layout is made anew for each arrangement; their widgets stay.
    wide_ = wide;
    choice_gaps_.clear();
    delete choices_side_->layout();
    auto* form_column = new QVBoxLayout(choices_side_);
    form_column->setSpacing(0);
    FormBuilder form(choices_side_, choice_gaps_, form_column);
    sides_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    queue_side_->layout()->setContentsMargins(20, 10, 20, 0);
    if (wide) {
        // Beside the list: a label before each field, the notes under them; the side as wide
        // as its fields need, the list taking the rest.
        // At least 360 wide, and never narrower than its fields' longest entries.
        form_column->setContentsMargins(0, 10, 20, 0);
        form_column->addStrut(360);
        arrange_wide(form);
    } else {
        // Under the list, as the form reads from the top, compact: the three menus side by
        // side, each under its label, the quality's meaning below them.
        form_column->setContentsMargins(20, 0, 20, 0);
        arrange_narrow(form);
    }
    sides_->setStretch(0, 1);
    sides_->setStretch(1, 0);
    button_rows_ = button_rows(panels_.master->width());
    panels_.queue->set_button_rows(button_rows_);
    // The new arrangement's gaps as the others stand, then fitted to the window.
    set_gaps(gap_quarters_);
    fit_spacing();
    order_presets();
}

void Frame::order_presets()
{
    // Tab follows the screen: the presets come after the skip where they share its line, and
    // after the output directory where they share that one.
    const ChoiceParts choices = panels_.choices->parts();
    QWidget* presets = panels_.presets->button();
    QWidget* before = wide_ ? static_cast<QWidget*>(choices.skip_existing_check) : panels_.output->parts().output_dir_button;
    QWidget* after = wide_ ? static_cast<QWidget*>(panels_.job->parts().convert_button) : choices.make_menu;
    QWidget::setTabOrder(before, presets);
    QWidget::setTabOrder(presets, after);
    // "Video and Sound…": after the presets on the output directory's line, or after its
    // button at the end of the path's line.
    QWidget* picture = panels_.picture->button();
    QWidget::setTabOrder(wide_ ? static_cast<QWidget*>(panels_.output->parts().output_dir_button) : presets, picture);
    QWidget::setTabOrder(picture, choices.make_menu);
}

void Frame::arrange_wide(FormBuilder& form)
{
    const AddressParts address = panels_.address->parts();
    const ChoiceParts choices = panels_.choices->parts();
    const OutputParts output = panels_.output->parts();
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(0);
    int row = 0;
    const auto gap = [&](int space_before) {
        auto* item = new QSpacerItem(0, space_before, QSizePolicy::Minimum, QSizePolicy::Fixed);
        grid->addItem(item, row++, 0, 1, 2);
        choice_gaps_.append({item, space_before});
    };
    const auto pair = [&](QLabel* name, QWidget* field, int space_before) {
        if (space_before)
            gap(space_before);
        grid->addWidget(name, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(field, row++, 1);
    };
    const auto whole = [&](QWidget* widget, int space_before) {
        gap(space_before);
        grid->addWidget(widget, row++, 0, 1, 2);
    };
    pair(address.url_label, address.url_entry, 0);
    whole(address.url_problem_label, 4);
    pair(choices.quality_label, choices.quality_menu, 16);
    pair(choices.cookies_label, choices.cookies_menu, 10);
    pair(choices.edition_label, choices.edition_menu, 10);
    whole(choices.quality_info_label, 6);
    pair(output.output_dir_label, output.output_dir_button, 16);
    // The folder's path, and "Video and Sound…" at the end of its line.
    gap(8);
    auto* path_line = new QHBoxLayout;
    path_line->addWidget(output.output_dir_path_label, 1);
    path_line->addWidget(panels_.picture->button());
    grid->addLayout(path_line, row++, 0, 1, 2);
    pair(choices.make_label, choices.make_menu, 16);
    pair(choices.codec_label, choices.codec_menu, 10);
    pair(choices.proxy_label, choices.proxy_menu, 10);
    // The skip, and the presets at the end of its line.
    gap(12);
    auto* last_line = new QHBoxLayout;
    last_line->addWidget(choices.skip_existing_check);
    last_line->addStretch(1);
    last_line->addWidget(panels_.presets->button());
    grid->addLayout(last_line, row++, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    form.layout->addLayout(grid);
    form.layout->addStretch(1);
}

void Frame::arrange_narrow(FormBuilder& form)
{
    const AddressParts address = panels_.address->parts();
    const ChoiceParts choices = panels_.choices->parts();
    const OutputParts output = panels_.output->parts();
    // A row of widgets, centred, `spacing` apart; a null widget is a wider gap.
    const auto centred = [](int spacing, std::initializer_list<QWidget*> widgets) {
        auto* row = new QHBoxLayout;
        row->setSpacing(spacing);
        row->addStretch(1);
        for (QWidget* widget : widgets) {
            if (widget)
                row->addWidget(widget);
            else
                row->addSpacing(16);
        }
        row->addStretch(1);
        return row;
    };
    // Each label before its field where that saves a line.
    auto* address_row = new QHBoxLayout;
    address_row->setSpacing(10);
    address_row->addWidget(address.url_label);
    address_row->addWidget(address.url_entry, 1);
    form.space(16);
    form.layout->addLayout(address_row);
    form.add(address.url_problem_label, 4, {});
    auto* menus = new QGridLayout;
    menus->setContentsMargins(0, 0, 0, 0);
    menus->setHorizontalSpacing(20);
    menus->setVerticalSpacing(10);
    menus->addWidget(choices.quality_label, 0, 0, Qt::AlignHCenter);
    menus->addWidget(choices.quality_menu, 1, 0, Qt::AlignHCenter);
    menus->addWidget(choices.cookies_label, 0, 1, Qt::AlignHCenter);
    menus->addWidget(choices.cookies_menu, 1, 1, Qt::AlignHCenter);
    menus->addWidget(choices.edition_label, 0, 2, Qt::AlignHCenter);
    menus->addWidget(choices.edition_menu, 1, 2, Qt::AlignHCenter);
    form.space(16);
    form.layout->addLayout(menus);
    form.add(choices.quality_info_label, 6, {});
    form.space(16);
    form.layout->addLayout(centred(10, {output.output_dir_label, output.output_dir_button, nullptr, panels_.presets->button(),
                                        panels_.picture->button()}));
    form.add(output.output_dir_path_label, 8, {});
    // What is made and in which codec on one line, its proxies and the skip beside each
    // other on the next, so that the list keeps its room; where a line would not hold them
    // at their width (longer words), as many on a line as it holds.
    target_lines_ = target_lines(panels_.master->width());
    const QList<QList<QWidget*>> groups = target_groups();
    qsizetype next = 0;
    for (qsizetype line = 0; line < target_lines_.size(); ++line) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addStretch(1);
        for (int group = 0; group < target_lines_[line]; ++group, ++next) {
            if (group > 0)
                row->addSpacing(8);
            for (QWidget* widget : groups[next])
                row->addWidget(widget);
        }
        row->addStretch(1);
        form.space(line == 0 ? 10 : 6);
        form.layout->addLayout(row);
    }
    form.space(4);
}

QList<QList<QWidget*>> Frame::target_groups() const
{
    const ChoiceParts choices = panels_.choices->parts();
    return {{choices.make_label, choices.make_menu},
            {choices.codec_label, choices.codec_menu},
            {choices.proxy_label, choices.proxy_menu},
            {choices.skip_existing_check}};
}

QList<int> Frame::target_lines(int window_width) const
{
    // Each group as wide as its widgets wish, 8 apart within a group and 24 between groups;
    // the line as wide as the narrow form's column.
    const int room = window_width - 40;
    QList<int> lines;
    int used = 0;
    for (const QList<QWidget*>& group : target_groups()) {
        int width = 8 * int(group.size() - 1);
        for (const QWidget* widget : group)
            width += widget->sizeHint().width();
        if (!lines.isEmpty() && used + 24 + width <= room) {
            ++lines.last();
            used += 24 + width;
        } else {
            lines << 1;
            used = width;
        }
    }
    return lines;
}

void Frame::fit()
{
    if (!choices_side_->layout())
        return;  // not arranged yet
    const QSize size = panels_.master->size();
    if (wide_enough(size) != wide_ || (!wide_ && target_lines(size.width()) != target_lines_)) {
        arrange(wide_enough(size));
    } else if (button_rows(size.width()) != button_rows_) {
        button_rows_ = button_rows(size.width());
        panels_.queue->set_button_rows(button_rows_);
    } else {
        fit_spacing();
    }
}

int Frame::button_rows(int window_width) const
{
    // The row of four at their labels' width, 6 apart, in the queue's side (20 in from each
    // edge); beside the choices, what they leave of the window.
    const QueueParts queue = panels_.queue->parts();
    int row = 40 + 3 * 6;
    for (const QPushButton* button : {queue.browse_button, queue.add_folder_button, queue.watch_button, queue.clear_finished_button})
        row += std::max(button->minimumWidth(), button->minimumSizeHint().width());
    const int beside = wide_ ? choices_side_->sizeHint().width() : 0;
    return window_width - beside >= row ? 1 : 2;
}

void Frame::fit_spacing()
{
    // On a short window the form's gaps are halved, so that a 1024×600 screen shows it whole;
    // where the form still needs more height than the window has for it (a hint on two
    // lines, a reason under the address, scale 2), they close up further, down to none,
    // before the form scrolls: every control stays in view.
    const auto column = [this](const QWidget* side, const Gaps& gaps, int quarters) {
        int height = side->layout() ? side->layout()->minimumSize().height() : 0;
        for (const auto& [gap, full] : gaps)
            height += full * quarters / 4 - full * gap_quarters_ / 4;
        return height;
    };
    const auto needed = [&](int quarters) {
        const int queue = column(queue_side_, queue_gaps_, quarters);
        const int choices = column(choices_side_, choice_gaps_, quarters);
        return wide_ ? std::max(queue, choices) : queue + choices;
    };
    const int room = scroll_area_->height();
    int quarters = panels_.master->height() < 700 ? 2 : 4;
    while (quarters > 0 && needed(quarters) > room)
        --quarters;
    // Only a change is laid out anew: the layout's request that follows comes back here.
    if (quarters != gap_quarters_)
        set_gaps(quarters);
}

void Frame::set_gaps(int quarters)
{
    gap_quarters_ = quarters;
    for (const Gaps* gaps : {&queue_gaps_, &choice_gaps_}) {
        for (const auto& [gap, height] : *gaps)
            gap->changeSize(0, height * quarters / 4, QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    for (QWidget* side : {queue_side_, choices_side_}) {
        if (side->layout())
            side->layout()->invalidate();
    }
    sides_->invalidate();
}

void Frame::place_on(const QRect& available)
{
    QWidget* master = panels_.master;
    const QSize frame = frame_of(master);
    const QSize room = available.size() - frame;
    QSize size(std::min(600, room.width()), std::min(750, room.height()));
    // A screen too short for the form in one column gets the window as wide as the list and
    // the choices side by side need, up to 1024, and the screen's height.
    if (room.height() < 750 && wide_enough(QSize(std::min(1024, room.width()), room.height())))
        size = QSize(std::min(1024, room.width()), room.height());
    master->resize(size);
    const int x = std::clamp(100, available.left(),
                             std::max(available.left(), available.right() + 1 - size.width() - frame.width()));
    const int y = std::clamp(100, available.top(),
                             std::max(available.top(), available.bottom() + 1 - size.height() - frame.height()));
    master->move(x, y);
}

void Frame::fit_on(const QRect& available)
{
    // A size and place remembered on another screen, or at another scale, are made to fit
    // this one: never larger than it, and wholly on it.
    QWidget* master = panels_.master;
    const QSize frame = frame_of(master);
    const QSize room = available.size() - frame;
    const QSize size = master->size().boundedTo(room).expandedTo(QSize(1, 1));
    if (size != master->size())
        master->resize(size);
    const QPoint at = master->pos();
    const int x = std::clamp(at.x(), available.left(),
                             std::max(available.left(), available.right() + 1 - size.width() - frame.width()));
    const int y = std::clamp(at.y(), available.top(),
                             std::max(available.top(), available.bottom() + 1 - size.height() - frame.height()));
    if (QPoint(x, y) != at)
        master->move(x, y);
}

void Frame::restore_geometry()
{
    // A size and place remembered on this screen as it is now; one remembered on another
    // screen, or on this one at another size or scale (a run at scale 2, then 1024×600), gives
    // way to the size a first start has here, which shows the form whole.
    QSettings settings;
    const QByteArray geometry = settings.value(QStringLiteral("geometry")).toByteArray();
    const QString remembered_on = settings.value(QStringLiteral("geometry_screen")).toString();
    if (geometry.isEmpty() || (!remembered_on.isEmpty() && remembered_on != screen_key(panels_.master->screen())))
        return;
    panels_.master->restoreGeometry(geometry);
    restored_ = true;
}

void Frame::save_geometry()
{
    QSettings settings;
    settings.setValue(QStringLiteral("geometry"), panels_.master->saveGeometry());
    settings.setValue(QStringLiteral("geometry_screen"), screen_key(panels_.master->screen()));
}

void Frame::refit_with_frame()
{
    QWidget* master = panels_.master;
    if (frame_fit_ != FrameFit::Due || master->frameGeometry().height() <= master->height())
        return;  // done, or not framed yet
    frame_fit_ = FrameFit::Done;
    const QRect available = master->screen()->availableGeometry();
    if (restored_)
        fit_on(available);
    else
        place_on(available);
}

bool Frame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == panels_.master && event->type() == QEvent::Resize) {
        fit();
    } else if (watched == scroll_area_->widget() && event->type() == QEvent::LayoutRequest && !fit_due_) {
        // A field's size changed (the hint took another line, a button another label): the
        // form is fitted again once the layout has taken it in.
        fit_due_ = true;
        QTimer::singleShot(0, this, [this] {
            fit_due_ = false;
            fit();
        });
    } else if (watched == panels_.master && event->type() == QEvent::Show && frame_fit_ == FrameFit::NotShown) {
        // The frame the window manager adds is known once the window shows, or soon after (a
        // window manager frames it and moves it): the window is fitted to the screen again
        // with it, once.
        frame_fit_ = FrameFit::Due;
        QTimer::singleShot(0, this, [this] { refit_with_frame(); });
    } else if (watched == panels_.master && event->type() == QEvent::Move && frame_fit_ == FrameFit::Due) {
        QTimer::singleShot(0, this, [this] { refit_with_frame(); });
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace mezzanine
