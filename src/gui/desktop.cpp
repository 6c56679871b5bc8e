#include "desktop.h"

#include "naming.h"

#include <QCoreApplication>
#include <QAbstractButton>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QFileInfo>
#include <QProcess>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <QVariantMap>

namespace mezzanine {

namespace {

// This file's words, in the user's language where a translation is installed.
struct DesktopWords {
    Q_DECLARE_TR_FUNCTIONS(Desktop)
};

}  // namespace

QString video_filter()
{
    QStringList patterns;
    for (const QString& extension : VIDEO_EXTENSIONS)
        patterns << QStringLiteral("*.") + extension;
    return DesktopWords::tr("Video files (%1);;All files (*)").arg(patterns.join(QLatin1Char(' ')));
}

namespace {

// A path or name with no space in it cannot wrap in a label: it gets a chance to break
// after each slash and within any long run.
QString breakable(const QString& text)
{
    constexpr QChar may_break(0x200B);
    QString out;
    int run = 0;
    for (const QChar c : text) {
        out += c;
        run = c.isSpace() ? 0 : run + 1;
        if (run > 0 && (c == QLatin1Char('/') || run % 32 == 0))
            out += may_break;
    }
    return out;
}

// QMessageBox's own button for the details has no mnemonic: it is given one, in both its
// texts, by a translation of its words that is always there.
class DetailsMnemonic : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "QMessageBox") != 0)
            return {};
        if (qstrcmp(source, "Show Details...") == 0)
            return DesktopWords::tr("Show &Details...");
        if (qstrcmp(source, "Hide Details...") == 0)
            return DesktopWords::tr("Hide &Details...");
        return {};
    }
};

int show_message_box(QWidget* parent, const MessageBox& message)
{
    static DetailsMnemonic* const details_mnemonic = [] {
        auto* translator = new DetailsMnemonic(QCoreApplication::instance());
        QCoreApplication::installTranslator(translator);
        return translator;
    }();
    Q_UNUSED(details_mnemonic);
    const QMessageBox::Icon icon = message.kind == MessageBox::Kind::Error      ? QMessageBox::Critical
                                   : message.kind == MessageBox::Kind::Question ? QMessageBox::Question
                                                                             : QMessageBox::Information;
    QMessageBox box(icon, message.title, breakable(message.text), QMessageBox::NoButton, parent);
    // A long name wraps within the window rather than widening the box past it: the box
    // wraps its text at about 500 pixels once every long run can break (see breakable).
    box.setTextFormat(Qt::PlainText);
    const QStringList labels = message.buttons.isEmpty() ? QStringList{DesktopWords::tr("&OK")} : message.buttons;
    const int escape = std::clamp(message.escape_button, 0, int(labels.size()) - 1);
    QList<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < labels.size(); ++i)
        buttons << box.addButton(labels[i], i == escape ? QMessageBox::RejectRole
                                            : i == 0    ? QMessageBox::AcceptRole
                                                        : QMessageBox::ActionRole);
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons[std::clamp(message.default_button, 0, int(labels.size()) - 1)]));
    box.setEscapeButton(buttons[escape]);
    if (!message.details.isEmpty())
        box.setDetailedText(message.details);
    box.exec();
    const int pressed = int(buttons.indexOf(box.clickedButton()));
    return pressed < 0 ? escape : pressed;
}

bool has_service(QDBusConnection& bus, const QString& service)
{
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service);
}

// The desktop's opener as a process: its status tells whether anything opened the address
// (QDesktopServices says only that the opener started).
void open_with_opener(const QUrl& url, const std::function<void()>& failed)
{
    auto* opener = new QProcess(QCoreApplication::instance());
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::finished, opener, [opener, failed](int code, QProcess::ExitStatus status) {
        if ((status != QProcess::NormalExit || code != 0) && failed)
            failed();
        opener->deleteLater();
    });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        if (failed)
            failed();
        opener->deleteLater();
    });
    opener->start();
}

// org.freedesktop.FileManager1 selects the file in its folder; without it, or when it
// answers with an error, the folder opens.
void show_file_in_folder(const QString& path, const std::function<void()>& failed)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    if (!has_service(bus, service)) {
        open_with_opener(folder, failed);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       service, QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [folder, failed](QDBusPendingCallWatcher* done) {
        if (done->isError())
            open_with_opener(folder, failed);
        done->deleteLater();
    });
}

}  // namespace

bool notify_over(QDBusConnection bus, const QString& title, const QString& body)
{
    // Not asked whether the service is there first: many notification daemons are started
    // by the bus on the first call to them, and the question would hold the window up.
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/Notifications"),
                                                       service, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName());
    call << QGuiApplication::applicationDisplayName() << uint(0) << QGuiApplication::desktopFileName() << title << body
         << QStringList() << hints << int(-1);
    // Not waited for: the window goes on whatever the service does with it.
    return bus.send(call);
}

DesktopHooks DesktopHooks::system()
{
    DesktopHooks hooks;
    hooks.open_files = [](QWidget* parent, const QString& start_dir) {
        return QFileDialog::getOpenFileNames(parent, QString(), start_dir, video_filter());
    };
    hooks.choose_directory = [](QWidget* parent, const QString& start_dir) {
        return QFileDialog::getExistingDirectory(parent, QString(), start_dir);
    };
    hooks.open_lut = [](QWidget* parent, const QString& start_dir) {
        return QFileDialog::getOpenFileName(parent, QString(), start_dir,
                                            DesktopWords::tr("3D LUTs (*.cube *.CUBE);;All files (*)"));
    };
    hooks.show_message = show_message_box;
    hooks.ask_text = [](QWidget* parent, const QString& title, const QString& label,
                        const QString& proposed) -> std::optional<QString> {
        bool answered = false;
        const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, proposed, &answered).trimmed();
        return answered ? std::optional<QString>(text) : std::nullopt;
    };
    hooks.open_url = open_with_opener;
    hooks.show_in_folder = show_file_in_folder;
    hooks.notify = [](const QString& title, const QString& body) {
        return notify_over(QDBusConnection::sessionBus(), title, body);
    };
    return hooks;
}

}  // namespace mezzanine
