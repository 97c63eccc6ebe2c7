/*
 * The constructor prepares the database for the signed-in user, then joins ingest, download and
 * upload through callbacks that look up this object's members when they are called. startup() and
 * launchSync() each build a new object over those same members, so successive launches work on one
 * database and one uploader. What they return calls back into the device and must be destroyed
 * before it.
 */
#pragma once
// Another device of one account, for tests that sync two: a database of its own, the
// account's client on the local cloud, and the device's first-run download, upload run,
// start-up and launch sync, wired the way the application wires them.
#include "Controllers/Database/sync/sync_test_support.h"
#include "Providers/sync/app_startup_provider.h"
#include "Providers/sync/initial_download_provider.h"
#include "Providers/sync/launch_sync_provider.h"
#include "Providers/sync/sync_ingest_provider.h"

namespace kltest {

struct SyncedDevice {
    RepoDb db;
    CloudUser user;
    // The empty deleter makes this a view of the cache that db holds: copies do not keep it alive,
    // so db is declared first and is destroyed last.
    std::shared_ptr<kl::SqlCache> cache{&*db.cache, [](kl::SqlCache*) {}};
    std::shared_ptr<kl::SyncIngestNotifier> ingest =
        std::make_shared<kl::SyncIngestNotifier>(cache);
    std::shared_ptr<kl::InitialDownloadNotifier> download;
    std::shared_ptr<kl::InitialDownloadRunner> runner;
    std::unique_ptr<kl::MutationUploadNotifier> uploader;

    explicit SyncedDevice(CloudUser u) : user(std::move(u)) {
        // Read from the member, because u has already been moved from.
        await(db.c().setCurrentUserId(user.uid));
        await(db.c().metadataRepo->setHiveMigrated());
        auto client = user.client;
        const QString uid = user.uid;
        kl::InitialDownloadNotifier::Services d;
        d.client = [client]() -> std::shared_ptr<kl::GraphqlClient> { return client; };
        d.userId = [uid] { return uid; };
        d.ingest = [this] { return ingest; };
        d.database = [this] { return cache; };
        download = std::make_shared<kl::InitialDownloadNotifier>(std::move(d));
        runner = kl::adaptInitialDownload(download);
        kl::MutationUploadNotifier::Services m;
        // Converted to the base pointer before wrapping, since a future of one pointer type does
        // not convert to a future of another.
        m.client = [client] { return kl::readyFuture(std::shared_ptr<kl::GraphqlClient>(client)); };
        m.cache = [this]() -> const kl::SqlCache* { return cache.get(); };
        m.userId = [uid] { return std::optional<QString>(uid); };
        uploader = std::make_unique<kl::MutationUploadNotifier>(std::move(m));
    }
    // The callbacks capture this, so a copy would still reach into the original device.
    SyncedDevice(const SyncedDevice&) = delete;
    SyncedDevice& operator=(const SyncedDevice&) = delete;

    // One launch of the application: its start-up and its launch sync.
    std::unique_ptr<kl::AppStartup> startup() {
        kl::AppStartup::Services s;
        const QString uid = user.uid;
        s.userId = [uid] { return uid; };
        s.clientReady = [] { return true; };
        s.cache = [this]() -> const kl::SqlCache* { return cache.get(); };
        // Answers at once, without asking the cloud.
        s.userRecordExists = [](QString) { return kl::readyFuture(true); };
        // A raw pointer: the device keeps ownership of the uploader, and of the runner below.
        s.uploader = [this] { return uploader.get(); };
        s.downloader = [this] { return runner.get(); };
        return std::make_unique<kl::AppStartup>(std::move(s));
    }
    std::unique_ptr<kl::LaunchSync> launchSync() {
        kl::LaunchSync::Services s;
        auto client = user.client;
        s.client = [client] { return std::shared_ptr<kl::GraphqlClient>(client); };
        const QString uid = user.uid;
        s.userId = [uid] { return uid; };
        s.cache = [this]() -> const kl::SqlCache* { return cache.get(); };
        s.online = [] { return true; };
        s.uploader = [this] { return uploader.get(); };
        s.downloader = [this] { return runner.get(); };
        return std::make_unique<kl::LaunchSync>(std::move(s));
    }
};

} // namespace kltest
