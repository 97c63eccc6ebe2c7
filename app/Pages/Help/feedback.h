#pragma once
// FeedbackPageState: the feedback page's state (FeedbackPage.qml draws it). Sending stores
// one document in the cloud document store's collection "feedback" with the trimmed message,
// the signed-in user's e-mail and id, the operating system and, in "createdAt", the store's
// own time of the write (not this machine's clock). UI thread only; a page closed while
// sending drops the outcome.

#include "Controllers/Firebase/firebase_platform.h"
#include "Controllers/Helpers/future_guard.h"

#include <QFuture>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace kl {

struct FeedbackServices {
    std::function<std::optional<AuthUser>()> currentUser;
    // Adds a document; the fields named in serverTimeFields get the store's time of the write.
    std::function<QFuture<QString>(const QString& collection, const QVariantMap& data,
                                   const QStringList& serverTimeFields)>
        addDocument;
};

FeedbackServices defaultFeedbackServices();

// The name of the operating system the program runs on ("Windows", "Linux", "macOS", ...).
QString platformName();

class FeedbackPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
public:
    static inline const QString emptyError =
        QStringLiteral("Please let us know what's on your mind.");
    static inline const QString thanks = QStringLiteral("Thank you for your feedback!");
    static inline const QString failed =
        QStringLiteral("Failed to send feedback. Please try again.");

    explicit FeedbackPageState(FeedbackServices services, QObject* parent = nullptr);
    explicit FeedbackPageState(QObject* parent = nullptr);

    QString message() const { return _message; }
    void setMessage(const QString& m);
    QString error() const { return _error; }
    bool sending() const { return _sending; }

    Q_INVOKABLE void submit();

signals:
    void changed();

private:
    FeedbackServices _s;
    QString _message;
    QString _error;
    bool _sending = false;
    // Last: its continuations go before anything they touch.
    FutureGuard _guard;
};

} // namespace kl
