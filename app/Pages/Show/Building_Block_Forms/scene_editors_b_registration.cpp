// The animation, fade and sequence editors' types for QML, and their kinds for the scene
// editor session.
#include "Controllers/Helpers/qml_registry.h"
#include "Pages/Show/Building_Block_Forms/animation_fade_sequence_pages.h"
#include "Pages/Show/Building_Block_Forms/scene_editor_session.h"

#include <QtQml>

namespace kl {
// Uncreatable registration lets QML name these types and bind to their properties, while an
// attempt to create one in QML fails with the given message. The objects come from C++ only, with
// their constructor arguments.
static void registerAnimationFadeSequenceTypes() {
    qmlRegisterUncreatableType<AnimationTimelineFormState>(
        "Kelvora", 1, 0, "AnimationTimelineFormState", "made by its page");
    qmlRegisterUncreatableType<FadeTimelineFormState>("Kelvora", 1, 0, "FadeTimelineFormState",
                                                      "made by its page");
    qmlRegisterUncreatableType<SequenceTimelineFormState>(
        "Kelvora", 1, 0, "SequenceTimelineFormState", "made by its page");
    // The factories below make these page types, not the form states above, so a session's
    // pageState for these kinds is a page.
    qmlRegisterUncreatableType<AnimationEditorPage>("Kelvora", 1, 0, "AnimationEditorPage",
                                                    "made by its session");
    qmlRegisterUncreatableType<FadeEditorPage>("Kelvora", 1, 0, "FadeEditorPage",
                                               "made by its session");
    qmlRegisterUncreatableType<SequenceEditorPage>("Kelvora", 1, 0, "SequenceEditorPage",
                                                   "made by its session");
}
KL_REGISTER_QML(registerAnimationFadeSequenceTypes)

// The editors the frame sheet opens by effect type.
[[maybe_unused]] static const bool kEditorsRegistered = [] {
    // Runs while the static bool is initialised. The factory is only stored here and not called,
    // so no container has to exist yet.
    registerSceneEditor(QStringLiteral("animation"),
                        [](ProviderContainer& c, FrameEditorRequest* r, QObject* p) -> QObject* {
                            // makeSceneEditor returns early on a null request, so a factory called
                            // through it can rely on r. It also makes the request a child of the
                            // returned page.
                            return new AnimationEditorPage(c, r,
                                                           defaultSceneEditorPageServices(c, r), p);
                        });
    registerSceneEditor(QStringLiteral("fade"),
                        [](ProviderContainer& c, FrameEditorRequest* r, QObject* p) -> QObject* {
                            // This page is not given the container itself; only the services made
                            // for it receive it.
                            return new FadeEditorPage(r, defaultSceneEditorPageServices(c, r), p);
                        });
    // The lookup is by exact, case-sensitive text: a session with kind "Sequence" would find no
    // factory and its pageState would stay null.
    registerSceneEditor(QStringLiteral("sequence"),
                        [](ProviderContainer& c, FrameEditorRequest* r, QObject* p) -> QObject* {
                            return new SequenceEditorPage(c, r,
                                                          defaultSceneEditorPageServices(c, r), p);
                        });
    // The value carries no result; the initialiser exists for its registrations.
    return true;
}();
} // namespace kl
