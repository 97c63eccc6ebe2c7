/*
 * Builds the action holders of the show side, each from a store over the shared database holder
 * and a function that finds the signed-in user. Where a holder needs nothing more, its recipe is
 * plain make; the show and effect preset recipes also wire in work on other holders. Callbacks
 * that may run after the recipe reach the container through a QPointer, so they do nothing once it
 * is destroyed.
 */
#include "Providers/actions/show_action_providers.h"

#include "Providers/auth_provider.h"
#include "Providers/repos/database_provider.h"
#include "Providers/views/show_editor_providers.h"

#include <QPointer>

namespace kl {

namespace {

// An empty id and a destroyed container both come out as nullopt, so an action never gets an empty
// string as its user.
ActionHolder::UserSource userOf(ProviderContainer* c) {
    QPointer<ProviderContainer> container(c);
    return [container]() -> std::optional<QString> {
        if (!container) return std::nullopt;
        const QString id = container->read(currentUserIdProvider)->userId();
        return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    };
}

// Reading through ref makes the action holder a dependant of the database holder: disposing the
// database disposes it too.
ShowStore storeOf(Ref& ref) {
    return ShowStore::of(*ref.read(databaseProvider));
}

template <class T> std::shared_ptr<T> make(Ref& ref) {
    return std::make_shared<T>(storeOf(ref), userOf(&ref.container()));
}

} // namespace

Provider<ShowActionsNotifier> showActionsProvider{
    "showActionsProvider", [](Ref& ref) {
        QPointer<ProviderContainer> c(&ref.container());
        // The buffer cache is looked up only when a show is deleted, so building this holder does
        // not build the cache.
        return std::make_shared<ShowActionsNotifier>(storeOf(ref), userOf(c), [c](int showId) {
            if (c) c->read(showBufferCacheProvider)->deleteFor(showId);
        });
    }};

Provider<EffectActionsNotifier> effectActionsProvider{"effectActionsProvider",
                                                      make<EffectActionsNotifier>};

Provider<EffectPresetActionsNotifier> effectPresetActionsProvider{
    "effectPresetActionsProvider", [](Ref& ref) {
        auto holder = make<EffectPresetActionsNotifier>(ref);
        QPointer<ProviderContainer> c(&ref.container());
        // With the holder as context, the connection ends with it.
        QObject::connect(holder.get(), &EffectPresetActionsNotifier::timelineFramesChanged,
                         holder.get(), [c] {
                             if (c) reloadTimelineEditors(*c);
                         });
        return holder;
    }};

Provider<EffectsPanelActionsNotifier> effectsPanelActionsProvider{
    "effectsPanelActionsProvider", make<EffectsPanelActionsNotifier>};
Provider<QueuePlaybackPanelActionsNotifier> queuePlaybackPanelActionsProvider{
    "queuePlaybackPanelActionsProvider", make<QueuePlaybackPanelActionsNotifier>};
Provider<QueuePlaybackPanelItemActionsNotifier> queuePlaybackPanelItemActionsProvider{
    "queuePlaybackPanelItemActionsProvider", make<QueuePlaybackPanelItemActionsNotifier>};
Provider<PanelItemPresetActionsNotifier> panelItemPresetActionsProvider{
    "panelItemPresetActionsProvider", make<PanelItemPresetActionsNotifier>};
Provider<PlaybackFileActionsNotifier> playbackFileActionsProvider{
    "playbackFileActionsProvider", make<PlaybackFileActionsNotifier>};

} // namespace kl
