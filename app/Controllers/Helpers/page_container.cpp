#include "Controllers/Helpers/page_container.h"

#include "Providers/core/state_container.h"

#include <QPointer>
#include <QQmlEngine>

namespace kl {

namespace {
constexpr const char* kContainerKey = "_klContainer";
} // namespace

void useContainerFor(QQmlEngine& engine, ProviderContainer& container) {
    // A guarded pointer: an engine that outlives the container falls back to the run's.
    engine.setProperty(kContainerKey, QVariant::fromValue(QPointer<QObject>(&container)));
}

ProviderContainer& containerOf(const QObject* object) {
    for (const QObject* o = object; o; o = o->parent())
        if (QQmlEngine* engine = qmlEngine(o)) {
            const auto held = engine->property(kContainerKey).value<QPointer<QObject>>();
            if (auto* c = qobject_cast<ProviderContainer*>(held.data())) return *c;
            break;
        }
    return appContainer();
}

} // namespace kl
