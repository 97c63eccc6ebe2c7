#pragma once
// State holders the shell reads that belong to later parts of the application, with the
// least working behaviour until those parts replace them: not locked. The signed-in user's id
// (currentUserIdProvider) lives with the cloud account, in auth_provider.h.

#include "Providers/auth_provider.h"
#include "Providers/core/state_container.h"
#include "Providers/sync/mutation_upload_provider.h"

#include <QObject>
#include <QString>

namespace kl {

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

extern Provider<LockoutNotifier> lockoutProvider;

} // namespace kl
