/*
 * Asks for the in and out points of one source and holds the range until its caller takes it. The
 * constructor fills the two fields from the current range and states the source's length when that
 * is known. OK leads to accept(), which parses both fields, checks the result against the source's
 * rate and length, and either shows one problem and stays open or stores the range and closes.
 * Cancel leaves the stored range as it was given.
 */
#include "range_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace mezzanine {

namespace {

// An open end gives an empty field, so the placeholder ("the start", "the end") shows instead.
QString point_text(const std::optional<TimePoint>& point) { return point ? point->text : QString(); }

}  // namespace

// An unknown rate is taken as 25.0 for the arithmetic; rate_known_ remembers the difference, so
// that accept() refuses no frame number on the strength of a guess.
RangeDialog::RangeDialog(const QString& name, const SourceRange& current, std::optional<double> length,
                         std::optional<double> rate, QWidget* parent)
    : QDialog(parent), length_(length), rate_(rate.value_or(25.0)), rate_known_(rate.has_value()), range_(current)
{
    setObjectName(QStringLiteral("range_dialog"));
    setWindowTitle(tr("Set Range"));
    auto* layout = new QVBoxLayout(this);
    // Both values go into one arg() call: a file name that itself contains "%2" is then left as it
    // is.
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
    form->addRow(tr("&In:"), in_entry);
    form->addRow(tr("&Out:"), out_entry);
    layout->addLayout(form);
    // The forms it takes, in view under the fields.
    auto* forms_label = new QLabel(forms, this);
    forms_label->setObjectName(QStringLiteral("range_forms_label"));
    forms_label->setWordWrap(true);
    layout->addWidget(forms_label);
    problem_label = new QLabel(this);
    problem_label->setObjectName(QStringLiteral("range_problem_label"));
    problem_label->setWordWrap(true);
    problem_label->hide();
    layout->addWidget(problem_label);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Keys of their own, as every button of the window has (the platform's "OK" and
    // "Cancel" have none).
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&Set Range"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("&Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &RangeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &RangeDialog::reject);
    layout->addWidget(buttons);
}

void RangeDialog::accept()
{
    // Seconds as the user's language writes them: "75,5" where the decimal sign is a comma.
    const auto typed = [](const QLineEdit* entry) {
        QString text = entry->text().trimmed();
        if (QLocale().decimalPoint() == QLatin1String(","))
            text.replace(QLatin1Char(','), QLatin1Char('.'));
        return text;
    };
    SourceRange range;
    // The first problem found is the one shown: the checks below are passed over once this is set.
    std::optional<QString> problem = range_problem(typed(in_entry), typed(out_entry), &range, tr("In"), tr("Out"));
    // A timecode counts fewer frames than the source has a second.
    for (const auto& [name, point] : {std::pair{tr("In"), range.from}, std::pair{tr("Out"), range.to}}) {
        // Frames count from 0, so at 29.97 the limit is ceil(29.969) = 30: frame 29 passes, 30 is
        // refused. The 0.001 keeps a rate a hair above 25 from allowing frame 25.
        if (!problem && rate_known_ && point && point->frames && *point->frames >= std::ceil(rate_ - 0.001))
            problem = tr("%1 %2 counts %3 frames; the source has %4 a second.")
                          .arg(name, point->text)
                          .arg(*point->frames)
                          .arg(QLocale().toString(rate_, 'g', 4));
    }
    // Without a known length this check is left out. An empty In counts as 0; an empty Out stays
    // open.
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
    // Reached only when every check has passed, so a refused entry never replaces the earlier
    // range.
    range_ = range;
    QDialog::accept();
}

}  // namespace mezzanine
