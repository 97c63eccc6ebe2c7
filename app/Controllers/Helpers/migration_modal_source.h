#pragma once
// What the migration modal needs of the migration state holder: its status and progress, and
// the two answers the user can give. The legacy store implements it; the modal (a widget)
// reads it. Kept apart from the modal so the store needs no UI.

#include <QObject>
#include <QString>
#include <optional>

namespace kl {

enum class MigrationModalStatus { idle, notNeeded, pendingUserAction, running, complete };

struct MigrationModalProgress {
    QString message;
    int step = 0;
    int total = 19;
};

// What the modal needs of the migration state holder.
class MigrationModalSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual MigrationModalStatus status() const = 0;
    virtual std::optional<MigrationModalProgress> progress() const = 0;
    virtual void runMigration() = 0;
    virtual void skipMigration() = 0;
signals:
    // Every change of status or progress.
    void stateChanged();
};

} // namespace kl
