#include "cloud_session_store.h"

#include "kl_replace_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcSession, "kelvora.cloud.session")

namespace kl::host::cloud {

SessionStore::SessionStore(QString path) : _path(std::move(path)) {}

QString SessionStore::path() const {
    if (!_path.isEmpty()) return _path;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/cloud_session.json");
}

std::optional<StoredSession> SessionStore::load() const {
    const QString file = path();
    const QByteArray native = QFile::encodeName(file);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // A file someone else could read (copied by hand, an old umask) is narrowed again.
    if ((st.st_mode & 077) != 0) ::chmod(native.constData(), S_IRUSR | S_IWUSR);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() > 64 * 1024) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    if (!doc.isObject()) {
        qCWarning(lcSession) << "the stored session cannot be read; signed out";
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    StoredSession s;
    s.apiKey = o.value(QStringLiteral("apiKey")).toString();
    s.secureTokenUrl = o.value(QStringLiteral("secureTokenUrl")).toString();
    s.uid = o.value(QStringLiteral("uid")).toString();
    s.email = o.value(QStringLiteral("email")).toString();
    s.displayName = o.value(QStringLiteral("displayName")).toString();
    s.emailVerified = o.value(QStringLiteral("emailVerified")).toBool();
    s.refreshToken = o.value(QStringLiteral("refreshToken")).toString();
    if (s.uid.isEmpty() || s.refreshToken.isEmpty()) return std::nullopt;
    return s;
}

bool SessionStore::save(const StoredSession& s) const {
    const QString file = path();
    const QString dir = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(dir)) {
        qCWarning(lcSession) << "the session folder cannot be made:" << dir;
        return false;
    }
    QJsonObject o;
    o[QStringLiteral("version")] = 1;
    o[QStringLiteral("apiKey")] = s.apiKey;
    o[QStringLiteral("secureTokenUrl")] = s.secureTokenUrl;
    o[QStringLiteral("uid")] = s.uid;
    o[QStringLiteral("email")] = s.email;
    o[QStringLiteral("displayName")] = s.displayName;
    o[QStringLiteral("emailVerified")] = s.emailVerified;
    o[QStringLiteral("refreshToken")] = s.refreshToken;
    const QByteArray data = QJsonDocument(o).toJson(QJsonDocument::Compact);

    // Made 0600 from its first byte; a link in place of the file is replaced, never written
    // through, as the preferences are.
    QString why;
    if (!replaceFileWith(file, data, S_IRUSR | S_IWUSR, &why)) {
        qCWarning(lcSession) << "the session file cannot be written in" << dir << ":" << why;
        return false;
    }
    return true;
}

void SessionStore::remove() const {
    QFile::remove(path());
}

} // namespace kl::host::cloud
