#pragma once
// The state container of the pages made by QML: the one given to their QML engine, else the
// run's appContainer(). A test gives its engine a container of its own, and every session the
// engine makes (and every object below one) reads that container:
//   kl::useContainerFor(engine, *container);
//   ... QQmlComponent(&engine, url).create() ...   // sessions read *container

class QObject;
class QQmlEngine;

namespace kl {

class ProviderContainer;

// The engine's container from now on; it goes with the container.
void useContainerFor(QQmlEngine& engine, ProviderContainer& container);
// The container of the engine that made `object` or one of its parents; appContainer() when
// none of them has one (the application's engine, or an object made outside QML).
ProviderContainer& containerOf(const QObject* object);

} // namespace kl
