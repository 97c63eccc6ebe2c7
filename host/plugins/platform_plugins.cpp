// Plugins served by this host: network connectivity, the file selector, the URL launcher and
// the permission handler.
//
// Channels (method names in brackets):
//   plugins.kelvora/connectivity        [check] -> list of "wifi" / "ethernet" / "other" / "none"
//   plugins.kelvora/connectivity/events  stream of the same list on every change
//   plugins.kelvora/file_selector       [openFile {acceptedTypeGroups?, initialDirectory?},
//                                        getSavePath {suggestedName?, initialDirectory?}]
//   plugins.kelvora/url_launcher        [canLaunch {url}, launch {url}] (http and https only)
//   plugins.kelvora/permission_handler  [checkStatus {permission}, request {permissions}]

#include "../common/plugins.h"
#include "plugin_support.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QNetworkInformation>
#include <QPointer>
#include <QProcess>
#include <QUrl>
#include <QVariantMap>

namespace {

// Loaded on the first question, not at start: the backend pulls in the desktop bus or GLib's
// I/O library, which a session that never asks should not pay for.
QNetworkInformation* networkInformation() {
    // If no backend can be loaded, instance() stays null and the next call tries again. Callers
    // must handle null.
    if (!QNetworkInformation::instance()) QNetworkInformation::loadDefaultBackend();
    return QNetworkInformation::instance();
}

QStringList currentConnectivity() {
    auto* info = networkInformation();
    // Without a backend the state is unknown, and "other" is reported so that the application
    // doesn't take itself to be offline.
    if (!info) return {QStringLiteral("other")};
    // Checked before the medium, so a Wi-Fi adapter without a connection reads as "none", not
    // "wifi". An unknown reachability is not treated as disconnected and falls through to the
    // medium.
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected)
        return {QStringLiteral("none")};
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::WiFi:
        return {QStringLiteral("wifi")};
    case QNetworkInformation::TransportMedium::Ethernet:
        return {QStringLiteral("ethernet")};
    default:
        return {QStringLiteral("other")};
    }
}

// The dialog runs in kelvora-file-dialog beside this program (it needs Qt Widgets, which this
// process never loads). One dialog at a time; the engine thread goes on while it is open.
void runFileDialog(QObject* owner, const QStringList& arguments,
                   kl::engine::MethodResultCallback reply) {
    // Serves as the lock for one dialog at a time, across all callers. It needs no explicit reset:
    // the pointer turns null once the process object has been deleted.
    static QPointer<QProcess> open;
    if (open) {
        reply(kl::engine::MethodResult::error(QStringLiteral("already_open"),
                                              QStringLiteral("A file dialog is already open")));
        return;
    }
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/kelvora-file-dialog");
    // Tested before the process object is made, so a missing helper doesn't occupy the lock.
    if (!QFileInfo(program).isExecutable()) {
        reply(kl::engine::MethodResult::error(QStringLiteral("unavailable"),
                                              QStringLiteral("The file dialog is not installed")));
        return;
    }
    // The owner is the parent, so a dialog still open when the owner goes is ended along with its
    // process object.
    auto* process = new QProcess(owner);
    open = process;
    process->setProgram(program);
    process->setArguments(arguments);
    // The helper's error output goes to this program's own, while standard output stays captured,
    // since it carries the chosen path.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Both signal handlers below hold their own copy of the answer function, so the flag must be
    // shared between the copies for the reply to be given once.
    auto answered = std::make_shared<bool>(false);
    auto answer = [process, reply, answered](const kl::engine::MethodResult& result) {
        if (*answered) return;
        *answered = true;
        reply(result);
        // Deletion is deferred because this runs inside one of the process's own signals. It also
        // frees the lock above.
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, answer](int code, QProcess::ExitStatus status) {
                         // The path exactly as printed: spaces may begin or end a file name.
                         QByteArray out = process->readAllStandardOutput();
                         // Removes one newline, the one that ends the output. "/tmp/a \n" gives
                         // "/tmp/a " with its trailing space kept, which trimming would lose.
                         if (out.endsWith('\n')) out.chop(1);
                         const QString path = QString::fromUtf8(out);
                         // Exit code 0 with a path is a choice. Exit code 1 answers with a null
                         // value, which is not an error. Everything else, such as a crash, another
                         // code, or code 0 with nothing printed, becomes dialog_failed.
                         if (status == QProcess::NormalExit && code == 0 && !path.isEmpty())
                             answer(kl::engine::MethodResult::success(path));
                         else if (status == QProcess::NormalExit && code == 1)
                             answer(kl::engine::MethodResult::success(QVariant()));
                         else
                             answer(kl::engine::MethodResult::error(
                                 QStringLiteral("dialog_failed"),
                                 QStringLiteral("The file dialog ended unexpectedly")));
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [answer](QProcess::ProcessError error) {
                         // A process that fails to start emits no finished signal, so it has to be
                         // answered here. Other errors, such as a crash, are left to the finished
                         // handler, which tells them apart by exit status.
                         if (error != QProcess::FailedToStart) return;
                         answer(kl::engine::MethodResult::error(
                             QStringLiteral("unavailable"),
                             QStringLiteral("The file dialog could not be started")));
                     });
    // Returns without waiting for the dialog; the reply comes later from one of the handlers
    // above.
    process->start();
}

bool isWebUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

} // namespace

extern "C" {

void KLRegisterConnectivityPlugin(KLPluginRegistrarRef r) {
    auto* m = kl::engine::registrarMessenger(r);
    if (!m) return;
    m->setMethodCallHandler(
        QStringLiteral("plugins.kelvora/connectivity"),
        [](const QString& method, const QVariant&, kl::engine::MethodResultCallback reply) {
            if (method == QLatin1String("check"))
                reply(kl::engine::MethodResult::success(currentConnectivity()));
            else
                reply(kl::engine::MethodResult::notImplemented(method));
        });
    // Shared by the listen and cancel handlers below, which are separate functions. It holds at
    // most one live connection, and disconnecting it while it is still empty does no harm.
    auto connection = std::make_shared<QMetaObject::Connection>();
    m->setStreamHandler(
        QStringLiteral("plugins.kelvora/connectivity/events"),
        {[connection, m](const QVariant&, std::shared_ptr<kl::engine::EventSink> sink) {
             // The current state goes out at once, so a new listener doesn't have to wait for a
             // change. Without a backend this is the one event it gets.
             sink->success(currentConnectivity());
             if (auto* info = networkInformation()) {
                 // Drops the connection of an earlier listener before storing the new one.
                 // Otherwise its handle would be overwritten, and the old sink would go on
                 // receiving events with no way to stop it.
                 QObject::disconnect(*connection);
                 *connection = QObject::connect(info, &QNetworkInformation::reachabilityChanged, m,
                                                [sink] { sink->success(currentConnectivity()); });
             }
         },
         [connection](const QVariant&) { QObject::disconnect(*connection); }});
}

void KLRegisterFileSelectorPlugin(KLPluginRegistrarRef r) {
    auto* m = kl::engine::registrarMessenger(r);
    if (!m) return;
    m->setMethodCallHandler(
        QStringLiteral("plugins.kelvora/file_selector"),
        [m](const QString& method, const QVariant& args, kl::engine::MethodResultCallback reply) {
            const QVariantMap a = args.toMap();
            const QString dir = a.value(QStringLiteral("initialDirectory")).toString();
            if (method == QLatin1String("openFile")) {
                const QString filter = a.value(QStringLiteral("filter")).toString();
                // Each argument reaches the helper as a separate item with no shell in between, so
                // spaces and quotes in a directory or filter need no escaping. The reply moves
                // along and is given when the dialog ends.
                runFileDialog(m,
                              {QStringLiteral("open"), QStringLiteral("--dir"), dir,
                               QStringLiteral("--filter"), filter},
                              std::move(reply));
            } else if (method == QLatin1String("getSavePath")) {
                // Folder and suggested name are joined into one start path: "/home/u" and "a.mid"
                // give "/home/u/a.mid". A name without a folder is passed by itself, and a folder
                // without a name stays as it is.
                QString start = dir;
                const QString name = a.value(QStringLiteral("suggestedName")).toString();
                if (!name.isEmpty())
                    start = start.isEmpty() ? name : start + QLatin1Char('/') + name;
                runFileDialog(m, {QStringLiteral("save"), QStringLiteral("--start"), start},
                              std::move(reply));
            } else {
                reply(kl::engine::MethodResult::notImplemented(method));
            }
        });
}

void KLRegisterUrlLauncherPlugin(KLPluginRegistrarRef r) {
    auto* m = kl::engine::registrarMessenger(r);
    if (!m) return;
    m->setMethodCallHandler(
        QStringLiteral("plugins.kelvora/url_launcher"),
        [](const QString& method, const QVariant& args, kl::engine::MethodResultCallback reply) {
            // A missing url argument gives an empty QUrl, which is not valid and so fails
            // isWebUrl().
            const QUrl url(args.toMap().value(QStringLiteral("url")).toString());
            if (method == QLatin1String("canLaunch")) {
                // Judges the address alone; it does not look for a browser on the system.
                reply(kl::engine::MethodResult::success(isWebUrl(url)));
            } else if (method == QLatin1String("launch")) {
                // Only web pages: anything else (files, custom schemes) could run a program.
                if (!isWebUrl(url)) {
                    reply(kl::engine::MethodResult::error(
                        QStringLiteral("unsupported_url"),
                        QStringLiteral("Only http and https addresses can be opened")));
                    return;
                }
                // The result of openUrl() is the reply's value, so a desktop that can't open the
                // page yields a success reply carrying false, not an error.
                reply(kl::engine::MethodResult::success(QDesktopServices::openUrl(url)));
            } else {
                reply(kl::engine::MethodResult::notImplemented(method));
            }
        });
}

void KLRegisterPermissionHandlerPlugin(KLPluginRegistrarRef r) {
    auto* m = kl::engine::registrarMessenger(r);
    if (!m) return;
    // Desktop systems grant these at install time; there is nothing to ask at run time.
    m->setMethodCallHandler(
        QStringLiteral("plugins.kelvora/permission_handler"),
        [](const QString& method, const QVariant& args, kl::engine::MethodResultCallback reply) {
            if (method == QLatin1String("checkStatus")) {
                // The same answer for whichever permission is named, since the argument isn't
                // read.
                reply(kl::engine::MethodResult::success(QStringLiteral("granted")));
            } else if (method == QLatin1String("request")) {
                // One entry per requested name. Duplicates fold into a single key, and a missing
                // or empty list gives an empty map.
                QVariantMap answer;
                for (const auto& p :
                     args.toMap().value(QStringLiteral("permissions")).toStringList())
                    answer[p] = QStringLiteral("granted");
                reply(kl::engine::MethodResult::success(answer));
            } else {
                reply(kl::engine::MethodResult::notImplemented(method));
            }
        });
}

} // extern "C"
