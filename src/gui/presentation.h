// How the window tells a job: the rows' facts, the status line, and the message and the
// notification that close a batch. Plain functions of what the job reported, with no
// widget in them.
#pragma once

#include "desktop.h"
#include "job.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace mezzanine {

struct ConversionPlan;

// How a source is named in messages: a file by its name, an address as it stands.
QString shown_name(const QString& source);

// "0:42 · 1920×1080 · DNxHR SQ · about 1.2 GB → clip_DR_compatible.mov": the source's length,
// its frame, and what it writes: the profile (the plan's own, as the hint names it), about
// how much, and the file's name (`output_path`, when it is known).
QString row_facts(const ConversionPlan& plan, const QString& output_path = QString());

// What a batch is doing, for the status line.
struct BatchCounts {
    int total = 0;
    int checking_done = -1;  // during the room check: how many are probed
    int checking_total = 0;
    int downloading = 0;
    int converting = 0;
    int done = 0;       // converted
    int failed = 0;
    int cancelled = 0;  // one by one, or by Cancel
};
// "Checking 12 of 40…", "2 converting · 1 of 4 done", "1 converting · 1 downloading · 0 of 3 done",
// "1 converting · 2 of 5 done · 1 failed · 1 cancelled".
QString batch_status(const BatchCounts& counts);

// The message a job ends with, and what its buttons do.
struct FinalMessage {
    MessageBox message;
    int open_folder_button = -1;  // the index of "Open Folder", when there is one
    QString folder;               // what it opens
};
// Nothing for a job that was stopped with no failure. `read_log` gives a log's text (its
// last lines go under "Show Details..."). `passed_over`: "name: cause" of the sources that
// Convert left out as unreadable; `cancelled`: how many the user cancelled one by one (not
// among `outcomes`).
std::optional<FinalMessage> final_message(const QList<Outcome>& outcomes,
                                          const std::function<std::optional<QString>(const QString& path, QString* error)>& read_log,
                                          const QStringList& passed_over = {}, int cancelled = 0);

// How a batch ended in a few words, when not every source converted: "3 converted, 1 could not
// be read, 1 cancelled"; nothing when every one did. `unreadable`: sources Convert left out.
std::optional<QString> ended_short_of(const QList<Outcome>& outcomes, int unreadable = 0, int cancelled = 0);

// The title and text of the desktop notification that says how a job ended.
std::pair<QString, QString> notification_of(const QList<Outcome>& outcomes, int unreadable = 0, int cancelled = 0);

}  // namespace mezzanine
