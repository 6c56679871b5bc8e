// The kept queue: the list is written to the state directory as it changes, and the next
// window offers it back, so that a closed window, a crash or a logout loses no list.
#pragma once

#include "panels.h"

#include <QByteArray>
#include <QObject>

class QJsonArray;
class QTimer;

namespace mezzanine {

class KeptQueue : public QObject {
    Q_OBJECT
public:
    KeptQueue(const Panels& panels, QObject* parent);

    // Keeps the list from now on: written as it changes. `offer`: first asks whether to
    // restore the list the last window kept.
    void keep(bool offer);
    // Writes the list now, when it is kept.
    void save();

private:
    void restore(const QJsonArray& rows);

    const Panels& panels_;
    QTimer* timer_ = nullptr;  // while the list is kept
    QByteArray saved_;
};

}  // namespace mezzanine
