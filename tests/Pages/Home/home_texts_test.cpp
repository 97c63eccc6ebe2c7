/*
 * Pins down the exact wording of the home area's messages: the sync prompt at launch, the list of
 * conflicts, the toast after a save and the news text. Plain values go into free functions and the
 * returned text is compared, so no window, database or network takes part. A change of wording has
 * to be made here as well.
 */
#include "Pages/Home/home_texts.h"

#include "Views/Decorations/kl_colors.h"

#include <gtest/gtest.h>

using kl::SyncConflict;
using kl::SyncReport;

// The counts choose singular or plural, and a local count of 0 drops that half of the sentence.
// The breakdown is printed as given, not reconciled with the counts: the last case has 5 and 4
// changes but lists Shows: 5.
TEST(LaunchSyncText, CountsAndBreakdown) {
    struct Case {
        int remote, local;
        std::vector<std::pair<QString, int>> breakdown;
        QString text;
    } cases[] = {
        {1,
         1,
         {{"Patches", 1}},
         "You have 1 change saved remotely and 1 change locally. Would you like to sync now?\n\n"
         "(Patches: 1)"},
        {2,
         0,
         {{"Patches", 2}},
         "You have 2 changes saved remotely. Would you like to sync now?\n\n(Patches: 2)"},
        {3,
         0,
         {{"Patches", 2}, {"Fixtures", 1}},
         "You have 3 changes saved remotely. Would you like to sync now?\n\n"
         "(Patches: 2, Fixtures: 1)"},
        {5,
         4,
         {{"Shows", 5}},
         "You have 5 changes saved remotely and 4 changes locally. Would you like to sync "
         "now?\n\n(Shows: 5)"},
    };
    for (const auto& c : cases) {
        SyncReport r;
        r.remoteChangeCount = c.remote;
        r.localChangeCount = c.local;
        r.displayBreakdown = c.breakdown;
        EXPECT_EQ(kl::launchSyncMessage(r), c.text) << c.remote << "/" << c.local;
    }
}

TEST(LaunchSyncText, ConflictSummaryKindsLabelsAndOverflow) {
    EXPECT_EQ(kl::fieldLabel("patch_id"), "Patch");
    EXPECT_EQ(kl::fieldLabel("starting_dmx_address"), "Starting Dmx Address");
    // Seven conflicts give six lines and a closing count. The first names a field twice and must
    // show it once; the fifth has five fields, of which four are shown; the second has none and
    // falls back to a general phrase.
    std::vector<SyncConflict> conflicts = {
        {"patches", "Patches", "Main Stage", "edited_both", {"name", "patch_id", "name"}},
        {"shows", "Shows", "#12", "edited_both", {}},
        {"fixtures", "Fixtures", "Par 1", "remote_deleted_local_edited", {}},
        {"fixtures", "Fixtures", "Par 2", "local_deleted_remote_edited", {}},
        {"f", "Fixtures", "Par 3", "edited_both", {"a", "b", "c", "d", "e"}},
        {"f", "Fixtures", "Par 4", "edited_both", {"a"}},
        {"f", "Fixtures", "Par 5", "edited_both", {"a"}},
    };
    const QStringList lines = kl::conflictSummary(conflicts).split('\n');
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], QString::fromUtf8("• Patches: \"Main Stage\" — Name, Patch differ"));
    EXPECT_EQ(lines[1], QString::fromUtf8("• Shows: \"#12\" — both versions changed"));
    EXPECT_EQ(
        lines[2],
        QString::fromUtf8("• Fixtures: \"Par 1\" — deleted on the server, edited on this device"));
    EXPECT_EQ(
        lines[3],
        QString::fromUtf8("• Fixtures: \"Par 2\" — deleted on this device, updated on the server"));
    EXPECT_EQ(lines[4], QString::fromUtf8("• Fixtures: \"Par 3\" — A, B, C, D differ"));
    EXPECT_EQ(lines[6], QString::fromUtf8("…and 1 more"));
}

TEST(SaveRunToast, OneToastPerOutcome) {
    using kl::KLColors;
    // One failed row is enough for the red toast, even beside saved ones. Errors without any row
    // counts also give a red one, while rows that merely wait give none.
    struct Case {
        kl::SaveRunResult r;
        std::optional<kl::ToastText> toast;
    } cases[] = {
        {{.uploaded = 3, .failed = 2},
         kl::ToastText{"Some changes failed to save (2 failed, 3 saved). Check your internet "
                       "connection and try again.",
                       KLColors::red}},
        {{.uploaded = 4}, kl::ToastText{"Changes saved!", KLColors::blue}},
        // Rows that still wait do not change the toast: the save block stays for them.
        {{.uploaded = 4, .skipped = 1, .deferred = 2},
         kl::ToastText{"Changes saved!", KLColors::blue}},
        {{.deferred = 2}, std::nullopt},
        {{.errors = {"GraphQL client unavailable"}},
         kl::ToastText{"Failed to save your changes. Please check your internet connection.",
                       KLColors::red}},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto t = kl::saveRunToast(c.r);
        // Presence is compared first and ends the test on a mismatch, so the expected toast is
        // never read while empty.
        ASSERT_EQ(t.has_value(), c.toast.has_value()) << c.r.uploaded << "/" << c.r.failed;
        if (t) {
            EXPECT_EQ(t->text, c.toast->text);
            EXPECT_EQ(t->color, c.toast->color);
        }
    }
}

TEST(NewsText, BackslashNBecomesALineBreak) {
    // In the source, \\n is a backslash and an n, two characters that become one line break.
    EXPECT_EQ(kl::newsText("Line one\\nLine two"), "Line one\nLine two");
    EXPECT_EQ(kl::newsText("<b>bold</b>"), "<b>bold</b>");
}
