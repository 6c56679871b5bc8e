// Output and download names: chosen so that nothing is ever replaced, and claimed in a
// way that no planted link is followed.
#pragma once

#include "config.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace mezzanine {

// Splits at the last dot of the last component; leading dots do not start an extension.
std::pair<QString, QString> split_extension(const QString& path);

QString generate_output_path(const QString& input_file_path, const QString& output_dir,
                             const QString& suffix = config::OUTPUT_SUFFIX,
                             const QString& prefix = config::OUTPUT_PREFIX,
                             const QString& new_extension = config::DEFAULT_CONTAINER);

// The same for an output called `name` (its extension `new_extension`): in `output_dir`,
// with `prefix` where that is the source's own folder.
QString output_path_named(const QString& name, const QString& input_file_path, const QString& output_dir,
                          const QString& prefix, const QString& new_extension);

// True when anything at all stands at the path, a dangling symbolic link included.
bool path_taken(const QString& path);

// `base` when it is not taken, else the first free of base_1, base_2, ... (the number
// before the extension). `on_taken` hears of each numbered candidate tried.
QString first_free_path(const QString& base, const std::function<void(const QString&)>& on_taken = {},
                        const std::function<bool(const QString&)>& taken = path_taken);

// Creates an empty file at the first free name of base, base_1, ... and returns its path.
// The creation fails rather than opening anything that stands at a name already, a
// symbolic link included, so two runs never claim the same file.
std::optional<QString> claim_new_file(const QString& base, QString* error = nullptr);

// Opens a new file at the first free name of base, base_1, ... for writing, in the same
// way; `on_taken` hears of each numbered candidate tried. False, with the reason in
// `error`, when none could be created.
bool open_new_file(QFile& file, const QString& base, const std::function<void(const QString&)>& on_taken = {},
                   QString* error = nullptr);

// Moves `from` to `to` in one step that fails when anything stands at `to`, a dangling
// link included (QFile::rename would copy through such a link).
bool move_without_replacing(const QString& from, const QString& to, QString* error = nullptr);

// Moves `from` to the first free name of base, base_1, ... in the same way; the name it
// took, or nothing.
std::optional<QString> move_to_first_free(const QString& from, const QString& base, QString* error = nullptr);

// Joins a directory and a name with one separator.
QString join_path(const QString& dir, const QString& name);

// The endings the file chooser offers and a folder given as a source is searched for.
extern const QStringList VIDEO_EXTENSIONS;

// Whether a file name is one this program gives its outputs ("clip_DR_compatible.mov",
// "clip_DR_compatible_1.mov", "clip_DR_compatible.incomplete.mov", each
// target's own suffix and extension).
bool is_own_output_name(const QString& name);

// What a walk through a folder found: the video files in it and below it, in name order
// (whole paths compared), and every entry it had to leave out, in a sentence.
struct FolderWalk {
    QStringList files;
    QStringList problems;  // a folder that cannot be read
};
// Hidden entries, links to folders, this program's own outputs, folders a download tool
// unpacks into ("_UNPACK_…") and the folders in `left_out` (the output folder, when it lies
// inside) are passed over. `entering` hears of each folder before it is read. A name whose
// bytes are not UTF-8 keeps them (file_names.h).
FolderWalk walk_video_folder(const QString& dir, const QStringList& left_out = {},
                             const std::function<void(const QString&)>& entering = {});
QStringList video_files_in(const QString& dir);

// Where below the output directory the output of `file`, found in the folder `root`, goes:
// its own folder relative to `root` ("day1"), empty for a file in `root` itself; a byte of a
// folder's name that is not UTF-8 written %XX, as in an output's name (writable_name).
QString tree_below(const QString& root, const QString& file);

// "http://..." or "https://...": a source that is downloaded first.
bool is_web_address(const QString& source);

}  // namespace mezzanine
