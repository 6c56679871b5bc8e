// File names whose bytes are not UTF-8 (made on a system in another encoding, unpacked from
// an old archive): kept as they are, however they travel through the program. Qt reads every
// name as UTF-8 and loses such bytes, so a name is held as text in which each byte that is
// not part of a UTF-8 character stands as the lone surrogate U+DC80 + byte (U+DC80..U+DCFF,
// which no UTF-8 decodes to), the way Python's "surrogateescape" keeps them.
#pragma once

#include <QByteArray>
#include <QString>

namespace mezzanine {

// A name's bytes as such text: UTF-8 where they are, each other byte kept as its surrogate.
QString name_from_bytes(const QByteArray& bytes);
// The bytes the text stands for, for the system's calls: the exact inverse of name_from_bytes.
QByteArray bytes_of_name(const QString& name);
// Whether the text holds a byte that is not UTF-8.
bool holds_raw_bytes(const QString& name);

// A path at which Qt and the tools reach the same file: the path itself where it is UTF-8;
// else "/proc/{pid}/fd/{n}", a descriptor (O_PATH) this process holds on the file, which the
// tools it starts open as the file. Kept for the process's life, opened again when the name
// has come to stand for another file; where nothing stands at the name, a path at which
// nothing stands either.
QString openable_path(const QString& path);

// The path made absolute (from the working directory) and clean, by its text alone, every
// byte kept (QFileInfo's absoluteFilePath loses them).
QString absolute_name(const QString& path);

// `text` (a tool's command or its complaint) with each openable_path() this process gave
// written as the path it stands for, so that a line names the file the user knows.
QString with_paths_shown(const QString& text);

// The path with every link and "." or ".." resolved, in such text; empty where nothing stands
// at it (what QFileInfo::canonicalFilePath says, without losing a byte).
QString canonical_path(const QString& path);

// The text with each kept byte written \xNN, for a line a person reads (a terminal is never
// fed a byte that is not UTF-8); the rest as it is.
QString readable_name(const QString& name);
// A name given to a file the program writes, made from a source's: each kept byte written
// %XX, which every file system takes in a name and every program reads as UTF-8.
QString writable_name(const QString& name);

}  // namespace mezzanine
