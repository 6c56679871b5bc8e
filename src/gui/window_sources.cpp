#include "window.h"

#include "config.h"
#include "console.h"
#include "downloader.h"
#include "estimate.h"
#include "naming.h"
#include "plan.h"
#include "background.h"
#include "source_probe.h"
#include "sources_model.h"
#include "theme.h"
#include "tools.h"
#include "utils.h"
#include "widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QStandardPaths>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QMimeData>
#include <QSettings>
#include <QUrl>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

// The sources and choices of the form: choosers, drops, the address field, the output folder and the menus.

namespace mezzanine {

QString VideoConverterGUI::browse_start_dir() const
{
    QStringList candidates;
    for (int row = sources->size() - 1; row >= 0; --row) {
        const SourcesModel::Row& r = sources->row(row);
        if (!is_web_address(r.source) && !r.problem) {
            candidates << QFileInfo(r.source).absolutePath();
            break;
        }
    }
    candidates << QSettings().value(QStringLiteral("last_source_dir")).toString()
               << QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    // The output folder is full of what the program wrote: never a place to look for sources.
    const QFileInfo output(output_dir_);
    for (const QString& dir : std::as_const(candidates)) {
        const QFileInfo info(dir);
        if (!dir.isEmpty() && info.isDir() && !(output.exists() && info.canonicalFilePath() == output.canonicalFilePath()))
            return info.absoluteFilePath();
    }
    return QDir::homePath();
}

void VideoConverterGUI::browse_file()
{
    // Files, listed at once.
    for (const QString& file : hooks_.open_files(master, browse_start_dir()))
        add_one_source(file);
}

void VideoConverterGUI::browse_folder()
{
    const QString folder = hooks_.choose_directory(master, browse_start_dir());
    if (!folder.isEmpty())
        add_sources({folder});
}

void VideoConverterGUI::select_output_dir()
{
    const QString chosen = hooks_.choose_directory(master, output_dir_);
    if (!chosen.isEmpty()) {
        set_output_dir(chosen);
        QSettings().setValue(QStringLiteral("output_dir"), chosen);
    }
}

void VideoConverterGUI::add_sources(const QStringList& given, std::function<void()> then, const SourceRange& range)
{
    // Addresses, and files named as videos, are listed at once; anything else may be a
    // folder (a large tree, or a mount that is slow to answer), and the list is looked at
    // off the UI thread, its order kept. A folder's tree is kept below the output directory.
    const bool plain = std::all_of(given.cbegin(), given.cend(), [](const QString& source) {
        return is_web_address(source) || VIDEO_EXTENSIONS.contains(QFileInfo(source).suffix().toLower());
    });
    if (plain) {
        for (const QString& source : given)
            add_one_source(source, QString(), range);
        if (then)
            then();
        return;
    }
    // What a walk had to leave out (a folder it cannot read, a name that is not UTF-8) is
    // listed as a failed row, so that no file goes missing without a word.
    struct Found {
        QString source;
        QString subdir;
        QString problem;
    };
    background_.run(
        this,
        [given, output_dir = output_dir_] {
            QList<Found> found;
            for (const QString& source : given) {
                if (!is_web_address(source) && QFileInfo(source).isDir()) {
                    const FolderWalk walked = walk_video_folder(source, {output_dir});
                    for (const QString& problem : walked.problems)
                        found.append({source, QString(), problem});
                    for (const QString& file : walked.files)
                        found.append({file, tree_below(source, file), QString()});
                } else {
                    found.append({source, QString(), QString()});
                }
            }
            return found;
        },
        [this, then = std::move(then), range](const QList<Found>& found) {
            for (const Found& one : found) {
                if (one.problem.isEmpty()) {
                    add_one_source(one.source, one.subdir, range);
                } else {
                    sources->add_problem(one.source, one.problem);
                }
            }
            if (then)
                then();
        });
}

void VideoConverterGUI::add_one_source(const QString& source, const QString& subdir, const SourceRange& range)
{
    if (!sources->add(source, subdir))
        return;
    if (!range.is_whole())
        set_row_range(sources->size() - 1, range);
    // Browse opens here next time, also after a restart.
    if (!is_web_address(source)) {
        const QString folder = QFileInfo(source).absolutePath();
        if (folder != last_source_dir_) {
            last_source_dir_ = folder;
            QSettings().setValue(QStringLiteral("last_source_dir"), folder);
        }
    }
    if (job_running())
        join_running_job(sources->size() - 1);
}

void VideoConverterGUI::set_output_dir(const QString& dir)
{
    if (dir.isEmpty())
        return;
    output_dir_ = dir;
    // A long path loses its middle rather than widening the window; the tip shows it whole.
    output_dir_path_label->setText(output_dir_path_label->fontMetrics().elidedText(dir, Qt::ElideMiddle, 520));
    output_dir_path_label->setToolTip(dir);
}

void VideoConverterGUI::offer_output_dir(const QString& dir)
{
    if (dir.isEmpty())
        return;
    if (QFileInfo(dir).isDir()) {
        set_output_dir(dir);
        return;
    }
    // Asked once the window shows, so that the question has the window to stand on.
    QTimer::singleShot(0, this, [this, dir] {
        if (make_output_dir_if_asked(dir))
            set_output_dir(dir);
    });
}

bool VideoConverterGUI::make_output_dir_if_asked(const QString& dir)
{
    if (QFileInfo(dir).isDir())
        return true;
    MessageBox question;
    question.kind = MessageBox::Kind::Question;
    question.title = tr("Make the folder?");
    question.text = tr("The output directory '%1' does not exist. Make it?").arg(dir);
    question.buttons = QStringList{tr("&Make Folder"), tr("&Don't Make")};
    question.escape_button = 1;
    if (hooks_.show_message(master, question) != 0)
        return false;
    if (!QDir().mkpath(dir)) {
        hooks_.show_message(master, {MessageBox::Kind::Error, tr("Error"),
                                     tr("Could not create the folder '%1'.").arg(dir), {}, {}});
        return false;
    }
    return true;
}

bool VideoConverterGUI::set_quality(const QString& quality)
{
    if (!config::quality_levels().contains(quality))
        return false;
    quality_menu->setCurrentIndex(quality_menu->findData(quality));
    return true;
}

// Convert has something to do only when a source is listed or typed; while a job runs it rests.
void VideoConverterGUI::update_convert_enabled()
{
    if (!convert_button || !url_entry || !sources)
        return;
    const bool something = sources->size() > 0 || !url_entry->text().trimmed().isEmpty();
    convert_button->setEnabled(something && !form_locked_);
}

void VideoConverterGUI::build_target_row(QWidget* content)
{
    // What is made (a target of the table), in which codec where it has a choice, and its
    // proxies.
    make_label = new QLabel(tr("M&ake:"), content);
    make_menu = new QComboBox(content);
    codec_label = new QLabel(tr("Co&dec:"), content);
    codec_menu = new QComboBox(content);
    codec_menu->setObjectName(QStringLiteral("codec_menu"));
    for (const TargetRow& row : target_rows()) {
        if (make_menu->findData(row.target_name) < 0 && !row.target_label.isEmpty())
            make_menu->addItem(row.target_label, row.target_name);
        if (!row.codec_name.isEmpty() && codec_menu->findData(row.codec_name) < 0)
            codec_menu->addItem(row.codec_label, row.codec_name);
    }
    make_label->setBuddy(make_menu);
    codec_label->setBuddy(codec_menu);
    for (QComboBox* menu : {make_menu, codec_menu}) {
        connect(menu, &QComboBox::currentIndexChanged, this, [this] {
            update_edition_choice();
            update_quality_info();
            refresh_facts();
        });
    }
    // Proxies for Resolve to play instead of the clips, written in the same run.
    proxy_label = new QLabel(tr("Pro&xies:"), content);
    proxy_menu = new QComboBox(content);
    proxy_menu->setObjectName(QStringLiteral("proxy_menu"));
    proxy_menu->addItem(tr("None"), QStringLiteral("none"));
    proxy_menu->addItem(tr("Half size"), QStringLiteral("half"));
    proxy_menu->addItem(tr("Quarter size"), QStringLiteral("quarter"));
    proxy_label->setBuddy(proxy_menu);
    connect(proxy_menu, &QComboBox::currentIndexChanged, this, [this] {
        update_quality_info();
        refresh_facts();
    });
}

// The edition says which Resolve reads the .mov, the codec what it is written in, and the
// proxies are for Resolve: each choice rests where the target's row has no use for it, and
// its tip says why.
void VideoConverterGUI::update_edition_choice()
{
    const PlanOptions options = plan_options();
    const TargetRow& row = options.row();
    const bool open = make_menu->isEnabled();
    edition_menu->setEnabled(row.edition_applies && open);
    proxy_menu->setEnabled(row.makes_proxies() && open);
    codec_menu->setEnabled(!row.codec_name.isEmpty() && open);
    const TargetRow& proxies = proxy_row(options.proxies_codec());
    proxy_menu->setToolTip(row.makes_proxies()
                               ? tr("A small %1 copy of each clip in a Proxy folder beside it, which DaVinci Resolve "
                                    "plays instead and links by name.").arg(names_of(*proxies.proxy_profile).shown)
                               : tr("Proxies are made for DaVinci Resolve, not for this file."));
    edition_menu->setToolTip(row.edition_applies
                                 ? tr("DaVinci Resolve Studio decodes H.264 and H.265: those are kept, and only "
                                      "the sound is converted.")
                                 : tr("The edition tells which DaVinci Resolve reads the .mov; this file is made the "
                                      "same for every edition."));
    codec_menu->setToolTip(row.codec_name.isEmpty()
                               ? tr("This file is written in %1 only.").arg(row.codec_label)
                               : tr("The edit codec of the .mov: DNxHR or ProRes, both read by every DaVinci Resolve "
                                    "on Linux. The hint below says what a minute of the first source takes."));
}

bool VideoConverterGUI::set_proxy(const QString& size)
{
    const int index = proxy_menu->findData(size);
    if (index < 0)
        return false;
    proxy_menu->setCurrentIndex(index);
    return true;
}

bool VideoConverterGUI::set_codec(const QString& codec)
{
    const int index = codec_menu->findData(codec);
    if (index < 0)
        return false;
    codec_menu->setCurrentIndex(index);
    return true;
}

bool VideoConverterGUI::set_proxy_codec(const QString& codec)
{
    proxy_codec_ = codec_named(codec);
    update_edition_choice();
    update_quality_info();
    refresh_facts();
    return proxy_codec_.has_value() || codec.isEmpty();
}

bool VideoConverterGUI::set_target(const QString& target)
{
    const int index = make_menu->findData(target);
    if (index < 0)
        return false;
    make_menu->setCurrentIndex(index);
    return true;
}

bool VideoConverterGUI::set_edition(const QString& edition)
{
    if (edition_menu->findData(edition) < 0)
        return false;
    edition_menu->setCurrentIndex(edition_menu->findData(edition));
    return true;
}

void VideoConverterGUI::set_skip_existing(bool on) { skip_existing_check->setChecked(on); }

bool VideoConverterGUI::set_cookies(const QString& browser)
{
    if (cookies_menu->findData(browser) < 0)
        return false;
    cookies_menu->setCurrentIndex(cookies_menu->findData(browser));
    return true;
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

bool VideoConverterGUI::add_url_from_entry()
{
    const QString typed = url_entry->text().trimmed();
    if (typed.isEmpty())
        return true;
    const QString text = is_web_address(typed) ? typed : typed_path(typed);
    // An http or https address with a host; text that names a local file is that file.
    const QUrl url(text, QUrl::StrictMode);
    const bool web = url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
                     && !url.host().isEmpty();
    if (web) {
        add_one_source(text);
    } else if (QFileInfo(text).isFile()) {
        add_one_source(QFileInfo(text).absoluteFilePath());
    } else if (QFileInfo(text).isDir()) {
        add_sources({QFileInfo(text).absoluteFilePath()});
    } else {
        url_problem_label->setText(tr("'%1' is neither a web address nor a file or folder").arg(typed));
        url_problem_label->show();
        return false;
    }
    url_problem_label->hide();
    url_entry->clear();
    return true;
}

// ---- the rows ------------------------------------------------------------------------

}  // namespace mezzanine
