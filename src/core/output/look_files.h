// The files a plan's looks need while ffmpeg runs: its LUTs and the name it burns in, copied
// into a private temporary folder under fixed names (looks.h), which ffmpeg is handed as an
// open descriptor ("/dev/fd/9"). A path or a name the user gave thus never reaches the filter
// graph, whatever characters it holds, and the LUT read is the one checked before the run.
#pragma once

#include "plan.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace mezzanine {

class LookFiles {
public:
    // The folder for `plan`'s looks, or why it could not be made (one sentence). A plan
    // without LUTs or a name burnt in needs none: `folder()` is empty then.
    static std::unique_ptr<LookFiles> make(const ConversionPlan& plan, QString* problem);
    ~LookFiles();
    LookFiles(const LookFiles&) = delete;
    LookFiles& operator=(const LookFiles&) = delete;

    int descriptor() const { return descriptor_; }
    QString folder() const;  // as the child opens it

private:
    LookFiles() = default;
    QTemporaryDir dir_{QDir::temp().filePath(QStringLiteral("mezzanine-looks-XXXXXX"))};
    int descriptor_ = -1;
};

}  // namespace mezzanine
