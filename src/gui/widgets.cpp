/*
 * Adapts Qt's button, label and list to this window, mostly in how they paint and tell their size.
 * ToggleSwitch measures and paints with the same fixed numbers, which must change together.
 * WrappingLabel asks for a new layout when a new width changes its height. SourceList takes its
 * row height from RowDelegate and sets its current row aside while the focus is elsewhere.
 */
#include "widgets.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QStyle>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace mezzanine {

ToggleSwitch::ToggleSwitch(const QString& text, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
}

QSize ToggleSwitch::sizeHint() const
{
    // 48 is where paintEvent starts the text. The height of 24 holds the track, the focus ring 2
    // outside it and half the ring's pen beyond: 18 + 4 + 2. A mnemonic's "&" is not drawn, so it
    // is not measured.
    const QFontMetrics metrics(font());
    const QString shown = QString(text()).remove(QLatin1Char('&'));
    return {48 + metrics.horizontalAdvance(shown) + 4, std::max(24, metrics.height() + 4)};
}

void ToggleSwitch::set_colours(QColor on, QColor off, QColor knob, QColor text, QColor focus)
{
    focus_ = focus;
    on_ = on;
    off_ = off;
    knob_ = knob;
    text_ = text;
    update();
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(3, (height() - 18) / 2.0, 36, 18);
    if (hasFocus()) {
        painter.setPen(QPen(focus_, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-2, -2, 2, 2), 11, 11);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? on_ : off_);
    painter.drawRoundedRect(track, 9, 9);
    // The knob is 14 wide and stays 2 from the track's end: 23 to 37 when on, 5 to 19 when off.
    const qreal knob_x = isChecked() ? track.right() - 16 : track.left() + 2;
    painter.setBrush(knob_);
    painter.drawEllipse(QRectF(knob_x, track.top() + 2, 14, 14));
    painter.setPen(text_);
    painter.drawText(QRect(48, 0, width() - 48, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic,
                     text());
}

void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QLabel::mousePressEvent(event);
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // One line's height as the style draws an item, and the further lines; as narrow as
    // that line, so that the row is as wide as the list and its text wraps there.
    QStyleOptionViewItem one = option;
    // Fills in the item's own text and font, so it must come before the text is replaced.
    initStyleOption(&one, index);
    one.text = QStringLiteral("X");
    one.features &= ~QStyleOptionViewItem::WrapText;
    const QStyle* style = one.widget ? one.widget->style() : QApplication::style();
    const QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &one, QSize(), one.widget);
    // The style's height already holds the first line: 20 with a line spacing of 16 gives 20 + 2 *
    // 16 = 52.
    return {size.width(), size.height() + (lines - 1) * one.fontMetrics.lineSpacing()};
}

WrappingLabel::WrappingLabel(QWidget* parent) : QLabel(parent)
{
    setWordWrap(true);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

int WrappingLabel::lines_height() const
{
    // Before the layout has given it a width, a line for each line of its text.
    return width() > 0 ? heightForWidth(width()) : QLabel::sizeHint().height();
}

QSize WrappingLabel::sizeHint() const { return {QLabel::sizeHint().width(), lines_height()}; }

QSize WrappingLabel::minimumSizeHint() const { return {0, lines_height()}; }

void WrappingLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // Once the height fits, no further layout is asked for, which ends the round of resize and
    // layout.
    if (event->oldSize().width() != event->size().width() && height() != lines_height())
        updateGeometry();
}

SourceList::SourceList(QString placeholder, QWidget* parent) : QListView(parent), placeholder_(std::move(placeholder))
{
    // A view does not own its delegate; the list deletes it as its parent.
    setItemDelegate(new RowDelegate(this));
}

void SourceList::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    if (selectionModel() && currentIndex().isValid()) {
        current_while_away_ = currentIndex();
        // NoUpdate clears the current row and leaves the selection as it is.
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
}

void SourceList::focusInEvent(QFocusEvent* event)
{
    // Must precede the base class, which picks a current row itself when there is none. If the row
    // was removed meanwhile, the persistent index is invalid and nothing is restored.
    if (selectionModel() && !currentIndex().isValid() && current_while_away_.isValid())
        selectionModel()->setCurrentIndex(current_while_away_, QItemSelectionModel::NoUpdate);
    current_while_away_ = QPersistentModelIndex();
    QListView::focusInEvent(event);
}

void SourceList::dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right, const QList<int>& roles)
{
    // Of 5 rows, a change ending at row 3 skips QListView's handling; one that reaches row 4 goes
    // through it.
    if (uniformItemSizes() && model() && bottom_right.row() < model()->rowCount(rootIndex()) - 1)
        QAbstractItemView::dataChanged(top_left, bottom_right, roles);
    else
        QListView::dataChanged(top_left, bottom_right, roles);
}

void SourceList::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (model() && model()->rowCount() > 0)
        return;
    QPainter painter(viewport());
    // Until a valid colour is set, the palette's placeholder colour serves.
    painter.setPen(placeholder_colour_.isValid() ? placeholder_colour_ : palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect().adjusted(12, 6, -12, -6), Qt::AlignCenter | Qt::TextWordWrap, placeholder_);
}

}  // namespace mezzanine
