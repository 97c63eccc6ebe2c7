/*
 * Checks the working copies that the patch form and the fixture group form edit. A patch form
 * ignores edits until seed gives it a stored value, and then keeps that copy until reset. Both
 * forms find fixtures by id, but adding an id that is already there replaces the entry in a patch
 * and repeats it in a group.
 */
#include "Providers/forms/patch_forms.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kl;

namespace {

FixturePtr fx(int id, const QString& name = "F") {
    return std::make_shared<Fixture>(id, name, std::nullopt, "B", 1, 1, std::nullopt,
                                     std::vector<FixtureProfile>{}, nullptr);
}

std::vector<int> ids(const std::vector<FixturePtr>& list) {
    std::vector<int> out;
    for (const auto& f : list)
        out.push_back(f->id);
    return out;
}

} // namespace

TEST(PatchFormTest, WorkingCopyIsTakenOnceAndReplacedWhole) {
    PatchFormNotifier form;
    form.addFixture(fx(1)); // no working copy yet: nothing
    EXPECT_FALSE(form.value());
    form.seed(std::nullopt); // still loading
    EXPECT_FALSE(form.seeded());
    form.seed(Patch("Stage", {fx(1), fx(2), fx(3)}, 7));
    form.seed(Patch("Later", {}, 7)); // a later stored value does not replace the copy
    ASSERT_TRUE(form.value());
    EXPECT_EQ(form.value()->name, "Stage");

    // The spy starts after seeding, so it counts just the four edits below. The second
    // addFixtureGroup is one of them, although the group is replaced and not added twice.
    QSignalSpy spy(&form, &PatchFormNotifier::changed);
    form.addFixture(fx(1, "moved")); // replaces and moves to the end
    EXPECT_EQ(ids(form.value()->fixtures), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(form.value()->fixtures.back()->name, "moved");
    // This is a new object that merely shares id 2, so removal has to compare ids, not pointers.
    form.removeFixture(fx(2));
    EXPECT_EQ(ids(form.value()->fixtures), (std::vector<int>{3, 1}));
    FixtureGroup g(5, "Front", {}, {}, 7);
    form.addFixtureGroup(g);
    form.addFixtureGroup(g);
    EXPECT_EQ(form.value()->fixtureGroups.size(), 1u);
    EXPECT_EQ(ids(form.value()->fixtures), (std::vector<int>{3, 1}));
    EXPECT_EQ(spy.count(), 4);

    // Without the reset the next seed would be ignored, as it was above.
    form.reset();
    form.seed(Patch("Later", {}, 7));
    EXPECT_EQ(form.value()->name, "Later");
    EXPECT_EQ(PatchFormNotifier::forNewPatch()->value()->id, 0);
}

TEST(FixtureGroupFormTest, MembersFollowEveryChange) {
    // A default-built form stands for a group still loading and drops edits, while forNewGroup
    // starts with a value that can be edited at once.
    FixtureGroupFormNotifier loading;
    loading.updateName("x");
    loading.addFixture(fx(1));
    EXPECT_FALSE(loading.value());

    auto form = FixtureGroupFormNotifier::forNewGroup();
    form->updateName("Front");
    form->updatePatchId(3);
    form->addFixture(fx(1));
    form->addFixture(fx(2));
    form->addFixture(fx(1)); // the form does not de-duplicate; the save does
    EXPECT_EQ(ids(form->value()->fixtures), (std::vector<int>{1, 2, 1}));
    form->removeFixture(fx(1)); // every entry of that id
    EXPECT_EQ(ids(form->value()->fixtures), (std::vector<int>{2}));
    EXPECT_EQ(form->value()->name, "Front");
    EXPECT_EQ(form->value()->patchId, 3);
}
