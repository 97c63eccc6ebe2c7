/*
 * Holds one tempo that taps, typed digits and a reset can change, and reports it through a
 * callback at set moments. The first recordPressed() starts a recording and further presses go to
 * tap(), which restarts the timer that ends in recordingEnded(). Typing only changes the held
 * value.
 */
#include "Pages/Show/Show_Queue/tap_tempo.h"

namespace kl {

EffectsPanelTapTempoState::EffectsPanelTapTempoState(int queueTempo,
                                                     std::function<void(int)> onTempo,
                                                     QObject* parent)
    : QObject(parent), _onTempo(std::move(onTempo)), _text(QString::number(queueTempo)),
      _tempo(queueTempo) {}

QString EffectsPanelTapTempoState::recordLabel() const {
    return _recording ? QStringLiteral("Tap\n to the beat") : QStringLiteral("Record\n New Tempo");
}

// Does not emit changed; each caller does so once its other fields are set.
void EffectsPanelTapTempoState::show(int tempo) {
    _tempo = tempo;
    _text = QString::number(tempo);
}

void EffectsPanelTapTempoState::setTempoText(const QString& text) {
    QString digits;
    for (QChar c : text)
        if (c.isDigit()) digits.append(c);
    _text = digits;
    bool ok = false;
    const int n = digits.toInt(&ok);
    // "12a0" becomes 120. An empty field or a number too big for int leaves the old tempo in place
    // while the text still changes.
    if (ok) _tempo = n;
    emit changed();
}

void EffectsPanelTapTempoState::setApply(bool on) {
    if (_tempo == 0 && on != _apply) return; // the switch is disabled at 0
    _apply = on;
    if (on && _onTempo) _onTempo(_tempo);
    emit changed();
}

void EffectsPanelTapTempoState::reset() {
    // A pending recording timer is left running, as the tempo section always did; it finds
    // the recording over and stores 60 once more.
    _recording = false;
    _taps.clear();
    show(defaultTempo);
    emit changed();
    if (_onTempo) _onTempo(defaultTempo);
}

void EffectsPanelTapTempoState::recordPressed() {
    if (!_recording) {
        _apply = true;
        _recording = true;
        _taps.clear();
        // 0 stands for no result yet and makes canApply() false. This press is not a tap and
        // starts no timer, so the recording waits for the first tap without a limit.
        show(0);
        emit changed();
        return;
    }
    tap();
}

void EffectsPanelTapTempoState::tap() {
    _tapTimer = clock().singleShot(std::chrono::seconds(3), [this] { recordingEnded(); });
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock().now().time_since_epoch())
            .count();
    // Two taps in one millisecond would make the interval 0: the second one does not count.
    if (!_taps.empty() && now <= _taps.back()) return;
    _taps.push_back(now);
    if (_taps.size() >= 2) {
        // The intervals add up to last minus first: taps at 0, 500 and 1010 ms average 505 ms, and
        // 60 / 0.505 = 118.8 is shown as 118.
        const double average = double(_taps.back() - _taps.front()) / double(_taps.size() - 1);
        show(int(60.0 / (average / 1000.0)));
    }
    emit changed();
}

void EffectsPanelTapTempoState::release() {
    // Without the cancel, recordingEnded() would still run and report a tempo.
    _tapTimer.cancel();
    _recording = false;
    _taps.clear();
}

void EffectsPanelTapTempoState::recordingEnded() {
    _recording = false;
    emit changed();
    // After a single tap the tempo is still 0, unless one was typed meanwhile, and nothing is
    // reported.
    if (_tempo > 0 && _onTempo) _onTempo(_tempo);
}

} // namespace kl
