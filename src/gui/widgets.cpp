#include "widgets.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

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
    const QFontMetrics metrics(font());
    return {36 + 10 + metrics.horizontalAdvance(text()) + 4, std::max(22, metrics.height() + 4)};
}

void ToggleSwitch::set_colours(QColor on, QColor off, QColor knob, QColor text)
{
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
    const QRectF track(1, (height() - 18) / 2.0, 36, 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? on_ : off_);
    painter.drawRoundedRect(track, 9, 9);
    const qreal knob_x = isChecked() ? track.right() - 16 : track.left() + 2;
    painter.setBrush(knob_);
    painter.drawEllipse(QRectF(knob_x, track.top() + 2, 14, 14));
    painter.setPen(text_);
    painter.drawText(QRect(46, 0, width() - 46, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QLabel::mousePressEvent(event);
}

}  // namespace mezzanine
