// The recording file sync through the host's real file storage plugin against the local
// cloud: upload of a newer local copy, nothing on a second pass, a copy changed on another
// device fetched again by its update time, a shared recording, names from the server that
// would leave the documents folder, and downloads that break off or fail at the server: they
// leave no file behind (nor harm the copy already there) and a later pass fetches the file.

#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Controllers/Firebase/cloud_fixture.h"
#include "Controllers/Firebase/playback_file_transfer.h"
#include "Providers/sync/playback_file_sync_provider.h"
#include "support/file_size_limit.h"
#include "support/qt_wait.h"
#include "support/zone_scope.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>

using namespace kl;

namespace kltest {
namespace {

class RecordingSync : public CloudAppTest {
protected:
    void SetUp() override {
        CloudAppTest::SetUp();
        ASSERT_FALSE(cloud().signUp("rec@example.com", "secret1").isEmpty());
        const auto user =
            await(controller->auth().signInWithEmailAndPassword("rec@example.com", "secret1"));
        ASSERT_TRUE(user.has_value());
        uid = user->uid;
        db = std::make_unique<RepoDb>();
        PlaybackFileTransfer::Services t;
        t.online = [] { return true; };
        t.uid = [this] { return uid; };
        t.storage = [this] { return &storage; };
        transfer = std::make_unique<PlaybackFileTransfer>(std::move(t));
        PlaybackFileSync::Services s;
        s.online = [] { return true; };
        SqlCache* cache = &db->c();
        s.cache = [cache] { return cache; };
        s.documentsFolder = [this] { return docs.path(); };
        s.transfer = [this] { return transfer.get(); };
        sync = std::make_unique<PlaybackFileSync>(std::move(s));
    }
    void TearDown() override {
        sync.reset();
        transfer.reset();
        db.reset();
        CloudAppTest::TearDown();
    }
    void row(const QString& file, const QString& creator) {
        ::kltest::await(db->c().playbackFileRepo->upsert(
            PlaybackFileSnapshot{.name = file, .filename = file, .createdById = creator},
            WriteSource::server));
    }
    QString local(const QString& name) { return docs.filePath(name); }
    void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    std::optional<qint64> cloudTime(const QString& name) {
        const auto o = await(storage.getMetadata("playback_files/" + uid + "/" + name));
        return o && *o ? (*o)->updatedMs : std::nullopt;
    }
    bool pass() {
        auto f = sync->syncAll();
        if (!drive([&] { return f.isFinished(); })) return false;
        for (const auto& u : transfer->startedUploads())
            if (!drive([&] { return u.isFinished(); })) return false;
        return true;
    }

    QString uid;
    QTemporaryDir docs;
    std::unique_ptr<RepoDb> db;
    PlatformRecordingStorage storage;
    std::unique_ptr<PlaybackFileTransfer> transfer;
    std::unique_ptr<PlaybackFileSync> sync;
};

TEST_F(RecordingSync, UploadsOnceThenFetchesTheCopyChangedElsewhere) {
    row("show.klr", uid);
    write(local("show.klr"), "first take");
    ASSERT_TRUE(pass());
    ASSERT_EQ(transfer->startedUploads().size(), 1u);
    const auto uploaded = cloudTime("show.klr");
    ASSERT_TRUE(uploaded.has_value());
    EXPECT_EQ(PlaybackFileTransfer::modifiedMs(local("show.klr")), *uploaded);
    EXPECT_EQ(sync->state().status, PlaybackFileSyncStatus::complete);
    EXPECT_EQ(sync->downloaded(), 1);

    ASSERT_TRUE(pass()); // in step: nothing moves
    EXPECT_EQ(transfer->startedUploads().size(), 1u);

    // Another device writes a new take to the cloud.
    QTemporaryDir elsewhere;
    write(elsewhere.filePath("show.klr"), "second take");
    QThread::msleep(5); // a later update time than the first upload's
    ASSERT_TRUE(await(storage.putFile("playback_files/" + uid + "/show.klr",
                                      elsewhere.filePath("show.klr")))
                    .has_value());
    ASSERT_TRUE(pass());
    EXPECT_EQ(read(local("show.klr")), "second take");
    EXPECT_EQ(PlaybackFileTransfer::modifiedMs(local("show.klr")), *cloudTime("show.klr"));
    EXPECT_EQ(transfer->startedUploads().size(), 1u);

    // Removed locally: downloaded again with the cloud's time.
    QFile::remove(local("show.klr"));
    ASSERT_TRUE(pass());
    EXPECT_EQ(read(local("show.klr")), "second take");
}

TEST_F(RecordingSync, ABrokenDownloadLeavesNoFileAndTheNextPassFetchesIt) {
    const QByteArray whole = QByteArray(64 * 1024, 'r') + "trailer";
    QTemporaryDir elsewhere;
    write(elsewhere.filePath("take.klr"), whole);
    ASSERT_TRUE(await(storage.putFile("playback_files/" + uid + "/take.klr",
                                      elsewhere.filePath("take.klr")))
                    .has_value());
    row("take.klr", uid);
    // The object's metadata is read first; the fault hits the transfer of its bytes.
    const struct {
        const char* what;
        const char* fault;
    } faults[] = {
        {"cut mid-way", R"({"path":"/storage","method":"GET","skip":1,"action":"cut"})"},
        {"server error", R"({"path":"/storage","method":"GET","skip":1,"status":500})"},
    };
    for (const auto& f : faults) {
        LogCapture logs;
        ASSERT_EQ(cloud().admin("POST", "/__admin/fault", f.fault).status, 200) << f.what;
        ASSERT_TRUE(pass()) << f.what;
        EXPECT_FALSE(QFileInfo::exists(local("take.klr"))) << f.what;
        EXPECT_EQ(QDir(docs.path()).entryList(QDir::Files), QStringList()) << f.what;
        EXPECT_TRUE(logs.has("PlaybackFileSync", "Failed to download playback file: take.klr",
                             severityOf(LogLevel::error)))
            << f.what;
        cloud().admin("POST", "/__admin/clear-faults", "{}");
    }
    // The file is still missing, so the next pass fetches it whole.
    ASSERT_TRUE(pass());
    EXPECT_EQ(read(local("take.klr")), whole);
    EXPECT_EQ(PlaybackFileTransfer::modifiedMs(local("take.klr")), *cloudTime("take.klr"));

    // A newer copy written elsewhere whose transfer breaks off leaves the local copy whole.
    const qint64 before = PlaybackFileTransfer::modifiedMs(local("take.klr"));
    QThread::msleep(5);
    write(elsewhere.filePath("take.klr"), "a newer take");
    ASSERT_TRUE(await(storage.putFile("playback_files/" + uid + "/take.klr",
                                      elsewhere.filePath("take.klr")))
                    .has_value());
    ASSERT_EQ(cloud().admin("POST", "/__admin/fault", faults[0].fault).status, 200);
    ASSERT_TRUE(pass());
    EXPECT_EQ(read(local("take.klr")), whole);
    EXPECT_EQ(PlaybackFileTransfer::modifiedMs(local("take.klr")), before);
    EXPECT_EQ(QDir(docs.path()).entryList(QDir::Files), QStringList{"take.klr"});
    cloud().admin("POST", "/__admin/clear-faults", "{}");
    ASSERT_TRUE(pass());
    EXPECT_EQ(read(local("take.klr")), "a newer take");
    EXPECT_TRUE(transfer->startedUploads().empty());
}

// A download that cannot be written (a full disk, a disk with a few pages free) or whose body
// breaks off (with a length, or chunked) fails its row: the pass counts it as failed, names it
// in its closing line, leaves the copy as it was, and the next pass fetches the file. Both
// ways a user recording is fetched: missing here, and newer in the cloud than the copy here.
TEST_F(RecordingSync, AFailedDownloadCountsAsFailedAndIsFetchedAgain) {
    const QByteArray whole = QByteArray(64 * 1024, 'r') + "trailer";
    QTemporaryDir elsewhere;
    auto putInCloud = [&](const QByteArray& bytes) {
        write(elsewhere.filePath("take.klr"), bytes);
        ASSERT_TRUE(await(storage.putFile("playback_files/" + uid + "/take.klr",
                                          elsewhere.filePath("take.klr")))
                        .has_value());
    };
    row("take.klr", uid);
    row("other.klr", uid);
    write(local("other.klr"), "in step");
    const struct {
        const char* what;
        std::optional<rlim_t> fileSizeLimit;
        const char* fault; // the object's metadata is read first, its bytes second
    } cases[] = {
        {"full disk", 0, nullptr},
        {"a few pages free", 16 * 1024, nullptr},
        {"cut with a length", std::nullopt,
         R"({"path":"/storage","method":"GET","skip":1,"action":"cut"})"},
        {"cut chunked", std::nullopt,
         R"({"path":"/storage","method":"GET","skip":1,"action":"cut","chunked":true})"},
    };
    putInCloud(whole);
    ASSERT_TRUE(pass()); // other.klr goes up once; from here on both copies are in step
    QFile::remove(local("take.klr"));
    for (const bool missingHere : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (missingHere ? ", missing here" : ""));
            QByteArray before;
            if (missingHere) {
                QFile::remove(local("take.klr"));
            } else {
                write(local("take.klr"), "the old take");
                QFile f(local("take.klr"));
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                f.setFileTime(QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC),
                              QFileDevice::FileModificationTime);
                before = "the old take";
            }
            if (c.fault) {
                ASSERT_EQ(cloud().admin("POST", "/__admin/fault", c.fault).status, 200);
            }
            LogCapture logs;
            {
                std::optional<FileSizeLimit> limit;
                if (c.fileSizeLimit) limit.emplace(*c.fileSizeLimit);
                ASSERT_TRUE(pass());
            }
            cloud().admin("POST", "/__admin/clear-faults", "{}");
            EXPECT_EQ(sync->state().status, PlaybackFileSyncStatus::complete);
            EXPECT_EQ(sync->state().failed, 1);
            EXPECT_EQ(sync->state().failedFiles, QStringList{"take.klr"});
            EXPECT_EQ(sync->downloaded(), 1); // other.klr only
            EXPECT_TRUE(logs.has("PlaybackFileSync",
                                 "Binary sync complete: 1/2 files processed, 1 failed (take.klr)",
                                 severityOf(LogLevel::info)));
            EXPECT_EQ(QFileInfo::exists(local("take.klr")), !missingHere);
            EXPECT_EQ(read(local("take.klr")), before);
            QStringList files{"other.klr"};
            if (!missingHere) files << "take.klr";
            EXPECT_EQ(QDir(docs.path()).entryList(QDir::Files | QDir::Hidden), files);

            // The next pass fetches it whole and counts nothing as failed.
            ASSERT_TRUE(pass());
            EXPECT_EQ(read(local("take.klr")), whole);
            EXPECT_EQ(PlaybackFileTransfer::modifiedMs(local("take.klr")), *cloudTime("take.klr"));
            EXPECT_EQ(sync->state().failed, 0);
            EXPECT_EQ(sync->downloaded(), 2);
        }
    }
    EXPECT_EQ(transfer->startedUploads().size(), 1u);
}

TEST_F(RecordingSync, HostileNamesAndUnreadableMetadataChangeNothing) {
    row("../escape.klr", uid);
    row("sub/dir.klr", "System");
    row("ok.klr", uid);
    write(local("ok.klr"), "local");
    // The metadata read of ok.klr fails with a server error: its cloud copy may be newer.
    ASSERT_EQ(cloud()
                  .admin("POST", "/__admin/fault",
                         R"({"path":"/storage","method":"GET","status":500,"count":-1})")
                  .status,
              200);
    ASSERT_TRUE(pass());
    EXPECT_TRUE(transfer->startedUploads().empty());
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(docs.path()).dir().filePath("escape.klr")));
    EXPECT_EQ(sync->downloaded(), 1); // only ok.klr was processed
    EXPECT_EQ(sync->total(), 3);
    EXPECT_FALSE(PlaybackFileTransfer::isPlainBaseName("C:evil"));
    EXPECT_FALSE(PlaybackFileTransfer::isPlainBaseName(".."));
    EXPECT_FALSE(PlaybackFileTransfer::isPlainBaseName(QString("a") + QChar(1)));
    EXPECT_TRUE(PlaybackFileTransfer::isPlainBaseName("take 1.klr"));
}

// A storage that writes part of the file where it is told to and then fails, as a transfer
// cut by a killed run or a failing disk does: the local copy is never that path.
struct CutStorage : RecordingStorage {
    QStringList writtenTo;
    QFuture<StoredObject> putFile(QString, QString) override { return {}; }
    QFuture<std::optional<StoredObject>> getMetadata(QString) override {
        return QtFuture::makeReadyFuture(std::optional<StoredObject>(StoredObject{.updatedMs = 1}));
    }
    QFuture<void> writeToFile(QString, QString localFile) override {
        writtenTo << localFile;
        QFile f(localFile);
        if (f.open(QIODevice::WriteOnly)) f.write("half a rec");
        QPromise<void> p;
        p.start();
        p.setException(std::make_exception_ptr(std::runtime_error("cut")));
        p.finish();
        return p.future();
    }
};

TEST(RecordingDownload, ACutTransferNeverTouchesTheLocalCopy) {
    QTemporaryDir docs;
    const QString local = docs.filePath("take.klr");
    {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the whole take");
    }
    CutStorage storage;
    PlaybackFileTransfer::Services t;
    t.online = [] { return true; };
    t.uid = [] { return QStringLiteral("u1"); };
    t.storage = [&storage] { return &storage; };
    PlaybackFileTransfer transfer(std::move(t));
    auto done = transfer.downloadPlaybackFile("take.klr", local);
    ASSERT_TRUE(waitFor([&] { return done.isFinished(); }, 20000));
    ASSERT_EQ(storage.writtenTo.size(), 1);
    EXPECT_NE(storage.writtenTo[0], local);
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "the whole take");
    EXPECT_EQ(QDir(docs.path()).entryList(QDir::Files), QStringList{"take.klr"});
}

} // namespace
} // namespace kltest

namespace kltest {
namespace {

TEST(RecordingStorageTime, ADateWithoutAZoneIsUtcWhateverTheMachinesZone) {
    ZoneScope east("Asia/Tokyo");
    const qint64 utc = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    EXPECT_EQ(PlaybackFileTransfer::storageTimeMs("2026-03-01T12:00:00.000Z"), utc);
    EXPECT_EQ(PlaybackFileTransfer::storageTimeMs("2026-03-01T12:00:00.000"), utc);
    EXPECT_EQ(PlaybackFileTransfer::storageTimeMs("2026-03-01T21:00:00+09:00"), utc);
    EXPECT_EQ(PlaybackFileTransfer::storageTimeMs("not a date"), std::nullopt);
}
} // namespace
} // namespace kltest
