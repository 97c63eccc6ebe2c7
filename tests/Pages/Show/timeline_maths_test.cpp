// The timeline's numbers as tables: card widths and the row box at a zoom, the playhead, the
// player bar's time text, the range slider's window as it is moved, scrolled and follows the
// show's length; and the shared view state (zoom, selections, drag mode).
#include "Pages/Show/Timeline/timeline_layout.h"
#include "Pages/Show/Timeline/timeline_row_cards.h"
#include "Pages/Show/configure_show.h"
#include "Pages/Show/show_list.h"
#include "Pages/Show/single_show_page.h"
#include "Providers/views/timeline_ui_providers.h"

#include <QAbstractItemModelTester>
#include <cmath>
#include <gtest/gtest.h>

using namespace kl;
using namespace kl::timeline;

namespace {

TEST(TimelineLayout, CardsRowsAndThePlayheadFollowTheZoom) {
    struct Card {
        int duration, total;
        double zoom, width;
    };
    for (auto c : {Card{1000, 4000, 1, 300}, Card{1000, 4000, 0.5, 600}, Card{150, 4000, 1, 45},
                   Card{4000, 4000, 1, 1200}, Card{500, 0, 1, 1200 * 500.0}})
        EXPECT_DOUBLE_EQ(cardWidth(1200, c.duration, c.total, c.zoom), c.width) << c.duration;
    EXPECT_TRUE(isNarrowCard(45));
    EXPECT_FALSE(isNarrowCard(60));

    EXPECT_DOUBLE_EQ(rowBoxWidth(1280, 1), 1280);
    EXPECT_DOUBLE_EQ(rowBoxWidth(1280, 0.5), 2560);
    EXPECT_DOUBLE_EQ(rowBoxHeight(1, 720), 240); // never below a third of the page
    EXPECT_DOUBLE_EQ(rowBoxHeight(3, 720), 450);

    EXPECT_FALSE(playheadX(0, 0, 1, 1001).has_value());
    EXPECT_DOUBLE_EQ(*playheadX(0.5, 0, 1, 1001), 500);
    EXPECT_DOUBLE_EQ(*playheadX(0.25, 0.25, 0.5, 1001), 0);
    // Scrolled halfway at zoom 0.5: a quarter of the way through the rows.
    EXPECT_DOUBLE_EQ(scrollFraction(640, 0, 1280, 1280), 0.25);
    EXPECT_DOUBLE_EQ(scrollFraction(0, 0, 0, 0), 0);

    struct Time {
        double seconds;
        const char* text;
    };
    for (auto t : {Time{0, "0:00"}, Time{59.9, "0:59"}, Time{60, "1:00"}, Time{605, "10:05"},
                   Time{3600, "60:00"}, Time{90.5, "1:30"}})
        EXPECT_EQ(playerTimeText(t.seconds), t.text) << t.seconds;
    EXPECT_EQ(titleInset(QString(15, 'a')), 0);
    EXPECT_EQ(titleInset(QString(16, 'a')), 50);
}

// The rows of a slider test: 1280 px visible; the full width follows the zoom.
struct Rows {
    bool reportsResize = false;
    double zoom = 1;
    double pixels = 0;
    std::vector<double> jumps;
    SliderModel model{
        SliderModel::Rows{.pixels = [this] { return pixels; },
                          .maxExtent = [this] { return 1280 / zoom - 1280; },
                          .viewport = [] { return 1280.0; },
                          .jumpTo =
                              [this](double px) {
                                  jumps.push_back(px);
                                  pixels = px;
                                  model.onScrolled(); // the rows report the jump at once
                              },
                          .setZoom =
                              [this](double z) {
                                  if (!std::isfinite(z) || !(z > 0) || z == zoom) return;
                                  zoom = z;
                                  // As the page does: the rows' new width is reported as a
                                  // change of size, after a shrink pulls them back in.
                                  if (reportsResize) {
                                      pixels = std::min(pixels, 1280 / zoom - 1280);
                                      model.onResized();
                                  }
                              },
                          .publish = {}}};
    Window window() const { return *model.window(); }
};

TEST(TimelineSlider, WindowsZoomAndScrollTheRows) {
    Rows r;
    r.model.showChanged(60000);
    EXPECT_EQ(r.window(), (Window{0, 60000}));
    EXPECT_DOUBLE_EQ(r.zoom, 1);
    EXPECT_DOUBLE_EQ(r.pixels, 0);

    // A quarter of the full width, measured at the zoom in force when applied.
    EXPECT_TRUE(r.model.updateRange({15000, 60000}));
    EXPECT_DOUBLE_EQ(r.zoom, 0.75);
    EXPECT_DOUBLE_EQ(r.jumps.back(), 1280 * 0.25);
    EXPECT_EQ(r.window(), (Window{15000, 60000}));

    // Outside the show (not forced) is ignored, so the pan handle cannot push past an end.
    EXPECT_FALSE(r.model.updateRange({-1, 44999}));
    EXPECT_FALSE(r.model.pan({15000, 60000}, 100, 1280));
    EXPECT_EQ(r.window(), (Window{15000, 60000}));
    EXPECT_FALSE(r.model.updateRange({NAN, 100}));
}

TEST(TimelineSlider, ScrollingByHandMovesTheWindow) {
    Rows r;
    r.model.showChanged(60000);
    r.model.updateRange({0, 30000});
    EXPECT_DOUBLE_EQ(r.zoom, 0.5);
    r.pixels = 1280; // the far right of a row box two screens wide
    r.model.onScrolled();
    EXPECT_EQ(r.window(), (Window{30000, 60000}));
}

// The new zoom's width reaches the slider while the window is being applied: the rows are put
// under the new window, not the one it replaces, and by hand they take it on from there.
TEST(TimelineSlider, TheRowsStandUnderTheWindowJustApplied) {
    Rows r;
    r.reportsResize = true;
    r.model.showChanged(60000);
    r.model.updateRange({30000, 60000});
    EXPECT_EQ(r.window(), (Window{30000, 60000}));
    EXPECT_DOUBLE_EQ(r.pixels, 1280);    // the end of a box two screens wide
    r.model.updateRange({20000, 60000}); // the box shrinks, and the rows are pulled in first
    EXPECT_EQ(r.window(), (Window{20000, 60000}));
    EXPECT_DOUBLE_EQ(r.pixels, 20000.0 / 60000 * 1280 / r.zoom);
    r.pixels = 0;
    r.model.onScrolled();
    EXPECT_EQ(r.window(), (Window{0, 40000}));
}

TEST(TimelineSlider, FollowsTheShowsLength) {
    struct Case {
        Window before;
        int total;
        Window after;
        double zoom; // expected zoom afterwards (0: unchanged from before)
    };
    const Case cases[] = {
        {{0, 60000}, 64000, {0, 64000}, 1},
        {{10000, 40000}, 64000, {10000, 40000}, 30000.0 / 64000},
        {{30000, 50000}, 20000, {20000, 20000}, 0},
    };
    for (const auto& c : cases) {
        Rows r;
        r.model.showChanged(60000);
        r.model.updateRange(c.before);
        const double zoomBefore = r.zoom;
        r.model.showChanged(c.total);
        EXPECT_EQ(r.window(), c.after) << c.total;
        EXPECT_DOUBLE_EQ(r.zoom, c.zoom == 0 ? zoomBefore : c.zoom) << c.total;
    }
    // Shrunk to [20000, 20000]: the rows scroll to their end.
    Rows r;
    r.model.showChanged(60000);
    r.model.updateRange({30000, 50000});
    const double fullWidth = 1280 / r.zoom;
    r.model.showChanged(20000);
    EXPECT_DOUBLE_EQ(r.jumps.back(), fullWidth);
}

TEST(TimelineSlider, ThePanHandleShowsOnlyForAPartOfTheShow) {
    Rows r;
    r.model.showChanged(60000);
    EXPECT_FALSE(r.model.panHandle({0, 60000}, 1280).has_value());
    const auto h = r.model.panHandle({0, 30000}, 1280);
    ASSERT_TRUE(h.has_value());
    EXPECT_DOUBLE_EQ(h->width, 0.5 * 1280 * 0.8);
    // Dragging it to the left past 0 leaves the window where it was; to the right moves it.
    EXPECT_FALSE(r.model.pan(r.window(), -200, 1280));
    r.model.updateRange({0, 30000});
    EXPECT_TRUE(r.model.pan({0, 30000}, 128, 1280));
    EXPECT_EQ(r.window(), (Window{6000, 36000}));
}

// ---- the shared view state ----

FramePtr scene(int id, int row, int index, int duration = 1000) {
    auto e = Effect::make(id, "E", "sliders", ChannelUpdates{{"Dimmer", 10}}, duration);
    auto f = std::make_shared<TimelineFrameData>(id, "S", e, false, index, duration);
    f->rowId = row;
    return f;
}

TEST(TimelineUiState, ZoomSelectionsAndDragMode) {
    TimelineZoomNotifier zoom;
    for (double bad : {0.0, -1.0, double(NAN), double(INFINITY)})
        EXPECT_FALSE(zoom.setZoom(bad)) << bad;
    EXPECT_TRUE(zoom.setZoom(0.3));
    EXPECT_FALSE(zoom.setZoom(0.30000000001)); // equal to 10 significant digits
    EXPECT_TRUE(zoom.setZoom(0.3000001));

    TimelineSelectionsNotifier s;
    const auto a = scene(1, 7, 2), b = scene(2, 3, 5), c = scene(3, 7, 0);
    s.addFrame(a);
    s.addFrame(a);
    EXPECT_EQ(s.count(), 2);
    s.removeFrame(*a);
    EXPECT_EQ(s.count(), 0);
    s.addFrame(a);
    s.addFrame(b);
    s.addFrame(c);
    s.sort();
    ASSERT_EQ(s.count(), 3);
    EXPECT_EQ(s.frames()[0], b);
    EXPECT_EQ(s.frames()[1], c);
    EXPECT_EQ(s.frames()[2], a);
    // Field by field: a scene whose duration changed after it was picked no longer matches.
    auto longer = a->copy();
    longer->duration = 1500;
    EXPECT_FALSE(s.contains(*longer));
    s.removeFrame(*longer);
    EXPECT_EQ(s.count(), 3);
    EXPECT_TRUE(s.clear().empty());

    TimelineFlagNotifier dragMode(true);
    EXPECT_FALSE(dragMode.toggle());
    EXPECT_TRUE(dragMode.toggle());
}

TEST(TimelineTexts, SubtitlesOrderAndSceneLengths) {
    struct Sub {
        int ms;
        const char* text;
    };
    for (auto c : {Sub{0, "New!"}, Sub{500, "0.50 seconds"}, Sub{1000, "1 second"},
                   Sub{1500, "2 seconds"}, Sub{4000, "4 seconds"}, Sub{90000, "2 minutes"}})
        EXPECT_EQ(showListSubtitle(c.ms), c.text) << c.ms;
    std::vector<ShowPreviewData> shows{
        {1, "beta", 0, {}}, {2, "Alpha", 0, {}}, {3, "alpha2", 0, {}}};
    const auto sorted = sortedShowPreviews(shows);
    EXPECT_EQ(sorted[0].name, "Alpha");
    EXPECT_EQ(sorted[1].name, "alpha2");
    EXPECT_EQ(sorted[2].name, "beta");

    struct Len {
        double seconds;
        const char* text;
    };
    for (auto c : {Len{1, "1.0"}, Len{2.5, "2.5"}, Len{0.5, "0.5"}, Len{0.025, "0.025"}})
        EXPECT_EQ(sceneLengthText(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(groupFixtureCountText(0), "0 fixture.");
    EXPECT_EQ(groupFixtureCountText(1), "1 fixture.");
    EXPECT_EQ(groupFixtureCountText(2), "2 fixtures.");
}

TEST(TimelineCards, ColoursOfBasicAndFadeCards) {
    auto red =
        Effect::make(0, "R", "color", ChannelUpdates{{"color", 0}, {"brightness", 50}}, 1000);
    EXPECT_EQ(sceneColor(red.get()), QColor::fromHslF(0, 1, 0.5));
    auto plain = Effect::make(0, "P", "sliders", ChannelUpdates{{"Dimmer", 10}}, 1000);
    EXPECT_EQ(sceneColor(plain.get()), QColor(Qt::black));

    auto fade = Effect::make(0, "F", "fade", ChannelUpdates{}, 1000);
    // The first scene of a row without its own from-look fades from black.
    const FadeLook first = fadeLook(*fade, nullptr, red.get());
    EXPECT_EQ(first.from, QColor::fromHslF(0, 1, 0));
    EXPECT_EQ(first.text, QColor(Qt::white));
    auto full =
        Effect::make(0, "W", "color", ChannelUpdates{{"color", 0}, {"brightness", 100}}, 1000);
    EXPECT_EQ(fadeLook(*fade, full.get(), nullptr).text, QColor(Qt::black));
}

} // namespace

// A row's entries in view follow the window: each window holds exactly the scenes whose time
// overlaps it, whatever window came before; an edit of the same scenes keeps the window; runs
// of narrow scenes are one whole strip, made and split again only in view.
TEST(TimelineRowCardsModel, TheModelHoldsTheEntriesOverlappingTheWindow) {
    TimelineRowCards cards;
    QAbstractItemModelTester tester(&cards, QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<int> names(100);
    std::vector<double> shares(100, 0.01); // 100 scenes of 1% of the show each
    for (int i = 0; i < 100; ++i)
        names[std::size_t(i)] = i;
    bool narrowFrom40 = false; // scenes 40..59 too narrow for cards
    int made = 0;
    const auto source = [&] {
        TimelineRowCards::Source s;
        s.shares = shares;
        s.narrow = [&](int i) { return narrowFrom40 && i >= 40 && i < 60; };
        s.card = [&](int i) {
            ++made;
            return QVariantMap{{"key", QString::number(i)},
                               {"fraction", shares[std::size_t(i)]},
                               {"name", names[std::size_t(i)]}};
        };
        s.strip = [&](int i, int j) {
            ++made;
            return QVariantMap{{"key", QStringLiteral("strip%1").arg(i)}, {"name", -j}};
        };
        return s;
    };
    cards.setSource(source());
    const auto shown = [&] {
        std::vector<int> out;
        for (int r = 0; r < cards.rowCount(); ++r)
            out.push_back(cards.data(cards.index(r), TimelineRowCards::ModelDataRole)
                              .toMap()["name"]
                              .toInt());
        return out;
    };
    const auto range = [](int a, int b) {
        std::vector<int> v;
        for (int i = a; i < b; ++i)
            v.push_back(i);
        return v;
    };
    const struct {
        double from, to;
        int first, last;
    } windows[] = {
        // Overlapping moves either way, jumps, the two ends, a window inside one card.
        {0, 1, 0, 100},        {0.105, 0.195, 10, 20}, {0.155, 0.245, 15, 25},
        {0.055, 0.175, 5, 18}, {0.705, 0.795, 70, 80}, {-1, 0.001, 0, 1},
        {0.995, 2, 99, 100},   {0.205, 0.206, 20, 21}, {0.305, 0.345, 30, 35},
    };
    for (const auto& w : windows) {
        cards.setWindow(w.from, w.to);
        EXPECT_EQ(shown(), range(w.first, w.last)) << w.from << ".." << w.to;
    }
    // A scroll within the same scenes makes nothing.
    made = 0;
    cards.setWindow(0.306, 0.344);
    EXPECT_EQ(made, 0);
    // A scene renamed: the same window, its new name.
    names[32] = 320;
    cards.setSource(source());
    EXPECT_EQ(shown(), (std::vector<int>{30, 31, 320, 33, 34}));
    // A scene grown to a tenth of the show: the ones after it move out of this window.
    shares[30] = 0.1;
    cards.setSource(source());
    EXPECT_EQ(shown(), (std::vector<int>{30}));
    shares[30] = 0.01;
    cards.setSource(source());

    // Zoomed out until 40..59 are too narrow: a window into the run shows the whole strip,
    // and only the window's entries are made.
    narrowFrom40 = true;
    made = 0;
    cards.setWindow(0.375, 0.455, true);
    EXPECT_EQ(shown(), (std::vector<int>{37, 38, 39, -60}));
    EXPECT_EQ(made, 4);
    cards.setWindow(0.505, 0.615);
    EXPECT_EQ(shown(), (std::vector<int>{-60, 60, 61}));
    // Zoomed in again: cards where the strip was.
    narrowFrom40 = false;
    cards.setWindow(0.505, 0.615, true);
    EXPECT_EQ(shown(), range(50, 62));

    // An empty row's page-wide slot is always in view.
    TimelineRowCards::Source empty;
    empty.wholeRow = QVariantMap{{"key", "empty"}, {"width", 1280}};
    cards.setSource(empty);
    EXPECT_EQ(cards.rowCount(), 1);
}
