#pragma once
// What the settings page tests share: a temporary preference store, a container of the
// page's own for the MIDI and timecode holders, and services that record what the page asked
// for (in order, in `calls`) and answer from fields the test sets.
#include "Controllers/Helpers/app_shutdown_hooks.h"
#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/preferences.h"
#include "Pages/Settings/user_settings.h"
#include "Providers/core/state_container.h"
#include "support/qt_wait.h"

#include <QFutureInterface>
#include <QPromise>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace kltest {

struct SettingsFakes {
    std::vector<QString> calls;
    std::vector<std::pair<QString, QColor>> toasts;
    std::optional<kl::AuthUser> user =
        kl::AuthUser{"u1", "ada@example.com", "Ada Lovelace", 1700000000000};
    bool online = true;
    int pending = 0;
    int pendingAfterUpload = 0;
    bool uploadThrows = false;
    kl::MutationUploadResult uploadResult;
    kl::AppStartupState startup{kl::AppStartupStatus::complete, std::nullopt, std::nullopt};
    std::vector<kl::HomePreview> shows, patches, panels;
    std::set<QString> routes;
    // Each engine restart: the timing the worker would read (the store's file, as on disk).
    std::vector<std::pair<int, int>> restartsSaw;
    // Holds the local wipe open until the test finishes it.
    std::shared_ptr<QPromise<void>> wipe;
    std::function<QFuture<void>()> deleteAccount;

    kl::UserSettingsServices services(kl::ProviderContainer* container) {
        kl::UserSettingsServices s;
        s.container = container;
        s.currentUser = [this] { return user; };
        s.productVersion = [] { return QStringLiteral("12.0.0+219"); };
        s.signOut = [this] {
            calls.push_back("signOut");
            user.reset();
            return QtFuture::makeReadyFuture();
        };
        s.deleteAccount = [this] {
            calls.push_back("deleteAccount");
            if (deleteAccount) return deleteAccount();
            user.reset();
            return QtFuture::makeReadyFuture();
        };
        s.wipeLocalData = [this](bool buffers) {
            calls.push_back(buffers ? "wipe+buffers" : "wipe");
            if (!wipe) return QtFuture::makeReadyFuture();
            return wipe->future();
        };
        s.expectSignOut = [this](bool on) { calls.push_back(on ? "expect" : "unexpect"); };
        s.goToLogin = [this] { calls.push_back("login"); };
        s.routeExists = [this](const QString& r) { return routes.count(r) != 0; };
        s.push = [this](const QString& r, int) { calls.push_back("push " + r); };
        s.websiteUrl = [] { return QStringLiteral("http://127.0.0.1:9"); };
        s.openUrl = [this](const QUrl& u) {
            calls.push_back("open " + u.path());
            return false;
        };
        s.toast = [this](const QString& t, const QColor& c) { toasts.emplace_back(t, c); };
        s.setBroadcastFallback = [this](bool on) {
            calls.push_back(on ? "fallback on" : "fallback off");
            kl::preferences().setValue("engine-broadcast-fallback", on);
        };
        s.restartEngine = [this] {
            calls.push_back("restart");
            QSettings disk(kl::preferencesPath(), QSettings::IniFormat);
            restartsSaw.emplace_back(disk.value("engine-flush-interval-ms", -1).toInt(),
                                     disk.value("engine-full-refresh-ticks", -1).toInt());
        };
        s.patches = [this] { return kl::HomePreviews{false, false, patches}; };
        s.shows = [this] { return kl::HomePreviews{false, false, shows}; };
        s.panels = [this] { return kl::HomePreviews{false, false, panels}; };
        s.isOnline = [this] { return online; };
        s.pendingCount = [this] {
            calls.push_back("count");
            return QtFuture::makeReadyFuture(pending);
        };
        s.uploadAll = [this]() -> QFuture<kl::MutationUploadResult> {
            calls.push_back("upload");
            pending = pendingAfterUpload;
            if (uploadThrows)
                return QtFuture::makeExceptionalFuture<kl::MutationUploadResult>(
                    std::make_exception_ptr(std::runtime_error("GraphQL client unavailable")));
            return QtFuture::makeReadyFuture(uploadResult);
        };
        s.clearAndResync = [this] {
            calls.push_back("resync");
            return QtFuture::makeReadyFuture();
        };
        s.startupState = [this] { return startup; };
        s.pauseNodeDiscovery = [this] { calls.push_back("pause"); };
        s.resumeNodeDiscovery = [this] { calls.push_back("resume"); };
        return s;
    }
    bool called(const QString& c) const {
        return std::find(calls.begin(), calls.end(), c) != calls.end();
    }
};

class SettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    kl::ScopedVirtualClock vc;
    std::unique_ptr<kl::ProviderContainer> container;
    SettingsFakes fakes;

    void SetUp() override {
        kl::setPreferencesPath(dir.filePath("prefs.ini"));
        kl::AppShutdownHooks::clear();
        container = std::make_unique<kl::ProviderContainer>();
    }
    void TearDown() override {
        container.reset();
        kl::AppShutdownHooks::clear();
        kl::setPreferencesPath(QString());
    }
    std::unique_ptr<kl::UserSettingsState> make() {
        auto s = std::make_unique<kl::UserSettingsState>(fakes.services(container.get()));
        s->start();
        pump();
        return s;
    }
    void pump(int rounds = 5) {
        for (int i = 0; i < rounds; ++i) {
            QCoreApplication::processEvents();
            vc->runDue();
        }
    }
};

} // namespace kltest
