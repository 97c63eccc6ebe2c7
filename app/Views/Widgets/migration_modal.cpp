#include "Views/Widgets/migration_modal.h"

#include "Views/Widgets/kl_dialogs.h"

#include <QPointer>
#include <QPromise>

namespace kl {

MigrationModalState::MigrationModalState(MigrationModalSource* source, Reachability reachable,
                                         QObject* parent)
    : QObject(parent), _source(source), _reachable(std::move(reachable)) {
    if (_source)
        connect(_source, &MigrationModalSource::stateChanged, this, [this] { emit changed(); });
}

MigrationModalStatus MigrationModalState::status() const {
    return _source ? _source->status() : MigrationModalStatus::idle;
}

QString MigrationModalState::statusName() const {
    switch (status()) {
    case MigrationModalStatus::idle:
        return QStringLiteral("idle");
    case MigrationModalStatus::notNeeded:
        return QStringLiteral("notNeeded");
    case MigrationModalStatus::pendingUserAction:
        return QStringLiteral("pendingUserAction");
    case MigrationModalStatus::running:
        return QStringLiteral("running");
    case MigrationModalStatus::complete:
        return QStringLiteral("complete");
    }
    return {};
}

QString MigrationModalState::progressMessage() const {
    auto p = _source ? _source->progress() : std::nullopt;
    return p ? p->message : QStringLiteral("Starting...");
}

double MigrationModalState::progressFraction() const {
    auto p = _source ? _source->progress() : std::nullopt;
    return p ? std::clamp(p->step / 19.0, 0.0, 1.0) : 0.0;
}

bool MigrationModalState::progressIndeterminate() const {
    auto p = _source ? _source->progress() : std::nullopt;
    return !p || p->step == 0;
}

void MigrationModalState::firstShown() {
    if (_listening || !_source) return;
    _listening = true;
    connect(_source, &MigrationModalSource::stateChanged, this,
            &MigrationModalState::sourceChanged);
}

void MigrationModalState::sourceChanged() {
    if (status() != MigrationModalStatus::complete || _closeTimer.active()) return;
    QPointer<MigrationModalState> self(this);
    _closeTimer = clock().singleShot(Millis(800), [self] {
        if (self) emit self->closeRequested();
    });
}

void MigrationModalState::migrateData() {
    if (!showsButtons()) return;
    QPointer<MigrationModalState> self(this);
    auto answer = [self](bool reachable) {
        if (!self) return;
        if (reachable) {
            if (self->_source) self->_source->runMigration();
            return;
        }
        self->_snack = QStringLiteral(
            "Internet connection is required to start migration. Please connect and try again.");
        emit self->changed();
        self->_snackTimer = clock().singleShot(Millis(4000), [self] {
            if (!self) return;
            self->_snack.clear();
            emit self->changed();
        });
    };
    if (!_reachable) return answer(false);
    QFuture<bool> f = _reachable();
    if (f.isFinished()) return answer(f.resultCount() > 0 && f.result());
    _guard.on(f).then(
        [answer](QFuture<bool> done) { answer(done.resultCount() > 0 && done.result()); });
}

void MigrationModalState::skip() {
    if (!showsButtons()) return;
    _confirmingSkip = true;
    emit changed();
}

void MigrationModalState::goBack() {
    _confirmingSkip = false;
    emit changed();
}

void MigrationModalState::confirmSkip() {
    if (!_confirmingSkip) return;
    _confirmingSkip = false;
    emit changed();
    if (_source) _source->skipMigration();
}

QFuture<void> showMigrationModal(QObject* context, MigrationModalSource* source,
                                 MigrationModalState::Reachability reachable) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> f = promise->future();
    auto* state = new MigrationModalState(source, std::move(reachable));
    auto c = KLDialogs::presentView(context, QUrl(QStringLiteral("qrc:/Views/MigrationModal.qml")),
                                    state);
    if (!c || !c->isOpen()) {
        promise->finish();
        return f;
    }
    QObject::connect(state, &MigrationModalState::closeRequested, c, [c] {
        if (c) c->close();
    });
    QObject::connect(c, &KLDialogController::closed, c, [promise] { promise->finish(); });
    return f;
}

} // namespace kl
