#pragma once
// PanelMidiLearn: what the panel page shows of MIDI learning, over the panel's PanelMidiMapper:
// the badge of each tile ("Tap to learn", "Listening...", the bound trigger) and the learn
// drawer under the panel for the armed or last learned tile or panel action, with its binding
// options, its clash warning and its "Learn" / "Relearn" button. The page state makes one and
// QML binds to it (functions are read again when `revision` changes).
//
//   learn.badge(cueId, false)   // {text, tone} or {} when the tile shows no badge
//   learn.drawer                // {} while no drawer shows
//
// UI thread only.
#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/midi/midi_binding.h"
#include "Models/Data/queue_playback_data.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <optional>
#include <tuple>

namespace kl {

class QueuePlaybackState;
class PanelMidiMapper;
struct PanelMidiMapState;

class PanelMidiLearn : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool learning READ learning NOTIFY changed)
    // MIDI control is on in the MIDI settings and the panel has a mapper.
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(QVariantMap drawer READ drawer NOTIFY changed)
public:
    explicit PanelMidiLearn(QueuePlaybackState& page);

    bool learning() const;
    bool available() const;
    int revision() const { return _revision; }
    // {text, tone}: tone "listening" (orange), "learn" (dark), "learning" (blue while learning)
    // or "bound" (grey). Empty: no badge.
    Q_INVOKABLE QVariantMap badge(int cueId, bool arm = false) const;
    // Inhibitor cues and colour wheels carry a second, arm binding.
    Q_INVOKABLE bool hasArmBinding(int cueId) const;
    // {title, role, symbol, listening, status, learnButton, conflict,
    //  options: {mode, toggle, flash, velocity, help} (midi_binding_options.h),
    //  show: {playMode, endHold, stepJump, stepText, frameTimeMs, <subtitles>}}; `show` once
    // the frame time of a show button's show is known.
    QVariantMap drawer() const;
    // The text of the last learn's clash ("C3 also triggers Blackout and Intro"), none without.
    std::optional<QString> learnConflictText() const;

    Q_INVOKABLE void closeDrawer();
    Q_INVOKABLE void relearn();
    // The drawer's binding options.
    Q_INVOKABLE void setToggle(bool toggle);
    Q_INVOKABLE void setUseVelocity(bool on);
    Q_INVOKABLE void setFlash(bool flash);
    // A show button's playback, saved at once; a step length that is not a whole number of at
    // least 1 clears it.
    Q_INVOKABLE void setShowPlayMode(const QString& mode);
    Q_INVOKABLE void setShowEndHold(bool hold);
    Q_INVOKABLE void setShowStepJump(bool jump);
    Q_INVOKABLE void submitShowStepLength(const QString& text);

    // The mapper's state changed (the page forwards it): learning off forgets the closed drawer;
    // a new target or a completed learn shows it again.
    void onMapperState();
    bool drawerClosed() const { return _drawerClosed; }

signals:
    void changed();

private:
    struct Target {
        QString titleKey;
        std::optional<QString> key; // an item key (with "#arm" for an arm key)
        std::optional<PanelMidiAction> action;
        QueuePlaybackPanelItemPtr cue;
        std::optional<MidiBinding> binding;
        QString optionsKey; // the key the options change
    };
    std::optional<Target> target() const;
    QueuePlaybackPanelItemPtr cueOf(int cueId) const;
    QueuePlaybackPanelItemPtr cueForKey(const QString& key) const;
    std::optional<QString> nameForKey(const QString& key) const;

    QueuePlaybackState& _page;
    int _revision = 0;
    bool _drawerClosed = false;
    std::optional<std::tuple<std::optional<QString>, std::optional<PanelMidiAction>, int>> _armed;
    // The show button the drawer last prepared: its step length text and its show's frame time.
    void prepareShow();
    void saveShow(const struct ShowItemUpdate& update);
    void bump();
    std::optional<QString> _drawerShowKey;
    QString _stepText;
    std::optional<int> _showFrameTime;
    FutureGuard _guard;
};

} // namespace kl
