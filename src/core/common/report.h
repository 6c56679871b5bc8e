// What the core has to say while it works, one line at a time: a front end decides what
// to show of it, and how (the command line prints it; the window shows rows instead).
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>

namespace mezzanine {

// Note: progress ("Converting 'a' to 'b'"). Warning and Error: what the user should know, or
// why something failed ("Warning: " and "Error: " are the front end's to add). Detail: a line
// that belongs to the one before it (a tool's own words, a log's last lines) or an error in
// words of its own ("Error running ffprobe: …").
enum class Level { Note, Warning, Error, Detail };

// One line: a text with no line break in it, names as they are (a front end that prints
// escapes them).
struct Message {
    Level level = Level::Note;
    QString text;
};

// Called on the thread that does the work; empty: nothing is said.
using Report = std::function<void(const Message&)>;

inline void say(const Report& report, Level level, const QString& text)
{
    if (report)
        report(Message{level, text});
}

// Each line of a tool's output, as its own Detail; the first behind `lead`.
inline void say_lines(const Report& report, const QString& lead, const QStringList& lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        say(report, Level::Detail, i == 0 ? lead + lines[i] : lines[i]);
}

}  // namespace mezzanine

Q_DECLARE_METATYPE(mezzanine::Message)
