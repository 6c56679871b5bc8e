// The window's frame: its two sides in a scroll area, the queue and the choices, beside each
// other on a wide window and one under the other on a narrow one; the job's controls and
// the footer below them, out of the scroll area; and the window's place on the screen.
#pragma once

#include "form_builder.h"
#include "panels.h"

#include <QObject>
#include <QRect>
#include <QSize>

class QBoxLayout;

namespace mezzanine {

class Frame : public QObject {
    Q_OBJECT
public:
    Frame(const Panels& panels, QObject* parent);

    // The two sides, for the panels to build on.
    QWidget* queue_side() const { return queue_side_; }
    QWidget* choices_side() const { return choices_side_; }
    Gaps& queue_gaps() { return queue_gaps_; }
    // The job's controls and the footer, under the scroll area.
    void build_bottom();
    // The choices beside the list (wide) or under it.
    void arrange(bool wide);
    // The presets' place in the tab order, which follows their place on the screen.
    void order_presets();
    bool wide() const { return wide_; }
    // Whether a window of `size` has the list and the choices side by side.
    static bool wide_enough(QSize size);
    // Sizes and places the window within `available` (a screen's free area): 600x750 at
    // 100,100 where that fits, smaller and moved where it does not.
    void place_on(const QRect& available);
    // Makes a remembered size and place fit `available`.
    void fit_on(const QRect& available);
    void restore_geometry();
    void save_geometry();
    FrameParts parts() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrange_wide(FormBuilder& form);
    void arrange_narrow(FormBuilder& form);
    // The narrow form's lines below the output folder: what is made, its codec, its proxies
    // and the skip, as many groups on each line as a window this wide holds.
    QList<QList<QWidget*>> target_groups() const;
    QList<int> target_lines(int window_width) const;
    // The arrangement, the buttons' rows and the gaps for the window's size as it is now.
    void fit();
    int button_rows(int window_width) const;
    void fit_spacing();
    void set_gaps(int quarters);  // the gaps at so many quarters of their full height
    void refit_with_frame();

    const Panels& panels_;
    QScrollArea* scroll_area_ = nullptr;
    QBoxLayout* sides_ = nullptr;
    QWidget* queue_side_ = nullptr;
    QWidget* choices_side_ = nullptr;
    // The footer under the job's controls: the maker's name and the project's page.
    struct Footer {
        QFrame* frame = nullptr;
        QLabel* nickname = nullptr;
        LinkLabel* link = nullptr;
    } footer_;
    Gaps queue_gaps_;
    Gaps choice_gaps_;  // those of the choices' arrangement
    bool wide_ = false;
    QList<int> target_lines_;  // the groups on each of the narrow form's lines
    int gap_quarters_ = 4;
    int button_rows_ = 1;
    bool fit_due_ = false;
    bool restored_ = false;  // the size and place are the ones remembered
    // Fitted again once shown with the window manager's frame: not shown yet, due, done.
    enum class FrameFit { NotShown, Due, Done } frame_fit_ = FrameFit::NotShown;
};

}  // namespace mezzanine
