// The animation, fade and sequence editors' types for QML.
#include "Controllers/Helpers/qml_registry.h"
#include "Pages/Show/Building_Block_Forms/animation_fade_sequence_sessions.h"

#include <QtQml>

namespace kl {
static void registerAnimationFadeSequenceTypes() {
    qmlRegisterUncreatableType<AnimationTimelineFormState>(
        "Kelvora", 1, 0, "AnimationTimelineFormState", "made by its session");
    qmlRegisterUncreatableType<FadeTimelineFormState>("Kelvora", 1, 0, "FadeTimelineFormState",
                                                      "made by its session");
    qmlRegisterUncreatableType<SequenceTimelineFormState>(
        "Kelvora", 1, 0, "SequenceTimelineFormState", "made by its session");
    qmlRegisterType<AnimationEditorSession>("Kelvora", 1, 0, "AnimationEditorSession");
    qmlRegisterType<FadeEditorSession>("Kelvora", 1, 0, "FadeEditorSession");
    qmlRegisterType<SequenceEditorSession>("Kelvora", 1, 0, "SequenceEditorSession");
}
KL_REGISTER_QML(registerAnimationFadeSequenceTypes)
} // namespace kl
