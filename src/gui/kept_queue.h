// The kept queue: the list is written to the state directory as it changes, and the next
// window offers it back, so that a closed window, a crash or a logout loses no list.
#pragma once

#include "panels.h"
#include "sources_model.h"

#include <QByteArray>
#include <QHash>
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

    // What the kept list holds of a row: its source with its folder below the output
    // directory, its range as typed, and for a done one the file it made; no source for a
    // row that is not kept.
    struct KeptRow {
        QString source, subdir, from, to, range_shown, output;
        bool operator==(const KeptRow&) const = default;
    };
    static KeptRow kept_of(const SourcesModel::Row& row);

private:
    void restore(const QJsonArray& rows);
    // Each row as it is now, taken for what the file holds.
    void remember_all();

    const Panels& panels_;
    QTimer* timer_ = nullptr;  // while the list is kept
    QByteArray saved_;
    QHash<int, KeptRow> kept_;  // each row as the file holds it, by its id
};

}  // namespace mezzanine
