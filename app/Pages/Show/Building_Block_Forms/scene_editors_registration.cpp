// The scene editors' types for QML, and the editors the sessions can open.
#include "Controllers/Helpers/qml_registry.h"
#include "Pages/Show/Building_Block_Forms/scene_editor_session.h"
#include "Pages/Show/Building_Block_Forms/timeline_form_wrapper.h"

#include <QtQml>

namespace kl {

static void registerSceneEditorTypes() {
    qmlRegisterUncreatableType<TimelineFormWrapperState>(
        "Kelvora", 1, 0, "TimelineFormWrapperState", "made by its editor");
    qmlRegisterType<SceneEditorSession>("Kelvora", 1, 0, "SceneEditorSession");
}
KL_REGISTER_QML(registerSceneEditorTypes)
} // namespace kl
