/*
 * Checks the small rules behind patching as plain functions fed with tables of values: field
 * numbers, address ranges, ids for copies, name orders, the MAC fallback and row ownership. The
 * second suite runs a seven-row fixture library through the filter and compares the ids that come
 * out, so selection and order are both tested. Two tests reach further: the name-order test also
 * sorts rows in a temporary SQLite database, and the MAC test swaps the shared log sink and has to
 * put it back.
 */
#include "Controllers/Patch/fixture_list_filter.h"
#include "Controllers/Patch/patch_rules.h"

#include "Controllers/Database/sql/db_test_support.h"
#include "Controllers/Helpers/logs.h"

#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace kl;

TEST(PatchRulesTest, FieldNumbersAreDecimalDigitsOnly) {
    // An empty value means the text is refused. 2147483647 is the largest 32-bit int, so the next
    // number up must come back empty instead of wrapping, while leading zeros are accepted.
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"007", 7},         {"0", 0},       {"512", 512}, {"2147483647", 2147483647},
        {"2147483648", {}}, {"", {}},       {"+5", {}},   {" 5", {}},
        {"5 ", {}},         {"-1", {}},     {"0x10", {}}, {"1e3", {}},
        {"1.0", {}},        {"\u0665", {}}, // an Arabic-Indic five is not a field number
    };
    for (const auto& c : cases)
        EXPECT_EQ(readFieldInteger(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(PatchRulesTest, AFixtureMustEndInsideTheUniverse) {
    // The last slot is start + footprint - 1 and may not pass 512: 510 with 3 ends at 512 and
    // fits, 510 with 4 ends at 513 and does not. The start must lie in 1 to 512 even for a
    // footprint of 0.
    const struct {
        int start, footprint;
        bool fits;
    } cases[] = {{1, 512, true}, {1, 513, false}, {510, 3, true}, {510, 4, false}, {512, 1, true},
                 {512, 0, true}, {513, 0, false}, {0, 1, false},  {-3, 4, false},  {500, 8, true}};
    for (const auto& c : cases)
        EXPECT_EQ(fitsInUniverse(c.start, c.footprint), c.fits) << c.start << "+" << c.footprint;
}

TEST(PatchRulesTest, CopyUniqueIdsCountOnFromANumberOrAppendTheCopyNumber) {
    // The second argument is the zero-based index of the copy, so "5" at index 2 becomes 5 + 2 =
    // 7.
    EXPECT_EQ(copyUniqueId(QString("5"), 2, 3), QString("7"));
    EXPECT_EQ(copyUniqueId(QString("007"), 1, 3), QString("8"));
    // Text that is not all digits gets index + 1 appended; "+5" counts as such text, just as
    // readFieldInteger refuses it.
    EXPECT_EQ(copyUniqueId(QString("A"), 1, 2), QString("A 2"));
    EXPECT_EQ(copyUniqueId(QString("+5"), 0, 2), QString("+5 1"));
    EXPECT_EQ(copyUniqueId(QString("5"), 0, 1), QString("5"));
    EXPECT_EQ(copyUniqueId(std::nullopt, 1, 3), std::nullopt);
}

// The three orders of the screens differ on the same names; each is its own rule.
TEST(PatchRulesTest, TheThreeOrdersStayApart) {
    const std::vector<QString> names{"beta", "Alpha", "alpha 2", "Zeta", "\u00e9clair"};

    auto patchList = names;
    std::stable_sort(patchList.begin(), patchList.end(), patchListLess);
    EXPECT_EQ(patchList, (std::vector<QString>{"Alpha", "alpha 2", "beta", "Zeta", "\u00e9clair"}));

    // What SQLite's ORDER BY name gives for the same rows, from a real database.
    QTemporaryDir dir;
    kltest::RawDb db(dir.filePath("order.db"));
    db.exec("CREATE TABLE t(name TEXT)");
    for (const auto& n : names)
        db.exec("INSERT INTO t VALUES('" + n + "')");
    std::vector<QString> fromSql;
    for (const auto& r : db.rows("SELECT name FROM t ORDER BY name"))
        fromSql.push_back(r[0]);
    auto sql = names;
    // SQLite compares text by its bytes unless told otherwise, so capitals come before small
    // letters ("Zeta" before "alpha 2") and the accented name, whose first UTF-8 byte is above
    // ASCII, comes last.
    std::stable_sort(sql.begin(), sql.end(), sqlNameLess);
    EXPECT_EQ(sql, fromSql);
    EXPECT_EQ(sql, (std::vector<QString>{"Alpha", "Zeta", "alpha 2", "beta", "\u00e9clair"}));

    // The library picker: with no search, the maker's brand first, then case-significant names.
    std::vector<FixturePreviewData> rows;
    std::int64_t id = 1;
    // Only "beta" carries the maker's brand, so it leads although plain name order would put it
    // fourth.
    for (const auto& n : names)
        rows.push_back({id++, n, n == "beta" ? kMakerBrand : "Other", true, "System"});
    std::vector<QString> picked;
    for (const auto& r : applyFiltersAndSort(rows, {}, "u1"))
        picked.push_back(r.name);
    EXPECT_EQ(picked, (std::vector<QString>{"beta", "Alpha", "Zeta", "alpha 2", "\u00e9clair"}));
}

TEST(PatchRulesTest, AnUnreadableMacFallsBackToBroadcastWithALogLine) {
    std::vector<QString> lines;
    // The sink captures a local vector by reference, so the old sink must be back in place before
    // this test returns.
    const auto old = Logs::setSink([&](const LogRecord& r) { lines.push_back(r.message); });
    EXPECT_EQ(macOrBroadcast(QString("0a:1b:2c:3d:4e:5f"), "ConfigureFixture"),
              Mac::fromString("0a:1b:2c:3d:4e:5f"));
    EXPECT_EQ(macOrBroadcast(std::nullopt, "ConfigureFixture"), Mac::broadcast);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(macOrBroadcast(QString("zz:1b"), "ConfigureFixture"), Mac::broadcast);
    // Restored ahead of the ASSERT below, which leaves the test at once when it fails.
    Logs::setSink(old);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].contains("zz:1b"));
}

TEST(PatchRulesTest, OnlyTheCreatorOwnsARow) {
    EXPECT_TRUE(userOwnsRow(QString("u1"), "u1"));
    EXPECT_FALSE(userOwnsRow(QString("u2"), "u1"));
    // "System" marks shared rows, so it owns nothing even when the user id is the same text; an
    // empty user id owns nothing either.
    EXPECT_FALSE(userOwnsRow(QString("System"), "System"));
    EXPECT_FALSE(userOwnsRow(QString("u1"), ""));
    EXPECT_FALSE(userOwnsRow(std::nullopt, "u1"));
}

namespace {

FixturePreviewData row(std::int64_t id, const char* name, const char* brand, bool verified,
                       std::optional<QString> by) {
    return {id, QString::fromUtf8(name), QString::fromUtf8(brand), verified, std::move(by)};
}

std::vector<std::int64_t> ids(const std::vector<FixturePreviewData>& rows) {
    std::vector<std::int64_t> out;
    for (const auto& r : rows)
        out.push_back(r.id);
    return out;
}

} // namespace

TEST(FixtureListFilterTest, KindsAndSearchAsATable) {
    const std::vector<FixturePreviewData> lib{
        row(1, "Spot 200", "Other", false, "System"),    // the shared library
        row(2, "Wash\u2122  Pro", "Other", true, "u2"),  // verified, someone else's
        row(3, "My Spot", "Other", true, "u1"),          // mine, verified
        row(4, "Home Par", "Other", false, "u1"),        // mine
        row(5, "Their Par", "Other", false, "u2"),       // someone else's, unverified
        row(6, "Beam", "Spotlight Co", false, "System"), // brand starts with "spot"
        row(7, "Zoom Spot", "Zazezevu Lights", false, "System"),
    };
    // Verified off also hides the unverified "System" rows 1, 6 and 7, leaving only row 4 of the
    // default list. Mine off hides row 3 although it is verified. In the "SPOT" search, row 1
    // matches at the start of its name, row 6 at the start of its brand, and 7 and 3 only inside
    // the name.
    const struct {
        const char* label;
        FixtureFilterSettings s;
        QString user;
        std::vector<std::int64_t> want;
    } cases[] = {
        {"initial", {}, "u1", {7, 6, 4, 3, 1, 2}},
        {"public on", {.showPublic = true}, "u1", {7, 6, 4, 3, 1, 5, 2}},
        {"verified off hides my verified one", {.showVerified = false}, "u1", {4}},
        {"mine off", {.showMine = false}, "u1", {7, 6, 1, 2}},
        {"signed out: nothing is mine", {.showVerified = false, .showPublic = true}, "", {4, 5}},
        {"search: name prefix, then brand prefix, maker first",
         {.searchTerm = "SPOT"},
         "u1",
         {1, 6, 7, 3}},
        {"search normalises trade marks and blanks", {.searchTerm = " wash pro "}, "u1", {2}},
        {"only blanks is no search", {.searchTerm = "   "}, "u1", {7, 6, 4, 3, 1, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(applyFiltersAndSort(lib, c.s, c.user)), c.want) << c.label;
    // Marks are dropped, letters lowered, runs of blanks reduced to one and the ends trimmed.
    EXPECT_EQ(normalizeForSearch("Zoom(tm)  BEAM\u00ae (R)"), "zoom beam");
    // No-break, thin and ideographic spaces are blanks as well.
    EXPECT_EQ(normalizeForSearch(QString::fromUtf8("Wash\u00a0\u00a0Pro\u2009Zoom\u3000X")),
              "wash pro zoom x");
    EXPECT_EQ(normalizeForSearch(QString::fromUtf8("\u00a0Wash\u00a0 Pro\u00a0")), "wash pro");
}
