// The window's small widgets of its own.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPersistentModelIndex>
#include <QLabel>
#include <QListView>
#include <QStyledItemDelegate>

namespace mezzanine {

// An on/off switch drawn as a pill with a knob, its text to the right.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    void set_colours(QColor on, QColor off, QColor knob, QColor text, QColor focus);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor on_, off_, knob_, text_, focus_;
};

// A label that reports left-button clicks.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The rows of the source list: each as tall as `lines` lines of text, however few its own
// text takes, so that all rows are of one height; a longer text wraps within the row, the
// last line that fits ending in "…" (the row's tip holds it whole).
class RowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int lines = 3;
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A label whose words wrap within the width it is given, as high as its lines are at that
// width. A QLabel that wraps makes every layout around it size by height for width, and in
// the scroll area that sizes the form by preferred heights, so that the list no longer gives
// way on a short window; this one tells its height as a plain size instead, anew whenever
// its width or its words change the number of its lines.
class WrappingLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappingLabel(QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return false; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int lines_height() const;
};

// A list that says what it is for while it is empty.
class SourceList : public QListView {
    Q_OBJECT
public:
    explicit SourceList(QString placeholder, QWidget* parent = nullptr);
    QString placeholder() const { return placeholder_; }
    void set_placeholder(const QString& text)
    {
        placeholder_ = text;
        viewport()->update();
    }
    void set_placeholder_colour(const QColor& colour)
    {
        placeholder_colour_ = colour;
        viewport()->update();
    }
    QColor placeholder_colour() const { return placeholder_colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // A row changed. With rows of one size (RowDelegate's; uniformItemSizes takes the last
    // row's for all) only a change of the last row could move the others; any other is
    // painted again, and no row laid out (QListView would lay out every row again, at each
    // change of any, and a list laid out in batches would start again at its first).
    void dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right, const QList<int>& roles) override;
    // A row is current only while the list has the focus, so that a screen reader does not
    // go on telling it as focused once the focus has moved on; it is current again when
    // the focus comes back.
    void focusOutEvent(QFocusEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // The list takes the room the layout gives it: its wish does not grow with its rows
    // (QListView would lay out every row to tell it, at each layout of the window).
    QSize viewportSizeHint() const override { return QSize(200, 100); }

private:
    QString placeholder_;
    QColor placeholder_colour_;
    QPersistentModelIndex current_while_away_;
};

}  // namespace mezzanine
