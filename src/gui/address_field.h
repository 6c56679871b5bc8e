// The URL field: an address, or a file or folder typed or pasted there, and under it why
// what it holds was not listed.
#pragma once

#include "panels.h"

#include <QObject>
#include <QString>

namespace mezzanine {

// What a path typed into the address field names: without quotes around it, a file://
// address as its file, ~ as the home folder.
QString typed_path(QString text);

class AddressField : public QObject {
    Q_OBJECT
public:
    AddressField(const Panels& panels, QWidget* side, QObject* parent);

    AddressParts parts() const { return {label_, entry_, problem_label_}; }
    QString text() const;
    void clear();
    // Lists what the field holds and empties it. False, with the reason under the field,
    // when its text is neither an address nor a file.
    bool submit();

private:
    void take_colours();

    const Panels& panels_;
    QLabel* label_ = nullptr;
    QLineEdit* entry_ = nullptr;
    QLabel* problem_label_ = nullptr;
};

}  // namespace mezzanine
