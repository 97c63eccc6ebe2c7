#pragma once
// InitialDownloadNotifier: the full download of the signed-in user's cloud data, and the
// reduced download of the fixture library for the add-fixture wizard.
//
// downloadAll() runs thirteen GraphQL requests one after the other (brands, channel names,
// patches, profiles, fixtures, fixture groups, effects, shows with rows and frames, effect
// presets, panel item presets, effects panels with links and items, queue playback panels
// with items, playback files), each reported in the state under its key ("brands",
// "channelNames", ..., "playbackFiles") as inProgress, then completed or failed with its
// error text. Channel names replace the local table at once; everything else goes in one
// ingest run (SyncIngestNotifier). A failed request fails only its phase; a row of the wrong
// shape fails its whole phase. The future yields the ingest's result, or none when nobody is
// signed in, no GraphQL client exists, or the ingest itself failed.
//
//   auto dl = container.read(initialDownloadProvider);
//   QObject::connect(dl.get(), &InitialDownloadNotifier::stateChanged, ...);   // progress
//   _guard.on(dl->downloadAll()).then([](std::optional<FullSyncIngestResult> r) { ... });
//
// Logger "InitialDownload". UI thread only; one run at a time is the caller's concern (the
// state is shared by overlapping runs).

#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/common/graphql_request.h"
#include "Providers/core/state_container.h"
#include "Providers/sync/sync_ingest_provider.h"

#include <QFuture>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kl {

struct RunPhase;

enum class EntityDownloadStatus { idle, inProgress, completed, failed };
QString toString(EntityDownloadStatus s); // "idle", "inProgress", "completed", "failed"

struct InitialDownloadState {
    std::map<QString, EntityDownloadStatus> statuses;
    std::map<QString, std::optional<QString>> errors;
    bool isRunning = false;
    std::optional<QString> ingestingLabel;

    InitialDownloadState withEntity(const QString& key, EntityDownloadStatus status,
                                    std::optional<QString> error = std::nullopt) const;
};

// The entity keys in download order.
const std::vector<QString>& initialDownloadKeys();
// "Ingesting 12 Fixture Groups..." / "Retrying Deferred Items..." for a phase key and count.
QString ingestCaption(const QString& key, int count);

class InitialDownloadNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY stateChanged)
    Q_PROPERTY(QString ingestingLabel READ ingestingLabelText NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap statuses READ statusMap NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap errors READ errorMap NOTIFY stateChanged)
public:
    struct Services {
        // The current GraphQL client (null while none is built or nobody is signed in).
        std::function<std::shared_ptr<GraphqlClient>()> client;
        // The signed-in user's id (empty while signed out).
        std::function<QString()> userId;
        std::function<std::shared_ptr<SyncIngestNotifier>()> ingest;
        std::function<std::shared_ptr<SqlCache>()> database;
        // Resolves once the screen has drawn its next frame; empty: at once.
        std::function<QFuture<void>()> nextFrame;
    };

    explicit InitialDownloadNotifier(Services services, QObject* parent = nullptr);
    ~InitialDownloadNotifier() override;

    QFuture<std::optional<FullSyncIngestResult>> downloadAll();
    QFuture<std::optional<FullSyncIngestResult>> downloadFixtureData();

    const InitialDownloadState& state() const { return _state; }
    bool isRunning() const { return _state.isRunning; }
    QString ingestingLabelText() const { return _state.ingestingLabel.value_or(QString()); }
    QVariantMap statusMap() const;
    QVariantMap errorMap() const;

    struct Run; // one download run (internal)

signals:
    void stateChanged();

private:
    using RunPtr = std::shared_ptr<Run>;
    QFuture<std::optional<FullSyncIngestResult>> start(bool full);
    std::vector<RunPhase> buildPhases(Run& run);
    void nextPhase(const RunPtr& run);
    void afterQuery(const RunPtr& run, std::optional<GraphqlResponse> response,
                    const QString& transportError);
    void failPhase(const RunPtr& run, const QString& key, const QString& error);
    void finishDownloads(const RunPtr& run);
    QFuture<void> frameDrawn();
    void afterFrame(std::function<void()> next);
    void startIngest(const RunPtr& run);
    void endRun(const RunPtr& run, std::optional<FullSyncIngestResult> result,
                const QString& error);
    void setState(InitialDownloadState s);
    Services _services;
    InitialDownloadState _state;
    FutureGuard _guard; // last: its continuations go before the members they touch
};

// One instance for the whole run of the application.
extern Provider<InitialDownloadNotifier> initialDownloadProvider;

} // namespace kl
