#include "address_field.h"

#include "job_panel.h"
#include "look.h"
#include "naming.h"
#include "queue_panel.h"
#include "widgets.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>

namespace mezzanine {

AddressField::AddressField(const Panels& panels, QWidget* side, QObject* parent) : QObject(parent), panels_(panels)
{
    label_ = new QLabel(tr("&URL:"), side);
    entry_ = new QLineEdit(side);
    entry_->setPlaceholderText(QStringLiteral("https://..."));
    label_->setBuddy(entry_);
    connect(entry_, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(entry_, &QLineEdit::textChanged, this, [this] { panels_.job->update_convert(); });
    // Says why the text in the field was not listed; hidden while there is nothing to say.
    // A long reason wraps rather than being cut at both ends.
    problem_label_ = new WrappingLabel(side);
    problem_label_->setObjectName(QStringLiteral("url_problem"));
    problem_label_->setAlignment(Qt::AlignCenter);
    problem_label_->hide();
    connect(entry_, &QLineEdit::textEdited, problem_label_, &QLabel::hide);
    connect(panels_.look, &Look::applied, this, [this] { take_colours(); });
}

QString AddressField::text() const { return entry_->text(); }

void AddressField::clear() { entry_->clear(); }

void AddressField::take_colours()
{
    // A style sheet that gives a field its text colour draws the placeholder at half of it,
    // too faint to read: the placeholder gets the theme's own colour for it, once the style
    // sheet has set the rest; only that colour, the style sheet's others stay its own.
    QPalette palette;
    palette.setColor(QPalette::PlaceholderText, panels_.look->colour(QStringLiteral("text_disabled")));
    entry_->setPalette(palette);
}

// What a path typed or pasted into the address field names: quotes around it (as a file
// manager's "Copy" or a shell gives it) go, a file:// address is its local file, and a
// leading ~ is the home folder.
QString typed_path(QString text)
{
    text = text.trimmed();
    if (text.size() >= 2 && (text.front() == QLatin1Char('"') || text.front() == QLatin1Char('\''))
        && text.back() == text.front())
        text = text.mid(1, text.size() - 2);
    if (text.startsWith(QLatin1String("file://"))) {
        const QUrl url(text);
        if (url.isValid() && url.isLocalFile())
            return url.toLocalFile();
    }
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/")))
        return QDir::homePath() + text.mid(1);
    return text;
}

bool AddressField::submit()
{
    const QString typed = entry_->text().trimmed();
    if (typed.isEmpty())
        return true;
    const QString text = is_web_address(typed) ? typed : typed_path(typed);
    // An http or https address with a host; text that names a local file is that file.
    const QUrl url(text, QUrl::StrictMode);
    const bool web = url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
                     && !url.host().isEmpty();
    if (web) {
        panels_.queue->add_one_source(text);
    } else if (QFileInfo(text).isFile()) {
        panels_.queue->add_one_source(QFileInfo(text).absoluteFilePath());
    } else if (QFileInfo(text).isDir()) {
        panels_.queue->add_sources({QFileInfo(text).absoluteFilePath()});
    } else {
        problem_label_->setText(tr("'%1' is neither a web address nor a file or folder").arg(typed));
        problem_label_->show();
        return false;
    }
    problem_label_->hide();
    entry_->clear();
    return true;
}

}  // namespace mezzanine
