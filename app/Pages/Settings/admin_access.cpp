/*
 * Decides whether the signed-in user may open the admin pages, and opens them. The check asks for
 * a fresh identity token, gathers its claims and looks for an admin or developer role. The token
 * source and claims namespace come in through AdminAccessServices, so the check itself does not
 * depend on the application's container. Work after the token arrives runs as continuations, which
 * is why openAdminPage guards the navigator it found at the start.
 */
#include "Pages/Settings/admin_access.h"

#include "Controllers/Firebase/firebase_controller.h"
#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/cloud_options.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/toast.h"
#include "Pages/Settings/drift_debug_page.h"
#include "Providers/core/state_container.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace kl {

namespace {

const QString kLogName = QStringLiteral("AdminAccess");

bool truthy(const QVariant& v) {
    // Accepts a boolean true or the exact text "true". A number 1 or the text "True" counts as no.
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (v.typeId() == QMetaType::QString) return v.toString() == QLatin1String("true");
    return false;
}

// The claims the platform hands over, and those inside the token's payload when the platform
// hands over none (the desktop plugin gives the token alone on some paths).
QVariantMap claimsOf(const IdTokenResult& r) {
    // Starts from the platform's claims, and each early return below gives back just these when
    // the token cannot be read.
    QVariantMap claims = r.claims;
    const QStringList parts = r.token.split(QLatin1Char('.'));
    // A JSON Web Token has three parts separated by dots: header, payload and signature. The
    // claims are in the middle one.
    if (parts.size() != 3) return claims;
    QByteArray segment = parts[1].toLatin1();
    // Tokens leave out the Base64 padding. This restores it to a multiple of four: a segment of 10
    // characters gets two signs, one of 12 gets none.
    while (segment.size() % 4 != 0)
        segment.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(
        segment, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return claims;
    const QJsonDocument doc = QJsonDocument::fromJson(*decoded);
    if (!doc.isObject()) return claims;
    const QVariantMap payload = doc.object().toVariantMap();
    // Fills gaps only: where both sides have a key, the platform's value stays.
    for (auto it = payload.begin(); it != payload.end(); ++it)
        if (!claims.contains(it.key())) claims.insert(it.key(), it.value());
    return claims;
}

} // namespace

// The answer is fixed when the program is built, by whether KL_DEVELOPER_BUILD is defined.
bool isDeveloperBuild() {
#ifdef KL_DEVELOPER_BUILD
    return true;
#else
    return false;
#endif
}

bool adminClaimsAllow(const QVariantMap& claims, const QString& claimsNamespace) {
    static const QStringList roles{QStringLiteral("admin"), QStringLiteral("developer")};
    // First way in: the role is itself a claim, as in admin set to true.
    for (const QString& role : roles)
        if (truthy(claims.value(role))) return true;
    // Second way in: the role is listed under the namespace. A missing namespace or list converts
    // to an empty one, so the loop finds nothing and the answer is false.
    const QVariantMap ns = claims.value(claimsNamespace).toMap();
    for (const QVariant& r : ns.value(QStringLiteral("x-hasura-allowed-roles")).toList())
        if (roles.contains(r.toString())) return true;
    return false;
}

AdminAccessServices defaultAdminAccessServices() {
    AdminAccessServices s;
    s.claimsNamespace = CloudSettings::fromSettings().claimsNamespace;
    s.freshToken = []() -> QFuture<IdTokenResult> {
        // Looked up when the token is asked for, not when the services are made, so the user
        // signed in at that moment is the one checked.
        auto controller = appContainer().read(firebaseControllerInstanceProvider);
        if (!controller || !controller->getUser())
            return failedFuture<IdTokenResult>(std::runtime_error("not signed in"));
        // The argument forces a refresh, so roles granted or withdrawn since the last token are
        // seen.
        return controller->auth().getIdTokenResult(true);
    };
    return s;
}

QFuture<bool> checkAdminAccess(const AdminAccessServices& services) {
    // Comes before the token is touched, so a developer build needs neither a sign-in nor a
    // network.
    if (services.developerBuild) return QtFuture::makeReadyFuture(true);
    if (!services.freshToken) return QtFuture::makeReadyFuture(false);
    const QString ns = services.claimsNamespace;
    QFuture<IdTokenResult> token;
    // The token source can throw before it returns a future, and onFailed below would not see
    // that. Both ways of failing end as false.
    try {
        token = services.freshToken();
    } catch (...) {
        return QtFuture::makeReadyFuture(false);
    }
    return token.then([ns](const IdTokenResult& r) { return adminClaimsAllow(claimsOf(r), ns); })
        .onFailed([](const std::exception& e) {
            Logs::warn.print("Admin access check failed",
                             {.error = QString::fromUtf8(e.what()), .name = kLogName});
            return false;
        });
}

void openAdminPage(AdminAccessServices services) {
    auto* nav = AppNavigator::instance();
    QPointer<AppNavigator> guard(nav);
    checkAdminAccess(services).then(
        nav ? static_cast<QObject*>(nav) : QCoreApplication::instance(), [guard](bool ok) {
            if (!ok) {
                toast(adminDeniedText);
                return;
            }
            // Reached with a null guard when there was no navigator to begin with; the page then
            // has nowhere to go.
            if (!guard) return;
            pushStatePage(admin_routes::driftDebug, "qrc:/Pages/Settings/DriftDebugPage.qml",
                          new DriftDebugPageState(), RouteKind::slideUp);
        });
}

void openIconTestPage() {
    // Does nothing when no navigator exists.
    if (auto* nav = AppNavigator::instance())
        nav->push(admin_routes::iconTest,
                  QUrl(QStringLiteral("qrc:/Pages/Settings/IconTestPage.qml")), RouteKind::slideUp);
}

} // namespace kl
