// The scene editors' types for QML, and the editors the sessions can open.
#include "Controllers/Helpers/qml_registry.h"
#include "Pages/Show/Building_Block_Forms/scene_editor_forms.h"
#include "Pages/Show/Building_Block_Forms/scene_editor_session.h"
#include "Pages/Show/Building_Block_Forms/timeline_form_wrapper.h"
#include "Providers/settings/standard_rgb_color_mode_provider.h"
#include "Views/Widgets/Timeline/dmx_slider.h"

#include <QtQml>

namespace kl {

namespace {
// Serves the states that share this constructor shape, so an instantiation can be registered
// directly as a factory. It dereferences r, which makeSceneEditor has already checked for null.
template <class State>
QObject* makeEditor(ProviderContainer& c, FrameEditorRequest* r, QObject* parent) {
    // Each call makes a new EditorPreview and hands it over by unique_ptr, so two open editors do
    // not share one.
    return new State(sceneEditorInput(*r), std::make_unique<EditorPreview>(c),
                     defaultTimelineFormServices(c, r), parent);
}
} // namespace

static void registerSceneEditorTypes() {
    qmlRegisterUncreatableType<TimelineFormWrapperState>(
        "Kelvora", 1, 0, "TimelineFormWrapperState", "made by its editor");
    qmlRegisterUncreatableType<SlidersEditorBody>("Kelvora", 1, 0, "SlidersEditorBody",
                                                  "made by its editor");
    qmlRegisterUncreatableType<SlidersTimelineFormState>(
        "Kelvora", 1, 0, "SlidersTimelineFormState", "made by its session");
    qmlRegisterUncreatableType<ColorTimelineFormState>("Kelvora", 1, 0, "ColorTimelineFormState",
                                                       "made by its session");
    qmlRegisterUncreatableType<GraphTimelineFormState>("Kelvora", 1, 0, "GraphTimelineFormState",
                                                       "made by its session");
    // Unlike the types above, this one is declared in QML. The engine then calls componentComplete
    // once the initial properties are set, and that opens the editor.
    qmlRegisterType<SceneEditorSession>("Kelvora", 1, 0, "SceneEditorSession");
    qmlRegisterType<DMXSliderState>("Kelvora", 1, 0, "DMXSliderState");

    // These three kinds are the whole range of sceneEditorKindForPreset, so after this function
    // has run a preset finds a factory whatever its effect type.
    registerSceneEditor(QStringLiteral("sliders"), makeEditor<SlidersTimelineFormState>);
    registerSceneEditor(QStringLiteral("graph"), makeEditor<GraphTimelineFormState>);
    // The color editor needs a callback set after construction, so it cannot use makeEditor.
    registerSceneEditor(QStringLiteral("color"), [](ProviderContainer& c, FrameEditorRequest* r,
                                                    QObject* parent) {
        auto* s =
            new ColorTimelineFormState(sceneEditorInput(*r), std::make_unique<EditorPreview>(c),
                                       defaultTimelineFormServices(c, r), parent);
        // The callback is stored in the state and runs after this factory has returned, so the
        // container must outlive the state.
        ProviderContainer* cp = &c;
        // The provider is read at each call, not when the editor opens.
        s->setStandardRgb = [cp](bool on) { cp->read(standardRgbColorModeProvider)->setValue(on); };
        return s;
    });
}
KL_REGISTER_QML(registerSceneEditorTypes)
} // namespace kl
