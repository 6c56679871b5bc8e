// The options the window's and the command line's arguments share: --quality,
// --cookies-from-browser, --output-dir, --edition, --always-convert and --skip-existing.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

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
};

SharedOptions add_shared_options(QCommandLineParser& parser);

// A usage error for a value the pipeline does not take ("Unknown quality 'ultra'."), or
// nothing.
std::optional<QString> shared_options_problem(const QCommandLineParser& parser, const SharedOptions& options);

}  // namespace mezzanine
