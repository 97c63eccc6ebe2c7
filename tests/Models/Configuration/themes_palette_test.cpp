// The themes and the channel colours keep their own copies of the shared palette's values
// (so they build without the widget layer); these checks keep the copies in step with it.
#include "Models/Configuration/themes.h"
#include "Models/Data/color_to_dmx.h"
#include "Views/Decorations/kl_colors.h"
#include "Views/Decorations/kl_text_styles.h"

#include <gtest/gtest.h>

namespace {

void expectSame(const kl::KLThemeTextStyle& theme, const kl::KLTextStyleSpec& shared,
                const char* what) {
    EXPECT_EQ(theme.size, shared.size) << what;
    EXPECT_EQ(theme.weight, shared.weight) << what;
    EXPECT_EQ(theme.color.rgba(), shared.colorOr(Qt::white).rgba()) << what;
    EXPECT_EQ(theme.family, QString::fromLatin1(kl::kTextFamily)) << what;
}

TEST(ThemesPalette, InputStylesAreTheSharedTextStyles) {
    const auto main = kl::KLThemes::klMainTheme().inputDecoration;
    expectSame(main.labelStyle, kl::KLTextStyles::formLabel, "formLabel");
    expectSame(main.helperStyle, kl::KLTextStyles::formHelper, "formHelper");
    expectSame(main.hintStyle, kl::KLTextStyles::formHint, "formHint");
    expectSame(main.suffixStyle, kl::KLTextStyles::formSuffix, "formSuffix");
    const auto form = kl::KLThemes::klDarkFormTheme().inputDecoration;
    expectSame(form.labelStyle, kl::KLTextStyles::timeline, "timeline");
    expectSame(form.helperStyle, kl::KLTextStyles::timelineLight, "timelineLight");
}

TEST(ThemesPalette, ColoursAreTheSharedColours) {
    const auto main = kl::KLThemes::klMainTheme();
    EXPECT_EQ(main.primarySwatch, kl::KLColors::blueMaterial().primary);
    EXPECT_EQ(main.inputDecoration.enabledBorder.color, kl::KLColors::blackBackground);
    EXPECT_EQ(main.inputDecoration.focusedBorder.color, kl::KLColors::blue);
    EXPECT_EQ(kl::KLThemes::klDarkFormTheme().inputDecoration.enabledBorder.color,
              kl::KLColors::greyListItem);

    EXPECT_EQ(kl::matchColor("blue"), kl::KLColors::blueMaterial().primary);
    EXPECT_EQ(kl::matchColor("red"), kl::KLColors::red);
    EXPECT_EQ(kl::matchColor("green"), kl::KLColors::creatorGreen);
    EXPECT_EQ(kl::matchColor("amber"), kl::KLColors::orange);
    EXPECT_EQ(kl::matchColor("pan"), kl::KLColors::lightGrey);
}

} // namespace
