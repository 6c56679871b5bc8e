// The window's command line: mezzanine [--quality Q] [--cookies-from-browser B]
// [--output-dir DIR] [SOURCE...] opens the window with the form filled and the sources
// listed; nothing starts until Convert.
#pragma once

#include "job.h"
#include "presets.h"
#include "time_range.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace mezzanine {

class VideoConverterGUI;

// An option not given is empty: the window keeps what it remembers.
struct WindowArguments {
    QString quality;
    QString cookies;
    QString edition;
    QString target;
    QString codec;
    QString proxy;
    QString proxy_codec;
    bool always_convert = false;
    bool skip_existing = false;
    QString output_dir;  // absolute, when given
    QStringList sources;
    SourceRange range;   // --from and --to, for the sources listed here
    // What the options choose for the window's jobs; the form's choices take its place where
    // the form has them.
    JobOptions job;
    // Every option given, a preset's choices among them: what a preset saved in the window
    // keeps beyond the form.
    OptionValues given;
};

// Reads `arguments` (the program's name first). Nothing when the window should open with
// `*parsed`; else the exit status, after the help, the version or a usage error is printed.
std::optional<int> parse_window_arguments(const QStringList& arguments, WindowArguments* parsed);

void fill_form(VideoConverterGUI& gui, const WindowArguments& arguments);

}  // namespace mezzanine
