#include "output_folder.h"

#include "desktop.h"
#include "form_builder.h"
#include "queue_panel.h"
#include "choices_panel.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

namespace mezzanine {

OutputFolder::OutputFolder(const Panels& panels, QWidget* side, QObject* parent) : QObject(parent), panels_(panels)
{
    label_ = new QLabel(tr("&Output Directory:"), side);
    // Alt+I: R is Resume's, which shows on Pause while a job runs.
    button_ = new QPushButton(tr("Select D&irectory"), side);
    connect(button_, &QPushButton::clicked, this, [this] { select(); });
    label_->setBuddy(button_);
    path_label_ = new QLabel(tr("No directory selected"), side);
    two_tone(path_label_);
}

void OutputFolder::restore()
{
    const QString dir = QSettings().value(QStringLiteral("output_dir")).toString();
    set_dir(dir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) : dir);
}

void OutputFolder::select()
{
    const QString chosen = panels_.hooks->choose_directory(panels_.master, dir_);
    if (!chosen.isEmpty()) {
        set_dir(chosen);
        QSettings().setValue(QStringLiteral("output_dir"), chosen);
    }
}

void OutputFolder::set_dir(const QString& dir)
{
    if (dir.isEmpty())
        return;
    dir_ = dir;
    // A long path loses its middle rather than widening the window; the tip shows it whole.
    path_label_->setText(path_label_->fontMetrics().elidedText(dir, Qt::ElideMiddle, 520));
    path_label_->setToolTip(dir);
    // The rows name the files they would write in it.
    if (panels_.queue && panels_.choices)
        panels_.queue->refresh_facts();
}

void OutputFolder::offer(const QString& dir)
{
    if (dir.isEmpty())
        return;
    if (QFileInfo(dir).isDir()) {
        set_dir(dir);
        return;
    }
    // Asked once the window shows, so that the question has the window to stand on.
    QTimer::singleShot(0, this, [this, dir] {
        if (make_if_asked(dir))
            set_dir(dir);
    });
}

bool OutputFolder::make_if_asked(const QString& dir)
{
    if (QFileInfo(dir).isDir())
        return true;
    MessageBox question;
    question.kind = MessageBox::Kind::Question;
    question.title = tr("Make the folder?");
    question.text = tr("The output directory '%1' does not exist. Make it?").arg(dir);
    question.buttons = QStringList{tr("&Make Folder"), tr("&Don't Make")};
    question.escape_button = 1;
    if (panels_.hooks->show_message(panels_.master, question) != 0)
        return false;
    if (!QDir().mkpath(dir)) {
        panels_.hooks->show_message(panels_.master, {MessageBox::Kind::Error, tr("Error"),
                                                     tr("Could not create the folder '%1'.").arg(dir), {}, {}});
        return false;
    }
    return true;
}

}  // namespace mezzanine
