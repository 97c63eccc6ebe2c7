#pragma once
// Who may open the admin page: an account whose ID token carries a developer or admin claim,
// or anyone on a developer build (configured with -DKELVORA_DEVELOPER_BUILD=ON). Finding the
// hidden entrance (a long press on the settings page's "Version") is not a permission: the
// opener asks for a fresh token and checks its claims every time. UI thread only.
//
// Claims that grant it, any one of them:
//   {"admin": true}, {"developer": true}                      (custom claims of the account)
//   {"<claims namespace>": {"x-hasura-allowed-roles": ["user", "admin"]}}   (or "developer")
//
//   kl::openAdminPage();   // pushes "drift-debug" when allowed, else a toast says why not

#include "Controllers/Firebase/firebase_platform.h"

#include <QFuture>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace kl {

namespace admin_routes {
inline const QString driftDebug = QStringLiteral("drift-debug");
inline const QString iconTest = QStringLiteral("icon-test");
} // namespace admin_routes

bool isDeveloperBuild();
bool adminClaimsAllow(const QVariantMap& claims, const QString& claimsNamespace);

struct AdminAccessServices {
    bool developerBuild = isDeveloperBuild();
    // The signed-in user's ID token, refreshed so that a claim given a moment ago counts;
    // fails when nobody is signed in.
    std::function<QFuture<IdTokenResult>()> freshToken;
    QString claimsNamespace;
};
AdminAccessServices defaultAdminAccessServices();

// True when the admin page may open; never fails (no user or no token: false).
QFuture<bool> checkAdminAccess(const AdminAccessServices& services);

inline const QString adminDeniedText =
    QStringLiteral("The admin page is for developer and admin accounts only.");

// The opener of the settings page: checks, then pushes the admin page with the slide-up
// transition, or shows adminDeniedText as a toast.
void openAdminPage(AdminAccessServices services = defaultAdminAccessServices());
// The icon test page, slide-up, under "icon-test".
void openIconTestPage();

} // namespace kl
