/*
 * Gathers what a plan's looks need in a temporary folder and opens that folder, so that ffmpeg can
 * reach it by descriptor. make() copies the LUTs, writes the name and opens the descriptor last; a
 * failure on the way sets `*problem` and returns null, and the half-built object removes its
 * folder. The object must outlive the ffmpeg run, since destroying it closes the descriptor and
 * deletes the files.
 */
#include "look_files.h"

#include "looks.h"
#include "translations.h"
#include "utils.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace mezzanine {

std::unique_ptr<LookFiles> LookFiles::make(const ConversionPlan& plan, QString* problem)
{
    std::unique_ptr<LookFiles> files(new LookFiles);
    if (!plan.looks.needs_files())
        return files;
    if (!files->dir_.isValid()) {
        *problem = Words::tr("Could not make a temporary folder for the LUTs: %1.").arg(files->dir_.errorString());
        return nullptr;
    }
    // Checked before the run; read again here, where a file changed since is caught.
    const auto copy = [&](const QString& from, const QString& name) {
        // An unset LUT is no failure: a plan may have only one of the two, or just a name.
        if (from.isEmpty())
            return true;
        if (auto cause = lut_problem(from)) {
            *problem = *cause;
            return false;
        }
        if (!QFile::copy(from, files->dir_.filePath(name))) {
            *problem = Words::tr("Cannot read the LUT '%1': %2.").arg(from, QFile(from).errorString());
            return false;
        }
        return true;
    };
    if (!copy(plan.looks.lut, LOOK_CLIP_LUT) || !copy(plan.looks.proxy_lut, LOOK_PROXY_LUT))
        return nullptr;
    if (plan.looks.burn_in.testFlag(BurnIn::Name)) {
        // One line, as it is: drawtext is told to expand nothing in it.
        QString name = plan.looks.name;
        // A line break or tab becomes a space: "A", newline, "B" is written as "A B".
        for (QChar& c : name) {
            if (c.category() == QChar::Other_Control)
                c = QLatin1Char(' ');
        }
        QFile text(files->dir_.filePath(LOOK_NAME));
        if (!text.open(QIODevice::WriteOnly) || text.write(name.toUtf8()) < 0) {
            *problem = Words::tr("Could not write the name to burn in: %1.").arg(text.errorString());
            return nullptr;
        }
    }
    // O_CLOEXEC closes this descriptor in a started program, so the run that needs it has to pass
    // descriptor() on.
    files->descriptor_ = ::open(QFile::encodeName(files->dir_.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (files->descriptor_ < 0) {
        *problem = Words::tr("Could not open the temporary folder for the LUTs: %1.").arg(system_error_text(errno));
        return nullptr;
    }
    return files;
}

LookFiles::~LookFiles()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

QString LookFiles::folder() const
{
    return descriptor_ >= 0 ? QStringLiteral("/dev/fd/%1").arg(descriptor_) : QString();
}

}  // namespace mezzanine
