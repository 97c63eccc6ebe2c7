// The admin page: who may open it, what its database tabs read, the export without secrets,
// the wipe in one transaction with its error shown, the node-side tabs' texts, and the page
// and the icon test page offscreen, grabbed to PNG.
#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/preferences.h"
#include "Pages/Settings/admin_access.h"
#include "Pages/Settings/admin_data.h"
#include "Pages/Settings/admin_node_tabs.h"
#include "Pages/Settings/drift_debug_page.h"
#include "Views/Fonts/kl_fonts.h"
#include "support/page_view.h"
#include "support/qt_wait.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kl;
using kltest::await;

namespace {

// The tabs' lines as "label=value", or the label alone where there is no value.
QStringList texts(const QVariantList& lines) {
    QStringList out;
    for (const QVariant& l : lines) {
        const QVariantMap m = l.toMap();
        out << (m["value"].toString().isEmpty()
                    ? m["label"].toString()
                    : m["label"].toString() + "=" + m["value"].toString());
    }
    return out;
}

// ---- access ----

IdTokenResult tokenWith(const QVariantMap& claims, const QByteArray& payload = {}) {
    IdTokenResult r;
    r.claims = claims;
    r.token = QStringLiteral("e30.") +
              QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding |
                                                   QByteArray::OmitTrailingEquals)) +
              QStringLiteral(".sig");
    return r;
}

bool allowed(AdminAccessServices s) {
    return await(checkAdminAccess(s));
}

TEST(AdminAccess, OnlyADeveloperOrAdminClaimOpensThePage) {
    const QString ns = QStringLiteral("https://hasura.io/jwt/claims");
    auto hasura = [&ns](QVariantList roles) {
        return QVariantMap{{ns, QVariantMap{{"x-hasura-default-role", "user"},
                                            {"x-hasura-allowed-roles", roles}}}};
    };
    struct Case {
        const char* what;
        QVariantMap claims;
        bool open;
    };
    const Case cases[] = {
        {"a plain user", hasura({"user"}), false},
        {"no claims at all", {}, false},
        {"admin claim", {{"admin", true}}, true},
        {"developer claim", {{"developer", true}}, true},
        {"admin claim switched off", {{"admin", false}}, false},
        {"admin role", hasura({"user", "admin"}), true},
        {"developer role", hasura({"developer"}), true},
        {"a role under another namespace",
         {{"other", QVariantMap{{"x-hasura-allowed-roles", QVariantList{"admin"}}}}},
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(adminClaimsAllow(c.claims, ns), c.open) << c.what;
        AdminAccessServices s;
        s.developerBuild = false;
        s.claimsNamespace = ns;
        s.freshToken = [&c] { return QtFuture::makeReadyFuture(tokenWith(c.claims)); };
        EXPECT_EQ(allowed(s), c.open) << c.what;
    }

    AdminAccessServices s;
    s.developerBuild = false;
    s.claimsNamespace = ns;
    // Claims that arrive only inside the token's payload count as well.
    s.freshToken = [] { return QtFuture::makeReadyFuture(tokenWith({}, R"({"developer":true})")); };
    EXPECT_TRUE(allowed(s));
    // No one signed in, or no token: closed, never an error.
    s.freshToken = [] {
        return QtFuture::makeExceptionalFuture<IdTokenResult>(
            std::make_exception_ptr(std::runtime_error("not signed in")));
    };
    EXPECT_FALSE(allowed(s));
    s.freshToken = {};
    EXPECT_FALSE(allowed(s));
    // A developer build needs no token.
    s.developerBuild = true;
    EXPECT_TRUE(allowed(s));
}

// ---- database tabs ----

struct AdminDb : ::testing::Test {
    kltest::RepoDb db;
    QString snack, clipboard;
    AdminServices services() {
        AdminServices s;
        s.cache = &db.c();
        s.snack = [this](const QString& t) { snack = t; };
        s.setClipboard = [this](const QString& t) { clipboard = t; };
        s.databaseFileSize = [] { return std::optional<qint64>(1048576); };
        return s;
    }
};

TEST_F(AdminDb, ExportHoldsSixteenListsAndNoSecrets) {
    Json empty = Json::parse(await(adminExportDocument(db.c())).toStdString());
    ASSERT_EQ(empty.size(), 16u);
    int i = 0;
    for (auto it = empty.begin(); it != empty.end(); ++it, ++i) {
        EXPECT_EQ(QString::fromStdString(it.key()), adminRepositoryLabels()[i]);
        EXPECT_TRUE(it.value().is_array() && it.value().empty());
    }
    await(db.c().channelNameRepo->replaceAll({QStringLiteral("A"), QStringLiteral("B")}));
    db.patch(QStringLiteral("Stage"));
    const QString text = await(adminExportDocument(db.c()));
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("{\n  \"Brands\": [],\n  \"ChannelNames\": [\n    {")));
    const Json doc = Json::parse(text.toStdString());
    EXPECT_EQ(doc["ChannelNames"], Json::parse(R"([{"name":"A"},{"name":"B"}])"));
    EXPECT_EQ(doc["Patches"][0]["name"], "Stage");

    const Json scrubbed = adminWithoutSecrets(Json::parse(
        R"({"name":"n","password":"p","idToken":"t","lockoutCode":"1234","pin":"1","wifiPin":"2",
            "nested":[{"refresh_token":"r","spin":3}]})"));
    EXPECT_EQ(scrubbed, Json::parse(R"({"name":"n","nested":[{"spin":3}]})"));
}

TEST_F(AdminDb, OverviewAndBrowseReadTheTwentyTables) {
    const auto patch = db.patch(QStringLiteral("Stage"));
    await(db.c().setCurrentUserId(QStringLiteral("u1")));
    await(db.c().patchRepo->upsert(
        PatchSnapshot{.name = QStringLiteral("Mine"), .createdById = QStringLiteral("u1")},
        WriteSource::user));
    db.fixture(patch);

    OverviewTabState overview(services());
    ASSERT_TRUE(kltest::waitFor([&] { return !overview.loading(); }));
    const QStringList shown = texts(overview.lines());
    EXPECT_TRUE(shown.contains("DB File Size=1.00 MB"));
    EXPECT_TRUE(shown.contains("Hive Migrated=false"));
    EXPECT_TRUE(shown.contains("Current User ID=u1"));
    EXPECT_TRUE(shown.contains("Pending=1"));
    EXPECT_TRUE(shown.contains("Patches=2"));
    EXPECT_TRUE(shown.contains("Fixtures=1"));
    EXPECT_TRUE(shown.contains("Metadata=1"));
    // The twenty tables and "Pending".
    EXPECT_EQ(shown.filter(QRegularExpression("^[A-Za-z]+=\\d+$")).size(), 20 + 1);

    EXPECT_EQ(adminTableLabels().size(), 20);
    BrowseTabState browse(services());
    ASSERT_TRUE(kltest::waitFor([&] { return browse.hasUser(); }));
    browse.setSelectedTable(QStringLiteral("Patches"));
    EXPECT_EQ(browse.countText(), QStringLiteral("0 rows"));
    browse.loadTable();
    ASSERT_TRUE(kltest::waitFor([&] { return !browse.loading(); }));
    EXPECT_EQ(browse.countText(), QStringLiteral("2 rows"));
    browse.setMyRowsOnly(true);
    EXPECT_EQ(browse.countText(), QStringLiteral("1 / 2 rows"));
    EXPECT_TRUE(browse.rows().at(0).toMap()["summary"].toString().endsWith(" - Mine"));
    browse.copyRow(0);
    EXPECT_TRUE(clipboard.contains(QStringLiteral("\"createdById\": \"u1\"")));
    EXPECT_EQ(snack, QStringLiteral("Copied to clipboard"));
    browse.setSelectedTable(QStringLiteral("Metadata"));
    browse.loadTable();
    ASSERT_TRUE(kltest::waitFor([&] { return !browse.loading(); }));
    EXPECT_EQ(browse.countText(), QStringLiteral("0 / 1 rows")); // metadata has no creator
    browse.setMyRowsOnly(false);
    EXPECT_EQ(browse.rows().at(0).toMap()["summary"].toString(),
              QStringLiteral("#current_user_id"));
}

TEST(AdminText, SummariesAndSizes) {
    EXPECT_EQ(adminRowSummary(Json::parse(R"({"localId":3,"name":"Spot"})"), 9), "#3 - Spot");
    EXPECT_EQ(adminRowSummary(Json::parse(R"({"localId":null,"id":4,"entityType":"show"})"), 0),
              "#4 - show");
    EXPECT_EQ(adminRowSummary(Json::parse(R"({"key":"k","value":"v"})"), 0), "#k");
    EXPECT_EQ(adminRowSummary(Json::parse(R"({"fixtureGroupLocalId":1,"fixtureLocalId":2})"), 1),
              "Row 1");
    EXPECT_EQ(adminFormatSize(1023), "1023 B");
    EXPECT_EQ(adminFormatSize(1024), "1.0 KB");
    EXPECT_EQ(adminFormatSize(1048575), "1024.0 KB");
    EXPECT_EQ(adminFormatSize(1048576), "1.00 MB");
    EXPECT_EQ(adminPrettyJson(QStringLiteral("{not json")), "{not json");
    EXPECT_EQ(adminPrettyJson(std::nullopt), "");
}

TEST_F(AdminDb, MutationsTabFiltersAndClears) {
    const auto patch = db.patch();
    // Three user edits: two creates and an update that coalesces into nothing.
    const auto f = await(db.c().fixtureRepo->upsert(FixtureSnapshot{.name = "A", .patchId = patch},
                                                    WriteSource::user));
    await(db.c().showRepo->upsert(ShowSnapshot{.name = "S", .patchLocalId = patch},
                                  WriteSource::user));
    (void)f;
    auto rows = db.pending();
    ASSERT_EQ(rows.size(), 2u);
    await(db.outbox().markSynced(*rows[1].id));

    MutationsTabState tab(services());
    ASSERT_TRUE(kltest::waitFor([&] { return !tab.loading(); }));
    EXPECT_EQ(tab.countText(), QStringLiteral("1 mutations"));
    tab.setFilter(QStringLiteral("all"));
    ASSERT_TRUE(kltest::waitFor([&] { return !tab.loading(); }));
    EXPECT_EQ(tab.countText(), QStringLiteral("2 mutations"));
    EXPECT_EQ(tab.entityTypes(), (QStringList{"fixture", "show"}));
    tab.setEntityType(QStringLiteral("show"));
    EXPECT_EQ(tab.countText(), QStringLiteral("1 mutations"));
    const QVariantMap card = tab.rows().at(0).toMap();
    EXPECT_EQ(card["title"].toString(), QStringLiteral("CREATE show"));
    EXPECT_TRUE(
        card["subtitle"].toString().contains(QStringLiteral("| Server: none | Attempts: 0")));
    tab.setFilter(QStringLiteral("pending"));
    ASSERT_TRUE(kltest::waitFor([&] { return !tab.loading(); }));
    EXPECT_EQ(tab.countText(), QStringLiteral("0 mutations")); // the type stays chosen

    tab.clearSynced();
    ASSERT_TRUE(kltest::waitFor([&] { return snack.startsWith("Cleared"); }));
    EXPECT_EQ(snack, QStringLiteral("Cleared 1 synced/superseded mutations"));

    // Badges: a table of outbox rows.
    struct Case {
        const char* row;
        QStringList badges;
    };
    const Case cases[] = {
        {R"({"synced":false,"superseded":false,"syncAttempts":0})", {}},
        {R"({"synced":false,"superseded":false,"syncAttempts":2})", {"Failed"}},
        {R"({"synced":false,"superseded":true,"syncAttempts":2})", {"Superseded", "Failed"}},
        {R"({"synced":true,"superseded":false,"syncAttempts":3})", {"Synced"}},
    };
    for (const Case& c : cases) {
        QStringList got;
        for (const QVariant& b : MutationsTabState::card(Json::parse(c.row))["badges"].toList())
            got << b.toMap()["text"].toString();
        EXPECT_EQ(got, c.badges) << c.row;
    }
}

// ---- wipe ----

TEST_F(AdminDb, WipeIsOneTransactionAndShowsItsError) {
    db.patch(QStringLiteral("Kept"));
    await(db.c().channelNameRepo->replaceAll({QStringLiteral("Dimmer")}));
    // A delete that fails part way (the channel names go after the patches).
    kltest::RawDb(db.path).exec(
        QStringLiteral("CREATE TRIGGER no_wipe BEFORE DELETE ON drift_channel_names "
                       "BEGIN SELECT RAISE(ABORT, 'channel names are locked'); END"));
    int asked = 0;
    AdminServices s = services();
    s.confirmWipe = [&asked](QObject*, std::function<void()> confirmed) {
        ++asked;
        confirmed();
    };
    DriftDebugPageState page(s);
    page.handleMenuAction(QStringLiteral("wipe"));
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(kltest::waitFor([&] { return !page.snackText().isEmpty(); }));
    EXPECT_TRUE(page.snackText().startsWith(QStringLiteral("Wipe failed: ")));
    EXPECT_TRUE(page.snackText().contains(QStringLiteral("channel names are locked")));
    // Nothing was deleted: the patch before the failing table is still there.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM drift_patches")), QStringLiteral("1"));

    kltest::RawDb(db.path).exec(QStringLiteral("DROP TRIGGER no_wipe"));
    page.wipeDatabase();
    ASSERT_TRUE(
        kltest::waitFor([&] { return page.snackText() == QStringLiteral("Database wiped"); }));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM drift_patches")), QStringLiteral("0"));
}

TEST_F(AdminDb, ExportFromTheMenuFillsTheClipboard) {
    ScopedVirtualClock vc;
    DriftDebugPageState page(services());
    page.handleMenuAction(QStringLiteral("export"));
    ASSERT_TRUE(kltest::waitFor([&] { return !page.snackText().isEmpty(); }));
    EXPECT_EQ(page.snackText(), QStringLiteral("Database exported to clipboard"));
    EXPECT_TRUE(clipboard.startsWith(QStringLiteral("{\n  \"Brands\"")));
    vc->advance(std::chrono::milliseconds(3999));
    EXPECT_FALSE(page.snackText().isEmpty());
    vc->advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(page.snackText().isEmpty());
    page.handleMenuAction(QStringLiteral("other")); // does nothing
    EXPECT_TRUE(page.snackText().isEmpty());
}

// ---- node tabs ----

TEST(AdminNodeTabs, FirmwareServerAndRoutesTexts) {
    QTemporaryDir dir;
    setPreferencesPath(dir.filePath("prefs.ini"));
    auto none = texts(firmwareLines(FirmwareSnapshot::fromPreferences(false)));
    EXPECT_TRUE(none.contains("Bundled Version=1.2"));
    EXPECT_TRUE(none.contains("Bundled Version=none (download only)"));
    EXPECT_EQ(none.filter("Latest Fetched=never checked").size(), 3);
    EXPECT_TRUE(none.filter("Checksum").isEmpty());
    preferences().setValue("pellix-firmware-version", "1.7");
    preferences().setValue("tessik-firmware-version", "2");
    preferences().setValue("quindle-firmware-version", "abc");
    preferences().setValue("pellix-firmware-checksum", "");
    preferences().setValue("tessik-firmware-checksum", "d41d8");
    const auto some = texts(firmwareLines(FirmwareSnapshot::fromPreferences(false)));
    EXPECT_TRUE(some.contains("Latest Fetched=1.7"));
    EXPECT_TRUE(some.contains("Latest Fetched=2.0"));
    EXPECT_EQ(some.filter("Latest Fetched=never checked").size(), 1);
    EXPECT_EQ(some.filter("Checksum").size(), 1);

    const WallTime now = WallTime(std::chrono::seconds(1000));
    EXPECT_EQ(adminAgo(std::nullopt, now), "never");
    EXPECT_EQ(adminAgo(now - std::chrono::milliseconds(900), now), "just now");
    EXPECT_EQ(adminAgo(now - std::chrono::seconds(61), now), "61s ago");
    ServerSnapshot server;
    server.broadcastIP = "192.168.1.255";
    const auto s = texts(serverLines(server, now));
    EXPECT_TRUE(s.contains("Bound IP=192.168.1.x"));
    EXPECT_TRUE(s.contains("Broadcast IP=192.168.1.255"));
    EXPECT_TRUE(s.contains("sends ok / fail / skipped=0 / 0 / 0"));
    EXPECT_TRUE(s.contains("last send error (errno)=none"));
    EXPECT_TRUE(s.contains("last stats=never"));
    EXPECT_TRUE(s.contains("No lifecycle events recorded yet."));
    EXPECT_TRUE(s.filter("Last Error").isEmpty());

    const Mac a{1, 2, 3, 4, 5, 6}, b{1, 2, 3, 4, 5, 7};
    BleSnapshot ble;
    ble.states[a] = BleAdapterConnectionState::connected;
    ble.mtu[a] = 185;
    ble.routes[3] = {UniverseRoute(3, NodeId{a, TransportType::zazezevuBle}, 0, nullptr,
                                   std::vector<ChannelRange>{{1, 16}, {100, 1}}),
                     UniverseRoute(3, NodeId{b, TransportType::zazezevuBle}, 1, nullptr)};
    const auto r = texts(bleLines(ble));
    EXPECT_TRUE(r.contains("Connected MACs=01:02:03:04:05:06"));
    EXPECT_TRUE(r.contains("Universe Count=1"));
    EXPECT_TRUE(r.contains("Active Ranges=1..16, 100..100"));
    EXPECT_TRUE(r.contains("Active Ranges=Full frame (no ranges)"));
    EXPECT_TRUE(r.contains("Connection=connected"));
    EXPECT_TRUE(r.contains("Connection=unknown"));
    EXPECT_TRUE(r.contains("MTU=185"));
    EXPECT_TRUE(r.contains("MTU=23"));
    EXPECT_TRUE(r.contains("Status=No BLE nodes with port data"));
}

// ---- offscreen ----

TEST_F(AdminDb, PageAndIconTestPageOffscreen) {
    db.patch(QStringLiteral("Stage"));
    await(db.c().setCurrentUserId(QStringLiteral("u1")));
    auto* state = new DriftDebugPageState(services());
    kltest::PageView view(QStringLiteral("qrc:/Pages/Settings/DriftDebugPage.qml"),
                          QVariantMap{{"pageState", QVariant::fromValue<QObject*>(state)}});
    ASSERT_NE(view.page, nullptr);
    auto* lines = view.find("adminLines");
    ASSERT_TRUE(lines);
    ASSERT_TRUE(kltest::waitFor([&] { return lines->property("count").toInt() > 20; }));
    view.grab("kelvora_admin_overview.png");

    auto* tabs = view.find("adminTabs");
    ASSERT_TRUE(tabs);
    tabs->setProperty("currentIndex", 3);
    QObject* sqlTab = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        sqlTab = view.find("sqlQuery");
        return sqlTab != nullptr;
    }));
    auto* tabState = qvariant_cast<QObject*>(
        view.find("adminTabView")->property("item").value<QObject*>()->property("tabState"));
    ASSERT_TRUE(tabState);
    tabState->setProperty("query", "SELECT local_id, name, server_id FROM drift_patches");
    QMetaObject::invokeMethod(tabState, "runQuery");
    ASSERT_TRUE(kltest::waitFor([&] { return tabState->property("rows").toList().size() == 1; }));
    view.grab("kelvora_admin_sql.png");
    tabState->setProperty("query", "UPDATE drift_patches SET name = 'x'");
    QMetaObject::invokeMethod(tabState, "runQuery");
    EXPECT_EQ(tabState->property("error").toString(), SqlTabState::refusedText);
    view.grab("kelvora_admin_sql_refused.png");

    tabs->setProperty("currentIndex", 2);
    ASSERT_TRUE(kltest::waitFor([&] { return view.find("mutationRows") != nullptr; }));
    view.grab("kelvora_admin_mutations.png");
    // A tap on a status chip filters by it, and that chip turns white.
    auto* mutations = qvariant_cast<QObject*>(
        view.find("adminTabView")->property("item").value<QObject*>()->property("tabState"));
    ASSERT_TRUE(mutations);
    auto* all = kltest::findItem(view.page, "chip-all");
    ASSERT_TRUE(all);
    EXPECT_FALSE(all->property("selected").toBool());
    QTest::mouseClick(&view.window, Qt::LeftButton, {},
                      all->mapToScene(QPointF(all->width() / 2, all->height() / 2)).toPoint());
    EXPECT_EQ(mutations->property("statusFilter").toString(), "all");
    EXPECT_EQ(all->property("color").value<QColor>(), QColor("white"));

    kltest::PageView icons(QStringLiteral("qrc:/Pages/Settings/IconTestPage.qml"), QVariantMap{});
    ASSERT_NE(icons.page, nullptr);
    auto* left = icons.find("iconColumn0");
    auto* right = icons.find("iconColumn1");
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->property("count").toInt() + right->property("count").toInt(),
              int(OrvanIcons::iconMap().size()));
    icons.grab("kelvora_icon_test.png");
}

} // namespace
