#pragma once
// The options line of one MIDI binding, as the MIDI learn drawer shows it under the binding
// just learned: how an arm binding reacts to a press, whether a button cue is a flash cue,
// whether a note bound to a fader sets the level by its velocity, or else a line of help on
// what the binding does for the cue's kind. The first case that applies:
//   arm binding                         -> "behaviour" ("On press:" Toggle / Momentary)
//   flash switch offered, a latch kind
//   (not Fader, Flash or Show) or Flash -> "flash"     ("Flash")
//   Fader bound to a note               -> "velocity"  ("Velocity sets the level")
//   otherwise                           -> "help"      (a sentence by kind)
// Pure (no state; any thread): a map for QML, {mode, toggle, flash, velocity, help}.

#include "Models/Data/midi/midi_binding.h"

#include <QString>
#include <QVariantMap>

namespace kl {

bool midiBindingIsLatchKind(const QString& kind);
QVariantMap midiBindingOptions(const MidiBinding& binding, const QString& kind, bool isArm,
                               bool offersFlashSwitch);

} // namespace kl
