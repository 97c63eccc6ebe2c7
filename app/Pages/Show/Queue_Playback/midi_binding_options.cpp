/*
 * Picks one mode for a binding through an if chain and fills only the map entries that mode uses,
 * so a reader has to look at "mode" before the other keys.
 */
#include "Pages/Show/Queue_Playback/midi_binding_options.h"

namespace kl {

// Works by exclusion: ColorWheel and a kind unknown here both count as latch kinds.
bool midiBindingIsLatchKind(const QString& kind) {
    return kind != QLatin1String("Fader") && kind != QLatin1String("Flash") &&
           kind != QLatin1String("Show");
}

QVariantMap midiBindingOptions(const MidiBinding& binding, const QString& kind, bool isArm,
                               bool offersFlashSwitch) {
    QVariantMap o;
    // Tested first, so the arm binding of a color wheel gives "behaviour" although the wheel is
    // also a latch kind.
    if (isArm) {
        o["mode"] = QStringLiteral("behaviour");
        o["toggle"] = binding.behaviour == MidiBindingBehaviour::toggleOnPress;
    } else if (offersFlashSwitch &&
               (midiBindingIsLatchKind(kind) || kind == QLatin1String("Flash"))) {
        o["mode"] = QStringLiteral("flash");
        o["flash"] = kind == QLatin1String("Flash");
    } else if (kind == QLatin1String("Fader") && binding.trigger.type == MidiTriggerType::note) {
        o["mode"] = QStringLiteral("velocity");
        o["velocity"] = binding.useVelocity;
    } else {
        // A Flash cue gets here only when no flash switch is offered. A Fader gets here when its
        // trigger is not a note, so a fader on a continuous control shows the level sentence.
        o["mode"] = QStringLiteral("help");
        if (kind == QLatin1String("Flash"))
            o["help"] = QStringLiteral(
                "Flash: on while the pad or pedal is held. Change it in the cue's editor.");
        else if (kind == QLatin1String("Show"))
            o["help"] = QStringLiteral("A press plays the show, or stops it while it is active.");
        else if (kind == QLatin1String("Fader"))
            o["help"] = QStringLiteral("The control's value sets the fader level.");
        else if (kind == QLatin1String("ColorWheel"))
            o["help"] = QStringLiteral("The control's value turns the wheel: 0 is red, half way "
                                       "round is cyan. A pad press paints the current color.");
        else
            o["help"] = QStringLiteral("Toggle, like a tap: a press flips the cue and a long hold "
                                       "lets go on release. Flash is set in the cue's editor.");
    }
    return o;
}

} // namespace kl
