/*
 * Checks several small data records by value: an exception, a replay result, a colour palette and
 * the homepage preferences. The preference tests turn a record into JSON text and back, so the
 * writer and the reader must agree on key names and on how absent values are written.
 */
#include "Models/Data/color_palette.h"
#include "Models/Data/common/errors.h"
#include "Models/Data/homepage_preferences.h"
#include "Models/Data/kl_exception.h"
#include "Models/Data/offline_sync_response.h"

#include <gtest/gtest.h>

using namespace kl;

TEST(SmallRecords, ExceptionResponseAndPalette) {
    const KLException e("Unable to Authenticate User", false);
    EXPECT_EQ(e.toString(), "KL Exception: Unable to Authenticate User");
    EXPECT_STREQ(e.what(), "KL Exception: Unable to Authenticate User");
    EXPECT_FALSE(e.silent);

    // An empty replay yields the fixed success text. In the failed case the message is the first
    // list joined with a comma and a space, and the JSON list does not show in it.
    const auto ok = OfflineSyncResponse::fromReplay({}, {});
    EXPECT_TRUE(ok.success);
    EXPECT_EQ(ok.message, "Offline Changes successfully saved");
    const auto failed = OfflineSyncResponse::fromReplay({"a", "b"}, {Json{{"entity", "patch"}}});
    EXPECT_FALSE(failed.success);
    EXPECT_EQ(failed.message, "a, b");

    ColorPalette a = ColorPalette::basicPalette();
    ColorPalette b = ColorPalette::basicPalette();
    EXPECT_EQ(a, b);
    // Changing one palette must leave the other alone, so basicPalette has to hand out independent
    // swatches and not shared ones.
    a.swatches[0].red = 1;
    EXPECT_EQ(b.swatches[0].red, 255);
    ASSERT_EQ(b.swatches.size(), 8u);
    EXPECT_EQ(b.swatches[6].color(), QColor(128, 0, 255));
    // A component above 255 keeps its low eight bits: 261 - 256 = 5.
    EXPECT_EQ((KLColorSwatch{256 + 5, 0, 0}).color(), QColor(5, 0, 0));
}

TEST(HomepagePreferences, JsonForm) {
    const auto d = HomepagePreferences::defaultPreferences();
    // The text is compared whole, so key order, the lack of spaces and the explicit nulls are part
    // of the contract.
    EXPECT_EQ(
        d.preferencesToJsonString(),
        R"({"showVersionInfo":true,"showDevMessage":true,"showPatches":true,"showShows":true,)"
        R"("showPanels":true,"showDeviceConfig":true,"showPlaybackFiles":false,)"
        R"("showSpecificPanel":null,"showSpecificPatch":null,"showSpecificShow":null})");
    EXPECT_EQ(HomepagePreferences::preferencesFromJson("{}"), d);
    // Null counts as missing and gives the field's default. One default is true and the other
    // false, so a reader that turned null into false would fail here.
    const auto nulls = HomepagePreferences::preferencesFromJson(
        R"({"showPatches": null, "showPlaybackFiles": null, "other": 1})");
    EXPECT_TRUE(nulls.showPatches);
    EXPECT_FALSE(nulls.showPlaybackFiles);

    HomepagePreferences p = HomepagePreferences::none();
    p.showShows = true;
    p.showSpecificShow = 5;
    p.showSpecificPanel = 2;
    EXPECT_EQ(HomepagePreferences::preferencesFromJson(p.preferencesToJsonString()), p);
    EXPECT_EQ(HomepagePreferences::none(), HomepagePreferences::none());
    EXPECT_NE(HomepagePreferences::none(), d);
    HomepagePreferences q = p;
    q.showSpecificShow = 6;
    EXPECT_NE(p, q);
    // An empty optional differs from 5 just as 6 does.
    q.showSpecificShow.reset();
    EXPECT_NE(p, q);

    // Valid JSON of the wrong shape is a MapTypeError, while text that is not JSON at all, such as
    // the empty string, is a FormatError.
    EXPECT_THROW(HomepagePreferences::preferencesFromJson("[]"), MapTypeError);
    EXPECT_THROW(HomepagePreferences::preferencesFromJson(R"({"showShows": "yes"})"), MapTypeError);
    EXPECT_THROW(HomepagePreferences::preferencesFromJson(R"({"showSpecificShow": 1.5})"),
                 MapTypeError);
    EXPECT_THROW(HomepagePreferences::preferencesFromJson(""), FormatError);
    EXPECT_TRUE(d.toString().startsWith("Preferences: {\nshowVersionInfo: true,\n"));
    EXPECT_TRUE(d.toString().endsWith("showSpecificShow: null,\n}"));
}
