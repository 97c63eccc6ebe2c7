#pragma once
// toast: the short on-screen message. Messages wait in a queue and show one at a time, each
// for its duration on kl::clock(); Pages/Common/ToastHost.qml draws the visible one.

#include "Controllers/Helpers/clock.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <deque>
#include <optional>
#include <vector>

namespace kl {

struct ToastOptions {
    QColor color = QColor(Qt::black);
    Millis duration{3000};
    // Removes the message shown now before queueing this one.
    bool override = false;
};

struct ToastMessage {
    QString text;
    QColor color = QColor(Qt::black);
    Millis duration{3000};
    bool operator==(const ToastMessage&) const = default;
};

// The messenger behind toast(): messages wait in order; the first one is visible for its
// duration (on kl::clock()), then the next one shows. Used on the UI thread.
class ToastNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY currentChanged)
    Q_PROPERTY(QString text READ text NOTIFY currentChanged)
    Q_PROPERTY(QColor color READ color NOTIFY currentChanged)
    Q_PROPERTY(int durationMs READ durationMs NOTIFY currentChanged)
    Q_PROPERTY(int waitingCount READ waitingCount NOTIFY queueChanged)
    Q_PROPERTY(int padding READ padding CONSTANT)
public:
    explicit ToastNotifier(QObject* parent = nullptr);
    ~ToastNotifier() override;

    void show(const QString& text, const ToastOptions& options);
    // QML form; a duration of 0 or less keeps the default of 3 s.
    Q_INVOKABLE void show(const QString& text, const QColor& color = QColor(Qt::black),
                          int durationMs = 3000, bool override = false);
    // Takes the visible message away at once; the next waiting one shows.
    Q_INVOKABLE void removeCurrent();
    // Drops every message, visible or waiting.
    Q_INVOKABLE void clear();

    std::optional<ToastMessage> current() const;
    std::vector<ToastMessage> waiting() const; // behind the visible one, in order

    bool visible() const { return !_queue.empty(); }
    QString text() const;
    QColor color() const;
    int durationMs() const;
    int waitingCount() const;
    int padding() const { return 10; }

signals:
    void currentChanged();
    void queueChanged();

private:
    void showFront();
    std::deque<ToastMessage> _queue; // front is the visible one
    Timer _timer;
};

// The application's one messenger (what ToastHost shows unless given another).
ToastNotifier& toastMessenger();

void toast(ToastNotifier& messenger, const QString& text, const ToastOptions& options = {});
void toast(const QString& text, const ToastOptions& options = {});

} // namespace kl
