// With no legacy store there is nothing to migrate, and the check says so in the local store:
// the first-run start-up waits for that record before it downloads the user's library.
#include "Controllers/Database/legacy/legacy_migration.h"
#include "Controllers/Database/sql/repos/repo_test_support.h"

#include <gtest/gtest.h>

using namespace kl;

TEST(LegacyMigration, NothingToMigrateIsRecordedSoTheStartUpGoesOn) {
    kltest::RepoDb db;
    EXPECT_FALSE(kltest::await(db.c().isHiveMigrated()));
    EXPECT_FALSE(kltest::await(legacyMigrationCheckIfNeeded(&db.c())));
    EXPECT_TRUE(kltest::await(db.c().isHiveMigrated()));
    // Asked again at the next launch: still nothing to offer, the record stays.
    EXPECT_FALSE(kltest::await(legacyMigrationCheckIfNeeded(&db.c())));
    EXPECT_TRUE(kltest::await(db.c().isHiveMigrated()));
    // Without a store nothing is recorded and nothing fails.
    EXPECT_FALSE(kltest::await(legacyMigrationCheckIfNeeded(nullptr)));
}
