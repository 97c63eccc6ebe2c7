#pragma once
// currentUserIdProvider: the signed-in user's id for every part of the application that
// stores or fetches the user's data; empty while signed out. It follows the authentication
// service's auth-state events (the current state first, then each sign-in and sign-out) and
// emits userIdChanged only when the id really changes, so a repeated event for the same user
// disturbs nobody. UI thread only.

#include "Providers/core/state_container.h"

#include <QObject>
#include <QString>

namespace kl {

class CurrentUserIdNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString userId READ userId NOTIFY userIdChanged)
public:
    QString userId() const { return _userId; }
    bool signedIn() const { return !_userId.isEmpty(); }
    void setUserId(const QString& id) {
        if (id == _userId) return;
        const QString previous = _userId;
        _userId = id;
        emit userIdChanged(previous, _userId);
    }
signals:
    void userIdChanged(const QString& previous, const QString& current);

private:
    QString _userId;
};

extern Provider<CurrentUserIdNotifier> currentUserIdProvider;

// Process-wide: set by whoever signs the user out itself, so the sign-in gate does not
// redirect a second time.
bool& expectedSignOut();

} // namespace kl
