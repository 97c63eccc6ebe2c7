// The play-show page's types for QML, and what the start-up may do with the show-buffer cache.
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Pages/Show/play_show_page.h"
#include "Pages/Show/play_show_session.h"
#include "Providers/sync/app_startup_provider.h"
#include "Providers/views/show_player_provider.h"

#include <QtQml>

namespace kl {
static void registerPlayShowTypes() {
    qmlRegisterUncreatableType<PlayShowPageState>("Kelvora", 1, 0, "PlayShowPageState",
                                                  "made by the page's owner");
    qmlRegisterType<PlayShowSession>("Kelvora", 1, 0, "PlayShowSession");
}
KL_REGISTER_QML(registerPlayShowTypes)

// The start-up sweeps the cache of removed shows and wipes it with the user's data; the files
// are touched on a pool thread.
static void provideStartupCacheHooks(ProviderContainer& container) {
    container.overrideWith<AppStartupCacheHooks>(appStartupCacheHooksProvider, [](Ref& ref) {
        auto cache = ref.read(showBufferCacheProvider);
        return std::make_shared<AppStartupCacheHooks>(AppStartupCacheHooks{
            [cache](std::set<std::int64_t> ids) {
                return runOnPool<void>([cache, ids = std::move(ids)] { cache->sweepOrphans(ids); });
            },
            [cache] { return runOnPool<void>([cache] { cache->clearAll(); }); }});
    });
}
KL_CONTAINER_SETUP(provideStartupCacheHooks)
} // namespace kl
