// Opening the older boxes: every box opens (a missing one reads as empty), the size log names
// each box with its count only, and a box that cannot be read or is held by another process
// fails the opening with the one message the callers show.
#include "Controllers/Database/legacy/cache_controller.h"
#include "Controllers/Database/legacy/legacy_records.h"
#include "Controllers/Database/legacy/legacy_set.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/kl_exception.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kl;
using namespace kltest;
namespace L = kl::legacy;

namespace {

// The debug lines of the cache controller while alive.
struct CacheLines {
    // Filled by the sink in arrival order, from whatever source logs while this object lives, so
    // tests filter it or search it.
    QStringList lines;
    Logs::Sink previous;
    LogLevel level;
    CacheLines() {
        // The old level is read before it is overwritten; the destructor needs it to put the
        // global setting back.
        level = Logs::minVerbosity();
        Logs::setMinVerbosity(LogLevel::verbose);
        // The lambda holds this object's address, so the object must stay where it was built until
        // the destructor reinstalls the previous sink.
        previous = Logs::setSink([this](const LogRecord& r) {
            // The separator appears just when a record carries an error: message "a" with error
            // "b" becomes "a | b", without one it stays "a".
            lines << r.message + (r.error.isEmpty() ? QString() : QStringLiteral(" | ") + r.error);
        });
    }
    ~CacheLines() {
        Logs::setSink(previous);
        Logs::setMinVerbosity(level);
    }
};

// The outcome of init: empty when it succeeded, else its error text.
QString outcome(L::CacheController& cache, std::function<QFuture<void>()> ready = {}) {
    QFuture<void> f = cache.init(std::move(ready));
    try {
        // Waiting rethrows an exception stored in the future, which is how a failed init reaches
        // the handlers below.
        f.waitForFinished();
    } catch (const KLException& e) {
        return e.message;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

TEST(LegacyCacheController, OpensEveryBoxAndLogsFourteenSizes) {
    QTemporaryDir dir;
    {
        LegacySet set(dir.path());
        set.add(L::patchType, 0, {{L::patch::id, I(1)}, {L::patch::name, T("Main")}});
        // One record under key 3: the expected size is 1, so the log must count entries, not
        // derive 4 from the highest key.
        set.add(L::brandType, 3, {{L::brand::name, T("Acme")}, {L::brand::id, I(7)}});
        set.write();
    }
    // Declared before the controller and so destroyed after it, which keeps the sink in place for
    // the controller's whole life.
    CacheLines log;
    L::CacheController cache(dir.path());
    EXPECT_EQ(outcome(cache), QString());
    EXPECT_TRUE(cache.initialized());
    for (int type = 0; type < L::recordTypeCount; ++type)
        EXPECT_NO_THROW(cache.store().box(L::boxNameOf(type))) << type;
    QStringList sizes;
    for (const QString& l : log.lines)
        if (l.contains(QLatin1String("Box: "))) sizes << l;
    const QStringList expected{"patchBox: 1",       "effectBox: 0",       "profileBox: 0",
                               "fixtureBox: 0",     "fixtureGroupBox: 0", "timelineFrameBox: 0",
                               "timelineRowBox: 0", "showBox: 0",         "offlineMutationBox: 0",
                               "channelNameBox: 0", "effectPresetBox: 0", "effectsPanelBox: 0",
                               "brandBox: 1",       "playbackFileBox: 0"};
    // List equality also fixes the order in which the sizes are logged.
    EXPECT_EQ(sizes, expected);
    EXPECT_TRUE(log.lines.contains("Done opening boxes"));
    // Nothing of the folder's path reaches the log.
    for (const QString& l : log.lines)
        EXPECT_FALSE(l.contains(dir.path())) << l.toStdString();
}

TEST(LegacyCacheController, AnUnreadableOrHeldBoxOrAFailedDatabaseSoursTheOpening) {
    struct Case {
        const char* name;
        // Prepares the folder before the controller exists; a store left in holder keeps its lock
        // while init runs.
        std::function<void(const QString& folder, std::unique_ptr<CacheBoxStore>& holder)> arrange;
        bool databaseFails;
    };
    const Case cases[] = {
        {"a patch without a name",
         [](const QString& folder, auto&) {
             LegacySet set(folder);
             // The writer accepts the null name; decoding refuses it, so the failure arises when
             // the box is read.
             set.add(L::patchType, 0, {{L::patch::id, I(1)}, {L::patch::name, BoxValue::null()}});
             set.write();
         },
         false},
        {"a box another store holds",
         [](const QString& folder, std::unique_ptr<CacheBoxStore>& holder) {
             L::registerRecordCodec();
             holder = std::make_unique<CacheBoxStore>(folder);
             holder->openBox(L::boxNameOf(L::showType), CacheBoxStore::Mode::readWrite);
         },
         false},
        {"the local database does not start", [](const QString&, auto&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        std::unique_ptr<CacheBoxStore> holder;
        c.arrange(dir.path(), holder);
        CacheLines log;
        L::CacheController cache(dir.path());
        const QString error = outcome(cache, [&]() -> QFuture<void> {
            // This case's folder is empty and missing boxes open as empty, so the failed future is
            // the sole cause of failure here.
            if (c.databaseFails)
                return failedFuture<void>(KLException(QStringLiteral("database locked")));
            return QtFuture::makeReadyFuture();
        });
        // The cause's own text, such as "database locked", must not reach the caller.
        EXPECT_EQ(error, "The Hive has gone sour.");
        EXPECT_FALSE(cache.initialized());
        // The prefix ends with the separator, so a match shows that the cause was logged along
        // with the message.
        EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(), [](const QString& l) {
            return l.startsWith(QLatin1String("Failed to initialize Hive boxes | "));
        }));
        // Holder is null except in the case that locks a box.
        if (holder) holder->closeAll();
    }
}
