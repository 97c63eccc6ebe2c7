// The "Test" slider of a channel card on the profile page, dragged with the mouse on the
// window: the application's engine on 127.0.0.1 broadcasts to 127.0.0.3, where a fake node
// listens on a real UDP socket. The dragged channel lands at the test start address plus its
// number, the other channels stay dark, and closing the page takes the value off the wire.
#include "Pages/Profiles/edit_profile_page.h"
#include "Providers/auth_provider.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/network/loopback_engine_test.h"

#include <QQuickItem>
#include <QTest>

#include "support/page_view.h"

using namespace kl;
using namespace std::chrono_literals;
using kltest::FakeNode;

namespace {

class ProfileTestSlider : public kltest::LoopbackEngineTest {
protected:
    void SetUp() override {
        LoopbackEngineTest::SetUp();
        auto user = std::make_shared<CurrentUserIdNotifier>();
        user->setUserId("u1");
        container->overrideValue(currentUserIdProvider, user);
        startEngine();
    }
    // The wire as the node saw it last, for universe 0.
    QByteArray wire(FakeNode& node) {
        pump(100ms);
        node.settle(50);
        return lastFrame(node, 0);
    }
};

QList<QQuickItem*> sliders(QQuickItem* root) {
    QList<QQuickItem*> out;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        if (i->objectName() == "testSlider" && i->isVisible()) out << i;
        for (QQuickItem* c : i->childItems())
            walk(c);
    };
    walk(root);
    return out;
}

// Presses on the slider's handle, drags it to the top of the track in small steps and lets go.
void dragToTop(QQuickItem* slider) {
    QQuickWindow* w = slider->window();
    auto* handle = slider->property("handle").value<QQuickItem*>();
    ASSERT_TRUE(handle);
    const QPoint from =
        handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
    const QPoint to = slider->mapToScene(QPointF(slider->width() / 2, 0)).toPoint();
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 10; ++i) {
        QTest::mouseMove(w, from + (to - from) * i / 10);
        QTest::qWait(10);
    }
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
}

} // namespace

TEST_F(ProfileTestSlider, ADraggedSliderDrivesItsChannelUntilThePageCloses) {
    FakeNode node(kltest::kEngineBroadcast);
    ASSERT_TRUE(node.bound);
    Fixture fixture = Fixture::empty();
    fixture.name = "Spot";
    auto profile = createBlankFixtureProfile(3);
    profile.id = 5;
    profile.name = "Spot 3ch";
    // View mode: nothing can be changed, but the sliders still drive the fixture.
    auto* state = new EditProfilePageState(*container, fixture, profile, EditProfileMode::view,
                                           {[](const QString&) {}, [](auto) {}});
    auto view = std::make_unique<kltest::PageView>(
        QStringLiteral("qrc:/Pages/Profiles/EditFixtureProfilePage.qml"), state, container.get());
    ASSERT_TRUE(view->page);
    ASSERT_TRUE(kltest::waitFor([&] { return state->hasProfile(); }, 2000));
    state->channelList()->setTestStartAddress(10);

    // The last card is below the fold: scroll the list to its end, as a flick would.
    QQuickItem* list = kltest::findItem(view->page, "channelList");
    ASSERT_TRUE(list);
    list->setProperty("contentY", list->property("contentHeight").toDouble() - list->height());
    kltest::waitFor([] { return false; }, 60);
    const auto all = sliders(view->page);
    ASSERT_EQ(all.size(), 3);
    dragToTop(all[2]);
    EXPECT_EQ(state->channelList()->card(2)->testValue(), 255);

    QByteArray frame = wire(node);
    ASSERT_FALSE(frame.isEmpty()) << "no ArtDmx for universe 0";
    EXPECT_EQ(kltest::slotOf(frame, 12), 255) << "address 10 + channel 3 - 1";
    EXPECT_EQ(kltest::slotOf(frame, 10), 0);
    EXPECT_EQ(kltest::slotOf(frame, 11), 0);
    EXPECT_EQ(kltest::slotOf(frame, 3), 0);
    view->grab("profile_test_slider.png");

    // The page goes (the navigator's pop deletes it with its state): the value goes too.
    view.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(container->read(dmxOutputProvider)->sourceHasOutput(DmxSource::test));
    frame = wire(node);
    ASSERT_FALSE(frame.isEmpty());
    EXPECT_EQ(kltest::slotOf(frame, 12), 0);
}
