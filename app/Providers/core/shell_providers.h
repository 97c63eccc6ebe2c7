#pragma once
// State holders the shell reads that belong to later parts of the application, with the
// least working behaviour until those parts replace them: nobody signed in, no pending
// uploads, not locked, and engines that only record that they were started.

#include "Providers/core/state_container.h"

#include <QObject>
#include <QString>

namespace kl {

// The signed-in user's id, empty while signed out.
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

// A count that QML and the menu bubble watch.
class PendingMutationCountNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    int count() const { return _count; }
    void setCount(int c) {
        if (c == _count) return;
        _count = c;
        emit countChanged();
    }
signals:
    void countChanged();

private:
    int _count = 0;
};

class LockoutNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool locked READ locked NOTIFY lockedChanged)
public:
    bool locked() const { return _locked; }
    void setLocked(bool l) {
        if (l == _locked) return;
        _locked = l;
        emit lockedChanged();
    }
signals:
    void lockedChanged();

private:
    bool _locked = false;
};

// An engine that is built on first read; stands in until the engine itself exists.
class PlaceholderEngine : public QObject {
    Q_OBJECT
public:
    explicit PlaceholderEngine(QString name) : _name(std::move(name)) {}
    QString name() const { return _name; }

private:
    QString _name;
};

extern Provider<CurrentUserIdNotifier> currentUserIdProvider;
extern Provider<PendingMutationCountNotifier> pendingMutationCountProvider;
extern Provider<LockoutNotifier> lockoutProvider;
extern Provider<PlaceholderEngine> bleDiscoveryProvider;

// Process-wide: set by whoever signs the user out itself, so the sign-in gate does not
// redirect a second time.
bool& expectedSignOut();

} // namespace kl
