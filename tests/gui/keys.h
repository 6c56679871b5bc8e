// Every Alt key of a form is its own: no two buttons or labelled fields share one, in any of
// the texts a control shows (Pause and Resume, Watch and Stop Watching); and each does what
// it shows: a button's key presses it (a dialog it opens is closed again), a label's key takes
// the focus to its field. A menu's keys likewise, among its entries.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <optional>

// The key a text shows underlined ("Co&dec:" shows d), or nothing; "&&" is an ampersand.
inline std::optional<QChar> mnemonic_of(const QString& text)
{
    for (qsizetype at = text.indexOf(QLatin1Char('&')); at >= 0 && at + 1 < text.size();
         at = text.indexOf(QLatin1Char('&'), at + 2)) {
        if (text.at(at + 1) != QLatin1Char('&'))
            return text.at(at + 1).toLower();
    }
    return std::nullopt;
}

// A key of a form: the text that shows it and the control it works on.
struct Mnemonic {
    QChar key;
    QString text;
    QWidget* control;
};

// The form's keys: its buttons' and its labels' that have a field (a label without one shows
// no key).
inline QList<Mnemonic> mnemonics_of(const QWidget& form)
{
    QList<Mnemonic> found;
    for (QWidget* widget : form.findChildren<QWidget*>()) {
        QString text;
        QWidget* control = widget;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            text = button->text();
        } else if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy()) {
            text = label->text();
            control = label->buddy();
        }
        if (const auto key = mnemonic_of(text))
            found.append({*key, text, control});
    }
    return found;
}

// The first clash among these texts' keys, as "Alt+d: Co&dec: and Select &Directory", or
// nothing; and how many keys.
inline std::optional<QString> clashing_key(const QStringList& texts, int* count = nullptr)
{
    QMap<QChar, QString> keys;
    for (const QString& text : texts) {
        const auto key = mnemonic_of(text);
        if (!key)
            continue;
        if (keys.contains(*key))
            return QStringLiteral("Alt+%1: %2 and %3").arg(*key, keys.value(*key), text);
        keys.insert(*key, text);
    }
    if (count)
        *count = int(keys.size());
    return std::nullopt;
}

// The same for a form as it shows now, and again with some of its controls showing the texts
// they show at other times (Resume on Pause, Stop Watching).
inline std::optional<QString> clashing_key(const QWidget& form, int* count = nullptr,
                                           const QList<std::pair<QWidget*, QString>>& shown_later = {})
{
    QStringList now;
    QStringList later;
    for (const Mnemonic& mnemonic : mnemonics_of(form)) {
        now << mnemonic.text;
        const auto other = std::find_if(shown_later.cbegin(), shown_later.cend(),
                                        [&](const auto& shown) { return shown.first == mnemonic.control; });
        later << (other == shown_later.cend() ? mnemonic.text : other->second);
    }
    if (const auto clash = clashing_key(now, count))
        return clash;
    return clashing_key(later);
}

// A menu's entries: each has a key, and no two the same.
inline std::optional<QString> clashing_menu_key(const QMenu& menu, int* count = nullptr)
{
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        if (!mnemonic_of(action->text()))
            return QStringLiteral("\"%1\" has no key").arg(action->text());
        texts << action->text();
    }
    return clashing_key(texts, count);
}

// Presses each key of the form's enabled controls (Alt and the letter, on the form's window)
// and tells what did not do what it shows: a button not pressed, a field not focused.
inline QStringList keys_that_miss(QWidget& form)
{
    QStringList missed;
    const QPointer<QWidget> alive(&form);
    for (const Mnemonic& mnemonic : mnemonics_of(form)) {
        QWidget* control = mnemonic.control;
        if (!control->isEnabled() || !control->isVisible())
            continue;
        auto* button = qobject_cast<QAbstractButton*>(control);
        QSignalSpy clicked(button ? static_cast<QObject*>(button) : control,
                           button ? SIGNAL(clicked(bool)) : SIGNAL(destroyed()));
        // A button that opens a menu is pressed without it: its menu would hold the keys.
        auto* opener = qobject_cast<QPushButton*>(control);
        QMenu* menu = opener ? opener->menu() : nullptr;
        if (menu)
            opener->setMenu(nullptr);
        const char letter = mnemonic.key.toLatin1();
        QTest::keyClick(form.window(), letter, Qt::AltModifier);
        const bool done = QTest::qWaitFor(
            [&] { return button ? clicked.count() > 0 : QApplication::focusWidget() == control; }, 5000);
        if (menu)
            opener->setMenu(menu);
        if (!done)
            missed << QStringLiteral("Alt+%1 (%2)").arg(mnemonic.key).arg(mnemonic.text);
        // A key that opened a dialog of its own: the dialog is closed again, and the form
        // takes the next key (a form that went with its key, a dialog's, takes none).
        if (!alive)
            break;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(top);
            if (dialog && dialog != form.window() && dialog->isVisible() && dialog->parentWidget() == form.window())
                dialog->reject();
        }
        form.window()->activateWindow();
        // The next key goes to the form whether or not it became active in time.
        static_cast<void>(QTest::qWaitFor([&form] { return QApplication::activeWindow() == form.window(); }, 5000));
    }
    return missed;
}
