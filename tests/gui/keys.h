// Every Alt key of a form is its own: no two buttons or labelled fields share one. The
// first clash, as "Alt+d: Co&dec: and Select &Directory", or nothing; and how many keys.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QMap>
#include <QWidget>

#include <optional>

inline std::optional<QString> clashing_key(const QWidget& form, int* count = nullptr)
{
    QMap<QChar, QString> keys;
    for (QWidget* widget : form.findChildren<QWidget*>()) {
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = button->text();
        else if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
            text = label->text();
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        if (at < 0 || at + 1 >= text.size())
            continue;
        const QChar key = text.at(at + 1).toLower();
        if (keys.contains(key))
            return QStringLiteral("Alt+%1: %2 and %3").arg(key, keys.value(key), text);
        keys.insert(key, text);
    }
    if (count)
        *count = int(keys.size());
    return std::nullopt;
}
