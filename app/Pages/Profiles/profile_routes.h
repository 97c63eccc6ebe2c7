#pragma once
// Opening the profile pages on the application's navigator, each under its route name, with
// its state built over the application's container. Each page closes itself (popping its
// route) and hands its result to the opener's callback.
//
//   kl::openProfileList(profiles, fixture, false, [](std::optional<FixtureProfile> chosen,
//                                                     auto list) { ... });

#include "Pages/Profiles/create_custom_fixture_page.h"
#include "Pages/Profiles/profile_list_page.h"

namespace kl {

namespace profile_routes {
inline const QString list = QStringLiteral("fixture-profile-list");
inline const QString view = QStringLiteral("view-fixture-profile");
inline const QString clone = QStringLiteral("clone-fixture-profile");
inline const QString edit = QStringLiteral("edit-fixture-profile");
inline const QString createProfile = QStringLiteral("create-custom-profile");
inline const QString createFixture = QStringLiteral("create-custom-fixture");
} // namespace profile_routes

void openEditFixtureProfile(const Fixture& fixture, const FixtureProfile& profile,
                            EditProfileMode mode,
                            std::function<void(std::optional<FixtureProfile>)> onResult);
void openCreateCustomProfile(const Fixture& fixture,
                             std::function<void(std::optional<FixtureProfile>)> onResult);
void openProfileList(
    std::vector<FixtureProfile> profiles, const Fixture& fixture, bool editingParent,
    std::function<void(std::optional<FixtureProfile>, std::optional<std::vector<FixtureProfile>>)>
        onResult);
// The configure step defaults to the new fixture's own profile list until the configure page
// plugs in (setCustomFixtureConfigureStep).
void openCreateCustomFixture(std::optional<int> patchId, std::function<void(QVariant)> onResult);
void setCustomFixtureConfigureStep(decltype(CustomFixtureServices::openConfigure) step);
// The same step told the patch the custom fixture is made for (none from the library).
using PatchConfigureStep = std::function<void(
    std::optional<int> patchId, std::int64_t fixtureLocalId, const QString& fixtureName,
    const std::vector<FixtureProfile>& profiles, std::function<void(QVariant)> done)>;
void setCustomFixturePatchConfigureStep(PatchConfigureStep step);

// QML face (singleton "ProfileRoutes"): the entries that pages without C++ state offer.
class ProfileRoutesObject : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void openCustomFixture();
};

} // namespace kl
