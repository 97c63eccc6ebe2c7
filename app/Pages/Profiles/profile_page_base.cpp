#include "Pages/Profiles/profile_page_base.h"

#include "Models/Data/flat/fixture_profile_snapshot.h"
#include "Providers/actions/fixture_profile_actions.h"

namespace kl {

void ProfilePageState::storeAndClose(ProviderContainer& container,
                                     const ProfileEditorServices& services,
                                     FixtureProfile profile) {
    setSaving(true);
    // The services are copied: the page's own copy goes before the base's guard does.
    _guard.on(container.read(fixtureProfileActionsProvider)->upsertProfile(toSnapshot(profile)))
        .then([this, s = services, p = std::move(profile)](const ProfileWriteResult& r) mutable {
            setSaving(false);
            if (!r.ok()) {
                s.toast(QStringLiteral("Error saving profile: ") + r.error);
                return;
            }
            p.id = int(r.snapshot.localId);
            s.close(p);
        });
}

} // namespace kl
