// "Set Range…": the in and out points of one source, in the forms the command line takes.
#pragma once

#include "time_range.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;

namespace mezzanine {

class RangeDialog : public QDialog {
    Q_OBJECT
public:
    // `length` and `rate` are the source's, when its probe has told them.
    RangeDialog(const QString& name, const SourceRange& current, std::optional<double> length, std::optional<double> rate,
                QWidget* parent = nullptr);
    // What was accepted: both fields empty is the whole source.
    SourceRange range() const { return range_; }

public slots:
    // Stays open, saying why, while a field is not a time or the range is not inside the source.
    void accept() override;

private:
    QLineEdit* in_entry;
    QLineEdit* out_entry;
    QLabel* problem_label;
    std::optional<double> length_;
    double rate_;
    bool rate_known_;
    SourceRange range_;
};

}  // namespace mezzanine
