#include "Providers/views/show_queue_editor.h"

#include "Controllers/Helpers/show_editing_support.h"

#include <QSemaphore>
#include <gtest/gtest.h>

using namespace kl;
using namespace kltest;

namespace {

struct QueueTest : ::testing::Test {
    ShowDb db;
    int queueId = 0;
    std::vector<int> shows;
    std::unique_ptr<ShowQueueEditorNotifier> editor;

    void SetUp() override {
        queueId = await(db.cache->effectsPanelRepo->upsert(
            EffectsPanelSnapshot{.patchLocalId = db.patchId, .name = "Q", .type = "show-queue"},
            WriteSource::server));
        std::vector<EffectsPanelShowSnapshot> links;
        for (const char* n : {"A", "B", "C", "D"}) {
            shows.push_back(db.show(db.patchId, n));
            links.push_back({.effectsPanelLocalId = queueId,
                             .showLocalId = shows.back(),
                             .orderIndex = int(links.size())});
        }
        await(db.cache->effectsPanelRepo->addShowsToPanel(links, WriteSource::server));
        editor = std::make_unique<ShowQueueEditorNotifier>(db.store, queueId, "user-1");
        await(editor->build());
        ASSERT_TRUE(editor->hasQueue());
    }
    std::string heldShows() {
        std::string out;
        for (const auto& s : editor->queue()->shows)
            out += s->name.toStdString();
        return out;
    }
    std::string storedShows() {
        std::string out;
        for (const auto& l : await(db.cache->effectsPanelRepo->getShowLinksForPanel(queueId)))
            out += await(db.cache->showRepo->getById(l.showLocalId))->name.toStdString() +
                   std::to_string(l.orderIndex);
        return out;
    }
    EffectsPanelItemPtr item(const QString& name, EffectPtr effect = nullptr) {
        if (!effect) effect = Effect::make(0, name, "sliders", ChannelUpdates{{"Dimmer", 9}}, 100);
        return std::make_shared<EffectsPanelItem>(0, name, 0, effect, false, false, nullptr,
                                                  nullptr, EffectsPanelUIData::defaultUI());
    }
};

} // namespace

TEST_F(QueueTest, ShowsReorderAndAreStoredInOrder) {
    EXPECT_EQ(heldShows(), "ABCD");
    await(editor->reorderShows(0, 3));
    EXPECT_EQ(heldShows(), "BCAD");
    EXPECT_EQ(storedShows(), "B0C1A2D3");
    await(editor->reorderShows(3, 0));
    EXPECT_EQ(heldShows(), "DBCA");
    await(editor->removeShow(shows[1]));
    EXPECT_EQ(heldShows(), "DCA");
    EXPECT_FALSE(storedShows().find('B') != std::string::npos);

    auto full = await(editor->loadFullShow(shows[0]));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->name, "A");
    ShowQueueEditorNotifier notLoaded(db.store, queueId, std::nullopt);
    EXPECT_FALSE(await(notLoaded.loadFullShow(shows[0])));
}

// Removing a show leaves the others' stored places as they were: a show added afterwards must
// still come last when the queue is opened again, or the queue plays in another order.
TEST_F(QueueTest, AShowAddedAfterRemovalsStaysLastWhenTheQueueIsOpenedAgain) {
    for (int i = 0; i < 3; ++i)
        editor->removeShow(shows[std::size_t(i)]);
    const int e = db.show(db.patchId, "E");
    await(editor->addShow(
        std::make_shared<ShowData>(e, "E", nullptr, std::vector<RowPtr>{}, false, 0, 1000, 1000)));
    EXPECT_EQ(heldShows(), "DE");
    ShowQueueEditorNotifier reopened(db.store, queueId, std::nullopt);
    await(reopened.build());
    std::string names;
    for (const auto& s : reopened.queue()->shows)
        names += s->name.toStdString();
    EXPECT_EQ(names, "DE");
}

TEST_F(QueueTest, QuickOverridesTakeTheirIdsAndTempoIsRangeChecked) {
    auto a = item("one"), b = item("two");
    auto fa = editor->addOverride(a);
    auto fb = editor->addOverride(b);
    EXPECT_EQ(a->layoutIndex, 0);
    EXPECT_EQ(b->layoutIndex, 1);
    await(fa);
    await(fb);
    const auto stored = await(db.cache->effectsPanelItemRepo->getByPanelId(queueId));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(a->id, stored[0].localId);
    EXPECT_EQ(b->id, stored[1].localId);
    EXPECT_EQ(stored[1].name, "two");
    EXPECT_EQ(a->effect->id, 0); // the given effect keeps its id

    await(editor->reorderOverrides(0, 1));
    EXPECT_EQ(editor->queue()->panelItems[0]->name, "two");
    EXPECT_EQ(await(db.cache->effectsPanelItemRepo->getById(b->id))->layoutIndex, 0);

    for (int bad : {0, 1000})
        await(editor->updateTempo(bad));
    EXPECT_EQ(editor->tempo(), 60);
    await(editor->updateTempo(999));
    EXPECT_EQ(await(db.cache->effectsPanelRepo->getById(queueId))->tempo, 999);
}

// An override removed before its own step has stored it (id 0 on screen) must not come back:
// the removal reaches the record the earlier step made, and a stored one stays.
TEST_F(QueueTest, AnOverrideRemovedBeforeItWasStoredStaysRemoved) {
    auto kept = item("kept");
    await(editor->addOverride(kept));
    auto quick = item("quick");
    // The database's worker is held, so the add is certain not to be stored yet below.
    QSemaphore gate;
    auto held = db.store.reading([&gate](SqlSession&) {
        gate.acquire();
        return 0;
    });
    editor->addOverride(quick);
    ASSERT_EQ(quick->id, 0);
    auto removed = editor->removeOverride(0);
    EXPECT_EQ(editor->overrideCount(), 1);
    gate.release();
    await(held);
    await(removed);
    await(editor->flushQueue());
    const auto stored = await(db.cache->effectsPanelItemRepo->getByPanelId(queueId));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "kept");
    ShowQueueEditorNotifier reopened(db.store, queueId, std::nullopt);
    await(reopened.build());
    EXPECT_EQ(reopened.overrideCount(), 1);
}

// Removing an uploaded override queues its delete last: nothing after it asks the server to
// change the row it was told to delete (the override behind it moves up, and only it).
TEST_F(QueueTest, ARemovedOverrideQueuesNoChangeAfterItsDelete) {
    auto& c = *db.cache;
    std::vector<int> ids;
    for (const char* name : {"plain", "behind"}) {
        const int effect = await(c.effectRepo->upsert(
            EffectSnapshot{.name = name, .type = "sliders", .channelUpdates = R"({"Dimmer":9})"},
            WriteSource::server));
        const int id = await(
            c.effectsPanelItemRepo->upsert(EffectsPanelItemSnapshot{.effectsPanelLocalId = queueId,
                                                                    .effectLocalId = effect,
                                                                    .name = name,
                                                                    .layoutIndex = int(ids.size())},
                                           WriteSource::server));
        await(c.effectsPanelItemRepo->attachServerId(id, 7000 + id));
        await(c.effectRepo->attachServerId(effect, 8000 + effect));
        ids.push_back(id);
    }
    editor = std::make_unique<ShowQueueEditorNotifier>(db.store, queueId, "user-1");
    await(editor->build());
    ASSERT_EQ(editor->overrideCount(), 2);
    await(editor->reorderOverrides(0, 1));
    await(editor->reorderOverrides(0, 1));
    await(editor->removeOverride(ids[0]));
    await(editor->flushQueue());
    std::vector<std::string> ops;
    for (const auto& r : db.rows(QStringLiteral(
             "SELECT entity_type, entity_local_id, operation FROM drift_mutations WHERE "
             "superseded = 0 AND entity_type = 'effects_panel_item' ORDER BY id")))
        ops.push_back((r.at(1) == QString::number(ids[0]) ? "plain:" : "behind:") +
                      r.at(2).toStdString());
    EXPECT_EQ(ops, (std::vector<std::string>{"plain:delete", "behind:update"}));
}

// The overrides' places on the page are stored as they are shown: removals close their gaps,
// gaps left in the store earlier are closed on the next edit, and an override added, moved or
// removed around edits not stored yet lands where the page put it.
TEST_F(QueueTest, OverridesOpenAgainInTheOrderTheyWereLeft) {
    auto names = [&](ShowQueueEditorNotifier& e) {
        auto items = e.queue()->panelItems;
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
            return a->layoutIndex < b->layoutIndex;
        });
        std::string out;
        for (const auto& i : items)
            out += i->name.toStdString();
        return out;
    };
    auto reopen = [&] {
        editor = std::make_unique<ShowQueueEditorNotifier>(db.store, queueId, "user-1");
        await(editor->build());
        return names(*editor);
    };
    auto stored = [&] {
        std::string out;
        for (const auto& i : await(db.cache->effectsPanelItemRepo->getByPanelId(queueId)))
            out += i.name.toStdString() + std::to_string(i.layoutIndex);
        return out;
    };
    for (const char* n : {"X", "Y", "Z"})
        await(editor->addOverride(item(n)));
    await(editor->removeOverride(editor->queue()->panelItems[0]->id));
    await(editor->removeOverride(editor->queue()->panelItems[0]->id));
    EXPECT_EQ(stored(), "Z0");
    await(editor->addOverride(item("W")));
    EXPECT_EQ(reopen(), "ZW");

    // Gaps another device left: the page shows the order, and the next edit stores it.
    RawDb(db.path).exec(
        "UPDATE drift_effects_panel_items SET layout_index = layout_index * 10 + 5");
    EXPECT_EQ(reopen(), "ZW");
    await(editor->addOverride(item("V")));
    EXPECT_EQ(names(*editor), "ZWV");
    EXPECT_EQ(stored(), "Z0W1V2");

    // Quick edits around an override not stored yet.
    editor->addOverride(item("U"));                             // Z W V U
    editor->reorderOverrides(3, 0);                             // U W V Z
    editor->removeOverride(editor->queue()->panelItems[1]->id); // W goes: U V Z
    await(editor->flushQueue());
    EXPECT_EQ(names(*editor), "UVZ");
    EXPECT_EQ(stored(), "U0V1Z2");
    EXPECT_EQ(reopen(), "UVZ");
}

TEST_F(QueueTest, RemovingAnUploadedOverrideQueuesDeletesForItsWholeEffectTree) {
    auto step = Effect::make(0, "step", "fade", ChannelUpdates{{"all", 0}}, 100);
    step->fadeFrom = Effect::make(0, "from", "sliders", ChannelUpdates{}, 0);
    auto seq = Effect::make(0, "seq", "sequence", ChannelUpdates{}, 100, std::nullopt,
                            std::vector<EffectPtr>{step});
    auto o = item("bump", seq);
    await(editor->addOverride(o));
    // Uploaded: every row of it has a server id, and the outbox is empty.
    const auto itemRow = await(db.cache->effectsPanelItemRepo->getById(o->id));
    await(db.cache->effectsPanelItemRepo->attachServerId(o->id, 500));
    int serverId = 600;
    for (const auto& e : await(db.cache->effectRepo->getAll()))
        await(db.cache->effectRepo->attachServerId(e.localId, serverId++));
    for (const auto& m : db.pending())
        await(db.cache->mutationRepo->markSynced(*m.id));

    await(editor->removeOverride(o->id));
    const auto pending = db.pending();
    ASSERT_EQ(pending.size(), 4u) << ::testing::PrintToString(describe(pending));
    EXPECT_EQ(pending[0].entityType, "effects_panel_item");
    EXPECT_EQ(pending[0].syncPriority, 17);
    for (std::size_t i = 1; i < pending.size(); ++i) {
        EXPECT_EQ(pending[i].entityType, "effect");
        EXPECT_EQ(pending[i].operation, "delete");
        EXPECT_EQ(pending[i].syncPriority, 18);
        EXPECT_TRUE(pending[i].entityServerId);
    }
    EXPECT_EQ(db.storedCount("drift_effects"), 0);
    EXPECT_EQ(itemRow->effectLocalId, pending[1].entityLocalId);
}
