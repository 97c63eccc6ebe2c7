// The whole-application harness itself: the application starts signed in on a fresh
// database, its engine polls the test's node and a value written to the output reaches it; a
// click of the real mouse reaches the window.
#include "Controllers/Helpers/app_navigator.h"
#include "Pages/Root/kelvora_app.h"
#include "Providers/core/state_container.h"
#include "Providers/network/dmx_output_provider.h"
#include "support/whole_app.h"

#include <QFile>

namespace kltest {
namespace {

class WholeApp : public WholeAppTest {};

TEST_F(WholeApp, StartsSignedInAndItsEngineReachesTheTestsNode) {
    ASSERT_TRUE(startApp()) << startError().toStdString();
    EXPECT_EQ(app().navigator()->currentName(), "home");
    EXPECT_TRUE(QFile::exists(homePath() + "/Documents/kelvora.db"));
    EXPECT_EQ(node().pollerAddress(), WireNode::ipv4Of("127.0.0.1"));
    auto output = container().read(kl::dmxOutputProvider);
    output->setValue(kl::DmxSource::manual, 2, 7, 99);
    output->flush();
    ASSERT_TRUE(waitForFrames(
        [](const WireRecording& r) {
            for (const auto& f : r)
                if (f.universe == 2 && f.slot(7) == 99) return true;
            return false;
        },
        5000));
    const WireFrame f = node().framesFor(2).back();
    EXPECT_EQ(f.sender, WireNode::ipv4Of("127.0.0.1"));
    EXPECT_EQ(f.port, 6454);
    EXPECT_NE(f.sequence, 0);
    EXPECT_GE(f.data.size(), 7);
}

} // namespace
} // namespace kltest
