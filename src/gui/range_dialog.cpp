#include "range_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace mezzanine {

namespace {

QString point_text(const std::optional<TimePoint>& point) { return point ? point->text : QString(); }

}  // namespace

RangeDialog::RangeDialog(const QString& name, const SourceRange& current, std::optional<double> length,
                         std::optional<double> rate, QWidget* parent)
    : QDialog(parent), length_(length), rate_(rate.value_or(25.0)), range_(current)
{
    setObjectName(QStringLiteral("range_dialog"));
    setWindowTitle(tr("Set Range"));
    auto* layout = new QVBoxLayout(this);
    auto* about = new QLabel(length ? tr("%1 is %2 long.").arg(name, clock_text(*length))
                                    : tr("%1: its length is not known yet.").arg(name),
                             this);
    about->setObjectName(QStringLiteral("range_length_label"));
    layout->addWidget(about);
    auto* form = new QFormLayout;
    in_entry = new QLineEdit(point_text(current.from), this);
    out_entry = new QLineEdit(point_text(current.to), this);
    in_entry->setObjectName(QStringLiteral("range_in_entry"));
    out_entry->setObjectName(QStringLiteral("range_out_entry"));
    in_entry->setPlaceholderText(tr("the start"));
    out_entry->setPlaceholderText(tr("the end"));
    const QString forms = tr("Seconds (75.5), MM:SS, HH:MM:SS.mmm, or a timecode HH:MM:SS:FF at the "
                                         "source's rate; from the source's start.");
    in_entry->setToolTip(forms);
    out_entry->setToolTip(forms);
    form->addRow(tr("&In:"), in_entry);
    form->addRow(tr("&Out:"), out_entry);
    layout->addLayout(form);
    problem_label = new QLabel(this);
    problem_label->setObjectName(QStringLiteral("range_problem_label"));
    problem_label->setWordWrap(true);
    problem_label->hide();
    layout->addWidget(problem_label);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &RangeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &RangeDialog::reject);
    layout->addWidget(buttons);
}

void RangeDialog::accept()
{
    SourceRange range;
    std::optional<QString> problem =
        range_problem(in_entry->text().trimmed(), out_entry->text().trimmed(), &range, tr("In"), tr("Out"));
    if (!problem && length_) {
        const double in = range.from ? range.from->at(rate_) : 0.0;
        const std::optional<double> out = range.to ? std::optional<double>(range.to->at(rate_)) : std::nullopt;
        if (!lies_inside(in, out, length_, rate_))
            problem = tr("The range %1 is not inside the source, which is %2 long.")
                          .arg(range_text(range, std::nullopt, rate_), clock_text(*length_));
    }
    if (problem) {
        problem_label->setText(*problem);
        problem_label->show();
        return;
    }
    range_ = range;
    QDialog::accept();
}

}  // namespace mezzanine
