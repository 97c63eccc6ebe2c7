#pragma once
// The migration modal: asks once what to do with the older store's unsynced data and shows
// the one-time migration while it runs. The work belongs to the migration state holder; the
// modal talks to it through MigrationModalSource (the holder, or an adapter over it,
// implements it), and checks the internet through a reachability function.
//
//   QFuture<void> done = kl::showMigrationModal(item, source, reachable);

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/future_guard.h"
#include "Controllers/Helpers/migration_modal_source.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace kl {

class MigrationModalState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString status READ statusName NOTIFY changed)
    Q_PROPERTY(bool showsButtons READ showsButtons NOTIFY changed)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY changed)
    Q_PROPERTY(bool showsComplete READ showsComplete NOTIFY changed)
    Q_PROPERTY(QString progressMessage READ progressMessage NOTIFY changed)
    Q_PROPERTY(double progressFraction READ progressFraction NOTIFY changed)
    Q_PROPERTY(bool progressIndeterminate READ progressIndeterminate NOTIFY changed)
    Q_PROPERTY(bool confirmingSkip READ confirmingSkip NOTIFY changed)
    Q_PROPERTY(QString snackText READ snackText NOTIFY changed)
public:
    using Reachability = std::function<QFuture<bool>()>;
    MigrationModalState(MigrationModalSource* source, Reachability reachable,
                        QObject* parent = nullptr);

    MigrationModalStatus status() const;
    QString statusName() const;
    bool showsButtons() const { return status() == MigrationModalStatus::pendingUserAction; }
    bool showsProgress() const { return status() == MigrationModalStatus::running; }
    bool showsComplete() const { return status() == MigrationModalStatus::complete; }
    QString progressMessage() const;
    double progressFraction() const;
    bool progressIndeterminate() const;
    bool confirmingSkip() const { return _confirmingSkip; }
    // The snack bar text while it shows (4 s), else empty.
    QString snackText() const { return _snack; }

    // After the first frame: starts listening to the migration state.
    Q_INVOKABLE void firstShown();
    Q_INVOKABLE void migrateData();
    Q_INVOKABLE void skip();        // opens the confirmation
    Q_INVOKABLE void confirmSkip(); // "Skip" in the confirmation
    Q_INVOKABLE void goBack();      // "Go Back" in the confirmation

signals:
    void changed();
    // The modal closes itself (800 ms after the migration completed).
    void closeRequested();

private:
    void sourceChanged();
    QPointer<MigrationModalSource> _source;
    Reachability _reachable;
    bool _listening = false;
    bool _confirmingSkip = false;
    QString _snack;
    Timer _snackTimer, _closeTimer;
    // Last: the reachability check may answer after the modal is gone.
    FutureGuard _guard;
};

// Opens the non-dismissible modal; the future finishes once it has closed.
QFuture<void> showMigrationModal(QObject* context, MigrationModalSource* source,
                                 MigrationModalState::Reachability reachable);

} // namespace kl
