#pragma once
// SessionStore: the signed-in user's session kept between runs, so that a restart stays
// signed in. One small JSON file in the user's config folder
// (QStandardPaths::AppConfigLocation, "cloud_session.json"), readable and writable by its
// owner only (0600), written whole through a temporary file and a rename so a crash never
// leaves half a file. It holds the refresh token, a secret: nothing here logs its content.
//
// The file also names the deployment (API key and token service address) that issued the
// token: a session is restored only for the same deployment, so a refresh token is never
// sent to another server than the one that issued it.
//
// Engine thread only (plain blocking file I/O on a file of a few hundred bytes).

#include <QString>
#include <optional>

namespace kl::host::cloud {

struct StoredSession {
    QString apiKey;
    QString secureTokenUrl;
    QString uid;
    QString email;
    QString displayName;
    bool emailVerified = false;
    QString refreshToken;
};

class SessionStore {
public:
    // Empty path: the default file in the user's config folder, looked up at each use (so an
    // XDG_CONFIG_HOME set later still counts).
    explicit SessionStore(QString path = {});

    QString path() const;
    // Nothing when there is no file or it cannot be read as a session.
    std::optional<StoredSession> load() const;
    // False when the file could not be written; the session then lasts this run only.
    bool save(const StoredSession& session) const;
    void remove() const;

private:
    QString _path;
};

} // namespace kl::host::cloud
