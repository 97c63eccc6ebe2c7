#pragma once
// SyncStatusPageState: the state of the sync status page (SyncStatusPage.qml draws it, also
// as the admin page's "Sync" tab). It follows the shared full download (so a download started
// elsewhere shows here too), starts one by hand ("Full Sync") and summarises the run it
// started: ingested, failed and deferred rows, down to each deferred row and its references.
//
// "Full Sync" runs the full download (the download keeps local rows that have changes waiting,
// so nothing is lost; those changes go up with the next save). The list and the progress count
// every entity the download reports: the twelve of the table plus panel item presets.
//
//   SyncStatusPageState page(defaultSyncStatusServices(container));
//   page.startSync();
//
// UI thread only.

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/future_guard.h"
#include "Providers/sync/initial_download_provider.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <functional>
#include <optional>

namespace kl {

class ProviderContainer;

struct SyncStatusServices {
    QPointer<InitialDownloadNotifier> download;
};
SyncStatusServices defaultSyncStatusServices(ProviderContainer& container);

// One line of the deferred details.
struct DeferredDisplayInfo {
    QString kind;
    QString id;
    QString refs;
    bool operator==(const DeferredDisplayInfo&) const = default;
};
// The deferred rows of a result, in the walk's order (brands and panel item presets are never
// deferred).
std::vector<DeferredDisplayInfo> collectDeferredItems(const FullSyncIngestResult& result);

class SyncStatusPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool indeterminate READ indeterminate NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool summaryVisible READ summaryVisible NOTIFY changed)
    Q_PROPERTY(QVariantList summaryRows READ summaryRows NOTIFY changed)
    Q_PROPERTY(QVariantList deferredItems READ deferredItems NOTIFY changed)
public:
    explicit SyncStatusPageState(SyncStatusServices services, QObject* parent = nullptr);

    // The entity rows, in the download's order: {key, label}.
    static const std::vector<std::pair<QString, QString>>& entityTable();

    bool running() const;
    QString buttonText() const {
        return running() ? QStringLiteral("Syncing...") : QStringLiteral("Full Sync");
    }
    QString progressText() const;
    double progress() const;
    bool indeterminate() const;
    // {key, label, status ("none", "idle", "inProgress", "completed", "failed"), text}
    QVariantList rows() const;
    bool summaryVisible() const { return _result && !running(); }
    // {label, count, kind ("ok", "failed", "deferred")}
    QVariantList summaryRows() const;
    // {kind, id, refs}
    QVariantList deferredItems() const;
    const std::optional<FullSyncIngestResult>& result() const { return _result; }

    Q_INVOKABLE void startSync();
    // The header's back arrow.
    Q_INVOKABLE void back() {
        if (auto* nav = AppNavigator::instance()) nav->pop();
    }

signals:
    void changed();

private:
    void download();
    void afterDownload(std::optional<FullSyncIngestResult> result);
    int completedCount() const;

    SyncStatusServices _s;
    std::optional<FullSyncIngestResult> _result;
    bool _starting = false; // from the press until the download has started
    FutureGuard _guard;     // last: pending continuations go first
};

} // namespace kl
