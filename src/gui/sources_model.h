// The window's list of sources: local files and web addresses, each with its state.
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>

#include "naming.h"

namespace mezzanine {


class SourcesModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class State { Waiting, Downloading, Converting, Done, Failed, Cancelled };
    struct Row {
        QString source;  // a web address, or an absolute path
        State state = State::Waiting;
        QString detail;  // progress, the output's name, or the cause
        QStringList warnings;  // of the last conversion, from its plan
        QString subdir;        // below the output directory, for a file found in a folder
    };
    enum Roles { SourceRole = Qt::UserRole + 1, StateTextRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // A local path is kept absolute. False when the source is listed already.
    bool add(const QString& source, const QString& subdir = QString());
    void remove_rows(QList<int> rows);
    const Row& row(int index) const { return rows_.at(index); }
    int size() const { return int(rows_.size()); }
    void set_state(int index, State state, const QString& detail = QString());
    // A warning of the running conversion; a row set back to waiting loses them.
    void add_warning(int index, const QString& warning);
    // The rows Convert takes: every one not done yet, in order.
    QList<int> rows_to_convert() const;

    // "waiting", "converting 42% · 0:12 left", "done → clip_DR_compatible.mov", ...
    static QString state_text(const Row& row);

private:
    QList<Row> rows_;
};

}  // namespace mezzanine
