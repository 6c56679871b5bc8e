// A column of the form, its rows one under the other. The gaps between its rows close up
// on a short screen (see Frame::fit_spacing).
#pragma once

#include <QLabel>
#include <QList>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

#include <utility>

namespace mezzanine {

// A gap of the form, at its full height.
using Gaps = QList<std::pair<QSpacerItem*, int>>;

struct FormBuilder {
    FormBuilder(QWidget* content, Gaps& gaps, QVBoxLayout* column = nullptr)
        : content(content), layout(column ? column : new QVBoxLayout(content)), gaps(gaps)
    {
        layout->setSpacing(0);
    }
    void space(int height)
    {
        auto* gap = new QSpacerItem(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
        layout->addSpacerItem(gap);
        gaps.append({gap, height});
    }
    void add(QWidget* widget, int space_before, Qt::Alignment alignment = Qt::AlignHCenter, int stretch = 0)
    {
        space(space_before);
        layout->addWidget(widget, stretch, alignment);
    }

    QWidget* content;
    QVBoxLayout* layout;
    Gaps& gaps;
};

// No QLabel in the scroll area wraps: a label that wraps makes the area size its content by
// preferred heights, and the list would no longer give way on a small screen (a label whose
// words must wrap is a WrappingLabel, see widgets.h).
inline void two_tone(QLabel* label)
{
    label->setProperty("two_tone", true);
    label->setAlignment(Qt::AlignCenter);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

}  // namespace mezzanine
