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
// A custom fixture made for a patch goes on to the configure step the configure pages plug in
// (setCustomFixtureConfigureStep); one made from the library, or with no step plugged in, to
// its own profile list.
void openCreateCustomFixture(std::optional<int> patchId, std::function<void(QVariant)> onResult);
using CustomFixtureConfigureStep = std::function<void(
    int patchId, std::int64_t fixtureLocalId, const QString& fixtureName,
    const std::vector<FixtureProfile>& profiles, std::function<void(QVariant)> done)>;
void setCustomFixtureConfigureStep(CustomFixtureConfigureStep step);

// QML face (singleton "ProfileRoutes"): the entries that pages without C++ state offer.
class ProfileRoutesObject : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void openCustomFixture();
};

} // namespace kl
