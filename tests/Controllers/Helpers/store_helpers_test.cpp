/*
 * Checks how StoreHelpers decides that a legacy node is playing a recording, asks the user about
 * it and sends the stop command. The helpers reach the outside only through a set of hooks, which
 * the fixture replaces with recorders: node states go in through a map, while dialogs, bursts and
 * logouts come out as lists and a counter. The hooks are shared by the whole process, so each test
 * must put the previous ones back.
 */
#include "Controllers/Helpers/store_helpers.h"

#include "Providers/core/state_container.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using kl::LegacyShowPlayerState;
using kl::StoreHelpers;

// One recorded burst, held by value so that it can be inspected after the call has returned.
struct Sent {
    QString mac;
    std::optional<QString> ip;
    int count;
    QByteArray data;
    QString description;
};

class StoreHelpersTest : public ::testing::Test {
protected:
    // The lambdas capture this, so they must not stay installed once the fixture is gone; TearDown
    // sees to that.
    void SetUp() override {
        kl::StoreHelperHooks hooks;
        hooks.legacyShowPlayerState =
            [this](const QString& mac) -> std::optional<LegacyShowPlayerState> {
            auto it = nodes.find(mac);
            // A node missing from the map answers with no state, which is how an unknown or
            // non-legacy node looks to the helpers.
            if (it == nodes.end()) return std::nullopt;
            return it->second;
        };
        hooks.showActionDialog = [this](const kl::ActionDialogRequest& r) { dialogs.push_back(r); };
        hooks.sendArtCommandBurst = [this](const QString& mac, const std::optional<QString>& ip,
                                           int count, const QByteArray& data,
                                           const QString& description) {
            sent.push_back({mac, ip, count, data, description});
        };
        hooks.legacyLogout = [this](kl::ProviderContainer&) { ++logouts; };
        // setHooks hands back the hooks it replaces; they are kept for restoring.
        previous = StoreHelpers::setHooks(std::move(hooks));
    }
    void TearDown() override { StoreHelpers::setHooks(std::move(previous)); }

    std::map<QString, LegacyShowPlayerState> nodes;
    std::vector<kl::ActionDialogRequest> dialogs;
    std::vector<Sent> sent;
    int logouts = 0;
    kl::StoreHelperHooks previous;
};

// Both numbers count: show state must be 2, and playback may be anything but 1. So 2/3 is playing,
// while 2/1 and 1/0 are not.
TEST_F(StoreHelpersTest, PlayingMeansShowStateTwoAndPlaybackNotStopped) {
    const struct {
        int show, playback;
        bool playing;
    } cases[] = {{2, 0, true}, {2, 3, true}, {2, 1, false}, {0, 0, false}, {1, 0, false}};
    for (const auto& c : cases) {
        nodes["aa:bb:cc:dd:ee:ff"] = {c.show, c.playback, QStringLiteral("127.0.0.9")};
        EXPECT_EQ(StoreHelpers::isShowFileIsPlaying(nullptr, "aa:bb:cc:dd:ee:ff"), c.playing)
            << c.show << "/" << c.playback;
    }
    // Unknown or non-legacy node.
    EXPECT_FALSE(StoreHelpers::isShowFileIsPlaying(nullptr, "00:00:00:00:00:01"));
}

TEST_F(StoreHelpersTest, NotPlayingShowsNothing) {
    nodes["m"] = {2, 1, QStringLiteral("127.0.0.9")};
    EXPECT_FALSE(StoreHelpers::checkIfShowFileIsPlaying(nullptr, "m", Qt::red));
    EXPECT_TRUE(dialogs.empty());
    EXPECT_TRUE(sent.empty());
}

TEST_F(StoreHelpersTest, PlayingAsksAndTheActionSendsTheStopBurst) {
    nodes["m"] = {2, 0, QStringLiteral("127.0.0.9")};
    QObject page;
    // True means a recording is playing and the dialog was requested; the call does not wait for
    // the user's answer.
    EXPECT_TRUE(StoreHelpers::checkIfShowFileIsPlaying(&page, "m", QColor(Qt::darkRed)));
    ASSERT_EQ(dialogs.size(), 1u);
    const kl::ActionDialogRequest& d = dialogs[0];
    EXPECT_EQ(d.context, &page);
    EXPECT_EQ(d.title, "The Show Goes On!");
    EXPECT_EQ(d.message, "It looks like your Dravo is already playing a recording. \n\nWould you "
                         "like to stop the current show so that you can send data to your device?");
    EXPECT_EQ(d.actionLabel, "YUP!");
    EXPECT_EQ(d.closeLabel, "Cancel");
    EXPECT_EQ(d.color, QColor(Qt::darkRed));
    EXPECT_FALSE(d.onCancel); // cancelling only closes the dialog
    // Asking alone must not touch the node; the burst belongs to the dialog's action.
    EXPECT_TRUE(sent.empty());

    ASSERT_TRUE(d.action);
    d.action();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].mac, "m");
    EXPECT_EQ(sent[0].ip, std::optional<QString>("127.0.0.9"));
    EXPECT_EQ(sent[0].count, 3);
    EXPECT_EQ(sent[0].description, "Playback File Control");
    // Compares the exact bytes, so added whitespace or another key would fail here.
    EXPECT_EQ(sent[0].data, QByteArray(R"({"Action":194})"));
    const QJsonObject json = QJsonDocument::fromJson(sent[0].data).object();
    EXPECT_EQ(json.size(), 1);
    EXPECT_EQ(json.value("Action").toInt(), 194);
}

TEST_F(StoreHelpersTest, NodeWithoutAddressHandsNoAddressToTheSender) {
    // A node can be playing without a known address. The dialog still appears, and finding a route
    // is left to the sender.
    nodes["m"] = {2, 0, std::nullopt};
    EXPECT_TRUE(StoreHelpers::checkIfShowFileIsPlaying(nullptr, "m", Qt::red));
    dialogs.at(0).action();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].ip.has_value());
}

TEST_F(StoreHelpersTest, ClearUserDataStartsTheLegacyLogout) {
    kl::ProviderContainer container;
    StoreHelpers::clearUserData(container);
    EXPECT_EQ(logouts, 1);
}

// Uses plain TEST, so no fixture restores the hooks and the test does it itself. With empty hooks
// each helper has to return quietly: no state means not playing.
TEST(StoreHelpersWithoutHooks, DoNothing) {
    auto previous = StoreHelpers::setHooks({});
    kl::ProviderContainer container;
    StoreHelpers::clearUserData(container);
    EXPECT_FALSE(StoreHelpers::isShowFileIsPlaying(nullptr, "m"));
    EXPECT_FALSE(StoreHelpers::checkIfShowFileIsPlaying(nullptr, "m", Qt::red));
    StoreHelpers::setHooks(std::move(previous));
}

} // namespace
