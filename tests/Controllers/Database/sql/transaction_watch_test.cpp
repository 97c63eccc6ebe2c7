// Transactions as single jobs on the worker, and watch streams that follow committed changes.
#include "Controllers/Database/sql/db_test_support.h"

#include <QThread>
#include <future>

using namespace kl;
using kl::sql::SqlError;
using kl::sql::SqlSession;
using kl::sql::UpdateKind;
using kltest::await;
using kltest::awaitError;

namespace {

// Runs transactions and watch streams against a database whose statements execute as jobs on a
// worker while the test thread waits. Each test opens its own TempDb, submits lambdas that receive
// an SqlSession, and waits for the outcome through await or awaitError. Watch tests attach a
// Recorder, which gathers values and errors, and compare how many emissions follow a commit, a
// rollback or an unrelated write. To show that nothing more was emitted, they call settle first,
// so that late deliveries have had their chance. countRows goes through the same job queue, so it
// sees what earlier jobs committed.
qint64 countRows(AppDatabase& db, const QString& table) {
    return await(db.run([table](SqlSession& s) {
        // COUNT(*) yields one integer row even for an empty table, so rows[0][0] exists. The table
        // name is pasted into the text because SQL parameters cannot stand for identifiers.
        return std::get<qint64>(
            s.select(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).rows[0][0]);
    }));
}

// Collects what a stream delivers, on this thread.
template <class T> struct Recorder {
    // Kept in order of arrival, so an index is an emission number: values[0] is the result
    // delivered on subscription, values[1] the one after the first commit that woke the stream.
    std::vector<T> values;
    std::vector<SqlError> errors;
    // Declared last, so it is destroyed before the vectors that the callbacks write to.
    kl::sql::Subscription sub;

    // The callbacks capture this, so the recorder must stay at its address while the stream can
    // still deliver.
    void follow(const kl::sql::WatchStream<T>& stream, QObject* context = nullptr) {
        sub = stream.listen([this](const T& v) { values.push_back(v); },
                            [this](const SqlError& e) { errors.push_back(e); }, context);
    }
    // True once n or more values are in, so a surplus emission goes unnoticed here; tests that
    // need an exact count call settle afterwards.
    bool waitForCount(std::size_t n) {
        return kltest::waitFor([&] { return values.size() >= n; });
    }
    // Lets queued deliveries arrive, then reports how many came.
    std::size_t settle(AppDatabase& db) {
        await(db.customSelect("SELECT 1")); // a round trip through the worker
        // The select's answer does not show that deliveries posted to this thread were handled, so
        // the event loop is drained too. The second pass takes events that were posted after the
        // first one ended.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return values.size();
    }
};

TEST(Transaction, AFailureLeavesNothingBehind) {
    kltest::TempDb t;
    auto& db = t.open();
    // The lambda only throws, so without the explicit return type it would deduce void instead of
    // a transaction that promises an id.
    const auto err = awaitError(db.transaction([](SqlSession& s) -> qint64 {
        const qint64 patch = s.insert(DriftPatchesCompanion{.name = QStringLiteral("P")});
        s.insert(DriftShowsCompanion{.name = QStringLiteral("S"), .patchLocalId = patch});
        s.insert(DriftMutationsCompanion{.entityType = QStringLiteral("show"),
                                         .operation = QStringLiteral("create"),
                                         .entityLocalId = 1});
        throw std::runtime_error("outbox refused");
    }));
    // An exception that is not an SQL error still reaches the caller as an SqlError: kind other,
    // with the exception's text as its message.
    EXPECT_EQ(err.kind(), SqlError::Kind::other);
    EXPECT_EQ(err.message(), QStringLiteral("outbox refused"));
    EXPECT_EQ(countRows(db, "drift_patches"), 0);
    EXPECT_EQ(countRows(db, "drift_shows"), 0);
    EXPECT_EQ(countRows(db, "drift_mutations"), 0);

    // A failing SQL statement rolls back what came before it as well.
    EXPECT_EQ(awaitError(db.transaction([](SqlSession& s) {
                  s.insert(DriftPatchesCompanion{.name = QStringLiteral("P")});
                  // No patch has id 42, so the foreign key refuses this insert. Patch P, inserted
                  // just before it, must vanish as well, hence the count of 0 below.
                  s.insert(DriftShowsCompanion{.name = QStringLiteral("S"), .patchLocalId = 42});
              })).sqliteCode(),
              SQLITE_CONSTRAINT_FOREIGNKEY);
    EXPECT_EQ(countRows(db, "drift_patches"), 0);
}

TEST(Transaction, NestedLevelsRollBackAlone) {
    kltest::TempDb t;
    auto& db = t.open();
    const bool innerFailed = await(db.transaction([](SqlSession& s) {
        s.insert(DriftPatchesCompanion{.name = QStringLiteral("outer")});
        try {
            // The inner level undoes its own insert and passes the exception on. Catching it
            // inside the outer lambda is what lets the outer level commit; if it escaped, "outer"
            // would be rolled back too.
            s.transaction([](SqlSession& s) {
                s.insert(DriftPatchesCompanion{.name = QStringLiteral("inner")});
                throw std::runtime_error("inner fails");
            });
        } catch (const std::runtime_error&) {
            return true;
        }
        return false;
    }));
    EXPECT_TRUE(innerFailed);
    const auto names = await(db.run([](SqlSession& s) {
        QStringList out;
        for (const auto& p : s.select<DriftPatchesTable>())
            out << p.name;
        return out;
    }));
    // Comparing the whole list catches both a leaked "inner" and a lost "outer".
    EXPECT_EQ(names, QStringList{QStringLiteral("outer")});
}

TEST(Transaction, CallsFromInsideAJobRunNested) {
    kltest::TempDb t;
    auto& db = t.open();
    // A job that uses the database's own asynchronous API runs it inline, without deadlock.
    const qint64 id = await(db.transaction([&db](SqlSession&) {
        // This already runs on the worker. If the call were queued as usual, it would sit behind
        // the job that is waiting for it and neither would finish.
        QFuture<qint64> f = db.transaction([](SqlSession& s) {
            return s.insert(DriftPatchesCompanion{.name = QStringLiteral("P")});
        });
        EXPECT_TRUE(f.isFinished());
        return f.result();
    }));
    EXPECT_EQ(id, 1);
    EXPECT_EQ(countRows(db, "drift_patches"), 1);
}

TEST(Transaction, NoOtherStatementRunsInsideATransaction) {
    kltest::TempDb t;
    auto& db = t.open();
    // Gate that keeps the transaction open: the job blocks on the shared future until the test
    // thread calls set_value, so the state between the insert and the commit can be examined.
    std::promise<void> release;
    auto released = release.get_future().share();
    // Written on the worker and read on the test thread, so it has to be atomic.
    std::atomic<bool> started{false};
    auto tx = db.transaction([&, released](SqlSession& s) {
        s.insert(DriftPatchesCompanion{.name = QStringLiteral("in transaction")});
        started = true;
        released.wait();
    });
    ASSERT_TRUE(kltest::waitFor([&] { return started.load(); }));
    // Queued behind the transaction: it cannot see the uncommitted row mid-way.
    auto read = db.run([](SqlSession& s) { return s.select<DriftPatchesTable>().size(); });
    // Gives a read that wrongly ran beside the transaction time to finish; without the pause, the
    // check below could pass merely by being early.
    QThread::msleep(50);
    EXPECT_FALSE(read.isFinished());
    release.set_value();
    await(tx);
    // One row shows that the read ran after the commit; run earlier, it would have counted 0.
    EXPECT_EQ(await(read), 1u);
}

TEST(Watch, EmitsOnSubscriptionAndAfterEachCommit) {
    kltest::TempDb t;
    auto& db = t.open();
    Recorder<std::vector<DriftPatche>> rec;
    // No filter, ordered by name. The order matters below: after A becomes A2 the rows come as A2,
    // B, C, so index 0 is the renamed one.
    rec.follow(db.watchSelect<DriftPatchesTable>({}, {{"name"}}));
    ASSERT_TRUE(rec.waitForCount(1));
    EXPECT_TRUE(rec.values[0].empty());

    await(db.run(
        [](SqlSession& s) { s.insert(DriftPatchesCompanion{.name = QStringLiteral("A")}); }));
    ASSERT_TRUE(rec.waitForCount(2));
    EXPECT_EQ(rec.values[1].size(), 1u);

    // Several statements in one transaction: one emission.
    await(db.transaction([](SqlSession& s) {
        s.insert(DriftPatchesCompanion{.name = QStringLiteral("B")});
        s.insert(DriftPatchesCompanion{.name = QStringLiteral("C")});
        s.update(DriftPatchesCompanion{.name = QStringLiteral("A2")},
                 Where::eq("name", QStringLiteral("A")));
    }));
    ASSERT_TRUE(rec.waitForCount(3));
    // Three statements could have produced emissions 3, 4 and 5, and waitForCount(3) would accept
    // that; settling first shows that there was just one.
    EXPECT_EQ(rec.settle(db), 3u);
    ASSERT_EQ(rec.values[2].size(), 3u);
    EXPECT_EQ(rec.values[2][0].name, QStringLiteral("A2"));

    // A rolled-back write, a write to another table and an update that matched nothing: none.
    awaitError(db.transaction([](SqlSession& s) {
        s.insert(DriftPatchesCompanion{.name = QStringLiteral("D")});
        throw std::runtime_error("no");
    }));
    await(db.run([](SqlSession& s) {
        s.insert(DriftBrandsCompanion{.name = QStringLiteral("brand")});
        // No patch has local_id 999, so the table is named by the statement but no row changes.
        s.update(DriftPatchesCompanion{.name = QStringLiteral("x")}, Where::eq("local_id", 999));
    }));
    EXPECT_EQ(rec.settle(db), 3u);
    EXPECT_TRUE(rec.errors.empty());

    // Equal results are emitted again: a write to another row of the table.
    await(db.customUpdate("UPDATE drift_patches SET name = name WHERE local_id = 2", {},
                          {{QStringLiteral("drift_patches"), UpdateKind::update}}));
    // Setting name to itself alters no value, yet it matches row 2 and the call declares
    // drift_patches as updated, which is enough to wake the stream.
    ASSERT_TRUE(rec.waitForCount(4));
    EXPECT_EQ(rec.values[3], rec.values[2]);

    rec.sub.cancel();
    await(db.run(
        [](SqlSession& s) { s.insert(DriftPatchesCompanion{.name = QStringLiteral("E")}); }));
    // E is committed, but the cancelled subscription stays at four values.
    EXPECT_EQ(rec.settle(db), 4u);
}

TEST(Watch, NeverEmitsBeforeCommit) {
    kltest::TempDb t;
    auto& db = t.open();
    Recorder<std::optional<DriftPatche>> rec;
    rec.follow(db.watchSingle<DriftPatchesTable>(Where::eq("local_id", 1)));
    ASSERT_TRUE(rec.waitForCount(1));
    // A missing row is delivered as an empty optional, so the subscription still gets its first
    // value.
    EXPECT_FALSE(rec.values[0].has_value());

    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> written{false};
    auto tx = db.transaction([&, released](SqlSession& s) {
        s.insert(DriftPatchesCompanion{.name = QStringLiteral("P")});
        written = true;
        released.wait();
    });
    ASSERT_TRUE(kltest::waitFor([&] { return written.load(); }));
    // settle cannot be used here: its select would queue behind the open transaction, which waits
    // for a release that comes only later on this thread.
    kltest::waitFor([] { return false; }, 50); // let anything that would arrive arrive
    EXPECT_EQ(rec.values.size(), 1u);
    release.set_value();
    await(tx);
    ASSERT_TRUE(rec.waitForCount(2));
    ASSERT_TRUE(rec.values[1].has_value());
    EXPECT_EQ(rec.values[1]->name, QStringLiteral("P"));
}

TEST(Watch, CascadesWakeTheTablesTheyReach) {
    kltest::TempDb t;
    auto& db = t.open();
    const auto ids = await(db.transaction([](SqlSession& s) {
        const qint64 patch = s.insert(DriftPatchesCompanion{.name = QStringLiteral("P")});
        const qint64 fx = s.insert(DriftFixturesCompanion{.patchId = patch});
        s.insert(DriftFixtureProfilesCompanion{.fixtureId = fx});
        const qint64 show =
            s.insert(DriftShowsCompanion{.name = QStringLiteral("S"), .patchLocalId = patch});
        // The panel hangs on a second patch, so deleting the first one reaches the queue item only
        // through its show.
        const qint64 other = s.insert(DriftPatchesCompanion{.name = QStringLiteral("Q")});
        const qint64 panel = s.insert(DriftQueuePlaybackPanelsCompanion{.patchLocalId = other});
        s.insert(DriftQueuePlaybackPanelItemsCompanion{.panelLocalId = panel, .showLocalId = show});
        return std::make_pair(patch, show);
    }));
    Recorder<std::vector<DriftFixtureProfile>> profiles;     // two steps below the patch
    Recorder<std::vector<DriftQueuePlaybackPanelItem>> cues; // reached by SET NULL
    Recorder<std::vector<DriftBrand>> brands;                // not reached
    profiles.follow(db.watchSelect<DriftFixtureProfilesTable>());
    cues.follow(db.watchSelect<DriftQueuePlaybackPanelItemsTable>());
    brands.follow(db.watchSelect<DriftBrandsTable>());
    // The initial results must be in before the delete, so that index 1 is surely the result that
    // follows it.
    ASSERT_TRUE(profiles.waitForCount(1) && cues.waitForCount(1) && brands.waitForCount(1));

    await(db.run([patch = ids.first](SqlSession& s) {
        // The statement names only drift_patches; the other streams have to be woken through the
        // foreign key actions it sets off.
        s.deleteWhere<DriftPatchesTable>(Where::eq("local_id", patch));
    }));
    ASSERT_TRUE(profiles.waitForCount(2));
    ASSERT_TRUE(cues.waitForCount(2));
    EXPECT_TRUE(profiles.values[1].empty());
    // The item itself survives and only its link to the deleted show is emptied.
    ASSERT_EQ(cues.values[1].size(), 1u);
    EXPECT_FALSE(cues.values[1][0].showLocalId.has_value());
    EXPECT_EQ(brands.settle(db), 1u);
    EXPECT_EQ(profiles.settle(db), 2u);
}

TEST(Watch, ClearServerIdDeclaresNoTable) {
    kltest::TempDb t;
    auto& db = t.open();
    await(db.run([](SqlSession& s) {
        s.insert(DriftBrandsCompanion{.serverId = 5, .name = QStringLiteral("B")});
    }));
    Recorder<std::vector<DriftBrand>> rec;
    rec.follow(db.watchSelect<DriftBrandsTable>());
    ASSERT_TRUE(rec.waitForCount(1));
    // One brand row is changed, yet the stream on that table stays silent, so a watcher keeps
    // showing the result it had before the call.
    EXPECT_EQ(await(db.clearServerId(QStringLiteral("drift_brands"), 1)), 1);
    EXPECT_EQ(rec.settle(db), 1u);
}

TEST(Watch, ErrorsKeepTheStreamOpen) {
    kltest::TempDb t;
    auto& db = t.open();
    std::atomic<int> runs{0};
    Recorder<int> rec;
    // The query is a free lambda, so the table set passed beside it decides which commits run it
    // again.
    rec.follow(db.watch<int>({QStringLiteral("drift_patches")}, [&runs](SqlSession& s) {
        // The counter is 0 only on the first run, which therefore fails on the unknown table;
        // later runs skip this select.
        if (runs++ == 0) s.select("SELECT * FROM no_such_table");
        return int(s.select<DriftPatchesTable>().size());
    }));
    ASSERT_TRUE(kltest::waitFor([&] { return rec.errors.size() == 1; }));
    EXPECT_EQ(rec.errors[0].kind(), SqlError::Kind::sqlite);
    await(db.run(
        [](SqlSession& s) { s.insert(DriftPatchesCompanion{.name = QStringLiteral("P")}); }));
    // The first run delivered an error and no value, so the first value comes from the run that
    // the insert caused, and it counts that one row.
    ASSERT_TRUE(rec.waitForCount(1));
    EXPECT_EQ(rec.values[0], 1);
}

TEST(Watch, EndsWithItsContextAndMapsOnTheWorker) {
    kltest::TempDb t;
    auto& db = t.open();
    auto context = std::make_unique<QObject>();
    Recorder<qsizetype> rec;
    rec.follow(db.watchSelect<DriftPatchesTable>().map(
                   [](const std::vector<DriftPatche>& v) { return qsizetype(v.size()); }),
               context.get());
    ASSERT_TRUE(rec.waitForCount(1));
    EXPECT_EQ(rec.values[0], 0);
    // Destroying the context ends the deliveries without a call to cancel; the insert that follows
    // must leave the count at one.
    context.reset();
    await(db.run(
        [](SqlSession& s) { s.insert(DriftPatchesCompanion{.name = QStringLiteral("P")}); }));
    EXPECT_EQ(rec.settle(db), 1u);
    // first(): one run, no watching.
    EXPECT_EQ(await(db.watchSelect<DriftPatchesTable>().first()).size(), 1u);
}

TEST(Watch, AFailedOpeningReachesTheListener) {
    kltest::TempDb t;
    {
        // The inner scope closes this raw connection before the database is opened through the
        // normal path, which then finds a schema version it reports as tooNew.
        kltest::RawDb raw(t.path);
        raw.exec("PRAGMA user_version = 10");
    }
    auto& db = t.open();
    Recorder<std::vector<DriftPatche>> rec;
    // open has returned normally despite the version, so the failure shows up here, through the
    // stream's error callback.
    rec.follow(db.watchSelect<DriftPatchesTable>());
    ASSERT_TRUE(kltest::waitFor([&] { return !rec.errors.empty(); }));
    EXPECT_EQ(rec.errors[0].kind(), SqlError::Kind::tooNew);
}

} // namespace
