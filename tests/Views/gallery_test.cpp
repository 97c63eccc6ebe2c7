// Loads the gallery of every shared widget offscreen and saves screenshots (the gallery and
// each dialog kind) into the build directory for a visual check.
#include "Controllers/Helpers/clock.h"
#include "Views/Decorations/kl_colors.h"
#include "Views/Widgets/ez_animation_views.h"
#include "Views/Widgets/hex_pin_pads.h"
#include "Views/Widgets/migration_modal.h"
#include "Views/Widgets/number_pad.h"
#include "Views/qml_test_support.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The name fills the %1, so "gallery" becomes widgets_gallery.png directly in the build directory;
// the next run saves over it.
QString shotPath(const char* name) {
    return QDir(QStringLiteral(KL_TEST_BINARY_DIR))
        .filePath(QStringLiteral("widgets_%1.png").arg(name));
}

// Returns void because the ASSERT macros need it. They leave this helper alone, so a failed grab
// or save marks the test failed but the later dialogs are still shot.
void saveShot(kltest::QmlWindow& w, const char* name) {
    kltest::settle();
    QImage img = w.window->grabWindow();
    ASSERT_FALSE(img.isNull());
    ASSERT_TRUE(img.save(shotPath(name)));
}

// Answers the same status and the same 9 of 19 at each call and starts no work, so the modal
// stands still for its screenshot.
class StillMigration : public kl::MigrationModalSource {
public:
    kl::MigrationModalStatus status() const override { return kl::MigrationModalStatus::running; }
    std::optional<kl::MigrationModalProgress> progress() const override {
        return kl::MigrationModalProgress{"Copying shows", 9, 19};
    }
    void runMigration() override {}
    void skipMigration() override {}
};

TEST(Gallery, everyWidgetRendersOffscreen) {
    // Declared first so that it is destroyed last, after the window and the animation states
    // below.
    kl::ScopedVirtualClock vc;
    kltest::QmlWindow w(QSize(1600, 1000));
    kl::NumberPadBottomDrawer pad([](double) {}, "Set Value of Red", 128);
    pad.isDouble = false;
    pad.max = 255;
    pad.onPreview = [](double) {};
    pad.next = [] {};
    // The segments cover 0 to 255 without a gap, matching max; the starting value 128 is the first
    // one of "Fast".
    pad.segments =
        std::vector<kl::NumberPadSegment>{{"Off", 0, 9}, {"Slow", 10, 127}, {"Fast", 128, 255}};
    kl::NumberPadBottomDrawerState padState(pad);
    kl::HexPadBottomDrawerState hexState({[](const QString&) {}, "FF8800"});
    kl::PINPadBottomDrawerState pinState({[](int) {}, "Enter the new PIN"});
    pinState.calcButton(1);
    pinState.calcButton(2);
    kl::EZAnimation anim(3s, kl::KLCurves::linear());
    kl::EZAnimationConfiguratorState conf(anim);
    kl::TimelineAnimationVisualizerState timeline;
    timeline.setAnimation(anim);
    timeline.setIsPlaying(true);

    // QML gets bare pointers to the state objects on this stack, so the loaded gallery must not
    // outlive them.
    QQuickItem* g =
        w.load(QUrl::fromLocalFile(QStringLiteral(KL_TEST_SOURCE_DIR "/Views/Gallery.qml")),
               {{"numberPadState", QVariant::fromValue(&padState)},
                {"hexState", QVariant::fromValue(&hexState)},
                {"pinState", QVariant::fromValue(&pinState)},
                {"configuratorState", QVariant::fromValue(&conf)},
                {"timelineState", QVariant::fromValue(&timeline)}});
    ASSERT_TRUE(g);
    // 1.2 s is 40 percent of the 3 s animation, which catches a running timeline between its ends.
    vc->advance(1200ms);
    saveShot(w, "gallery");
    // The states were declared after the window and so are destroyed before it. Leaving the
    // gallery to the window would let its bindings outlive the objects they read.
    delete g;
    kltest::settle();

    // From here each dialog is closed before the next one opens, so no shot shows two on top of
    // each other.
    kl::KLDialogs::showActionDialog(nullptr, "Delete", kl::KLColors::red,
                                    "This removes the patch and its fixtures.", "Delete Patch");
    saveShot(w, "action_dialog");
    kl::KLDialogs::closeTop(nullptr);
    kl::KLDialogs::showMultipleActionDialog(nullptr, {[] {}, [] {}}, kl::KLColors::darkBlue,
                                            "The show changed here and on the server.", [] {});
    saveShot(w, "conflict_dialog");
    kl::KLDialogs::closeTop(nullptr);
    kl::KLDialogs::showLoading(nullptr, kl::KLColors::darkBlue, "Sending to node...",
                               "Please Wait");
    saveShot(w, "loading_dialog");
    kl::KLDialogs::closeTop(nullptr);
    kl::KLDialogs::showListDialog(
        nullptr, kl::KLColors::darkBlue, kl::KLColors::blue, conf.curveNames(),
        [](const QString&) {}, "Choose a new curve");
    saveShot(w, "list_dialog");
    kl::KLDialogs::closeTop(nullptr);
    kl::KLDialogs::showAnimationConfigurationDialog(
        nullptr, [](const kl::EZAnimation&) {}, anim);
    vc->advance(500ms);
    saveShot(w, "animation_dialog");
    kl::KLDialogs::closeTop(nullptr);
    kl::showNumberPad(nullptr, pad);
    vc->advance(350ms);
    saveShot(w, "number_pad_sheet");
    kl::KLDialogs::closeTop(nullptr);
    StillMigration m;
    kl::showMigrationModal(nullptr, &m, [] { return QFuture<bool>(); });
    saveShot(w, "migration_modal");
    // The modal holds a pointer to m, which is destroyed before the window; closing and settling
    // here lets it go while m still exists.
    kl::KLDialogs::closeTop(nullptr);
    kltest::settle();
}

} // namespace
