// The profile holders over a real SQLite file: a stored channel document that cannot be read
// (the cloud's channels column is stored as it came) makes the holder report an error instead
// of staying "loading" for good, or keeping the old channels as if they were still stored.
#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Providers/profiles/fixture_profile_providers.h"
#include "Providers/repos/database_provider.h"
#include "support/qt_wait.h"

#include <gtest/gtest.h>

using namespace kl;
using kltest::await;

namespace {

class ProfileHolders : public ::testing::Test {
protected:
    kltest::RepoDb db;
    ProviderContainer container;
    void SetUp() override {
        container.overrideValue(sqlCacheProvider,
                                std::shared_ptr<SqlCache>(&db.c(), [](SqlCache*) {}));
    }
    std::int64_t store(const QString& name, const QString& channels,
                       std::optional<std::int64_t> fixture = std::nullopt) {
        FixtureProfileSnapshot s;
        s.name = name;
        s.channelsJson = channels;
        s.fixtureLocalId = fixture;
        return await(db.c().fixtureProfileRepo->upsert(s, WriteSource::server));
    }
};

} // namespace

TEST_F(ProfileHolders, AnUnreadableChannelDocumentIsTheHoldersError) {
    struct Case {
        const char* what;
        const char* channels;
    };
    const Case cases[] = {
        {"not JSON", "[{\"name\": "},
        {"not a list", R"({"name":"Dimmer"})"},
        {"an element that is no object", R"(["Dimmer"])"},
        {"a name that is no text", R"([{"name":5,"channelNumber":1}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto id = store(QStringLiteral("Broken"), QString::fromUtf8(c.channels));
        auto holder = container.read(fixtureProfileProvider(id));
        EXPECT_TRUE(kltest::waitFor([&] { return !holder->loading(); }));
        EXPECT_TRUE(holder->hasError());
        EXPECT_FALSE(holder->errorText().isEmpty());
        EXPECT_FALSE(holder->value());
    }

    const auto good = store(QStringLiteral("Par"), R"([{"name":"Dimmer","channelNumber":1}])");
    auto holder = container.read(fixtureProfileProvider(good));
    ASSERT_TRUE(kltest::waitFor([&] { return !holder->loading(); }));
    EXPECT_TRUE(holder->hasData());
    ASSERT_TRUE(holder->value());
    ASSERT_EQ(holder->value()->channels.size(), 1u);
    EXPECT_EQ(holder->value()->channels[0].name, "Dimmer");
}

TEST_F(ProfileHolders, AProfileThatBecomesUnreadableDropsItsOldValue) {
    const auto id = store(QStringLiteral("Par"), R"([{"name":"Dimmer","channelNumber":1}])");
    auto holder = container.read(fixtureProfileProvider(id));
    ASSERT_TRUE(kltest::waitFor([&] { return holder->hasData(); }));
    ASSERT_TRUE(holder->value());

    auto row = await(db.c().fixtureProfileRepo->getById(id));
    ASSERT_TRUE(row);
    FixtureProfileSnapshot broken = *row;
    broken.channelsJson = QStringLiteral("[1, 2]");
    await(db.c().fixtureProfileRepo->upsert(broken, WriteSource::server));
    EXPECT_TRUE(kltest::waitFor([&] { return holder->hasError(); }));
    // The page must not go on editing the old channels as if they were the stored ones.
    EXPECT_FALSE(holder->value());
}
