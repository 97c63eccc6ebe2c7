// The show editors' state holders as QML types: the timeline and show-queue pages receive
// them from C++ and bind to their properties and invokables.
#include "Controllers/Helpers/qml_registry.h"
#include "Providers/views/show_queue_editor.h"
#include "Providers/views/timeline_editor.h"

#include <QtQml/qqml.h>

namespace {
void registerShowEditingTypes() {
    const QString made = QStringLiteral("built in C++ for its page");
    qmlRegisterUncreatableType<kl::TimelineEditorNotifier>("Kelvora", 1, 0,
                                                           "TimelineEditorNotifier", made);
    qmlRegisterUncreatableType<kl::ShowQueueEditorNotifier>("Kelvora", 1, 0,
                                                            "ShowQueueEditorNotifier", made);
}
} // namespace

KL_REGISTER_QML(registerShowEditingTypes)
