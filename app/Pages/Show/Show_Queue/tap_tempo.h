#pragma once
// The tempo section of the show-queue page: a tempo set by tapping to the beat, by typing it,
// or by resetting it to 60. What it settles on goes to `onTempo` (the page stores it in the
// queue, which accepts 1..999 only). A recording ends 3 s after its last tap; the tempo is
// 60 / (average interval in s), truncated, over every tap of the recording. A tap in the same
// millisecond as the one before is dropped, so the interval is never 0. Times come from
// kl::clock(). UI thread only.

#include "Controllers/Helpers/clock.h"

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace kl {

class EffectsPanelTapTempoState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString tempoText READ tempoText NOTIFY changed)
    Q_PROPERTY(int tempo READ tempo NOTIFY changed)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY changed)
    Q_PROPERTY(bool applyTempo READ applyTempo NOTIFY changed)
    Q_PROPERTY(bool canApply READ canApply NOTIFY changed)
    Q_PROPERTY(QString recordLabel READ recordLabel NOTIFY changed)
public:
    static constexpr int defaultTempo = 60;
    EffectsPanelTapTempoState(int queueTempo, std::function<void(int)> onTempo,
                              QObject* parent = nullptr);

    QString tempoText() const { return _text; }
    int tempo() const { return _tempo; }
    bool isRecording() const { return _recording; }
    bool applyTempo() const { return _apply; }
    bool canApply() const { return _tempo != 0; }
    QString recordLabel() const;

    // The field: digits only; a number becomes the tempo, nothing is stored.
    Q_INVOKABLE void setTempoText(const QString& text);
    Q_INVOKABLE void setApply(bool on);
    Q_INVOKABLE void reset();
    // "Record\n New Tempo" starts a recording; while recording every press is a tap.
    Q_INVOKABLE void recordPressed();
    // The section leaves the page: a recording under way ends and stores nothing.
    void release();

    const std::vector<std::int64_t>& tapTimes() const { return _taps; } // tests

signals:
    void changed();

private:
    void tap();
    void recordingEnded();
    void show(int tempo);

    std::function<void(int)> _onTempo;
    QString _text;
    int _tempo = 0;
    bool _recording = false;
    bool _apply = true;
    std::vector<std::int64_t> _taps; // ms since the epoch
    Timer _tapTimer;
};

} // namespace kl
