// The profile form's channel operations, and the channel list with its cards over the form:
// adding, renaming, renumbering and removing channels, so that a card never acts on another
// channel; the segment rules of a card written back into the form.
#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Providers/forms/channel_list_tab_state.h"
#include "Providers/forms/profile_checks.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/repos/database_provider.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace kl;

namespace {

// A channel without a number is listed as -1, so a missing number fails the comparison instead of
// throwing. The form must hold a profile, because f.profile() is dereferenced unchecked.
std::vector<int> numbers(const FixtureProfileFormNotifier& f) {
    std::vector<int> out;
    for (const auto& c : f.profile()->channels)
        out.push_back(c.channelNumber.value_or(-1));
    return out;
}
std::vector<QString> names(const FixtureProfileFormNotifier& f) {
    std::vector<QString> out;
    for (const auto& c : f.profile()->channels)
        out.push_back(c.name);
    return out;
}

} // namespace

TEST(ProfileForm, OperationsOnTheWorkingCopy) {
    // Each case starts from a blank profile of three channels numbered 1, 2, 3 with empty names.
    // "changes" is the exact number of changed signals expected, so an operation that is refused
    // must also stay silent.
    struct Case {
        const char* what;
        std::function<void(FixtureProfileFormNotifier&)> op;
        std::vector<int> numbers;
        std::vector<QString> names;
        int changes;
    } cases[] = {
        {"update at the channel count changes nothing",
         [](auto& f) { f.updateChannel(3, FixtureProfileChannel{.name = "X"}); },
         {1, 2, 3},
         {"", "", ""},
         0},
        {"negative index changes nothing",
         [](auto& f) { f.removeChannel(-1); },
         {1, 2, 3},
         {"", "", ""},
         0},
        {"remove the first: the rest move up",
         [](auto& f) { f.removeChannel(0); },
         {1, 2},
         {"", ""},
         1},
        {"remove the middle then add: no repeated number",
         [](auto& f) {
             // Removing index 1 renumbers the old third channel from 3 to 2, so the numbers left
             // are 1 and 2 and the new channel can take 3. If the old third channel kept its 3,
             // the new one would repeat it.
             f.removeChannel(1);
             f.addChannel(f.nextNewChannel());
         },
         {1, 2, 3},
         {"", "", "Channel 3"},
         2},
        {"update replaces one channel",
         [](auto& f) {
             // This is a copy, so renaming it does not touch the form. Only updateChannel writes
             // it back and emits the one expected change.
             auto c = f.profile()->channels[1];
             c.name = "Dimmer";
             f.updateChannel(1, c);
         },
         {1, 2, 3},
         {"", "Dimmer", ""},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureProfileFormNotifier form(createBlankFixtureProfile(3));
        int changes = 0;
        // Connected after the form has taken its profile, so only signals caused by the operation
        // are counted.
        QObject::connect(&form, &FixtureProfileFormNotifier::changed, [&] { ++changes; });
        c.op(form);
        EXPECT_EQ(numbers(form), c.numbers);
        EXPECT_EQ(names(form), c.names);
        EXPECT_EQ(changes, c.changes);
    }
}

// Addresses 1, 2, 3, 4 lose the second entry. The channels that had 3 and 4 must now read 2 and 3,
// with no gap left at the removed place.
TEST(ProfileForm, RemovingMovesTheAddressesUpWithTheNumbers) {
    FixtureProfileFormNotifier form(createBlankFixtureProfile(4));
    form.removeChannel(1);
    std::vector<int> addresses;
    for (const auto& c : form.profile()->channels)
        addresses.push_back(*c.DMXAddress);
    EXPECT_EQ(addresses, (std::vector<int>{1, 2, 3}));
}

// A form built without a profile must drop edits rather than create a profile or report a change.
// The provider member names are checked here too: a missing id is written as null, a given one as
// its number.
TEST(ProfileForm, EmptyFormIgnoresEveryOperation) {
    FixtureProfileFormNotifier form;
    int changes = 0;
    QObject::connect(&form, &FixtureProfileFormNotifier::changed, [&] { ++changes; });
    form.addChannel({});
    form.updateName("X");
    form.removeChannel(0);
    form.setChannelError(0, "m", {});
    EXPECT_FALSE(form.hasProfile());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(fixtureProfileFormMemberName(std::nullopt), "fixtureProfileFormProvider(null)");
    EXPECT_EQ(fixtureProfileFormMemberName(7), "fixtureProfileFormProvider(7)");
}

// Builds the channel list over a real test database. The database is declared before the container
// and so is destroyed after it, which matters because the container only borrows the cache.
class ChannelList : public ::testing::Test {
protected:
    kltest::RepoDb db;
    ProviderContainer container;
    void SetUp() override {
        // The deleter does nothing because the cache belongs to db. A normal shared pointer would
        // delete it a second time. Both overrides are in place before a test reads a provider.
        container.overrideValue(sqlCacheProvider,
                                std::shared_ptr<SqlCache>(&db.c(), [](SqlCache*) {}));
        container.overrideValue(dmxOutputProvider, std::make_shared<DmxOutput>(nullptr, nullptr));
    }
    // A profile set through one call is seen by the later calls and by a tab created afterwards,
    // so tests may set the profile before or after building the tab.
    std::shared_ptr<FixtureProfileFormNotifier> form() {
        return container.read(fixtureProfileFormProvider(std::nullopt));
    }
    auto* card(CustomProfileChannelListTabState& tab, int i) { return tab.card(i); }
};

TEST_F(ChannelList, CardsFollowTheChannelCountAndActOnTheirOwnChannel) {
    // The tab is built over an empty form on purpose: it must show no cards and the fallback
    // title, then build its cards when the profile arrives.
    CustomProfileChannelListTabState tab(container, false);
    EXPECT_FALSE(tab.hasProfile());
    EXPECT_TRUE(tab.cards().isEmpty());
    EXPECT_FALSE(tab.canAddChannel());
    EXPECT_EQ(tab.profileName(), "New Profile");

    form()->setProfile(createBlankFixtureProfile(3));
    EXPECT_EQ(tab.profileName(), "Custom 3ch Profile");
    ASSERT_EQ(tab.cards().size(), 3);
    tab.setProfileName("Wash");
    EXPECT_EQ(form()->name(), "Wash");

    // Rename through a card, then remove the middle channel with its card.
    tab.card(2)->setName("Dimmer");
    EXPECT_EQ(form()->profile()->channels[2].name, "Dimmer");
    // Kept only to compare addresses after the deletion, not to be used as a card again.
    auto* before = tab.card(0);
    tab.card(1)->deleteChannel();
    ASSERT_EQ(tab.cards().size(), 2);
    EXPECT_NE(tab.card(0), before) << "cards are made anew when the count changes";
    // The former third channel is now at index 1: its number went from 3 to 2 while its name
    // stayed with it.
    EXPECT_EQ(tab.card(1)->channelNumber(), 2);
    EXPECT_EQ(tab.card(1)->name(), "Dimmer");

    // Add: a new number; the delete icon of the renumbered card removes its own channel.
    tab.addChannel();
    EXPECT_EQ(names(*form()), (std::vector<QString>{"", "Dimmer", "Channel 3"}));
    // Removes "Dimmer" at index 1. "Channel 3" then moves to number 2 but keeps its name, because
    // renumbering does not rewrite names.
    tab.card(1)->deleteChannel();
    EXPECT_EQ(names(*form()), (std::vector<QString>{"", "Channel 3"}));
    EXPECT_EQ(numbers(*form()), (std::vector<int>{1, 2}));
}

// A stored profile can repeat a channel number (one made on another device, where removing a
// channel leaves the numbers behind it): each card still edits and deletes its own channel.
TEST_F(ChannelList, ACardActsOnItsOwnChannelWhenANumberRepeats) {
    auto p = createBlankFixtureProfile(4);
    p.channels[0].name = "Dimmer";
    p.channels[1].name = "Red";
    p.channels[2].name = "Green";
    p.channels[3].name = "Blue";
    // Green and Blue now both carry number 3. A card that looked up its channel by number would
    // find Green first, so the edits below show that position decides.
    p.channels[3].channelNumber = 3;
    form()->setProfile(p);
    CustomProfileChannelListTabState tab(container, false);
    ASSERT_EQ(tab.cards().size(), 4);
    EXPECT_EQ(tab.card(3)->name(), "Blue");

    tab.card(3)->setName("Blue 2");
    tab.card(3)->addSegment();
    EXPECT_EQ(names(*form()), (std::vector<QString>{"Dimmer", "Red", "Green", "Blue 2"}));
    EXPECT_FALSE(form()->profile()->channels[2].hasSegments());
    EXPECT_TRUE(form()->profile()->channels[3].hasSegments());
    EXPECT_TRUE(tab.card(3)->isLastChannel());
    EXPECT_FALSE(tab.card(2)->isLastChannel());
    // The expected offset for index 3 is 3 * 200 + 250 = 850. Deriving the index from the repeated
    // number, as 3 - 1, would give 650 instead.
    EXPECT_DOUBLE_EQ(tab.card(3)->scrollOffset(), 3 * 200.0 + 250.0);

    tab.card(3)->deleteChannel();
    EXPECT_EQ(names(*form()), (std::vector<QString>{"Dimmer", "Red", "Green"}));
}

// The form takes another profile of the same size (another template, a blank profile): the
// cards stay, and show and write the new profile's channels, never the old ones.
TEST_F(ChannelList, CardsFollowAProfileThatReplacesTheFormAtTheSameSize) {
    auto a = createBlankFixtureProfile(2);
    a.name = "A";
    a.channels[0].name = "Dimmer";
    // Only A has a segment, so one that turns up after the switch to B can only be left over from
    // A.
    a.channels[0].segments = std::vector<FixtureProfileChannelSegment>{{"Closed", 0, 9}};
    auto b = createBlankFixtureProfile(2);
    b.name = "B";
    b.channels[0].name = "Pan";
    b.channels[1].name = "Tilt";
    form()->setProfile(a);
    CustomProfileChannelListTabState tab(container, false);
    auto* first = tab.card(0);
    int renamed = 0;
    // Connected before the switch, so the kept card must announce its new name exactly once.
    // Without that signal a view would go on showing "Dimmer".
    QObject::connect(first, &FixtureProfileChannelWizardState::nameChanged, [&] { ++renamed; });

    form()->setProfile(b);
    ASSERT_EQ(tab.card(0), first) << "same size: the cards keep their state";
    EXPECT_EQ(first->name(), "Pan");
    EXPECT_EQ(first->segmentCount(), 0);
    EXPECT_EQ(renamed, 1);
    // Writing through the kept card shows whether it starts from B's channel: a cached copy of A's
    // would bring the 0..9 segment along.
    first->setName("Pan fine");
    EXPECT_EQ(names(*form()), (std::vector<QString>{"Pan fine", "Tilt"}));
    EXPECT_FALSE(form()->profile()->channels[0].hasSegments()) << "A's segments stay with A";
    EXPECT_EQ(form()->name(), "B");
}

TEST_F(ChannelList, TheAddButtonGoesAtFiveHundredTwelveChannels) {
    CustomProfileChannelListTabState tab(container, false);
    // One below the limit: the first add reaches 512, and the second must be refused by addChannel
    // itself, not merely by canAddChannel turning false.
    form()->setProfile(createBlankFixtureProfile(511));
    ASSERT_TRUE(tab.canAddChannel());
    tab.addChannel();
    EXPECT_EQ(form()->profile()->channels.back().name, "Channel 512");
    EXPECT_FALSE(tab.canAddChannel());
    tab.addChannel();
    EXPECT_EQ(form()->channelCount(), 512);
}

TEST_F(ChannelList, ReadOnlyChangesNothingButTheTestTarget) {
    form()->setProfile(createBlankFixtureProfile(2));
    CustomProfileChannelListTabState tab(container, true);
    EXPECT_FALSE(tab.canAddChannel());
    tab.card(0)->setName("X");
    tab.card(0)->addSegment();
    tab.card(0)->deleteChannel();
    tab.setProfileName("Y");
    EXPECT_EQ(names(*form()), (std::vector<QString>{"", ""}));
    EXPECT_EQ(form()->name(), "Custom 2ch Profile");
    // The test target is not part of the profile, so it can still be set in read-only mode. Values
    // out of range are clamped: universe 40 becomes 15 and start address 0 becomes 1.
    tab.setTestUniverse(40);
    tab.setTestStartAddress(0);
    EXPECT_EQ(tab.testUniverse(), 15);
    EXPECT_EQ(tab.testStartAddress(), 1);
}

TEST_F(ChannelList, SegmentsAddedByTheCardAndCheckedOnTheForm) {
    form()->setProfile(createBlankFixtureProfile(1));
    CustomProfileChannelListTabState tab(container, false);
    auto* c = tab.card(0);
    c->addSegment();
    EXPECT_TRUE(c->segmentsOpen());
    // This reference points into the form's current segment list and is used only until the next
    // edit. The later checks read the list from the form again, since an edit may replace or
    // reallocate it.
    const auto& s = *form()->profile()->channels[0].segments;
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(std::pair(s[0].start, s[0].end), std::pair(0, 255));
    // A second segment after 0..255 is 255..255: an overlap, shown on the card.
    c->addSegment();
    EXPECT_EQ(c->errorText(), profile_texts::overlap);
    EXPECT_EQ((*form()->profile()->channels[0].segments)[1].start, 255);
    // Moving the first segment's end clears the overlap.
    c->setSegmentEnd(0, 200);
    EXPECT_EQ(c->errorText(), "");
    // The start moves first, giving 254..255, which is still valid. Setting the end to 250 then
    // puts it below the start and brings up the other message.
    c->setSegmentStart(1, 254);
    c->setSegmentEnd(1, 250);
    EXPECT_EQ(c->errorText(), profile_texts::endBeforeStartOnCard);
    // The error must go with the segment that caused it, leaving only 0..200.
    c->removeSegment(1);
    EXPECT_EQ(c->errorText(), "");
    c->setSegmentName(0, "Open");
    EXPECT_EQ((*form()->profile()->channels[0].segments)[0].name, "Open");
    // A page's error on the channel shows on its card.
    form()->setChannelError(0, "Page says no", {});
    EXPECT_EQ(c->errorText(), "Page says no");
}

TEST_F(ChannelList, SuggestionsFollowTheChannelNameList) {
    EXPECT_TRUE(channelNameSuggestions({}, "").isEmpty());
    const QStringList all{"Red", "Green", "Dimmer", "Strobe"};
    EXPECT_EQ(channelNameSuggestions(all, ""), all);
    // The match ignores case and may fall anywhere in the name: "RE" is found at the start of Red
    // and inside Green. The result keeps the order of the list.
    EXPECT_EQ(channelNameSuggestions(all, "RE"), (QStringList{"Red", "Green"}));
    EXPECT_TRUE(channelNameSuggestions(all, "pan").isEmpty());
}

TEST_F(ChannelList, TheFormIsDroppedWhenTheLastScreenLetsGo) {
    {
        CustomProfileChannelListTabState tab(container, false);
        // The test stores no pointer to the form, so the tab is its only lasting holder and the
        // end of the block releases it.
        container.peek(fixtureProfileFormProvider(std::nullopt))
            ->setProfile(createBlankFixtureProfile(2));
    }
    EXPECT_FALSE(container.contains(fixtureProfileFormProvider(std::nullopt)));
}
