/*
 * Keeps messages in a queue whose front is the one on screen, with one timer running for that
 * front. A message shown into an empty queue starts the timer; its expiry removes the front and
 * starts the next, until the queue is empty. Code that takes the front away cancels the timer
 * first, so that an old expiry cannot remove a later message.
 */
#include "Controllers/Helpers/toast.h"

namespace kl {

ToastNotifier::ToastNotifier(QObject* parent) : QObject(parent) {}
ToastNotifier::~ToastNotifier() = default;

void ToastNotifier::show(const QString& text, const ToastOptions& options) {
    // With A visible and B waiting, an overriding C removes A, B shows, and C waits behind it.
    // With A alone, C shows at once.
    if (options.override && !_queue.empty()) {
        _timer.cancel();
        _queue.pop_front();
        // The next one (if any) takes the place at once; the new message joins the queue.
        if (!_queue.empty())
            showFront();
        else
            emit currentChanged();
    }
    const Millis duration = options.duration.count() > 0 ? options.duration : Millis(3000);
    _queue.push_back({text, options.color, duration});
    // A size of 1 means nothing was visible before, so this message needs its timer started;
    // otherwise only the waiting part has changed.
    if (_queue.size() == 1)
        showFront();
    else
        emit queueChanged();
}

void ToastNotifier::show(const QString& text, const QColor& color, int durationMs, bool override) {
    show(text, ToastOptions{.color = color.isValid() ? color : QColor(Qt::black),
                            .duration = Millis(durationMs > 0 ? durationMs : 3000),
                            .override = override});
}

void ToastNotifier::removeCurrent() {
    if (_queue.empty()) return;
    _timer.cancel();
    _queue.pop_front();
    if (_queue.empty()) {
        emit currentChanged();
        emit queueChanged();
    } else {
        showFront();
    }
}

void ToastNotifier::clear() {
    if (_queue.empty()) return;
    _timer.cancel();
    _queue.clear();
    emit currentChanged();
    emit queueChanged();
}

// Needs a non-empty queue, since it reads the front. The expiry goes through removeCurrent(),
// which calls back here while messages remain.
void ToastNotifier::showFront() {
    const Millis duration = _queue.front().duration;
    _timer = clock().singleShot(duration, [this] { removeCurrent(); });
    emit currentChanged();
    emit queueChanged();
}

std::optional<ToastMessage> ToastNotifier::current() const {
    if (_queue.empty()) return std::nullopt;
    return _queue.front();
}

std::vector<ToastMessage> ToastNotifier::waiting() const {
    // Guards begin() + 1 below, which would run past the end of an empty queue.
    if (_queue.size() < 2) return {};
    return {_queue.begin() + 1, _queue.end()};
}

QString ToastNotifier::text() const {
    return _queue.empty() ? QString() : _queue.front().text;
}
QColor ToastNotifier::color() const {
    return _queue.empty() ? QColor(Qt::black) : _queue.front().color;
}
int ToastNotifier::durationMs() const {
    return _queue.empty() ? 0 : static_cast<int>(_queue.front().duration.count());
}
int ToastNotifier::waitingCount() const {
    return _queue.size() < 2 ? 0 : static_cast<int>(_queue.size() - 1);
}

ToastNotifier& toastMessenger() {
    // Lives for the whole run; QML holds it as a singleton instance, so it is never deleted.
    static ToastNotifier* messenger = new ToastNotifier();
    return *messenger;
}

void toast(ToastNotifier& messenger, const QString& text, const ToastOptions& options) {
    messenger.show(text, options);
}

void toast(const QString& text, const ToastOptions& options) {
    toastMessenger().show(text, options);
}

} // namespace kl
