// The legacy layer's online side against the local cloud over loopback HTTP: the error link
// of its client, the fixture and group operations and save paths, and the replay of pending
// offline edits, with box files written by our own writer.
#include "Controllers/Database/legacy/database_controller.h"
#include "Controllers/Database/legacy/legacy_graphql_link.h"
#include "Controllers/Database/legacy/legacy_import.h"
#include "Controllers/Database/legacy/legacy_online.h"
#include "Controllers/Database/legacy/legacy_panel_online.h"
#include "Controllers/Database/legacy/legacy_panel_records.h"
#include "Controllers/Database/legacy/legacy_replay.h"
#include "Controllers/Database/legacy/legacy_set.h"
#include "Controllers/Database/legacy/legacy_show_online.h"
#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Providers/legacy/migration_provider.h"
#include "support/local_cloud.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>

using namespace kl;
using namespace kltest;
namespace L = kl::legacy;

namespace {

// The client stays a plain member so that a test can fill it late or not at all: SetUp() sets it
// after sign-up, while the `none` holder of the replay test leaves it null to stand for a user
// without a connection.
struct Holder : GraphqlClientHolder {
    std::shared_ptr<GraphqlClient> client;
    std::shared_ptr<GraphqlClient> graphqlClient() const override { return client; }
};

// Every log line while alive, with its error text.
class Lines {
public:
    // The level is lowered to verbose first, because the request lines that the link test searches
    // for must get through to the sink. The lambda holds `this`, so the object has to stay where
    // it is; the mutex member already rules out copying and moving.
    Lines() {
        _level = Logs::minVerbosity();
        Logs::setMinVerbosity(LogLevel::verbose);
        _previous = Logs::setSink([this](const LogRecord& r) {
            // A line may be logged on another thread while the test reads the list, so both sides
            // take the same lock.
            std::lock_guard lock(_m);
            _all << r.message + QStringLiteral(" | ") + r.error;
        });
    }
    // The former sink goes back before the members are destroyed; otherwise a later log line would
    // write into a dead list. Two of these objects alive at once must end in reverse order, which
    // nested scopes give, or the wrong sink would be restored.
    ~Lines() {
        Logs::setSink(_previous);
        Logs::setMinVerbosity(_level);
    }
    // Hands out a copy made under the lock, so a caller can walk the lines while new ones are
    // still arriving.
    QStringList all() {
        std::lock_guard lock(_m);
        return _all;
    }
    // Searches the copy from all() and must not take the lock itself: std::mutex is not recursive,
    // and all() would then block on it forever. The text may stand in the message or in the error,
    // since both are joined into one line.
    bool has(const QString& text) {
        for (const QString& l : all())
            if (l.contains(text)) return true;
        return false;
    }

private:
    std::mutex _m;
    QStringList _all;
    Logs::Sink _previous;
    LogLevel _level;
};

// Gives each test a signed-up user on the local cloud, a holder with that user's client, and a
// temporary folder of box files. The usual order is seedServer(), then writeSet() or own records
// followed by set.write(), then flush(), and then a comparison of record() and pendingEdits() with
// what gql() reads from the server.
class LegacyOnlineTest : public LocalCloudTest {
protected:
    void SetUp() override {
        LocalCloudTest::SetUp();
        const QJsonObject user = cloud().signUp("legacy@example.com", "secret123");
        // A fatal failure in SetUp() makes gtest skip the test body, so no test runs with an empty
        // token.
        ASSERT_FALSE(user.isEmpty());
        token = user.value("idToken").toString();
        uid = user.value("localId").toString();
        db.client = client(token);
    }
    // Takes the token as an argument, so the link test can build one client that is refused and
    // another that is accepted. Each call makes its own network manager, and so the clients share
    // no connection state.
    std::shared_ptr<HttpGraphqlClient> client(const QString& t) {
        return std::make_shared<HttpGraphqlClient>(QUrl(cloud().graphqlUrl()), t,
                                                   std::make_shared<QNetworkAccessManager>());
    }
    // One request as the signed-in user; the data, or fails the test.
    Json gql(const QString& document, Json variables = Json::object()) {
        // These requests travel the same path as those of the code under test. They are therefore
        // counted by graphqlRequests() and use up faults set with failNext(): read the count, and
        // clear leftover faults, before calling this.
        GraphqlResponse r = await(client(token)->send(
            GraphqlRequest{.document = document, .variables = std::move(variables)}));
        // gtest evaluates the streamed part just when the check fails, so errorMessage is not
        // dereferenced on a response that has none.
        EXPECT_FALSE(r.hasError()) << r.errorMessage->toStdString();
        return r.data;
    }
    // Counts since the last clearRequests(). The filter on the path leaves out sign-up and the
    // like, so a test can compare with an exact number.
    int graphqlRequests() {
        const QJsonArray all =
            cloud().admin("GET", "/__admin/requests").json()["requests"].toArray();
        int n = 0;
        for (const auto& v : all)
            if (v.toObject()["path"].toString() == "/v1/graphql") ++n;
        return n;
    }
    void clearRequests() { cloud().admin("DELETE", "/__admin/requests"); }

    // A patch and two fixtures that the server has.
    void seedServer() {
        // The patch comes first because each fixture row names its id. Tests that need real server
        // ids must call this before they write records: until then patchId is 0 and fixtureIds is
        // empty, and writeSet() would index past its end.
        patchId = gql("mutation { insert_patches_one(object: {name: \"Main\"}) { id } }")
                      ["insert_patches_one"]["id"]
                          .get<int>();
        // The order fixes the meaning of the indexes: fixtureIds[0] is "Left" and fixtureIds[1] is
        // "Right", and writeSet() stores them under box keys 0 and 1 in the same order.
        for (int n = 0; n < 2; ++n)
            fixtureIds.push_back(
                gql("mutation($p: Int!, $n: String!) { insert_fixtures_one(object: {name: $n, "
                    "patch_id: $p}) { id } }",
                    Json{{"p", patchId}, {"n", n ? "Right" : "Left"}})["insert_fixtures_one"]["id"]
                    .get<int>());
    }
    // The legacy set: the server's patch and fixtures, a group and a row made offline (id 9),
    // and a pending edit of the group.
    void writeSet(int groupPatch) {
        // Two kinds of reference are mixed here. R() names records by their box key, as in
        // fixtures {0, 1}, while fields such as patchId carry the record's id. Keys stay the same
        // through a replay; ids change, and so the id references are what the replay has to
        // rewrite.
        set.add(L::patchType, 0,
                {{L::patch::id, I(patchId)},
                 {L::patch::name, T("Main")},
                 {L::patch::fixtures, R("fixtures", {0, 1})},
                 {L::patch::fixtureGroups, R("fixtureGroups", {0})}});
        for (quint32 n = 0; n < 2; ++n)
            set.add(L::fixtureType, n,
                    {{L::fixture::id, I(fixtureIds[n])},
                     {L::fixture::name, T(n ? "Right" : "Left")},
                     {L::fixture::patchId, I(patchId)}});
        // Before the upload id and localId are equal, both 90009. Afterwards id holds the server's
        // number and localId still holds 90009, which is how an edit made earlier can still be
        // matched to its record. The patch id is a parameter so that a test can name a patch the
        // server does not have and get the create refused.
        set.add(L::fixtureGroupType, 0,
                {{L::fixtureGroup::id, I(90009)},
                 {L::fixtureGroup::name, T("Front")},
                 {L::fixtureGroup::fixtures, R("fixtures", {0, 1})},
                 {L::fixtureGroup::patchId, I(groupPatch)},
                 {L::fixtureGroup::localId, I(90009)}});
        // The row points at the group by the id 90009, not by its key. It is here to show that a
        // reference from another box follows when the group gets its server id.
        set.add(L::timelineRowType, 0,
                {{L::timelineRow::id, I(12)},
                 {L::timelineRow::fixtureGroupId, I(90009)},
                 {L::timelineRow::localId, I(12)}});
        // A pending edit holds no copy of the changed values, just the kind, the id and whether it
        // is a delete. What is sent comes from the records as they stand at the time of the
        // replay.
        set.add(L::mutationType, 0,
                {{L::mutation::operationName, T("fixture-group")},
                 {L::mutation::data, M({{"id", I(90009)}, {"delete", B(false)}})}});
        set.write();
    }
    // The replay on the files as they stand; the boxes are closed again afterwards.
    bool flush() {
        CacheBoxStore store(home.path());
        openBoxesForReplay(store);
        // The result is kept in a variable so that the boxes can be closed before returning:
        // record() and pendingEdits() open the same files through a store of their own.
        const bool ok = await(flushMutationsToServer(LegacyOnline{store, db, {}}));
        store.closeAll();
        return ok;
    }
    // Reads one record by its box key, not by its id, so it still finds the record after the
    // replay has changed the id. Call it with the boxes closed, as flush() leaves them.
    BoxValue record(int type, quint32 key) {
        CacheBoxStore store(home.path());
        L::registerRecordCodec();
        auto box = store.openBox(L::boxNameOf(type), CacheBoxStore::Mode::readOnly);
        const BoxValue* v = box->get(BoxKey(key));
        // The value is copied out because the pointer belongs to a box that goes away with the
        // local store. A key that is not there gives a default BoxValue.
        return v ? *v : BoxValue();
    }
    int pendingEdits() {
        CacheBoxStore store(home.path());
        return store.openBox(L::boxNameOf(L::mutationType), CacheBoxStore::Mode::readOnly)
            ->length();
    }
    // Both levels are sorted by id, so that tests can address groups and members by position.
    Json serverGroups() {
        return gql("{ fixture_groups(order_by: {id: asc}) { id name fixtures(order_by: "
                   "{fixture_id: asc}) { fixture_id } } }")["fixture_groups"];
    }

    QString token, uid;
    Holder db;
    // Must be declared before `set`: members are initialised in the order of declaration, and
    // `set` takes the path of this folder.
    QTemporaryDir home;
    LegacySet set{home.path()};
    int patchId = 0;
    std::vector<int> fixtureIds;
};

} // namespace

// ---- the error link ----

TEST_F(LegacyOnlineTest, OnlyARefusedTokenIsRepeatedAndThenOnTheRebuiltClient) {
    // Each case states what the link must do with one kind of failure. `rebuilds` counts the calls
    // of the callback that supplies a new client, and `requests` counts what reached the server,
    // so a silent repeat shows up even when the result looks the same.
    struct Case {
        const char* name;
        bool badToken;
        bool transportFailure;
        const char* document;
        int rebuilds;
        int requests;
        bool answered; // data came back
    };
    // With the refused token the first request fails, the callback runs once and the repeat on the
    // new client succeeds: 1 rebuild, 2 requests. The other two failures have nothing to do with
    // the token, so a repeat would be wrong. For the mutation it could even write twice, hence 0
    // rebuilds and 1 request.
    const Case cases[] = {
        {"refused token", true, false, "query Probe { patches { id } }", 1, 2, true},
        {"server refuses the write", false, false,
         "mutation Probe { insert_fixture_groups_one(object: {name: \"x\", patch_id: 999999}) "
         "{ id } }",
         0, 1, false},
        {"transport failure", false, true, "query Probe { patches { id } }", 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server's request log runs on over the cases; without this the second case would
        // count the two requests of the first as well.
        clearRequests();
        if (c.transportFailure) {
            ASSERT_TRUE(cloud().failNext("/v1/graphql", 500));
        }
        int rebuilds = 0;
        const QString fresh = token;
        // The callback hands out a client with the good token in each case, so a wrongly triggered
        // rebuild in the transport case would succeed and be noticed through `answered` as well as
        // through the counts.
        LegacyGraphqlLink link(client(c.badToken ? QStringLiteral("not-a-token") : token), [&] {
            ++rebuilds;
            return QtFuture::makeReadyFuture(client(fresh));
        });
        // Has to be alive before execute() to catch the line that announces the request. As it is
        // made anew for each case, lines of an earlier case cannot satisfy the checks below.
        Lines lines;
        // The marker variable plays no part in the query. It is a text that can be searched for in
        // the log, to show that variable values are not written there.
        auto f = link.execute(GraphqlRequest{.document = c.document,
                                             .operationName = "Probe",
                                             .variables = Json{{"marker", "s3cr3t-variable"}}});
        // The wait runs through waitFor() because the network reply needs this thread's event
        // loop; blocking in waitForFinished() straight away would keep the reply from being
        // delivered.
        ASSERT_TRUE(waitFor([&] { return f.isFinished(); }, 10000));
        bool answered = false;
        try {
            // The future is finished by now, so this call does not wait. It is here to rethrow an
            // exception stored in the future, which is one of the two ways a failure can arrive.
            f.waitForFinished();
            ASSERT_EQ(f.resultCount(), 1);
            // A failure may come as an exception or as a response with an error, and both leave
            // `answered` false. The test asks whether data came back, not in which form the error
            // was passed on.
            answered = !f.result().hasError() && !f.result().data.is_null();
            if (c.answered && f.result().hasError())
                ADD_FAILURE() << f.result().errorMessage->toStdString();
        } catch (const std::exception& e) {
            if (c.answered) ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(answered, c.answered);
        EXPECT_EQ(rebuilds, c.rebuilds);
        EXPECT_EQ(graphqlRequests(), c.requests);
        // The log names the operation, never its variables or the token.
        EXPECT_TRUE(lines.has("Request: Probe, type: query"));
        for (const QString& l : lines.all()) {
            EXPECT_FALSE(l.contains("s3cr3t-variable")) << l.toStdString();
            EXPECT_FALSE(l.contains(token)) << l.toStdString();
        }
    }
}

// ---- the brand list ----

TEST(LegacyBrands, LocalRowsElseTheBoxElseNothing) {
    // The two flags say where a brand is put before the call: a row in the local database or a
    // record in the brand box.
    struct Case {
        const char* name;
        bool dbBrand;
        bool boxBrand;
        std::vector<LegacyBrand> expected;
    };
    // The sources are not merged. With both present the answer is {"Local", 1} alone, where 1 is
    // the id of the first row in a new database, and "Acme" with the 7 from its record does not
    // appear.
    const Case cases[] = {
        {"fresh install", false, false, {}},
        {"only the older box", false, true, {{"Acme", 7}}},
        {"the local database wins", true, true, {{"Local", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder and database for each case, or the brand box of the second case would still
        // be there in a later one.
        QTemporaryDir home;
        RepoDb rdb;
        if (c.boxBrand) {
            LegacySet s(home.path());
            s.add(L::brandType, 0, {{L::brand::name, T("Acme")}, {L::brand::id, I(7)}});
            s.write();
        }
        if (c.dbBrand)
            await(rdb.c().brandRepo->upsert(BrandSnapshot{.name = "Local"}, WriteSource::server));
        EXPECT_EQ(await(getBrands(rdb.c().db(), home.path())), c.expected);
    }
}

// ---- groups: save path, failures, replay ----

TEST_F(LegacyOnlineTest, AGroupMadeOfflineIsCreatedAndItsRecordsTakeTheServerId) {
    seedServer();
    writeSet(patchId);
    // Taken to prove below that the replay really wrote to the files. The migration tests use the
    // same digest for the opposite purpose, to show that the user's folder was left alone.
    const QByteArray before = LegacySet::digest(home.path());
    ASSERT_TRUE(flush());

    const Json groups = serverGroups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]["name"], "Front");
    EXPECT_EQ(groups[0]["fixtures"].size(), 2u);
    // The server chooses this number, so the test reads it back and compares the records with it
    // rather than with a fixed value.
    const int serverId = groups[0]["id"].get<int>();
    const BoxValue group = record(L::fixtureGroupType, 0);
    // The id is replaced while localId keeps 90009, and the row in the other box moves from 90009
    // to the new id too. If the row were left behind, it would point at a group that no record
    // carries as its id any more.
    EXPECT_EQ(group.items[L::fixtureGroup::id].i, serverId);
    EXPECT_EQ(group.items[L::fixtureGroup::localId].i, 90009);
    EXPECT_EQ(record(L::timelineRowType, 0).items[L::timelineRow::fixtureGroupId].i, serverId);
    EXPECT_EQ(pendingEdits(), 0);
    EXPECT_NE(LegacySet::digest(home.path()), before);

    // The same edit replayed again finds the group by its old id and makes no second one.
    LegacySet again(home.path());
    // The edit still says 90009 although the group's id is now the server's, so it can be matched
    // through localId alone. Were it taken for an unknown or new group and created again, the
    // count below would be 2.
    again.add(L::mutationType, 0,
              {{L::mutation::operationName, T("fixture-group")},
               {L::mutation::data, M({{"id", I(90009)}, {"delete", B(false)}})}});
    again.write();
    ASSERT_TRUE(flush());
    EXPECT_EQ(serverGroups().size(), 1u);
}

// Runs one replay against a server that answers 500 and one against a server that refuses the
// create for its unknown patch. In both, the edit must stay queued and the records must keep their
// ids, since those are all that a later attempt has to work with.
TEST_F(LegacyOnlineTest, AFailedReplayKeepsEveryRecordAndEveryEdit) {
    seedServer();
    struct Case {
        const char* name;
        bool serverDown;
        bool unknownPatch; // the server refuses the create
    };
    for (const Case& c : {Case{"server error", true, false}, Case{"create refused", false, true}}) {
        SCOPED_TRACE(c.name);
        // The folder is emptied and made again, and the set's boxes are cleared, so that the
        // second case starts from exactly the records that writeSet() adds and not from leftovers
        // of the first.
        QDir(home.path()).removeRecursively();
        QDir().mkpath(home.path());
        set.boxes.clear();
        writeSet(c.unknownPatch ? 999999 : patchId);
        if (c.serverDown) {
            // Ten faults are queued rather than one, so that further requests fail as well if the
            // replay sends more than the first.
            ASSERT_TRUE(cloud().failNext("/v1/graphql", 500, 10));
        }
        Lines lines;
        EXPECT_FALSE(flush());
        // Faults that the replay did not use up would otherwise hit the query in serverGroups()
        // and fail the test for the wrong reason.
        cloud().admin("DELETE", "/__admin/faults");
        EXPECT_EQ(pendingEdits(), 1);
        // No record took id 0 or any other id: the group is as it was.
        const BoxValue group = record(L::fixtureGroupType, 0);
        EXPECT_EQ(group.items[L::fixtureGroup::id].i, 90009);
        EXPECT_EQ(record(L::timelineRowType, 0).items[L::timelineRow::fixtureGroupId].i, 90009);
        // The message carries the id from the edit, which is the local 90009, since no server id
        // was ever given.
        EXPECT_TRUE(lines.has("Mutation flush partially failed: CRITICAL ERROR saving "
                              "fixture-group. ID: 90009"));
        EXPECT_EQ(serverGroups().size(), 0u);
    }
}

// Calls syncOfflineData() directly with lists built by hand, on boxes that hold no records. That
// way each case isolates how an edit is judged by its kind, its fields and the server's answer.
TEST_F(LegacyOnlineTest, TheReplayStopsAtTheFirstFailureAndPassesOverWhatOnlyItsParentSaves) {
    Holder none;
    struct Edit {
        const char* name;
        BoxValue data;
    };
    // Builds the records by position: the operation name first, then the data, the same two fields
    // that writeSet() fills by name.
    const auto edits = [](std::vector<Edit> list) {
        std::vector<BoxValue> out;
        for (auto& e : list)
            out.push_back(BoxValue::record(L::mutationType,
                                           {BoxValue::text(QString::fromLatin1(e.name)), e.data}));
        return out;
    };
    // The second argument is the value of the delete flag, so del(3, false) describes a save and
    // del(77, true) a delete.
    const auto del = [](int id, bool d) { return M({{"id", I(id)}, {"delete", B(d)}}); };
    struct Case {
        const char* name;
        std::vector<BoxValue> list;
        bool failNext;
        bool success;
        const char* message; // prefix
        // Counts the failed edit together with those after it. With three edits of which the
        // second fails, this is 2, and those two must be tried again.
        std::size_t remaining;
    };
    // The case with three edits also shows that a brand edit sends nothing by itself. One 500 is
    // queued, and it meets the delete of fixture 77; had the first brand edit made a request, it
    // would have taken the fault. In the case without a delete flag the patch edit stops the run
    // at once, so the brand edit behind it stays in the list: 2 remain.
    const Case cases[] = {
        {"nothing to send", {}, false, true, "Offline Changes successfully saved", 0},
        {"parts and unknown kinds count as done",
         edits({{"fixture-profile", del(3, false)},
                {"brand", del(4, false)},
                {"timeline-row", del(5, false)}}),
         false, true, "Offline Changes successfully saved", 0},
        {"a missing delete flag is critical",
         edits({{"patch", M({{"id", I(3)}})}, {"brand", del(1, false)}}), false, false,
         "CRITICAL ERROR saving patch. ID: 3", 2},
        {"the second edit fails: it and the third remain",
         edits({{"brand", del(1, false)}, {"fixture", del(77, true)}, {"brand", del(2, false)}}),
         true, false, "Issue saving fixture. ID: 77", 2},
        {"panels, their items and recordings the boxes do not hold count as done",
         edits({{"show-queue-panel", del(8, false)},
                {"show-queue-panel-item", del(8, false)},
                {"queue-playback-panel", del(8, false)},
                {"queue-playback-panel-item", del(8, false)},
                {"playback-file", del(8, false)}}),
         false, true, "Offline Changes successfully saved", 0},
        {"a show the boxes do not hold counts as done", edits({{"show", del(8, false)}}), false,
         true, "Offline Changes successfully saved", 0},
    };
    // One store serves all the cases, which works because its boxes hold no records: a case passes
    // its edits as an argument and does not read them from the mutation box.
    QTemporaryDir folder;
    CacheBoxStore store(folder.path());
    openBoxesForReplay(store);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.failNext) {
            ASSERT_TRUE(cloud().failNext("/v1/graphql", 500));
        }
        const OfflineSyncResponse r =
            await(OfflineSyncCacheController::syncOfflineData(LegacyOnline{store, db, {}}, c.list));
        // The message is compared by its beginning, so details that may follow the id do not
        // matter here.
        EXPECT_EQ(r.success, c.success);
        EXPECT_TRUE(r.message.startsWith(QLatin1String(c.message))) << r.message.toStdString();
        EXPECT_EQ(r.remaining.size(), c.remaining);
    }
    // Without a client nothing is sent and the flush answers false.
    EXPECT_FALSE(await(flushMutationsToServer(LegacyOnline{store, none, {}})));
    store.closeAll();
}

// ---- shows ----

TEST_F(LegacyOnlineTest, AShowMadeOfflineGoesUpOnceWithItsRowsFramesAndEffects) {
    seedServer();
    set.add(L::patchType, 0,
            {{L::patch::id, I(patchId)},
             {L::patch::name, T("Main")},
             {L::patch::fixtures, R("fixtures", {0})}});
    set.add(L::fixtureType, 0,
            {{L::fixture::id, I(fixtureIds[0])},
             {L::fixture::name, T("Left")},
             {L::fixture::patchId, I(patchId)}});
    // One channel change in the form in which effects store it: a list with a map of channelName
    // and value.
    const auto update = [](const char* channel, int value) {
        return Lst({M({{"channelName", T(channel)}, {"value", I(value)}})});
    };
    // Builds two matching pairs. For n = 0 effect 30 is "Red" with red at 200 and frame 20 shows
    // it; for n = 1 effect 31 is "Blue" with blue at 201 and frame 21 shows it. The frame names
    // its effect by id, so effectId has to follow when the effect gets its server id.
    for (quint32 n = 0; n < 2; ++n) {
        set.add(L::effectType, n,
                {{L::effect::id, I(30 + n)},
                 {L::effect::name, T(n ? "Blue" : "Red")},
                 {L::effect::type, T("sliders")},
                 {L::effect::channelUpdates, update(n ? "blue" : "red", 200 + int(n))},
                 {L::effect::duration, I(500)},
                 {L::effect::localId, I(30 + n)}});
        set.add(L::timelineFrameType, n,
                {{L::timelineFrame::id, I(20 + n)},
                 {L::timelineFrame::name, T(n ? "Blue" : "Red")},
                 {L::timelineFrame::effectId, I(30 + n)},
                 {L::timelineFrame::layoutIndex, I(n)},
                 {L::timelineFrame::duration, I(500)},
                 {L::timelineFrame::updatedOn, T("2024-05-01T12:00:00.000Z")},
                 {L::timelineFrame::localId, I(20 + n)}});
    }
    // The row lists its frames by box key {0, 1}, while each frame names its effect by id. The
    // upload has to resolve both kinds of reference to build the tree.
    set.add(L::timelineRowType, 0,
            {{L::timelineRow::id, I(12)},
             {L::timelineRow::name, T("Left")},
             {L::timelineRow::fixtureId, I(fixtureIds[0])},
             {L::timelineRow::frames, R("timelineFrames", {0, 1})},
             {L::timelineRow::localId, I(12)}});
    set.add(L::showType, 0,
            {{L::show::id, I(9)},
             {L::show::name, T("Opening")},
             {L::show::patchId, I(patchId)},
             {L::show::timelineRows, R("timelineRows", {0})},
             {L::show::defaultFrameTime, I(500)},
             {L::show::playbackRate, BoxValue::real(1.0)},
             {L::show::updatedOn, T("2024-05-01T12:00:00.000Z")},
             {L::show::localId, I(9)}});
    // A single edit for the show covers the entire tree. The row, frames and effects have no edits
    // of their own and must go up as parts of it.
    set.add(L::mutationType, 0,
            {{L::mutation::operationName, T("show")},
             {L::mutation::data, M({{"id", I(9)}, {"delete", B(false)}})}});
    set.write();
    // Frames are sorted by frame_index, so that frames[n] is the counterpart of the record under
    // key n. The ids are part of the query because the last comparison relies on them.
    const auto serverTree = [&] {
        return gql(
            "{ shows { id name timeline_rows { id fixture_id frames(order_by: "
            "{frame_index: asc}) { id name effect { id name channel_updates } } } } }")["shows"];
    };

    // A server error keeps the records and the edit; the next replay sends the show once.
    ASSERT_TRUE(cloud().failNext("/v1/graphql", 500));
    EXPECT_FALSE(flush());
    // The single fault was taken by the replay, so the reads after it reach the server normally.
    // An id still at 9 shows that the failed attempt did not begin to re-key the records.
    EXPECT_EQ(record(L::showType, 0).items[L::show::id].i, 9);
    EXPECT_EQ(pendingEdits(), 1);
    EXPECT_EQ(serverTree().size(), 0u);
    ASSERT_TRUE(flush());
    EXPECT_EQ(pendingEdits(), 0);
    // Not const, because this tree is changed further down to become the expected result of the
    // second save.
    Json shows = serverTree();
    ASSERT_EQ(shows.size(), 1u);
    const Json& row = shows[0]["timeline_rows"][0];
    EXPECT_EQ(row["fixture_id"], fixtureIds[0]);
    ASSERT_EQ(row["frames"].size(), 2u);
    EXPECT_EQ(row["frames"][1]["effect"]["name"], "Blue");
    // Every record of the tree carries its server id now, under the id it was stored with.
    const BoxValue show = record(L::showType, 0);
    EXPECT_EQ(show.items[L::show::id].i, shows[0]["id"].get<int>());
    EXPECT_EQ(show.items[L::show::localId].i, 9);
    EXPECT_EQ(record(L::timelineRowType, 0).items[L::timelineRow::id].i, row["id"].get<int>());
    // Checks the chain from both ends: the frame's effectId and the effect's own id must equal the
    // same server number. If just one of them were rewritten, the frame would lose its effect
    // locally.
    for (quint32 n = 0; n < 2; ++n) {
        const BoxValue frame = record(L::timelineFrameType, n);
        EXPECT_EQ(frame.items[L::timelineFrame::id].i, row["frames"][n]["id"].get<int>());
        EXPECT_EQ(frame.items[L::timelineFrame::localId].i, 20 + n);
        EXPECT_EQ(frame.items[L::timelineFrame::effectId].i,
                  row["frames"][n]["effect"]["id"].get<int>());
        EXPECT_EQ(record(L::effectType, n).items[L::effect::id].i,
                  row["frames"][n]["effect"]["id"].get<int>());
    }

    // Edited and saved again, the show is updated in place: nothing on the server doubles.
    {
        CacheBoxStore store(home.path());
        openBoxesForReplay(store);
        auto frames = store.box(L::boxNameOf(L::timelineFrameType));
        // get() returns a pointer into the box, so the record is copied, changed and put back
        // under the same key. No mutation is added: the save below is called directly, with the id
        // the show now has on the server.
        BoxValue edited = *frames->get(BoxKey(0u));
        edited.items[L::timelineFrame::name] = T("Red 2");
        frames->put(BoxKey(0u), edited);
        EXPECT_TRUE(await(ShowCacheController::saveShowOnline(LegacyOnline{store, db, {}},
                                                              int(show.items[L::show::id].i))));
        store.closeAll();
    }
    // The expected tree is the one read earlier, ids included, with a single name changed.
    // Equality therefore shows that row, frames and effects were updated and not deleted and
    // created anew.
    shows[0]["timeline_rows"][0]["frames"][0]["name"] = "Red 2";
    EXPECT_EQ(serverTree(), shows);
    // Effects are counted on their own because a duplicate that no frame refers to would not
    // appear in the tree above.
    EXPECT_EQ(gql("{ effects { id } }")["effects"].size(), 2u);
}

// A preset depends on an effect that is also new, so the effect's server id must be known before
// the preset can refer to it. There is one pending edit, for the preset; the effect goes up on its
// account.
TEST_F(LegacyOnlineTest, APresetMadeOfflineGoesUpOnceAndItsRecordsTakeTheServerIds) {
    set.add(L::effectType, 0,
            {{L::effect::id, I(30)},
             {L::effect::name, T("Warm")},
             {L::effect::type, T("sliders")},
             {L::effect::channelUpdates, Lst({M({{"channelName", T("red")}, {"value", I(9)}})})},
             {L::effect::duration, I(800)},
             {L::effect::localId, I(30)}});
    set.add(L::effectPresetType, 0,
            {{L::effectPreset::id, I(40)},
             {L::effectPreset::name, T("Warm")},
             {L::effectPreset::category, T("Looks")},
             {L::effectPreset::effectId, I(30)},
             {L::effectPreset::duration, I(800)},
             {L::effectPreset::localId, I(40)}});
    set.add(L::mutationType, 0,
            {{L::mutation::operationName, T("preset")},
             {L::mutation::data, M({{"id", I(40)}, {"delete", B(false)}})}});
    set.write();
    // A failed read keeps everything; the next replay creates the preset once.
    ASSERT_TRUE(cloud().failNext("/v1/graphql", 500));
    EXPECT_FALSE(flush());
    // After the failed read both the edit and the id 40 are unchanged, so the second replay starts
    // from the same state as the first.
    EXPECT_EQ(pendingEdits(), 1);
    EXPECT_EQ(record(L::effectPresetType, 0).items[L::effectPreset::id].i, 40);
    ASSERT_TRUE(flush());
    const Json presets =
        gql("{ effect_presets { id name category effect { id name } } }")["effect_presets"];
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0]["category"], "Looks");
    const BoxValue preset = record(L::effectPresetType, 0);
    // Three links have to agree after the upload: the preset's own id, the effect id it stores,
    // and the id of the effect record. The old id 40 remains in localId.
    EXPECT_EQ(preset.items[L::effectPreset::id].i, presets[0]["id"].get<int>());
    EXPECT_EQ(preset.items[L::effectPreset::localId].i, 40);
    EXPECT_EQ(preset.items[L::effectPreset::effectId].i, presets[0]["effect"]["id"].get<int>());
    EXPECT_EQ(record(L::effectType, 0).items[L::effect::id].i,
              presets[0]["effect"]["id"].get<int>());
}

// An id of 0 marks a part that the server does not have yet. setZerosOnNewEffects() compares the
// local effect with the server's and returns a new effect in which just the known parts keep their
// ids.
TEST(LegacyShowEffects, NewPartsOfAnEffectGoUpWithoutIds) {
    auto child = [](int id, int index) {
        return Effect::make(id, "c", "sliders", ChannelUpdates{}, 100, std::optional<int>(index));
    };
    // The local effect has id 5, the sequence 6 and 7, fades from 8 and fades to 9. The server's
    // version below has 5, the sequence 6 and the fade from 8, so 7 and 9 are the new parts.
    auto local =
        Effect::make(5, "seq", "sequence", ChannelUpdates{}, 200, std::nullopt,
                     std::vector<EffectPtr>{child(6, 0), child(7, 1)}, child(8, 0), child(9, 0));
    auto server = Effect::make(5, "seq", "sequence", ChannelUpdates{}, 200, std::nullopt,
                               std::vector<EffectPtr>{child(6, 0)}, child(8, 0));
    // Without a server effect the whole tree counts as new, and so each id becomes 0, the root's 5
    // included.
    const EffectPtr none = ShowCacheController::setZerosOnNewEffects(*local, nullptr);
    EXPECT_EQ(none->id, 0);
    EXPECT_EQ(none->fadeFrom->id, 0);
    EXPECT_EQ(none->fadeTo->id, 0);
    EXPECT_EQ((*none->sequenceList)[0]->id, 0);
    EXPECT_EQ((*none->sequenceList)[1]->id, 0);
    // Traced with the values above: 5, 8 and 6 stay, while the fade to 9 and the second sequence
    // entry 7 become 0. Sending 7 or 9 would name ids that this effect does not have on the
    // server.
    const EffectPtr known = ShowCacheController::setZerosOnNewEffects(*local, server.get());
    EXPECT_EQ(known->id, 5);
    EXPECT_EQ(known->fadeFrom->id, 8);
    EXPECT_EQ(known->fadeTo->id, 0);
    EXPECT_EQ((*known->sequenceList)[0]->id, 6);
    EXPECT_EQ((*known->sequenceList)[1]->id, 0);
    // The local effect itself is not changed.
    EXPECT_EQ(local->fadeTo->id, 9);
    EXPECT_EQ((*local->sequenceList)[1]->id, 7);
}

// ---- fixtures: the brand of a parent fixture's update ----

TEST_F(LegacyOnlineTest, AParentFixtureUpdateSendsItsBrandsServerIdOrNothing) {
    seedServer();
    CacheBoxStore store(home.path());
    openBoxesForReplay(store);
    // Carries the server's fixture id but just the name of a brand and no brand id, so the update
    // first has to get an id for "Brand New".
    Fixture f(fixtureIds[0], "Renamed", std::nullopt, "Brand New", std::nullopt, std::nullopt,
              std::nullopt, {}, nullptr);
    // The brand is made for the name, and its server id goes into the update.
    EXPECT_EQ(
        await(FixtureQueryController::updateParentFixtureOnline(LegacyOnline{store, db, {}}, f)),
        std::nullopt);
    // Read from the server rather than from the boxes: the brand reached through the fixture
    // proves that the id sent belongs to the right brand.
    const Json row = gql("query($id: Int!) { fixtures_by_pk(id: $id) { name brand { name } } }",
                         Json{{"id", fixtureIds[0]}})["fixtures_by_pk"];
    EXPECT_EQ(row["name"], "Renamed");
    EXPECT_EQ(row["brand"]["name"], "Brand New");

    // No brand id to be had: the update is not sent and the caller gets an error.
    f.name = "Not sent";
    // A brand name not used before, so that its id has to be asked for and the queued fault falls
    // on that request and not on the update.
    f.brandName = "Other";
    ASSERT_TRUE(cloud().failNext("/v1/graphql", 500));
    clearRequests();
    EXPECT_TRUE(
        await(FixtureQueryController::updateParentFixtureOnline(LegacyOnline{store, db, {}}, f)));
    // One request means that the brand lookup failed and no update followed it. The count is read
    // before the query below, which would add one of its own.
    EXPECT_EQ(graphqlRequests(), 1);
    EXPECT_EQ(gql("query($id: Int!) { fixtures_by_pk(id: $id) { name } }",
                  Json{{"id", fixtureIds[0]}})["fixtures_by_pk"]["name"],
              "Renamed");
    store.closeAll();
}

// The pending edit names the child alone, but the child refers to a parent fixture and a profile
// that were both made offline. They have to get server ids first, and then the references in other
// boxes must be rewritten from 900006 to the child's new id.
TEST_F(LegacyOnlineTest, AChildFixtureMadeOfflineGoesUpWithItsParentAndItsReferencesFollow) {
    seedServer();
    set.add(L::patchType, 0, {{L::patch::id, I(patchId)}, {L::patch::name, T("Main")}});
    set.add(L::profileType, 0,
            {{L::profile::id, I(900030)},
             {L::profile::name, T("1ch")},
             {L::profile::channels, Lst({M({{"name", T("Dimmer")}})})},
             {L::profile::localId, I(900030)}});
    // A library fixture and a patched child, both made offline.
    set.add(L::fixtureType, 0,
            {{L::fixture::id, I(900005)},
             {L::fixture::name, T("Par")},
             {L::fixture::brandName, T("Acme")},
             {L::fixture::localId, I(900005)}});
    // The three references here differ in state: patchId is a server id already, whereas
    // activeProfileId and parentFixtureId still hold local ids that mean nothing to the server
    // until they are replaced.
    set.add(L::fixtureType, 1,
            {{L::fixture::id, I(900006)},
             {L::fixture::name, T("Kid")},
             {L::fixture::brandName, T("Acme")},
             {L::fixture::patchId, I(patchId)},
             {L::fixture::activeProfileId, I(900030)},
             {L::fixture::parentFixtureId, I(900005)},
             {L::fixture::localId, I(900006)}});
    // The row and the cue item have no pending edits. They are present to show that saving the
    // fixture updates its users in the local boxes as well.
    set.add(L::timelineRowType, 0,
            {{L::timelineRow::id, I(1)}, {L::timelineRow::fixtureId, I(900006)}});
    // The fixture id sits inside a list of maps here, not in a field of the record, so a rewrite
    // that looks at record fields alone would overlook it. The entry with 55 is the control: it
    // names another fixture and must keep its number.
    set.add(L::queuePlaybackPanelItemType, 0,
            {{L::queuePlaybackPanelItem::id, I(1)},
             {L::queuePlaybackPanelItem::effects,
              Lst({M({{"fixture_id", I(900006)}}), M({{"fixture_id", I(55)}})})}});
    set.add(L::mutationType, 0,
            {{L::mutation::operationName, T("fixture")},
             {L::mutation::data, M({{"id", I(900006)}, {"delete", B(false)}})}});
    set.write();
    ASSERT_TRUE(flush());

    const Json kid = gql("{ fixtures(where: {name: {_eq: \"Kid\"}}) { id patch_id "
                         "active_profile_id parent_fixture { id name } } }")["fixtures"];
    ASSERT_EQ(kid.size(), 1u);
    ASSERT_TRUE(kid[0]["parent_fixture"].is_object());
    EXPECT_EQ(kid[0]["parent_fixture"]["name"], "Par");
    EXPECT_EQ(kid[0]["patch_id"], patchId);
    const int kidId = kid[0]["id"].get<int>();
    const int parentId = kid[0]["parent_fixture"]["id"].get<int>();
    // The parent was stored under key 0 and the child under key 1; each record must have taken its
    // own new id, and not the other's.
    EXPECT_EQ(record(L::fixtureType, 0).items[L::fixture::id].i, parentId);
    EXPECT_EQ(record(L::fixtureType, 1).items[L::fixture::id].i, kidId);
    EXPECT_EQ(record(L::fixtureType, 1).items[L::fixture::localId].i, 900006);
    EXPECT_EQ(record(L::profileType, 0).items[L::profile::id].i,
              kid[0]["active_profile_id"].get<int>());
    EXPECT_EQ(record(L::timelineRowType, 0).items[L::timelineRow::fixtureId].i, kidId);
    // Only the cue effect that named the old id follows.
    const BoxValue cue = record(L::queuePlaybackPanelItemType, 0);
    EXPECT_EQ(cue.items[L::queuePlaybackPanelItem::effects].items[0].mapValue("fixture_id")->i,
              kidId);
    EXPECT_EQ(cue.items[L::queuePlaybackPanelItem::effects].items[1].mapValue("fixture_id")->i, 55);
}

// Uploads a new patch with a fixture, a profile and a group that all refer to each other by local
// ids. The patch needs its id before the fixture can name it, and the fixture needs one before the
// group can list it.
TEST_F(LegacyOnlineTest, APatchMadeOfflineGoesUpWithItsFixturesAndGroupsAndItsShowFollows) {
    // The parent must be a fixture the server really has, so one is taken from the library that
    // the cloud comes with. Its id differs from the local ones used below in needing no
    // replacement.
    const Json lib = gql("{ fixtures(where: {created_by_id: {_eq: \"System\"}}, order_by: {id: "
                         "asc}, limit: 1) { id name } }")["fixtures"];
    ASSERT_EQ(lib.size(), 1u);
    const int libId = lib[0]["id"].get<int>();
    // The patch lists box key 1 alone. The library fixture under key 0 is the parent of that
    // fixture but not a member of the patch, which is why one fixture is expected on the server.
    set.add(L::patchType, 0,
            {{L::patch::id, I(900001)},
             {L::patch::name, T("Tour")},
             {L::patch::fixtures, R("fixtures", {1})},
             {L::patch::fixtureGroups, R("fixtureGroups", {0})},
             {L::patch::localId, I(900001)}});
    set.add(L::fixtureType, 0,
            {{L::fixture::id, I(libId)},
             {L::fixture::name, T("Library")},
             {L::fixture::shared, B(true)}});
    // Universe and address are plain values that must pass through unchanged, and 17 is looked for
    // on the server. The ids 900001 and 900030 are local and have to be exchanged, while libId
    // must arrive as it is.
    set.add(L::fixtureType, 1,
            {{L::fixture::id, I(900006)},
             {L::fixture::name, T("Spot 1")},
             {L::fixture::patchId, I(900001)},
             {L::fixture::activeProfileId, I(900030)},
             {L::fixture::parentFixtureId, I(libId)},
             {L::fixture::universe, I(1)},
             {L::fixture::startingDmxAddress, I(17)},
             {L::fixture::localId, I(900006)}});
    set.add(L::profileType, 0,
            {{L::profile::id, I(900030)},
             {L::profile::name, T("1ch")},
             {L::profile::channels, Lst({M({{"name", T("Dimmer")}})})},
             {L::profile::localId, I(900030)}});
    set.add(L::fixtureGroupType, 0,
            {{L::fixtureGroup::id, I(900009)},
             {L::fixtureGroup::name, T("Spots")},
             {L::fixtureGroup::fixtures, R("fixtures", {1})},
             {L::fixtureGroup::patchId, I(900001)},
             {L::fixtureGroup::localId, I(900009)}});
    // The show has no pending edit; it is here because its patchId names the local 900001 and must
    // follow when the patch gets its server id.
    set.add(L::showType, 0, {{L::show::id, I(3)}, {L::show::patchId, I(900001)}});
    set.add(L::mutationType, 0,
            {{L::mutation::operationName, T("patch")},
             {L::mutation::data, M({{"id", I(900001)}, {"delete", B(false)}})}});
    set.write();
    ASSERT_TRUE(flush());

    const Json patches = gql("{ patches { id name fixtures { id name starting_dmx_address "
                             "parent_fixture_id } fixture_groups { name fixtures { fixture_id } "
                             "} } }")["patches"];
    ASSERT_EQ(patches.size(), 1u);
    const Json& p = patches[0];
    EXPECT_EQ(p["name"], "Tour");
    ASSERT_EQ(p["fixtures"].size(), 1u);
    EXPECT_EQ(p["fixtures"][0]["starting_dmx_address"], 17);
    EXPECT_EQ(p["fixtures"][0]["parent_fixture_id"], libId);
    ASSERT_EQ(p["fixture_groups"].size(), 1u);
    // Compares two numbers from the server, so the group really lists the fixture just created and
    // not one known by its local id.
    EXPECT_EQ(p["fixture_groups"][0]["fixtures"][0]["fixture_id"], p["fixtures"][0]["id"]);
    const int patchServerId = p["id"].get<int>();
    EXPECT_EQ(record(L::patchType, 0).items[L::patch::id].i, patchServerId);
    EXPECT_EQ(record(L::showType, 0).items[L::show::patchId].i, patchServerId);
    EXPECT_EQ(record(L::fixtureType, 1).items[L::fixture::id].i, p["fixtures"][0]["id"].get<int>());
}

// Sends one delete at a time with no record of it in the boxes: an offline delete has removed the
// record already, so the id in the edit must be enough.
TEST_F(LegacyOnlineTest, PendingDeletesOfTheOtherKindsReachTheServer) {
    seedServer();
    // The table name becomes part of the document's text because GraphQL variables can stand for
    // values but not for field names.
    const auto made = [&](const char* table, const QString& fields) {
        const QString doc = QStringLiteral("mutation { insert_%1_one(object: {%2}) { id } }")
                                .arg(QLatin1String(table), fields);
        return gql(doc)[QStringLiteral("insert_%1_one").arg(QLatin1String(table)).toStdString()]
                       ["id"]
                           .get<int>();
    };
    struct Case {
        const char* kind;
        const char* table;
        int id;
    };
    const QString inPatch = QStringLiteral(", patch_id: %1").arg(patchId);
    const int show = made("shows", "name: \"S\"" + inPatch);
    // The row's case stands before its show's, so that its delete is tried while the show it
    // belongs to still exists.
    const Case cases[] = {
        {"timeline-row", "timeline_rows",
         made("timeline_rows", QStringLiteral("show_id: %1").arg(show))},
        {"show", "shows", show},
        {"queue-playback-panel", "queue_playback_panels",
         made("queue_playback_panels", "name: \"Q\"" + inPatch)},
        {"playback-file", "playback_files", made("playback_files", "name: \"R\"")},
    };
    CacheBoxStore store(home.path());
    openBoxesForReplay(store);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const OfflineSyncResponse r = await(OfflineSyncCacheController::syncOfflineData(
            LegacyOnline{store, db, {}},
            {BoxValue::record(L::mutationType, {BoxValue::text(c.kind),
                                                M({{"id", I(c.id)}, {"delete", B(true)}})})}));
        EXPECT_TRUE(r.success) << r.message.toStdString();
        const QString q = QStringLiteral("query($id: Int!) { %1_by_pk(id: $id) { id } }")
                              .arg(QLatin1String(c.table));
        // A lookup by primary key answers null for a row that is gone, without an error, so gql()
        // does not fail here.
        EXPECT_TRUE(
            gql(q,
                Json{{"id",
                      c.id}})[QStringLiteral("%1_by_pk").arg(QLatin1String(c.table)).toStdString()]
                .is_null());
    }
    store.closeAll();
}

// ---- panels and recordings ----

namespace {

// The server's patch and its first fixture in the boxes; the fixture was made offline as 5.
void addPatchAndFixture(LegacySet& set, int patchId, int fixtureId) {
    // The fixture record is already in the state after an upload: id is the server's and localId
    // is 5. Cues and overrides in the tests below still name fixture 5, so a save has to translate
    // it through localId before sending.
    set.add(L::patchType, 0,
            {{L::patch::id, I(patchId)},
             {L::patch::name, T("Main")},
             {L::patch::fixtures, R("fixtures", {0})}});
    set.add(L::fixtureType, 0,
            {{L::fixture::id, I(fixtureId)},
             {L::fixture::name, T("Left")},
             {L::fixture::patchId, I(patchId)},
             {L::fixture::localId, I(5)}});
}

BoxValue pending(int id) {
    return M({{"id", I(id)}, {"delete", B(false)}});
}

} // namespace

// Follows one panel through a failed read, a create that stops after the first item, a repaired
// retry and an edit of a single item. What matters throughout is that each success is recorded at
// once, so that the next attempt continues instead of starting over.
TEST_F(LegacyOnlineTest, AQueuePanelMadeOfflineGoesUpOnceAndAFailedItemResumesWithoutDoubles) {
    seedServer();
    addPatchAndFixture(set, patchId, fixtureIds[0]);
    // Item 71 "Red" can be created. Item 72 "Blue" names group 999999 and is refused, which makes
    // the upload stop in the middle of the panel. Both cues name the fixture by its local id 5.
    for (quint32 n = 0; n < 2; ++n)
        set.add(L::queuePlaybackPanelItemType, n,
                {{L::queuePlaybackPanelItem::id, I(71 + n)},
                 {L::queuePlaybackPanelItem::name, T(n ? "Blue" : "Red")},
                 {L::queuePlaybackPanelItem::type, T("Flash")},
                 {L::queuePlaybackPanelItem::effects,
                  Lst({M({{"fixture_id", I(5)},
                          {"effects", Lst({M({{"channelName", T("red")}, {"value", I(9)}})})}})})},
                 {L::queuePlaybackPanelItem::style, M({{"color", T("red")}, {"icon", T("bolt")}})},
                 {L::queuePlaybackPanelItem::category, T("Main")},
                 {L::queuePlaybackPanelItem::localId, I(71 + n)},
                 // The server refuses the second item: it names a group nobody has.
                 {L::queuePlaybackPanelItem::fixtureGroupId, n ? I(999999) : BoxValue::null()},
                 {L::queuePlaybackPanelItem::orderIndex, I(n)}});
    set.add(L::queuePlaybackPanelType, 0,
            {{L::queuePlaybackPanel::id, I(70)},
             {L::queuePlaybackPanel::name, T("Stage")},
             {L::queuePlaybackPanel::panelItems, R("queuePlaybackPanelItems", {0, 1})},
             {L::queuePlaybackPanel::patchId, I(patchId)},
             {L::queuePlaybackPanel::localId, I(70)}});
    set.add(L::mutationType, 0,
            {{L::mutation::operationName, T("queue-playback-panel")},
             {L::mutation::data, pending(70)}});
    set.write();
    const auto serverPanels = [&] {
        return gql("{ queue_playback_panels { id name panel_items(order_by: {id: asc}) { id name "
                   "effects fixture_group_id } } }")["queue_playback_panels"];
    };

    // A server error on the read keeps everything and creates nothing.
    ASSERT_TRUE(cloud().failNext("/v1/graphql", 500));
    // The fault meets the first request of the save. Failing here must not be taken for "the
    // server has no such panel", or a panel would be created on the strength of a failed read.
    EXPECT_FALSE(flush());
    EXPECT_EQ(pendingEdits(), 1);
    EXPECT_EQ(serverPanels().size(), 0u);
    EXPECT_EQ(record(L::queuePlaybackPanelType, 0).items[L::queuePlaybackPanel::id].i, 70);

    // The second item is refused: the flush fails, but what went up is re-keyed already.
    EXPECT_FALSE(flush());
    EXPECT_EQ(pendingEdits(), 1);
    Json panels = serverPanels();
    // The panel and its first item exist on the server although the flush failed. Their records
    // must therefore hold the server ids already; with 70 and 71 still in them, the next replay
    // would create both again.
    ASSERT_EQ(panels.size(), 1u);
    ASSERT_EQ(panels[0]["panel_items"].size(), 1u);
    const int panelId = panels[0]["id"].get<int>();
    EXPECT_EQ(record(L::queuePlaybackPanelType, 0).items[L::queuePlaybackPanel::id].i, panelId);
    EXPECT_EQ(record(L::queuePlaybackPanelType, 0).items[L::queuePlaybackPanel::localId].i, 70);
    const BoxValue first = record(L::queuePlaybackPanelItemType, 0);
    EXPECT_EQ(first.items[L::queuePlaybackPanelItem::id].i,
              panels[0]["panel_items"][0]["id"].get<int>());
    EXPECT_EQ(first.items[L::queuePlaybackPanelItem::localId].i, 71);
    // The cue's fixture went up, and stays in the record, under its server id.
    EXPECT_EQ(panels[0]["panel_items"][0]["effects"][0]["fixture_id"], fixtureIds[0]);
    EXPECT_EQ(L::boxValueToJson(first.items[L::queuePlaybackPanelItem::effects])[0]["fixture_id"],
              fixtureIds[0]);
    // The refused item keeps its local id 72, which marks it as still to be created.
    EXPECT_EQ(record(L::queuePlaybackPanelItemType, 1).items[L::queuePlaybackPanelItem::id].i, 72);

    // Mended, the next replay adds the missing item to the same panel.
    {
        CacheBoxStore store(home.path());
        openBoxesForReplay(store);
        auto items = store.box(L::boxNameOf(L::queuePlaybackPanelItemType));
        // Clears the group reference in the stored record, since the replay reads the records
        // anew. The edit itself is still queued from the failed run and need not be added again.
        BoxValue second = *items->get(BoxKey(1u));
        second.items[L::queuePlaybackPanelItem::fixtureGroupId] = BoxValue::null();
        items->put(BoxKey(1u), second);
        store.closeAll();
    }
    ASSERT_TRUE(flush());
    EXPECT_EQ(pendingEdits(), 0);
    panels = serverPanels();
    // Still one panel, now with two items: the retry updated what it had made before and created
    // just the one left over.
    ASSERT_EQ(panels.size(), 1u);
    ASSERT_EQ(panels[0]["panel_items"].size(), 2u);
    EXPECT_EQ(panels[0]["panel_items"][1]["name"], "Blue");
    EXPECT_EQ(record(L::queuePlaybackPanelItemType, 1).items[L::queuePlaybackPanelItem::id].i,
              panels[0]["panel_items"][1]["id"].get<int>());

    // Renamed, with one item edited alone: the item's edit goes up through its panel.
    {
        CacheBoxStore store(home.path());
        openBoxesForReplay(store);
        auto box = store.box(L::boxNameOf(L::queuePlaybackPanelType));
        // Both the panel and its first item are changed in the boxes, but the edit passed on below
        // names the item alone. The new panel name "Stage 2" reaching the server shows that an
        // item's edit saves the entire panel it belongs to.
        BoxValue panel = *box->get(BoxKey(0u));
        panel.items[L::queuePlaybackPanel::name] = T("Stage 2");
        box->put(BoxKey(0u), panel);
        auto items = store.box(L::boxNameOf(L::queuePlaybackPanelItemType));
        BoxValue red = *items->get(BoxKey(0u));
        red.items[L::queuePlaybackPanelItem::fadeInTime] = I(250);
        items->put(BoxKey(0u), red);
        // The record carries the server's id by now, so the edit is built with that one and not
        // with the old 71.
        const int itemId = int(red.items[L::queuePlaybackPanelItem::id].i);
        const OfflineSyncResponse r = await(OfflineSyncCacheController::syncOfflineData(
            LegacyOnline{store, db, {}},
            {BoxValue::record(L::mutationType,
                              {T("queue-playback-panel-item"), pending(itemId)})}));
        EXPECT_TRUE(r.success) << r.message.toStdString();
        store.closeAll();
    }
    const Json after = gql("{ queue_playback_panels { name panel_items(order_by: {id: asc}) { id "
                           "fade_in_time } } }")["queue_playback_panels"];
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0]["name"], "Stage 2");
    // The count guards against the item being created a second time instead of updated.
    ASSERT_EQ(after[0]["panel_items"].size(), 2u);
    EXPECT_EQ(after[0]["panel_items"][0]["fade_in_time"], 250);
}

// A show queue is stored as an effects panel of type "show-queue", while its edits have the kind
// "show-queue-panel". It combines a show that the server already has with an override item and an
// effect that are both new.
TEST_F(LegacyOnlineTest, AShowQueueMadeOfflineGoesUpWithItsShowsAndOverrides) {
    seedServer();
    addPatchAndFixture(set, patchId, fixtureIds[0]);
    const int showId = gql("mutation($p: Int!) { insert_shows_one(object: {name: \"Opening\", "
                           "patch_id: $p}) { id } }",
                           Json{{"p", patchId}})["insert_shows_one"]["id"]
                           .get<int>();
    set.add(L::showType, 0,
            {{L::show::id, I(showId)},
             {L::show::name, T("Opening")},
             {L::show::patchId, I(patchId)},
             {L::show::playbackRate, BoxValue::real(1.0)}});
    set.add(
        L::effectType, 0,
        {{L::effect::id, I(62)},
         {L::effect::name, T("Strobe")},
         {L::effect::type, T("sliders")},
         {L::effect::channelUpdates, Lst({M({{"channelName", T("dimmer")}, {"value", I(255)}})})},
         {L::effect::duration, I(400)},
         {L::effect::localId, I(62)}});
    // The override names a new effect by its local id 62 and a fixture by its local id 5. The
    // first needs a create before the item can go up, the second just the translation to
    // fixtureIds[0].
    set.add(L::effectsPanelItemType, 0,
            {{L::effectsPanelItem::id, I(61)},
             {L::effectsPanelItem::name, T("Hit")},
             {L::effectsPanelItem::effectId, I(62)},
             {L::effectsPanelItem::fixtureId, I(5)},
             {L::effectsPanelItem::style, M({{"color", T("red")}, {"icon", T("bolt")}})},
             {L::effectsPanelItem::localId, I(61)}});
    set.add(L::effectsPanelType, 0,
            {{L::effectsPanel::id, I(60)},
             {L::effectsPanel::name, T("Queue")},
             {L::effectsPanel::panelItems, R("effectsPanelItems", {0})},
             {L::effectsPanel::shows, R("shows", {0})},
             {L::effectsPanel::tempo, I(90)},
             {L::effectsPanel::patchId, I(patchId)},
             {L::effectsPanel::repeat, I(2)},
             {L::effectsPanel::type, T("show-queue")},
             {L::effectsPanel::localId, I(60)}});
    set.add(
        L::mutationType, 0,
        {{L::mutation::operationName, T("show-queue-panel")}, {L::mutation::data, pending(60)}});
    set.write();
    const auto serverQueues = [&] {
        return gql("{ effects_panels { id name tempo repeat shows { show_id layout_index } "
                   "panel_items { id name target_fixture_id effect { id name } } } "
                   "}")["effects_panels"];
    };

    // A server error keeps the records and the edit; the next replay sends the queue once.
    ASSERT_TRUE(cloud().failNext("/v1/graphql", 500));
    EXPECT_FALSE(flush());
    EXPECT_EQ(pendingEdits(), 1);
    EXPECT_EQ(serverQueues().size(), 0u);
    // Runs on the same files with no fault left. Since the failed attempt created nothing, exactly
    // one queue may exist afterwards.
    ASSERT_TRUE(flush());
    EXPECT_EQ(pendingEdits(), 0);
    const Json queues = serverQueues();
    ASSERT_EQ(queues.size(), 1u);
    EXPECT_EQ(queues[0]["tempo"], 90);
    EXPECT_EQ(queues[0]["repeat"], 2);
    // The place comes from the position in the stored list: the one show stands first and so gets
    // layout_index 0.
    EXPECT_EQ(
        queues[0]["shows"],
        Json::parse(
            QStringLiteral("[{\"show_id\": %1, \"layout_index\": 0}]").arg(showId).toStdString()));
    ASSERT_EQ(queues[0]["panel_items"].size(), 1u);
    const Json& over = queues[0]["panel_items"][0];
    EXPECT_EQ(over["target_fixture_id"], fixtureIds[0]);
    EXPECT_EQ(over["effect"]["name"], "Strobe");
    const BoxValue panel = record(L::effectsPanelType, 0);
    EXPECT_EQ(panel.items[L::effectsPanel::id].i, queues[0]["id"].get<int>());
    EXPECT_EQ(panel.items[L::effectsPanel::localId].i, 60);
    EXPECT_EQ(record(L::effectsPanelItemType, 0).items[L::effectsPanelItem::id].i,
              over["id"].get<int>());
    EXPECT_EQ(record(L::effectsPanelItemType, 0).items[L::effectsPanelItem::localId].i, 61);
    EXPECT_EQ(record(L::effectType, 0).items[L::effect::id].i, over["effect"]["id"].get<int>());

    // Saved again unchanged apart from the tempo: the same queue is updated, nothing doubles.
    {
        CacheBoxStore store(home.path());
        openBoxesForReplay(store);
        auto box = store.box(L::boxNameOf(L::effectsPanelType));
        // Just the tempo changes, from 90 to 120. The show link, the override and its effect are
        // sent through the same save again, which is where duplicates would arise.
        BoxValue edited = *box->get(BoxKey(0u));
        edited.items[L::effectsPanel::tempo] = I(120);
        box->put(BoxKey(0u), edited);
        EXPECT_TRUE(await(ShowQueueCacheController::savePanelOnline(
            LegacyOnline{store, db, {}}, int(panel.items[L::effectsPanel::id].i))));
        store.closeAll();
    }
    const Json again = serverQueues();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]["tempo"], 120);
    EXPECT_EQ(again[0]["panel_items"].size(), 1u);
    EXPECT_EQ(again[0]["shows"].size(), 1u);
    // Effects are counted without going through the queue, so that a second "Strobe" that no item
    // points to would be found.
    EXPECT_EQ(gql("{ effects { id } }")["effects"].size(), 1u);
}

// The server has the queue as B at 0 and C at 1, and the local record lists A and then B. The save
// has to add A, move B and remove C, and the local list decides the places.
TEST_F(LegacyOnlineTest, AShowQueuesPlacesFollowItsLocalOrder) {
    seedServer();
    addPatchAndFixture(set, patchId, fixtureIds[0]);
    std::vector<int> shows;
    for (const char* name : {"A", "B", "C"})
        shows.push_back(gql("mutation($p: Int!, $n: String!) { insert_shows_one(object: {name: "
                            "$n, patch_id: $p}) { id } }",
                            Json{{"p", patchId}, {"n", name}})["insert_shows_one"]["id"]
                            .get<int>());
    // On the server B comes first and C second; the stored queue holds A, then B.
    const int queue = gql("mutation($p: Int!, $b: Int!, $c: Int!) { insert_effects_panels_one("
                          "object: {name: \"Q\", patch_id: $p, shows: {data: [{show_id: $b, "
                          "layout_index: 0}, {show_id: $c, layout_index: 1}]}}) { id } }",
                          Json{{"p", patchId},
                               {"b", shows[1]},
                               {"c", shows[2]}})["insert_effects_panels_one"]["id"]
                          .get<int>();
    for (quint32 n = 0; n < 2; ++n)
        set.add(L::showType, n,
                {{L::show::id, I(shows[n])},
                 {L::show::name, T(n ? "B" : "A")},
                 {L::show::patchId, I(patchId)},
                 {L::show::playbackRate, BoxValue::real(1.0)}});
    // The queue's id is the server's from the start, so this is an update of an existing panel;
    // the last check makes sure that no second one appears.
    set.add(L::effectsPanelType, 0,
            {{L::effectsPanel::id, I(queue)},
             {L::effectsPanel::name, T("Q")},
             {L::effectsPanel::shows, R("shows", {0, 1})},
             {L::effectsPanel::tempo, I(60)},
             {L::effectsPanel::patchId, I(patchId)},
             {L::effectsPanel::repeat, I(1)},
             {L::effectsPanel::type, T("show-queue")}});
    set.write();
    CacheBoxStore store(home.path());
    openBoxesForReplay(store);
    EXPECT_TRUE(
        await(ShowQueueCacheController::savePanelOnline(LegacyOnline{store, db, {}}, queue)));
    store.closeAll();
    const Json places = gql("{ effects_panel_shows(order_by: {layout_index: asc}) { show_id "
                            "layout_index } }")["effects_panel_shows"];
    // A takes place 0, which B held before, and B moves to 1. C is absent, so a show dropped
    // locally is dropped on the server too.
    const Json expected = Json::array({Json{{"show_id", shows[0]}, {"layout_index", 0}},
                                       Json{{"show_id", shows[1]}, {"layout_index", 1}}});
    EXPECT_EQ(places, expected);
    EXPECT_EQ(gql("{ effects_panels { id } }")["effects_panels"].size(), 1u);
}

// Tries the same failure on three panel-like kinds. If a failed create were treated as an answer,
// the record could be given an id of 0 and would lose its link to the pending edit.
TEST_F(LegacyOnlineTest, AFailedCreateOfAnyPanelKindFailsTheSaveAndWritesNoIdZero) {
    seedServer();
    addPatchAndFixture(set, patchId, fixtureIds[0]);
    set.add(L::effectsPanelType, 0,
            {{L::effectsPanel::id, I(60)},
             {L::effectsPanel::name, T("Queue")},
             {L::effectsPanel::patchId, I(patchId)},
             {L::effectsPanel::localId, I(60)}});
    set.add(L::queuePlaybackPanelType, 0,
            {{L::queuePlaybackPanel::id, I(70)},
             {L::queuePlaybackPanel::name, T("Stage")},
             {L::queuePlaybackPanel::patchId, I(patchId)},
             {L::queuePlaybackPanel::localId, I(70)}});
    set.add(L::playbackFileType, 0,
            {{L::playbackFile::id, I(80)},
             {L::playbackFile::name, T("Take")},
             {L::playbackFile::filename, T("take.bin")},
             {L::playbackFile::localId, I(80)}});
    set.write();
    struct Case {
        const char* kind;
        int type;
        // The three save functions share one signature, so the loop can call them through the same
        // field.
        std::function<QFuture<bool>(const LegacyOnline&, int)> save;
        int id;
        const char* table;
    };
    const Case cases[] = {
        {"show queue", L::effectsPanelType, &ShowQueueCacheController::savePanelOnline, 60,
         "effects_panels"},
        {"queue panel", L::queuePlaybackPanelType,
         &QueuePlaybackPanelCacheController::saveQueuePlaybackPanelOnline, 70,
         "queue_playback_panels"},
        {"recording", L::playbackFileType, &PlaybackFileCacheController::savePlaybackFileOnline, 80,
         "playback_files"},
    };
    CacheBoxStore store(home.path());
    openBoxesForReplay(store);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The read goes through and finds nothing; the create after it is refused.
        ASSERT_EQ(cloud()
                      .admin("POST", "/__admin/fault",
                             R"({"path":"/v1/graphql","status":500,"skip":1,"count":1})")
                      .status,
                  200);
        // The failure arrives as an exception and not as false. Callers of these functions have to
        // be ready for both.
        EXPECT_THROW(await(c.save(LegacyOnline{store, db, {}}, c.id)), std::exception);
        const BoxValue* rec = store.box(L::boxNameOf(c.type))->get(BoxKey(0u));
        // Stops the test before the pointer is used. The record is read through the store that is
        // already open, since record() would open the same box a second time.
        ASSERT_NE(rec, nullptr);
        // The id is the first field in all three record types, so one index serves for each case.
        EXPECT_EQ(rec->items[0].i, c.id);
        EXPECT_EQ(store.box(L::boxNameOf(c.type))->length(), 1);
        // Cleared before the query below, which would otherwise run into the fault if the save had
        // sent fewer requests than expected.
        cloud().admin("DELETE", "/__admin/faults");
        const std::string table = c.table;
        EXPECT_EQ(gql(QStringLiteral("{ %1 { id } }").arg(QLatin1String(c.table)))[table].size(),
                  0u);
    }
    store.closeAll();
}

TEST_F(LegacyOnlineTest, ARecordingMadeOfflineIsCreatedOnceThenItsNameAndNotesGoUpEveryTime) {
    set.add(L::playbackFileType, 0,
            {{L::playbackFile::id, I(80)},
             {L::playbackFile::name, T("Take")},
             {L::playbackFile::frameCount, I(40)},
             {L::playbackFile::filename, T("take.bin")},
             {L::playbackFile::recordingLength, I(2000)},
             {L::playbackFile::notes, T("first")},
             {L::playbackFile::localId, I(80)}});
    set.add(L::mutationType, 0,
            {{L::mutation::operationName, T("playback-file")}, {L::mutation::data, pending(80)}});
    set.write();
    // The first save creates the recording with all its details: frame count, file name and
    // length. Later saves are about name and notes.
    ASSERT_TRUE(flush());
    Json files = gql("{ playback_files { id name notes frame_count filename recording_length } "
                     "}")["playback_files"];
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0]["name"], "Take");
    EXPECT_EQ(files[0]["frame_count"], 40);
    EXPECT_EQ(files[0]["recording_length"], 2000);
    const BoxValue file = record(L::playbackFileType, 0);
    EXPECT_EQ(file.items[L::playbackFile::id].i, files[0]["id"].get<int>());
    EXPECT_EQ(file.items[L::playbackFile::localId].i, 80);
    // The stored record was written without a value for repeat, so the conversion must fall back
    // to false rather than fail on the gap.
    EXPECT_EQ(L::toPlaybackFile(file).repeat, false);

    CacheBoxStore store(home.path());
    openBoxesForReplay(store);
    auto box = store.box(L::boxNameOf(L::playbackFileType));
    BoxValue edited = *box->get(BoxKey(0u));
    edited.items[L::playbackFile::notes] = T("second");
    box->put(BoxKey(0u), edited);
    const int id = int(edited.items[L::playbackFile::id].i);
    // The replay and the queries above have made requests as well; from here on just the two saves
    // are counted.
    clearRequests();
    EXPECT_TRUE(await(
        PlaybackFileCacheController::savePlaybackFileOnline(LegacyOnline{store, db, {}}, id)));
    // The same call with nothing changed in between. Each save makes one read and one update, so 2
    // × 2 gives the 4 requests expected below; skipping an unchanged recording would give fewer.
    EXPECT_TRUE(await(
        PlaybackFileCacheController::savePlaybackFileOnline(LegacyOnline{store, db, {}}, id)));
    store.closeAll();
    // A read and an update each time, even unchanged.
    EXPECT_EQ(graphqlRequests(), 4);
    files = gql("{ playback_files { id notes } }")["playback_files"];
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0]["notes"], "second");
}

// ---- the migration run, online ----

TEST_F(LegacyOnlineTest, OnlineTheRunReplaysOnACopyAndImportsOnlyWhenThatFails) {
    // Runs the full migration twice with the server available and failing. When the replay
    // succeeds the server holds everything and nothing is imported; when it fails the records are
    // imported into the local database instead, so the edits are not lost.
    seedServer();
    struct Case {
        const char* name;
        bool serverDown;
        const char* outcome;
        int localGroups;
    };
    for (const Case& c : {Case{"the replay goes through", false, "flushed_online", 0},
                          Case{"the replay fails", true, "imported_after_flush_failure", 1}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder, work;
        // The shared set is pointed at this case's own folder and emptied. Otherwise it would
        // write to the fixture's home folder or carry over records from the previous case.
        set.folder = folder.path();
        set.boxes.clear();
        writeSet(patchId);
        if (c.serverDown) {
            ASSERT_TRUE(cloud().failNext("/v1/graphql", 500, 10));
        }
        const QByteArray before = LegacySet::digest(folder.path());
        RepoDb rdb;
        auto holder = std::make_shared<Holder>();
        holder->client = db.client;
        // The cache belongs to `rdb`, so the shared pointer gets a deleter that does nothing. The
        // notifier is declared after `rdb` and so is destroyed before it.
        MigrationNotifier m(std::shared_ptr<SqlCache>(&rdb.c(), [](SqlCache*) {}), folder.path());
        // The path names the folder for the working copy. The replay rewrites ids in the boxes it
        // works on, so it runs there and leaves the user's own files alone.
        m.setOnlineReplay(
            holder, [] { return true; }, work.filePath("replay"));
        await(m.run());
        cloud().admin("DELETE", "/__admin/faults");
        ASSERT_TRUE(m.lastReport()) << m.lastError().toStdString();
        EXPECT_EQ(m.lastReport()->outcome, QString::fromLatin1(c.outcome));
        // True in both cases: an import after a failed replay completes the migration just as a
        // replay does.
        EXPECT_TRUE(await(rdb.c().isHiveMigrated()));
        // Expects 0 groups after a successful replay, since the import is skipped, and 1 after the
        // failed one, where "Front" comes from the box files.
        EXPECT_EQ(rdb.scalar("SELECT COUNT(*) FROM drift_fixture_groups"),
                  QString::number(c.localGroups));
        // The user's files are as they were; the working copy is gone once the run is done.
        EXPECT_EQ(LegacySet::digest(folder.path()), before);
        EXPECT_FALSE(QDir(work.filePath("replay")).exists());
    }
}

// The replay succeeds for the group and then stops, so its working copy knows a server id that the
// user's files do not. The import has to use that knowledge; going by the local id 90009 would
// queue the group as new and double it on the server.
TEST_F(LegacyOnlineTest, AfterAReplayThatStopsHalfWayTheImportQueuesWhatWentUpByItsServerId) {
    seedServer();
    QTemporaryDir folder, work;
    set.folder = folder.path();
    writeSet(patchId);
    // The group goes up; the edit after it cannot be read, so the replay stops there.
    LegacySet more(folder.path());
    // Key 1 places this edit after the group's edit under key 0, and the test relies on write()
    // adding to the files already in the folder. The edit has no delete flag, which the replay
    // treats as critical, so it stops here without any fault from the server.
    more.add(L::mutationType, 1,
             {{L::mutation::operationName, T("patch")}, {L::mutation::data, M({{"id", I(3)}})}});
    more.write();
    RepoDb rdb;
    auto holder = std::make_shared<Holder>();
    holder->client = db.client;
    MigrationNotifier m(std::shared_ptr<SqlCache>(&rdb.c(), [](SqlCache*) {}), folder.path());
    m.setOnlineReplay(
        holder, [] { return true; }, work.filePath("replay"));
    await(m.run());
    ASSERT_TRUE(m.lastReport()) << m.lastError().toStdString();
    EXPECT_EQ(m.lastReport()->outcome, QStringLiteral("imported_after_flush_failure"));
    const Json groups = serverGroups();
    // Exactly one group on the server confirms that the replay got past the first edit before it
    // stopped; the checks below would mean little otherwise.
    ASSERT_EQ(groups.size(), 1u);
    // The queued change of the group names the server's group: the upload updates it rather
    // than making a second one.
    EXPECT_EQ(rdb.scalar("SELECT COUNT(*) FROM drift_mutations WHERE entity_type = "
                         "'fixture_group' AND (entity_server_id IS NULL OR entity_server_id <> " +
                         QString::number(groups[0]["id"].get<int>()) + ")"),
              QStringLiteral("0"));
    // The count of wrongly addressed changes above would be 0 for an empty queue too. Finding one
    // change in total shows that it is there and that it names the server's group.
    EXPECT_EQ(rdb.scalar("SELECT COUNT(*) FROM drift_mutations WHERE entity_type = "
                         "'fixture_group'"),
              QStringLiteral("1"));
    EXPECT_EQ(rdb.scalar("SELECT server_id FROM drift_fixture_groups"),
              QString::number(groups[0]["id"].get<int>()));
}

// The migration leaves the user's files as they were, pending edit included. What keeps a second
// run from sending that edit again is therefore the recorded flag and not the state of the files.
TEST_F(LegacyOnlineTest, ARunAfterTheFlagIsRecordedSendsNothingAgain) {
    seedServer();
    QTemporaryDir folder, work;
    set.folder = folder.path();
    writeSet(patchId);
    RepoDb rdb;
    auto holder = std::make_shared<Holder>();
    holder->client = db.client;
    MigrationNotifier m(std::shared_ptr<SqlCache>(&rdb.c(), [](SqlCache*) {}), folder.path());
    m.setOnlineReplay(
        holder, [] { return true; }, work.filePath("replay"));
    std::vector<MigrationProgress> published;
    // The signal can fire several times with the same progress, so equal neighbours are dropped.
    // What remains is the sequence of steps as a user would see it, and its length can later show
    // whether a run published anything new.
    QObject::connect(&m, &MigrationModalSource::stateChanged, [&] {
        if (m.state().progress && (published.empty() || published.back() != *m.state().progress))
            published.push_back(*m.state().progress);
    });
    await(m.run());
    ASSERT_TRUE(m.lastReport()) << m.lastError().toStdString();
    // Stops here if the first run took the import path, because the check for a repeated upload
    // makes sense just after a real one.
    ASSERT_EQ(m.lastReport()->outcome, QStringLiteral("flushed_online"));
    // The bar shows the upload from the start.
    EXPECT_EQ(std::vector(published.begin(),
                          published.begin() + std::min<std::size_t>(2, published.size())),
              (std::vector<MigrationProgress>{{QStringLiteral("Checking data..."), 0},
                                              {QStringLiteral("Uploading local changes..."), 0}}));
    const std::size_t groups = gql("{ fixture_groups { id } }")["fixture_groups"].size();
    ASSERT_EQ(groups, 1u);

    // The user's files still hold the edit; a second run must not replay it.
    clearRequests();
    // The second run uses the same notifier and so the same signal connection. An unchanged size
    // means that no new progress was shown.
    const std::size_t before = published.size();
    await(m.run());
    // Must be read before the query at the end, which would add a request of its own.
    EXPECT_EQ(graphqlRequests(), 0);
    EXPECT_EQ(m.state().status, MigrationStatus::complete);
    EXPECT_EQ(published.size(), before);
    EXPECT_EQ(gql("{ fixture_groups { id } }")["fixture_groups"].size(), groups);
}

// ---- the channel lists of a fixture list ----

TEST(ChannelListBuilders, CommonAndUniqueChannels) {
    // With withProfile false the channels passed in are dropped, since a fixture has channels just
    // through its active profile. The cases use this to tell a fixture without a profile from one
    // with an empty list.
    const auto fixture = [](std::vector<const char*> channels, bool withProfile = true) {
        std::vector<FixtureProfileChannel> list;
        for (const char* n : channels)
            list.push_back(FixtureProfileChannel::fromMap(Json{{"name", n}}));
        std::optional<FixtureProfile> p;
        if (withProfile) p = FixtureProfile(1, "P", list, 0, "");
        return std::make_shared<Fixture>(1, "F", std::nullopt, "B", std::nullopt, std::nullopt, p,
                                         std::vector<FixtureProfile>{}, nullptr);
    };
    // Joins the names exactly as stored, blanks and case included, so the result shows which
    // fixture's spelling was kept.
    const auto names = [](const std::vector<FixtureProfileChannel>& cs) {
        QStringList out;
        for (const auto& c : cs)
            out << c.name;
        return out.join('|');
    };
    struct Case {
        const char* name;
        std::vector<FixturePtr> fixtures;
        const char* common;
        const char* unique;
    };
    // Channels are matched by name without regard to case or outer blanks. The common list keeps
    // the first fixture's channels, in its order and spelling. The unique list holds one channel
    // per key, at the place where the key first appeared but with the channel seen last. So
    // {"Red", "Green", "Dimmer"} and {" red ", "DIMMER"} give "Red|Dimmer" in common and " red
    // |Green|DIMMER" as unique.
    const Case cases[] = {
        {"empty list", {}, "", ""},
        {"first fixture without a profile", {fixture({"Red"}, false), fixture({"Red"})}, "", "Red"},
        {"keys ignore case and blanks",
         {fixture({"Red", "Green", "Dimmer"}), fixture({" red ", "DIMMER"})},
         "Red|Dimmer",
         " red |Green|DIMMER"},
        {"a later fixture without a profile removes nothing",
         {fixture({"Red", "Blue"}), fixture({}, false)},
         "Red|Blue",
         "Red|Blue"},
        {"one fixture keeps its duplicates", {fixture({"Red", "red"})}, "Red|red", "red"},
        {"the later channel of a key in the first one's place",
         {fixture({"Red", "Dimmer"}), fixture({"dimmer ", "Blue"})},
         "Dimmer",
         "Red|dimmer |Blue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names(buildCommonChannelListFromFixtureList(c.fixtures)), c.common);
        EXPECT_EQ(names(buildUniqueChannelListFromFixtureList(c.fixtures)), c.unique);
    }
}

// ---- sign-out ----

TEST(LegacySignOut, TheNextUserIsNotOfferedTheOlderDataOfTheOneWhoSignedOut) {
    QTemporaryDir dir, home;
    // The preferences go to a file in the temporary folder, so the test neither reads nor changes
    // the settings of the machine. The path is global and is put back at the end.
    setPreferencesPath(dir.filePath("p.ini"));
    // The controller below is given no cache, so the test sets up the shared instance and lets the
    // notifiers look at the same one. The path has to be configured before init().
    SqlCache::instance().configure(DatabaseOptions{dir.filePath("kelvora.db")});
    SqlCache::instance().init();
    // The instance is a singleton and must outlive this pointer, hence the deleter that does
    // nothing.
    std::shared_ptr<SqlCache> cache(&SqlCache::instance(), [](SqlCache*) {});
    LegacySet set(home.path());
    set.add(L::mutationType, 0,
            {{L::mutation::operationName, T("fixture-group")},
             {L::mutation::data, M({{"id", I(90009)}, {"delete", B(false)}})}});
    set.write();
    const QByteArray before = LegacySet::digest(home.path());
    // The first user's migration did not happen (a failed run, a file the older version held).
    MigrationNotifier first(cache, home.path());
    // Shows that the folder would lead to an offer as long as the first user is signed in. Without
    // this the false at the end could simply mean that there was nothing to migrate.
    ASSERT_TRUE(await(first.checkIfNeeded()));

    DatabaseController db;
    db.setUserId(QStringLiteral("user-a"));
    await(db.logout());
    EXPECT_EQ(db.userId(), QString());
    // Whoever signs in next would take in those records and send those edits to their own
    // account: they are not asked.
    MigrationNotifier next(cache, home.path());
    // A second notifier is used, so the answer has to come from what the sign-out stored and not
    // from anything the first one remembers.
    EXPECT_FALSE(await(next.checkIfNeeded()));
    EXPECT_EQ(next.state().status, MigrationStatus::notNeeded);
    // The files are still there unchanged: the sign-out withdraws the offer but does not delete
    // the older data.
    EXPECT_EQ(LegacySet::digest(home.path()), before);
    setPreferencesPath(QString());
}
