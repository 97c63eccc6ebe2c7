#include "Pages/Profiles/profile_routes.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/toast.h"
#include "Providers/repos/repo_providers.h"
#include "Views/Decorations/kl_colors.h"
#include "Views/Widgets/kl_dialogs.h"

#include <QPointer>

namespace kl {

namespace {

// Pops the page's route, then hands the result on.
template <class F> auto closer(F onResult) {
    return [onResult](auto... r) {
        if (auto* nav = AppNavigator::instance()) nav->pop();
        if (onResult) onResult(r...);
    };
}

void plainToast(const QString& t) {
    toast(t);
}

CustomFixtureConfigureStep& configureStep() {
    static CustomFixtureConfigureStep step;
    return step;
}

} // namespace

void openEditFixtureProfile(const Fixture& fixture, const FixtureProfile& profile,
                            EditProfileMode mode,
                            std::function<void(std::optional<FixtureProfile>)> onResult) {
    const QString route = mode == EditProfileMode::view    ? profile_routes::view
                          : mode == EditProfileMode::clone ? profile_routes::clone
                                                           : profile_routes::edit;
    auto* s = new EditProfilePageState(appContainer(), fixture, profile, mode,
                                       {plainToast, closer(std::move(onResult))});
    pushStatePage(route, "qrc:/Pages/Profiles/EditFixtureProfilePage.qml", s, RouteKind::slideLeft);
}

void openCreateCustomProfile(const Fixture& fixture,
                             std::function<void(std::optional<FixtureProfile>)> onResult) {
    auto* s = new CreateCustomProfilePageState(appContainer(), fixture,
                                               {plainToast, closer(std::move(onResult))});
    pushStatePage(profile_routes::createProfile, "qrc:/Pages/Profiles/CreateCustomProfilePage.qml",
                  s, RouteKind::slideLeft);
}

void openProfileList(
    std::vector<FixtureProfile> profiles, const Fixture& fixture, bool editingParent,
    std::function<void(std::optional<FixtureProfile>, std::optional<std::vector<FixtureProfile>>)>
        onResult) {
    ProfileListServices s;
    s.toast = plainToast;
    s.close = closer(std::move(onResult));
    s.openEditor = [](const Fixture& f, const FixtureProfile& p, EditProfileMode m,
                      std::function<void(std::optional<FixtureProfile>)> done) {
        openEditFixtureProfile(f, p, m, std::move(done));
    };
    s.openCreator = [](const Fixture& f, std::function<void(std::optional<FixtureProfile>)> done) {
        openCreateCustomProfile(f, std::move(done));
    };
    s.confirmDelete = [](QObject* context, const QString& name, std::function<void()> confirmed) {
        KLDialogs::showActionDialog(context, QStringLiteral("Delete"), KLColors::red,
                                    name + QStringLiteral(" will be gone forever."),
                                    QStringLiteral("Destroy this profile?"),
                                    {.action = std::move(confirmed)});
    };
    auto* state = new ProfileListPageState(appContainer(), std::move(profiles), fixture,
                                           editingParent, std::move(s));
    pushStatePage(profile_routes::list, "qrc:/Pages/Profiles/ProfileList.qml", state,
                  RouteKind::slideLeft);
}

void setCustomFixtureConfigureStep(CustomFixtureConfigureStep step) {
    configureStep() = std::move(step);
}

void openCreateCustomFixture(std::optional<int> patchId, std::function<void(QVariant)> onResult) {
    CustomFixtureServices s;
    s.toast = plainToast;
    s.close = closer(std::move(onResult));
    s.storeFixture = [](const FixtureSnapshot& f, const QString& brand) {
        return storeLibraryFixture(appContainer(), f, brand);
    };
    s.openConfigure = [patchId](std::int64_t fixtureId, const QString& name,
                                const std::vector<FixtureProfile>& profiles,
                                std::function<void(QVariant)> done) {
        if (patchId && configureStep()) {
            configureStep()(*patchId, fixtureId, name, profiles, std::move(done));
            return;
        }
        // A library fixture: its own profiles.
        Fixture f = Fixture::empty();
        f.id = int(fixtureId);
        f.name = name;
        f.profileList = profiles;
        openProfileList(profiles, f, true, [](auto, auto) {});
    };
    auto* state = new CreateCustomFixturePageState(appContainer(), patchId, std::move(s));
    pushStatePage(profile_routes::createFixture, "qrc:/Pages/Profiles/CreateCustomFixturePage.qml",
                  state, RouteKind::slideLeft);
}

void ProfileRoutesObject::openCustomFixture() {
    openCreateCustomFixture(std::nullopt, [](QVariant) {});
}

} // namespace kl
