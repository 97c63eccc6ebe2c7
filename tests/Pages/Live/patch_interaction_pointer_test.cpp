// The patch interaction page driven as a hand drives it: mouse and touch presses, moves and
// releases sent through the window at the controls' places, for every control that is dragged
// (the faders, the hue ring and its sliders, the pan and tilt pad) and the palette. What the
// drags set is read back from the ArtDmx the engine sends to the broadcast address on loopback.
#include "Pages/Patch/Controls/patch_interaction_page.h"

#include "Controllers/Helpers/preferences.h"
#include "Controllers/LiveControl/colour_wheel_maths.h"
#include "Controllers/Network/engine_isolate_entrypoint.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Views/Widgets/dmx_fader.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPointingDevice>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "Controllers/Network/network_test_support.h"
#include "Pages/Live/live_test_support.h"
#include "support/page_view.h"
#include "support/qt_wait.h"

using namespace kl;
using namespace std::chrono_literals;
using namespace kl::live_test;

namespace {

const QString kBroadcast = QStringLiteral("127.0.0.3");

// Presses, moves and releases of one pointer, a mouse button or a finger, in scene points.
class Pointer {
public:
    Pointer(QQuickWindow& window, bool touch) : _window(window), _touch(touch) {}
    void press(QPoint p) {
        if (_touch)
            QTest::touchEvent(&_window, device()).press(0, p, &_window);
        else
            QTest::mousePress(&_window, Qt::LeftButton, Qt::NoModifier, p);
        QCoreApplication::processEvents();
    }
    void move(QPoint p) {
        if (_touch)
            QTest::touchEvent(&_window, device()).move(0, p, &_window);
        else
            QTest::mouseMove(&_window, p);
        QCoreApplication::processEvents();
    }
    void release(QPoint p) {
        if (_touch)
            QTest::touchEvent(&_window, device()).release(0, p, &_window);
        else
            QTest::mouseRelease(&_window, Qt::LeftButton, Qt::NoModifier, p);
        QCoreApplication::processEvents();
    }
    // Press at `from`, move there in small steps (as a hand does, well past the drag
    // threshold), release at `to`.
    void drag(QPoint from, QPoint to, int steps = 12) {
        press(from);
        for (int i = 1; i <= steps; ++i)
            move(from + (to - from) * i / steps);
        release(to);
    }
    void tap(QPoint p) {
        press(p);
        release(p);
    }

private:
    static QPointingDevice* device() {
        static QPointingDevice* d = QTest::createTouchDevice();
        return d;
    }
    QQuickWindow& _window;
    bool _touch;
};

QPoint scenePoint(QQuickItem* item, QPointF local) {
    return item->mapToScene(local).toPoint();
}

QQuickItem* itemNamed(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* c : root->childItems())
        if (QQuickItem* found = itemNamed(c, name)) return found;
    return nullptr;
}

class PatchInteractionPointer : public ::testing::TestWithParam<bool> {
protected:
    ScopedVirtualClock vc;
    kltest::FakeNode broadcast{kBroadcast};
    QTemporaryDir prefsDir;
    QString savedPrefs = preferencesPath();
    ArtnetEngineProviderConfig savedConfig = artnetEngineProviderConfig();
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<kltest::PageView> view;
    PatchInteractionState* state = nullptr;

    void SetUp() override {
        ASSERT_TRUE(broadcast.bound);
        setPreferencesPath(prefsDir.filePath("prefs.ini"));
        auto& p = preferences();
        p.setValue("engine-bind-address", kWorker);
        p.setValue("engine-port", int(kltest::kTestPort));
        p.setValue("engine-broadcast-address", kBroadcast);
        auto& config = artnetEngineProviderConfig();
        config.spawner = spawnEngineInline;
        config.networkInfo = [] { return std::make_shared<LoopbackNetworkInfo>(); };
        config.connectivity = false;
        container = std::make_unique<ProviderContainer>();
        container->read(artnetEngineProvider);
        pump(200ms);

        // Two heads: the shared faders drive both, each section its own.
        auto a = fixture(1, "Head Left", 0, 1, {"Dimmer", "Red", "Green", "Blue", "Pan", "Tilt"});
        auto b = fixture(2, "Head Right", 0, 11, {"Dimmer", "Red", "Green", "Blue", "Pan", "Tilt"});
        std::vector<FixturePtr> fixtures{a, b};
        FixtureGroup group(3, "Heads", fixtures, buildCommonChannelListFromFixtureList(fixtures),
                           1);
        auto* host = new PatchInteractionPageHost;
        host->setState(std::make_unique<PatchInteractionState>(*container, group));
        view =
            std::make_unique<kltest::PageView>("qrc:/Pages/Patch/Controls/PatchInteractionPage.qml",
                                               QVariantMap{{"host", QVariant::fromValue(host)}});
        ASSERT_TRUE(view->page);
        host->setParent(view->page);
        state = host->state();
        settle();
    }
    void TearDown() override {
        view.reset();
        container.reset();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        artnetEngineProviderConfig() = savedConfig;
        setPreferencesPath(savedPrefs);
    }
    void pump(std::chrono::milliseconds total) {
        for (auto t = 0ms; t < total; t += 1ms) {
            QCoreApplication::processEvents();
            vc->advance(1ms);
        }
        QCoreApplication::processEvents();
    }
    // Lets the page open what it opens after its first frame, then forgets what was sent.
    void settle() {
        pump(50ms);
        broadcast.settle(30);
        broadcast.received.clear();
    }
    std::vector<QByteArray> frames() const {
        std::vector<QByteArray> out;
        for (const auto& d : broadcast.received)
            if (d.data().startsWith(QByteArray("Art-Net\0\x00\x50", 10)) &&
                kltest::universeOf(d.data()) == 0)
                out.push_back(d.data());
        return out;
    }
    // The last ArtDmx of universe 0 on the wire; zeros when none came, so the checks fail.
    QByteArray output() {
        pump(30ms);
        broadcast.settle(30);
        const auto all = frames();
        if (all.empty()) ADD_FAILURE() << "no ArtDmx for universe 0";
        return all.empty() ? QByteArray(530, 0) : all.back();
    }
    QQuickItem* item(const QString& name) {
        QQuickItem* i = itemNamed(view->page, name);
        EXPECT_TRUE(i) << name.toStdString();
        return i;
    }
    Pointer pointer() { return Pointer(view->window, GetParam()); }
    void showTab(int tab) {
        state->setTab(tab);
        settle();
    }

    // Drags the fader from its thumb to the level `target` in steps, checking that the fader
    // stays the same object; answers the level the last position stands for.
    double dragFader(QQuickItem* fader, double target) {
        QQuickItem* track = fader->findChild<QQuickItem*>("fader-track");
        EXPECT_TRUE(track);
        if (!track) return -1;
        QQuickItem* thumbItem = fader->findChild<QQuickItem*>("fader-thumb");
        EXPECT_TRUE(thumbItem);
        if (!thumbItem) return -1;
        const double h = track->height();
        // On the thumb's lower part: at 0 that is below the track's end, where a step button
        // must not catch the press.
        const QPoint thumb =
            scenePoint(thumbItem, {thumbItem->width() / 2, thumbItem->height() * 0.85});
        const QPoint to = scenePoint(track, {track->width() / 2, (1 - target / 255) * h});
        QPointer<QQuickItem> pressed(fader);
        Pointer hand = pointer();
        hand.press(thumb);
        for (int i = 1; i <= 16; ++i) {
            hand.move(thumb + (to - thumb) * i / 16);
            EXPECT_TRUE(pressed) << "the fader under the pointer was made anew at step " << i;
        }
        hand.release(to);
        return EffectsPanelDMXSliderState::levelAtTrackPosition(track->mapFromScene(to).y(), h);
    }
};

} // namespace

TEST_P(PatchInteractionPointer, FadersFollowTheDragToTheOutput) {
    ChannelSlidersTab* tab = state->sliders();
    ASSERT_TRUE(tab);
    // A shared fader: Red of both heads.
    QQuickItem* shared = item("sharedFader-1");
    ASSERT_TRUE(shared);
    const double level = dragFader(shared, 200);
    EXPECT_NEAR(tab->sharedValue("Red"), level, 1e-9);
    EXPECT_GT(level, 180); // far from the press: the moves reached the fader
    EXPECT_EQ(item("sharedFader-1"), shared);
    QByteArray out = output();
    EXPECT_EQ(kltest::slotOf(out, 2), int(level));
    EXPECT_EQ(kltest::slotOf(out, 12), int(level));

    // A fader of the second head's section: its Blue, brought into view first.
    auto* list = qobject_cast<QQuickItem*>(view->page->findChild<QObject*>("slidersList"));
    ASSERT_TRUE(list);
    list->setProperty("contentY", list->property("contentHeight").toDouble() -
                                      list->height()); // the last section at the bottom
    QCoreApplication::processEvents();
    QQuickItem* blue = item("fader-1-3");
    ASSERT_TRUE(blue);
    const double up = dragFader(blue, 230);
    EXPECT_GT(up, 210);
    EXPECT_NEAR(tab->fixtureValue(1, 3), up, 1e-9);
    const double down = dragFader(blue, 40); // and back down, on the same fader
    EXPECT_LT(down, 60);
    EXPECT_NEAR(tab->fixtureValue(1, 3), down, 1e-9);
    out = output();
    EXPECT_EQ(kltest::slotOf(out, 14), int(down));
    EXPECT_EQ(kltest::slotOf(out, 4), 0); // the first head's Blue is its own
    view->grab(QStringLiteral("kelvora_patch_interaction_faders_dragged_%1.png")
                   .arg(GetParam() ? "touch" : "mouse"));
    kltest::expectButtonsAsWorded(view->window);
}

TEST_P(PatchInteractionPointer, TheColourWheelFollowsTheDragAndASwatchSendsOneColour) {
    showTab(1);
    ColourTab* tab = state->colour();
    ASSERT_TRUE(tab && tab->wheelOffered());
    ColourWheelPicker* picker = tab->picker();
    auto rgbOnWire = [&](const QByteArray& d) {
        return Rgb8{kltest::slotOf(d, 2), kltest::slotOf(d, 3), kltest::slotOf(d, 4)};
    };

    // Around the ring, from its right through the bottom to its left.
    QQuickItem* ring = item("hueRing");
    ASSERT_TRUE(ring);
    const double r = ring->width() / 2 - 12, c = ring->width() / 2;
    Pointer hand = pointer();
    hand.press(scenePoint(ring, {c + r, c}));
    for (int i = 1; i <= 12; ++i) {
        const double a = M_PI * i / 12;
        hand.move(scenePoint(ring, {c + r * std::cos(a), c + r * std::sin(a)}));
    }
    const QPoint end = scenePoint(ring, {c - r, c});
    hand.release(end);
    const QPointF local = ring->mapFromScene(end);
    EXPECT_NEAR(picker->hue(), ringHueAt(local.x(), local.y(), ring->width(), ring->height()),
                1e-9);
    EXPECT_EQ(rgbOnWire(output()), picker->rgb());

    // The lightness slider, dragged to its left quarter.
    QQuickItem* lightness = item("lightnessSlider");
    ASSERT_TRUE(lightness);
    const QPoint from = scenePoint(lightness, {lightness->width() * 0.8, 18});
    const QPoint to = scenePoint(lightness, {lightness->width() * 0.25, 18});
    pointer().drag(from, to);
    EXPECT_NEAR(picker->lightness(),
                sliderValueAt(lightness->mapFromScene(to).x(), lightness->width()), 1e-9);
    EXPECT_EQ(rgbOnWire(output()), picker->rgb());

    // Yellow at no lightness, then the red swatch: no frame on the way shows yellow.
    picker->setHue(60);
    picker->setLightness(0);
    EXPECT_EQ(rgbOnWire(output()), (Rgb8{0, 0, 0}));
    broadcast.received.clear();
    QQuickItem* red = item("swatch-0");
    ASSERT_TRUE(red);
    pointer().tap(scenePoint(red, {20, 20}));
    EXPECT_EQ(picker->hexText(), "#FF0000");
    EXPECT_EQ(rgbOnWire(output()), (Rgb8{255, 0, 0}));
    for (const QByteArray& f : frames())
        EXPECT_EQ(kltest::slotOf(f, 3), 0) << "a frame with green in it";
    view->grab(QStringLiteral("kelvora_patch_interaction_colour_dragged_%1.png")
                   .arg(GetParam() ? "touch" : "mouse"));

    // The dimmer fader of the tab follows a drag too.
    QQuickItem* dimmer = item("dimmerFader");
    ASSERT_TRUE(dimmer);
    const double level = dragFader(dimmer, 30);
    EXPECT_LT(level, 50);
    EXPECT_NEAR(tab->dimmer(), level, 1e-9);
    EXPECT_EQ(kltest::slotOf(output(), 1), int(level));
}

TEST_P(PatchInteractionPointer, ThePanTiltPadFollowsTheDrag) {
    showTab(2);
    PanTiltTab* tab = state->panTilt();
    ASSERT_TRUE(tab && tab->padOffered());
    QQuickItem* pad = item("panTiltPad");
    ASSERT_TRUE(pad);
    const double s = pad->width();
    const QPoint centre = scenePoint(pad, {s / 2, s / 2});
    const QPoint to = scenePoint(pad, {s * 0.2, s * 0.8}); // left and low
    pointer().drag(centre, to);
    const QPointF local = pad->mapFromScene(to);
    const PadCoordinates c = padCoordinatesAt(PadGeometry::forScreenWidth(view->page->width()),
                                              local.x() * PanTiltTab::padSize(1280) / s,
                                              local.y() * PanTiltTab::padSize(1280) / s);
    const int pan = padCoarseValue(c.horizontal), tilt = padCoarseValue(c.vertical);
    EXPECT_GT(pan, 200);
    EXPECT_LT(tilt, 60);
    EXPECT_EQ(tab->pan(), pan);
    EXPECT_EQ(tab->tilt(), tilt);
    QQuickItem* label = item("panTiltDotText");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("(%1,%2)").arg(tilt).arg(pan));
    const QByteArray out = output();
    for (int start : {1, 11}) {
        EXPECT_EQ(kltest::slotOf(out, start + 4), pan) << start;
        EXPECT_EQ(kltest::slotOf(out, start + 5), tilt) << start;
    }
    view->grab(QStringLiteral("kelvora_patch_interaction_pad_dragged_%1.png")
                   .arg(GetParam() ? "touch" : "mouse"));
    kltest::expectButtonsAsWorded(view->window);
}

INSTANTIATE_TEST_SUITE_P(MouseAndTouch, PatchInteractionPointer, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Touch" : "Mouse"; });
