// The fluid slider, the tab bar, the waveform view, the list, the migration modal and the
// shared decorations.
#include "Controllers/BLoC/value_blocs.h"
#include "Controllers/Helpers/clock.h"
#include "Views/Decorations/kl_colors.h"
#include "Views/Decorations/kl_decorations.h"
#include "Views/Decorations/kl_text_styles.h"
#include "Views/Fonts/kl_fonts.h"
#include "Views/Widgets/fancy_bottom_navigation.h"
#include "Views/Widgets/fluid_slider.h"
#include "Views/Widgets/migration_modal.h"
#include "Views/Widgets/modified_list.h"
#include "Views/Widgets/painters.h"
#include "Views/qml_test_support.h"
#include "support/qt_wait.h"

#include <QFontInfo>
#include <QGlyphRun>
#include <QPromise>
#include <QRawFont>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using kl::KLColors;

namespace {

// ---- fluid slider ----

TEST(FluidSlider, thumbTextAndGeometry) {
    kl::ModifiedFluidVerticalSliderState s;
    s.setValue(255);
    EXPECT_EQ(s.thumbText(), "FULL");
    s.setValue(254.9);
    EXPECT_EQ(s.thumbText(), "254");
    s.setIsPercentage(true);
    s.setValue(127);
    EXPECT_EQ(s.thumbText(), "50%");
    // unbounded place: the fallback height
    s.setFallbackHeight(300);
    EXPECT_EQ(s.sliderHeight(), 300);
    s.setAvailableHeight(400);
    EXPECT_EQ(s.sliderHeight(), 400);
    s.setValue(0);
    EXPECT_DOUBLE_EQ(s.thumbBottom(), 8); // 8 above the bottom edge
    EXPECT_DOUBLE_EQ(s.thumbTop(), 400 - 60.5 - 16);
    s.setValue(255);
    EXPECT_DOUBLE_EQ(s.thumbTop(), 8);
    // the pop-out shift bounces out to 65 to the left; the splash shows from half way
    EXPECT_DOUBLE_EQ(s.thumbShift(), 0);
    s.setPopOut(1);
    EXPECT_DOUBLE_EQ(s.thumbShift(), -65);
    EXPECT_TRUE(s.splashVisible());
    s.setPopOut(0.49);
    EXPECT_FALSE(s.splashVisible());
}

TEST(FluidSlider, tapsAndDrags) {
    kl::ModifiedFluidVerticalSliderState s;
    s.setAvailableHeight(300);
    s.setValue(100);
    std::vector<double> sent;
    QObject::connect(&s, &kl::ModifiedFluidVerticalSliderState::changeRequested,
                     [&](double v) { sent.push_back(v); });
    // outside the wedge: read 30 lower
    EXPECT_DOUBLE_EQ(kl::ModifiedFluidVerticalSliderState::pointerFraction(10, 150, 300),
                     (300 - 180) / 300.0);
    // in the wedge at the upper right (angle at most 1 rad): read 30 higher
    EXPECT_DOUBLE_EQ(kl::ModifiedFluidVerticalSliderState::pointerFraction(60, 20, 300),
                     (300 - (20 - 30)) / 300.0);
    s.tapUp(10, 400); // below the bottom
    s.tapUp(60, 0);   // above the top
    EXPECT_EQ(sent, (std::vector<double>{0, 255}));
    // a tap that maps to the current value calls nothing
    sent.clear();
    const double y = 300 - 100.0 / 255 * 300 - 30;
    s.tapUp(10, y);
    EXPECT_TRUE(sent.empty() || std::abs(sent[0] - 100) < 1e-6);

    // dragging 40 beyond the top and back leaves 255 until the pointer returns
    sent.clear();
    int pops = 0;
    QObject::connect(&s, &kl::ModifiedFluidVerticalSliderState::popOutRequested,
                     [&](bool out) { pops += out ? 1 : -1; });
    s.dragDown();
    s.dragStart(10, 150); // fraction 0.4, nothing reported yet
    EXPECT_TRUE(sent.empty());
    s.dragUpdate(-200); // 0.4 + 0.667 > 1
    s.dragUpdate(-40);
    s.dragUpdate(40);
    EXPECT_EQ(sent.back(), 255);
    s.dragUpdate(40);
    EXPECT_LT(sent.back(), 255);
    s.dragEnd();
    EXPECT_EQ(pops, 0);
    EXPECT_EQ(s.dragPosition(), 0);
}

TEST(Painters, shapes) {
    auto tri = kl::TrianglePainter::path(QSizeF(20, 15));
    EXPECT_EQ(tri.elementAt(0), QPointF(0, 15));
    EXPECT_EQ(QPointF(tri.elementAt(1)), QPointF(10, 0));
    EXPECT_EQ(QPointF(tri.elementAt(2)), QPointF(20, 15));
    auto splash = kl::ThumbSplashPainter::path(QSizeF(60, 60));
    EXPECT_EQ(QPointF(splash.elementAt(0)), QPointF(67, 0));
    EXPECT_TRUE(splash.boundingRect().right() <= 67.01);
    EXPECT_FALSE(kl::ThumbSplashPainter::shows(0.49));
    auto half = kl::HalfPainter::path(QSizeF(90, 70));
    // the corner arcs end half way into their 10 × 10 boxes
    EXPECT_NEAR(half.boundingRect().left(), 5, 0.01);
    EXPECT_NEAR(half.boundingRect().right(), 85, 0.01);
    EXPECT_NEAR(half.boundingRect().top(), 0, 0.01);
}

// ---- waveform ----

TEST(Waveform, barsAndPlayhead) {
    std::vector<kl::WaveformBarSample> samples{
        {1.0, Qt::red}, {0.0, Qt::green}, {0.5, Qt::blue}, {0.01, Qt::red}};
    auto bars = kl::ShowWaveformLayer::bars(samples, Qt::gray, QSizeF(400, 100));
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_NEAR(bars[0].rect.width(), 74, 1e-9);
    EXPECT_NEAR(bars[0].rect.center().x(), 50, 1e-9);
    EXPECT_NEAR(bars[0].rect.height(), 2 * 47, 1e-9);
    EXPECT_EQ(bars[0].color, QColor(Qt::red));
    EXPECT_EQ(bars[1].color.alpha(), 128);       // silent: the given colour at 50 %
    EXPECT_NEAR(bars[1].rect.height(), 3, 1e-9); // reach at least 1.5
    EXPECT_EQ(bars[0].radius, 3);
    EXPECT_TRUE(kl::ShowWaveformLayer::bars({{1, Qt::red}}, Qt::gray, QSizeF(400, 100)).empty());
    EXPECT_TRUE(kl::ShowWaveformLayer::bars(samples, Qt::gray, QSizeF(0, 100)).empty());
    EXPECT_EQ(kl::ShowWaveformLayer::bars(samples, Qt::gray, QSizeF(8, 100))[0].radius, 0);

    auto g0 = kl::ShowPlayheadPainter::geometry(0, QSizeF(200, 50));
    ASSERT_TRUE(g0.remaining);
    EXPECT_EQ(*g0.remaining, QRectF(0, 0, 200, 50));
    EXPECT_EQ(g0.line, QRectF(-1, 0, 2, 50));
    auto neg = kl::ShowPlayheadPainter::geometry(-3, QSizeF(200, 50));
    EXPECT_EQ(neg.line, g0.line);
    auto g1 = kl::ShowPlayheadPainter::geometry(1.5, QSizeF(200, 50));
    EXPECT_FALSE(g1.remaining);
    EXPECT_EQ(g1.glow, QRectF(197, 0, 6, 50));
    EXPECT_TRUE(kl::ShowPlayheadPainter::geometry(0.5, QSizeF(200, 0)).drawsNothing);
}

TEST(Waveform, layerRebuildsOnlyForANewListOrColour) {
    kltest::QmlWindow w(QSize(400, 200));
    QQuickItem* view = w.loadData(R"(
import QtQuick
import "."
ShowWaveformView { width: 400; height: 100; waveformColor: "grey" }
)");
    ASSERT_TRUE(view);
    auto* layer = qobject_cast<kl::ShowWaveformLayer*>(kltest::findNamed(view, "waveform-layer"));
    ASSERT_TRUE(layer);
    auto list = std::make_shared<const std::vector<kl::WaveformBarSample>>(
        std::vector<kl::WaveformBarSample>{{1, Qt::red}, {0.5, Qt::blue}});
    layer->setSamples(list);
    w.window->grabWindow();
    const int builds = layer->buildCount();
    view->setProperty("progress", 0.5);
    w.window->grabWindow();
    EXPECT_EQ(layer->buildCount(), builds);
    layer->setSamples(list); // same object
    w.window->grabWindow();
    EXPECT_EQ(layer->buildCount(), builds);
    layer->setSamples(std::make_shared<const std::vector<kl::WaveformBarSample>>(*list));
    w.window->grabWindow();
    EXPECT_EQ(layer->buildCount(), builds + 1);
    layer->setColor(Qt::white);
    w.window->grabWindow();
    EXPECT_EQ(layer->buildCount(), builds + 2);
}

// ---- tab bar ----

TEST(TabBar, circlePositionsAndSetPage) {
    EXPECT_DOUBLE_EQ(kl::ModifiedFancyBottomNavigationState::circlePositionFor(0, 4), -1);
    EXPECT_DOUBLE_EQ(kl::ModifiedFancyBottomNavigationState::circlePositionFor(1, 4), -1.0 / 3);
    EXPECT_DOUBLE_EQ(kl::ModifiedFancyBottomNavigationState::circlePositionFor(2, 4), 1.0 / 3);
    EXPECT_DOUBLE_EQ(kl::ModifiedFancyBottomNavigationState::circlePositionFor(3, 4), 1);
    EXPECT_DOUBLE_EQ(kl::ModifiedFancyBottomNavigationState::circlePositionFor(1, 2), 1);

    kl::ScopedVirtualClock vc;
    kl::ModifiedFancyBottomNavigationState s;
    s.setTabs({kl::TabData::make("network", "Network"), kl::TabData::make("protocols", "Protocols"),
               kl::TabData::make("tools", "Tools"),
               kl::TabData::make("miniconsole", "Miniconsole")});
    s.setInitialSelection(1);
    s.firstShown();
    EXPECT_EQ(s.currentIndex(), 1);
    EXPECT_EQ(s.activeIcon(), "protocols");
    EXPECT_EQ(s.activeIconOpacity(), 1);
    std::vector<int> taps;
    QObject::connect(&s, &kl::ModifiedFancyBottomNavigationState::tabChanged,
                     [&](int i) { taps.push_back(i); });
    s.tapTab(s.tabs()[3].uniqueKey);
    EXPECT_EQ(taps, std::vector<int>{3});
    EXPECT_EQ(s.currentIndex(), 1); // only reported
    s.setPage(3);
    EXPECT_EQ(s.currentIndex(), 3);
    EXPECT_DOUBLE_EQ(s.circlePosition(), 1);
    EXPECT_EQ(s.activeIconOpacity(), 0);
    EXPECT_EQ(s.activeIcon(), "protocols");
    vc->advance(60ms);
    EXPECT_EQ(s.activeIcon(), "miniconsole");
    EXPECT_EQ(s.activeIconOpacity(), 0);
    vc->advance(179ms);
    EXPECT_EQ(s.activeIconOpacity(), 0);
    vc->advance(1ms);
    EXPECT_EQ(s.activeIconOpacity(), 1);
    s.setPage(3); // the same page fades the icon again only
    EXPECT_EQ(s.activeIconOpacity(), 0);
    vc->advance(240ms);
    EXPECT_EQ(s.activeIconOpacity(), 1);
    EXPECT_EQ(s.currentIndex(), 3);
}

// ---- list ----

TEST(List, gestures) {
    kl::ModifiedListState s;
    s.setItems({"a", "b", "c"});
    std::vector<QString> taps;
    std::vector<std::pair<bool, QString>> selects;
    QObject::connect(&s, &kl::ModifiedListState::itemTapped,
                     [&](const QVariant& v) { taps.push_back(v.toString()); });
    QObject::connect(&s, &kl::ModifiedListState::selectItemRequested,
                     [&](bool b, const QVariant& v) { selects.emplace_back(b, v.toString()); });
    s.tap(1);
    s.longPress(1); // no notifier: nothing
    EXPECT_EQ(taps, std::vector<QString>{"b"});
    EXPECT_TRUE(selects.empty());

    kl::BoolValueNotifier mode;
    s.setMultiSelectModeNotifier(&mode);
    s.setSelectedList({"c"});
    s.longPress(0); // unselected: mode on and selected in one gesture
    EXPECT_TRUE(mode.value());
    s.longPress(2); // selected: deselected
    s.tap(1);
    s.checkboxChanged(0, false);
    EXPECT_EQ(selects, (std::vector<std::pair<bool, QString>>{
                           {true, "a"}, {false, "c"}, {true, "b"}, {false, "a"}}));
    EXPECT_EQ(taps.size(), 1u);
    EXPECT_TRUE(s.multiSelectMode());

    kl::ModifiedListState empty;
    EXPECT_TRUE(empty.showsEmptyText());
    empty.setIsLoading(true);
    EXPECT_FALSE(empty.showsEmptyText());
    EXPECT_TRUE(empty.isLoading());
}

TEST(List, viewShowsRowsAndSwitchesToCheckBoxes) {
    kltest::QmlWindow w(QSize(600, 500));
    QQuickItem* list = w.loadData(R"(
import QtQuick
import Kelvora 1.0
import "."
ModifiedList {
    width: 600; height: 500
    items: ["Patch A", "Patch B"]
    subtitleOf: function(item) { return item + " universe 1" }
    multiSelectModeNotifier: BoolValueNotifier { objectName: "mode" }
    property var tapped: []
    onItemTapped: (item) => tapped.push(item)
}
)");
    ASSERT_TRUE(list);
    // The view makes its rows when it is laid out, which a loaded machine may not have done yet.
    ASSERT_TRUE(kltest::waitFor([&] { return w.find("list-subtitle-1") != nullptr; }));
    EXPECT_EQ(w.find("list-title-0")->property("text").toString(), "Patch A");
    EXPECT_EQ(w.find("list-subtitle-1")->property("text").toString(), "Patch B universe 1");
    EXPECT_EQ(w.find("list-row-0")->height(), 81);
    EXPECT_FALSE(w.find("list-empty")->isVisible());
    ASSERT_TRUE(w.click("list-title-1"));
    EXPECT_EQ(list->property("tapped").toList(), QVariantList{"Patch B"});
    EXPECT_FALSE(w.find("list-check-0")->isVisible());
    auto* mode = qobject_cast<kl::BoolValueNotifier*>(
        qvariant_cast<QObject*>(list->property("multiSelectModeNotifier")));
    ASSERT_TRUE(mode);
    mode->setValue(true);
    kltest::settle();
    EXPECT_TRUE(w.find("list-check-0")->isVisible());
    EXPECT_TRUE(w.find("list-check-1")->isVisible());
    list->setProperty("items", QVariantList{});
    kltest::settle();
    EXPECT_TRUE(w.find("list-empty")->isVisible());
    EXPECT_EQ(w.find("list-empty")->property("text").toString(), "No Results");
}

// ---- migration modal ----

class FakeMigration : public kl::MigrationModalSource {
public:
    kl::MigrationModalStatus st = kl::MigrationModalStatus::pendingUserAction;
    std::optional<kl::MigrationModalProgress> prog;
    int runs = 0, skips = 0;
    kl::MigrationModalStatus status() const override { return st; }
    std::optional<kl::MigrationModalProgress> progress() const override { return prog; }
    void runMigration() override {
        ++runs;
        set(kl::MigrationModalStatus::running);
    }
    void skipMigration() override {
        ++skips;
        set(kl::MigrationModalStatus::complete);
    }
    void set(kl::MigrationModalStatus s) {
        st = s;
        emit stateChanged();
    }
};

QFuture<bool> answer(bool v) {
    QPromise<bool> p;
    p.start();
    p.addResult(v);
    p.finish();
    return p.future();
}

TEST(MigrationModal, offlineShowsTheSnackAndKeepsTheChoice) {
    kl::ScopedVirtualClock vc;
    FakeMigration m;
    kl::MigrationModalState s(&m, [] { return answer(false); });
    s.firstShown();
    s.migrateData();
    EXPECT_EQ(m.runs, 0);
    EXPECT_EQ(s.snackText(),
              "Internet connection is required to start migration. Please connect and try again.");
    EXPECT_TRUE(s.showsButtons());
    vc->advance(4s);
    EXPECT_TRUE(s.snackText().isEmpty());
}

TEST(MigrationModal, progressAndCompletionCloseAfter800ms) {
    kl::ScopedVirtualClock vc;
    FakeMigration m;
    kl::MigrationModalState s(&m, [] { return answer(true); });
    int closes = 0;
    QObject::connect(&s, &kl::MigrationModalState::closeRequested, [&] { ++closes; });
    s.firstShown();
    s.migrateData();
    EXPECT_EQ(m.runs, 1);
    EXPECT_TRUE(s.showsProgress());
    EXPECT_EQ(s.progressMessage(), "Starting...");
    EXPECT_TRUE(s.progressIndeterminate());
    m.prog = kl::MigrationModalProgress{"Shows", 0, 19};
    m.set(kl::MigrationModalStatus::running);
    EXPECT_TRUE(s.progressIndeterminate());
    m.prog = kl::MigrationModalProgress{"Done", 19, 19};
    m.set(kl::MigrationModalStatus::running);
    EXPECT_FALSE(s.progressIndeterminate());
    EXPECT_DOUBLE_EQ(s.progressFraction(), 1.0);
    m.set(kl::MigrationModalStatus::complete);
    EXPECT_TRUE(s.showsComplete());
    vc->advance(799ms);
    EXPECT_EQ(closes, 0);
    vc->advance(1ms);
    EXPECT_EQ(closes, 1);
}

TEST(MigrationModal, skipNeedsConfirmation) {
    kl::ScopedVirtualClock vc;
    FakeMigration m;
    kl::MigrationModalState s(&m, [] { return answer(true); });
    s.firstShown();
    s.skip();
    EXPECT_TRUE(s.confirmingSkip());
    s.goBack();
    EXPECT_EQ(m.skips, 0);
    EXPECT_TRUE(s.showsButtons());
    s.skip();
    s.confirmSkip();
    EXPECT_EQ(m.skips, 1);
    EXPECT_TRUE(s.showsComplete());
}

TEST(MigrationModal, viewIsNotDismissibleAndTheWaitEndsAfterClosing) {
    kltest::QmlWindow w;
    kl::ScopedVirtualClock vc;
    FakeMigration m;
    QFuture<void> done = kl::showMigrationModal(nullptr, &m, [] { return answer(true); });
    kltest::settle();
    ASSERT_EQ(w.host->openDialogs().size(), 1);
    EXPECT_EQ(w.find("migration-title")->property("text").toString(), "Data Sync");
    w.clickAt(QPointF(3, 3));
    QTest::keyClick(w.window.get(), Qt::Key_Escape);
    kltest::settle();
    EXPECT_EQ(w.host->openDialogs().size(), 1);
    ASSERT_TRUE(w.click("migration-skip"));
    ASSERT_TRUE(w.click("migration-go-back"));
    EXPECT_EQ(m.skips, 0);
    ASSERT_TRUE(w.click("migration-skip"));
    ASSERT_TRUE(w.click("migration-confirm-skip"));
    EXPECT_TRUE(w.find("migration-complete")->isVisible());
    EXPECT_FALSE(done.isFinished());
    vc->advance(800ms);
    kltest::settle();
    EXPECT_TRUE(done.isFinished());
    EXPECT_EQ(w.host->openDialogs().size(), 0);
}

// ---- colours, styles, decorations ----

TEST(Decorations, coloursStylesAndLayoutHelpers) {
    EXPECT_EQ(KLColors::blue, QColor(31, 140, 249));
    EXPECT_EQ(KLColors::transparentBackground.alpha(), 0x66);
    EXPECT_EQ(KLColors::helpColor("device-list"), KLColors::orange);
    EXPECT_EQ(KLColors::helpColor("unknown"), KLColors::darkBlue);
    EXPECT_EQ(KLColors::blueSwatch().at(50).alpha(), 255);
    EXPECT_EQ(KLColors::blueSwatch().at(500).alpha(), 128);
    EXPECT_EQ(KLColors::miniconsoleCyanOn().alpha(), 230);
    EXPECT_EQ(KLColors::blueMaterial().primary, QColor(0x3A, 0xA8, 0xE4));

    EXPECT_TRUE(kl::isWideDesktop(900));
    EXPECT_FALSE(kl::isWideDesktop(899.5));
    EXPECT_EQ(kl::desktopConstrainedWidth(1400), 1100);
    EXPECT_EQ(kl::desktopConstrainedWidth(800), 800);

    EXPECT_DOUBLE_EQ(kl::KLTextStyles::appBarTitleScale(100, 200), 1.0);  // fits
    EXPECT_DOUBLE_EQ(kl::KLTextStyles::appBarTitleScale(250, 200), 0.8);  // shrinks
    EXPECT_DOUBLE_EQ(kl::KLTextStyles::appBarTitleScale(1000, 200), 0.7); // 14 points, cut
    EXPECT_EQ(kl::KLTextStyles::boldWhite.size, 24);
    EXPECT_EQ(kl::KLTextStyles::boldWhite.weight, 200);
    EXPECT_EQ(kl::KLTextStyles::timelineBold.color, QColor(0xDB, 0xF6, 0xFF));
    EXPECT_FALSE(kl::KLTextStyles::genericButton.color.has_value());

    auto d = kl::KLBoxDecorations::buildBackgroundGradient(kl::KLGradients::mainMenuGradient());
    EXPECT_TRUE(d.shadows.isEmpty());
    ASSERT_TRUE(d.gradient);
    EXPECT_EQ(d.gradient->begin, QPointF(1, -1));
    EXPECT_EQ(d.gradient->stops.back().second, QColor(0x4D, 0x06, 0xE3));
    auto strip = kl::KLBoxDecorations::buildDeviceNameBottomRadius(KLColors::blue);
    EXPECT_EQ(strip.bottomLeft, 24);
    EXPECT_EQ(strip.topLeft, 0);
    ASSERT_EQ(strip.shadows.size(), 1);
    EXPECT_EQ(strip.shadows[0].blurRadius, 2);
}

TEST(Decorations, bundledFaceServesTheTextFamily) {
    kltest::prepareQml();
    EXPECT_TRUE(kl::loadApplicationFonts());
    EXPECT_EQ(kl::resolvedTextFamily(), "Cantarell");
    QFontInfo info(kl::KLTextStyles::timeline.font());
    EXPECT_EQ(info.family(), "Cantarell");
    EXPECT_FALSE(kl::OrvanIcons::icon("close").isEmpty());
}

// The start loads the bundled faces on a thread of its own and waits for them before its first
// QML: once waited for, the text family resolves to the bundled face as when loaded in place.
TEST(Decorations, bundledFacesLoadedOnTheirThreadServeTheTextFamily) {
    kl::startLoadingApplicationFonts();
    const bool onThread = kl::applicationFontsLoading();
    EXPECT_TRUE(kl::loadApplicationFonts());
    EXPECT_FALSE(kl::applicationFontsLoading());
    EXPECT_EQ(kl::resolvedTextFamily(), "Cantarell");
    EXPECT_EQ(QFontInfo(kl::KLTextStyles::timeline.font()).family(), "Cantarell");
    // A second start after the fonts are in starts nothing.
    kl::startLoadingApplicationFonts();
    EXPECT_FALSE(kl::applicationFontsLoading());
    if (!onThread) GTEST_SKIP() << "the fonts were loaded earlier in this process";
}

// Emoji in a name, in the text family, are drawn from the colour emoji font, not as boxes.
TEST(Decorations, emojiInTheTextFamilyComeFromTheEmojiFont) {
    kltest::prepareQml();
    ASSERT_TRUE(kl::loadApplicationFonts());
    QTextLayout layout(QStringLiteral("Stage \U0001F389"), kl::KLTextStyles::timeline.font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    bool emojiDrawn = false;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        if (run.rawFont().familyName() != QLatin1String(kl::kEmojiFamily)) continue;
        for (quint32 glyph : run.glyphIndexes())
            emojiDrawn = emojiDrawn || glyph != 0;
    }
    EXPECT_TRUE(emojiDrawn);
}

TEST(Decorations, qmlSingletonsAndChipAndAppBarTitle) {
    kltest::QmlWindow w(QSize(500, 300));
    QQuickItem* root = w.loadData(R"(
import QtQuick
import Kelvora 1.0
import "."
Item {
    width: 500; height: 300
    property color blue: KLColors.blue
    property int headerSize: KLTextStyles.header.font.pixelSize
    property color help: KLColors.helpColor("patch-list")
    KLChoiceChip { objectName: "chipOn"; label: "DMX"; selected: true }
    KLChoiceChip { objectName: "chipOff"; y: 40; label: "DMX"; selected: false }
    KLAppBarTitle { objectName: "bar"; y: 80; width: 120; text: "A rather long page title here" }
    KLDecoratedBox { y: 120; width: 100; height: 50
        decoration: KLBoxDecorations.buildBackgroundGradient(KLGradients.mainMenuGradient) }
    DesktopConstrained { objectName: "dc"; y: 200; width: 500; height: 20; maxWidth: 300
        Rectangle { objectName: "dcChild"; anchors.fill: parent } }
}
)");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->property("blue").value<QColor>(), KLColors::blue);
    EXPECT_EQ(root->property("headerSize").toInt(), 20);
    EXPECT_EQ(root->property("help").value<QColor>(), KLColors::purple);
    EXPECT_EQ(w.find("chipOn")->property("color").value<QColor>(), KLColors::blue);
    EXPECT_EQ(w.find("chipOff")->property("color").value<QColor>(), KLColors::greyListItem);
    const double scale = w.find("app-bar-title")->property("scale").toDouble();
    EXPECT_GE(scale, 0.7);
    EXPECT_LT(scale, 1.0);
    QQuickItem* child = w.find("dcChild");
    EXPECT_EQ(child->width(), 300);
    EXPECT_EQ(child->mapToScene({0, 0}).x(), 100);
}

TEST(ValueBlocs, setEventsBecomeTheState) {
    kl::DoubleValueBLoC d;
    EXPECT_EQ(d.state(), 0.0);
    d.add(0.5);
    EXPECT_EQ(d.state(), 0.5);
    kl::IntValueBLoC i;
    std::vector<int> seen;
    QObject::connect(&i, &kl::IntValueBLoC::stateChanged, [&](int v) { seen.push_back(v); });
    i.add(7);
    EXPECT_EQ(seen, std::vector<int>{7});
}

} // namespace
