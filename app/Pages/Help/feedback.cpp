#include "Pages/Help/feedback.h"

#include "Controllers/Firebase/firebase_controller.h"
#include "Controllers/Helpers/toast.h"
#include "Providers/core/state_container.h"
#include "Views/Decorations/kl_colors.h"

#include <QPointer>
#include <QSysInfo>

namespace kl {

QString platformName() {
#if defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macOS");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("Linux");
#else
    return QSysInfo::productType();
#endif
}

FeedbackPageState::FeedbackPageState(FeedbackServices services, QObject* parent)
    : QObject(parent), _s(std::move(services)) {}

FeedbackPageState::FeedbackPageState(QObject* parent)
    : FeedbackPageState(defaultFeedbackServices(), parent) {}

void FeedbackPageState::setMessage(const QString& m) {
    if (m == _message) return;
    _message = m;
    emit changed();
}

void FeedbackPageState::submit() {
    if (_sending) return;
    const QString text = _message.trimmed();
    _error = text.isEmpty() ? emptyError : QString();
    emit changed();
    if (text.isEmpty()) return;
    _sending = true;
    emit changed();
    const auto user = _s.currentUser ? _s.currentUser() : std::nullopt;
    QVariantMap doc{
        {QStringLiteral("message"), text},
        {QStringLiteral("email"), user && user->email ? QVariant(*user->email) : QVariant()},
        {QStringLiteral("userId"), user ? QVariant(user->uid) : QVariant()},
        {QStringLiteral("platform"), platformName()},
    };
    QPointer<FeedbackPageState> self(this);
    auto done = [self](bool ok) {
        if (!self) return;
        if (ok) {
            self->_message.clear();
            toast(thanks, {.color = KLColors::creatorGreen});
        } else {
            toast(failed, {.color = KLColors::red});
        }
        self->_sending = false;
        emit self->changed();
    };
    if (!_s.addDocument) {
        done(false);
        return;
    }
    _guard.on(_s.addDocument(QStringLiteral("feedback"), doc, {QStringLiteral("createdAt")}))
        .then([done](const QString&) { done(true); })
        .onFailed([done] { done(false); });
}

FeedbackServices defaultFeedbackServices() {
    FeedbackServices s;
    s.currentUser = []() -> std::optional<AuthUser> {
        auto c = appContainer().read(firebaseControllerInstanceProvider);
        return c ? c->getUser() : std::nullopt;
    };
    s.addDocument = [](const QString& collection, const QVariantMap& data,
                       const QStringList& serverTimeFields) {
        return FirestoreClient().addDocument(collection, data, serverTimeFields);
    };
    return s;
}

} // namespace kl
