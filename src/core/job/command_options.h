// The options the window's and the command line's arguments share: --quality,
// --cookies-from-browser, --output-dir, --edition, --always-convert, --skip-existing, --for,
// --codec, --from, --to, --proxy and --proxy-codec.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include "plan.h"
#include "time_range.h"

#include <optional>

namespace mezzanine {

struct SharedOptions {
    QCommandLineOption quality;
    QCommandLineOption cookies;
    QCommandLineOption output_dir;
    QCommandLineOption edition;
    QCommandLineOption always_convert;
    QCommandLineOption skip_existing;
    QCommandLineOption target;
    QCommandLineOption codec;
    QCommandLineOption from;
    QCommandLineOption to;
    QCommandLineOption proxy;
    QCommandLineOption proxy_codec;
    // Hidden: the values an option takes, one a line, for the shell's completion.
    QCommandLineOption choices;
};

SharedOptions add_shared_options(QCommandLineParser& parser);

// A usage error for a value the pipeline does not take ("Unknown quality 'ultra'."), or
// nothing.
std::optional<QString> shared_options_problem(const QCommandLineParser& parser, const SharedOptions& options);

// What --choices asks for: the values of the option it names (without its dashes), one a
// line; nothing when it was not given. An option that takes no fixed values has none.
std::optional<QString> choices_asked(const QCommandLineParser& parser, const SharedOptions& options);

// The range --from and --to give (the whole source when neither is given); after
// shared_options_problem found nothing.
SourceRange range_of(const QCommandLineParser& parser, const SharedOptions& options);
// The proxies --proxy asks for; after shared_options_problem found nothing.
ProxySize proxy_of(const QCommandLineParser& parser, const SharedOptions& options);
// What the options choose for every source (its range aside); after shared_options_problem
// found nothing.
PlanOptions plan_options_of(const QCommandLineParser& parser, const SharedOptions& options);

}  // namespace mezzanine
