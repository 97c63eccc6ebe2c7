/*
 * Joins two sources for the sync page: the live state of the shared download notifier, and the
 * result of the last run this page started. The notifier feeds the rows, the progress and the
 * running flag, and its stateChanged is passed on as changed(), on which QML reads the getters
 * again. startSync() starts a run, and its continuation stores the result, from which the summary
 * and the deferred lines are built on each read. The helpers at the top turn each deferred payload
 * into display text through an overload chosen by payload type.
 */
#include "Pages/Settings/sync_status_page.h"

#include "Providers/core/state_container.h"

namespace kl {
namespace {

QString idText(const std::optional<std::int64_t>& id) {
    return id ? QString::number(*id) : QStringLiteral("?");
}

// Ids 3 and 7 give "[3, 7]"; an empty list gives "[]".
QString listText(const IdList& ids) {
    QStringList parts;
    for (auto id : ids)
        parts << QString::number(id);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The parts of the references column; a part given as none is left out.
struct Refs {
    QStringList parts;
    // The optional overload below forwards here once it has a value; a plain id picks this one
    // directly as the exact match. Returning *this lets the calls be chained on a temporary.
    Refs& add(const char* name, std::int64_t v) {
        parts << QLatin1String(name) + QLatin1Char('=') + QString::number(v);
        return *this;
    }
    Refs& add(const char* name, const std::optional<std::int64_t>& v) {
        if (v) add(name, *v);
        return *this;
    }
    Refs& add(const char* name, const std::optional<IdList>& v) {
        // A list that is present but empty still shows, as "fixtures=[]"; only an absent one is
        // left out.
        if (v) parts << QLatin1String(name) + QLatin1Char('=') + listText(*v);
        return *this;
    }
    QString text() const { return parts.join(QStringLiteral(", ")); }
};

// The common form of a line: a fixture with id 42, brand 3 and patch 7 gives the id "server 42"
// and the references "brand=3, patch=7". Without an id the text is "server ?".
DeferredDisplayInfo info(const QString& kind, const std::optional<std::int64_t>& id,
                         const Refs& refs) {
    return {kind, QStringLiteral("server ") + idText(id), refs.text()};
}

DeferredDisplayInfo extractInfo(const QString& kind, const PatchPayload& p) {
    return info(kind, p.id, Refs().add("fixtures", p.fixtureIds).add("groups", p.fixtureGroupIds));
}
DeferredDisplayInfo extractInfo(const QString& kind, const FixtureProfilePayload& p) {
    return info(kind, p.id, Refs().add("fixture", p.fixtureId));
}
DeferredDisplayInfo extractInfo(const QString& kind, const FixturePayload& p) {
    return info(kind, p.id,
                Refs()
                    .add("brand", p.brandId)
                    .add("patch", p.patchId)
                    .add("profile", p.activeProfileId)
                    .add("parent", p.parentFixtureId));
}
DeferredDisplayInfo extractInfo(const QString& kind, const FixtureGroupPayload& p) {
    return info(kind, p.id, Refs().add("patch", p.patchId).add("fixtures", p.fixtureIds));
}
DeferredDisplayInfo extractInfo(const QString& kind, const ShowPayload& p) {
    return info(kind, p.id, Refs().add("patch", p.patchId));
}
DeferredDisplayInfo extractInfo(const QString& kind, const EffectPayload& p) {
    return info(kind, p.id,
                Refs()
                    .add("sequence", p.sequenceParentId)
                    .add("fadeFrom", p.fadeFromId)
                    .add("fadeTo", p.fadeToId));
}
DeferredDisplayInfo extractInfo(const QString& kind, const TimelineRowPayload& p) {
    return info(
        kind, p.id,
        Refs().add("show", p.showId).add("fixture", p.fixtureId).add("group", p.fixtureGroupId));
}
// The source preset is listed too: a frame whose preset never arrived waits for it.
DeferredDisplayInfo extractInfo(const QString& kind, const TimelineFramePayload& p) {
    return info(kind, p.id,
                Refs()
                    .add("row", p.timelineRowId)
                    .add("effect", p.effectId)
                    .add("preset", p.sourcePresetId));
}
DeferredDisplayInfo extractInfo(const QString& kind, const EffectPresetPayload& p) {
    return info(kind, p.id, Refs().add("effect", p.effectId));
}
DeferredDisplayInfo extractInfo(const QString& kind, const EffectsPanelPayload& p) {
    return info(kind, p.id, Refs().add("patch", p.patchId));
}
// A link is identified by its panel instead of an id of its own: panel 5 linked to show 9 gives
// the id "panel=5" and the reference "show=9".
DeferredDisplayInfo extractInfo(const QString& kind, const EffectsPanelShowPayload& p) {
    return {kind, QStringLiteral("panel=") + QString::number(p.effectsPanelId),
            Refs().add("show", p.showId).text()};
}
DeferredDisplayInfo extractInfo(const QString& kind, const EffectsPanelItemPayload& p) {
    return info(kind, p.id,
                Refs()
                    .add("panel", p.effectsPanelId)
                    .add("effect", p.effectId)
                    .add("fixture", p.targetFixtureId)
                    .add("group", p.targetFixtureGroupId));
}
DeferredDisplayInfo extractInfo(const QString& kind, const QueuePlaybackPanelPayload& p) {
    return info(kind, p.id, Refs().add("patch", p.patchId));
}
DeferredDisplayInfo extractInfo(const QString& kind, const QueuePlaybackPanelItemPayload& p) {
    return info(kind, p.id,
                Refs().add("panel", p.queuePlaybackPanelId).add("group", p.fixtureGroupId));
}
// This payload has no references to list, so that column carries the server id instead and the id
// column stays "?".
DeferredDisplayInfo extractInfo(const QString& kind, const PlaybackFilePayload& p) {
    return {kind, QStringLiteral("?"), QStringLiteral("server id ") + idText(p.id)};
}

// The element type of the result picks the extractInfo overload. An overload for a new payload
// type must be declared above this template: it sits in the unnamed namespace, which
// argument-dependent lookup at instantiation does not search.
template <class P>
void walk(std::vector<DeferredDisplayInfo>& out, const char* kind, const SyncIngestResult<P>& r) {
    for (const P& p : r.deferred)
        out.push_back(extractInfo(QString::fromLatin1(kind), p));
}

QVariantMap summaryRow(const QString& label, int count, const char* kind) {
    return {{QStringLiteral("label"), label},
            {QStringLiteral("count"), count},
            {QStringLiteral("kind"), QString::fromLatin1(kind)}};
}

} // namespace

// The calls fix the order of the lines: grouped by kind, and within a kind in the order of the
// result's deferred list. This is not quite the order of entityTable(), which puts effects before
// shows. A kind without a call here would still count in any total the result reports, but have no
// line.
std::vector<DeferredDisplayInfo> collectDeferredItems(const FullSyncIngestResult& r) {
    std::vector<DeferredDisplayInfo> out;
    walk(out, "Patch", r.patches);
    walk(out, "Profile", r.profiles);
    walk(out, "Fixture", r.fixtures);
    walk(out, "Fixture Group", r.fixtureGroups);
    walk(out, "Show", r.shows);
    walk(out, "Effect", r.effects);
    walk(out, "Timeline Row", r.timelineRows);
    walk(out, "Timeline Frame", r.timelineFrames);
    walk(out, "Effect Preset", r.effectPresets);
    walk(out, "Effects Panel", r.effectsPanels);
    walk(out, "Panel-Show Link", r.effectsPanelShows);
    walk(out, "Panel Item", r.effectsPanelItems);
    walk(out, "QP Panel", r.queuePlaybackPanels);
    walk(out, "QP Panel Item", r.queuePlaybackPanelItems);
    walk(out, "Playback File", r.playbackFiles);
    return out;
}

SyncStatusServices defaultSyncStatusServices(ProviderContainer& container) {
    SyncStatusServices s;
    // Only a QPointer is kept, so the page does not own the notifier. It turns null if the
    // notifier is destroyed, which is why the methods below test it before use.
    s.download = container.read(initialDownloadProvider).get();
    return s;
}

SyncStatusPageState::SyncStatusPageState(SyncStatusServices services, QObject* parent)
    : QObject(parent), _s(std::move(services)) {
    if (_s.download)
        connect(_s.download, &InitialDownloadNotifier::stateChanged, this,
                &SyncStatusPageState::changed);
}

const std::vector<std::pair<QString, QString>>& SyncStatusPageState::entityTable() {
    // The first string must match the key used in the notifier's statuses and errors, or the row
    // stays at "none"; the second is the label shown. The number of entries, 13, is also the total
    // in the progress text and the divisor of progress().
    static const std::vector<std::pair<QString, QString>> table{
        {QStringLiteral("brands"), QStringLiteral("Brands")},
        {QStringLiteral("channelNames"), QStringLiteral("Channel Names")},
        {QStringLiteral("patches"), QStringLiteral("Patches")},
        {QStringLiteral("profiles"), QStringLiteral("Fixture Profiles")},
        {QStringLiteral("fixtures"), QStringLiteral("Fixtures")},
        {QStringLiteral("fixtureGroups"), QStringLiteral("Fixture Groups")},
        {QStringLiteral("effects"), QStringLiteral("Effects")},
        {QStringLiteral("shows"), QStringLiteral("Shows")},
        {QStringLiteral("effectPresets"), QStringLiteral("Effect Presets")},
        {QStringLiteral("panelItemPresets"), QStringLiteral("Panel Item Presets")},
        {QStringLiteral("effectsPanels"), QStringLiteral("Effects Panels")},
        {QStringLiteral("queuePlaybackPanels"), QStringLiteral("QP Panels")},
        {QStringLiteral("playbackFiles"), QStringLiteral("Playback Files")},
    };
    return table;
}

bool SyncStatusPageState::running() const {
    // _starting covers the moment between the press and the notifier reporting the run. A run
    // started elsewhere counts as running too, so it also disables startSync() and hides the
    // summary.
    return _starting || (_s.download && _s.download->isRunning());
}

// Counts only completed entities, so a run with 12 completed and one failed ends at "12/13
// complete", not at 13.
int SyncStatusPageState::completedCount() const {
    if (!_s.download) return 0;
    int done = 0;
    for (const auto& [key, status] : _s.download->state().statuses)
        if (status == EntityDownloadStatus::completed) ++done;
    return done;
}

QString SyncStatusPageState::progressText() const {
    if (!_s.download) return {};
    const InitialDownloadState& st = _s.download->state();
    // While a result is being ingested, its label takes precedence over any download still marked
    // in progress.
    if (st.ingestingLabel) return *st.ingestingLabel;
    const int total = int(entityTable().size());
    const int done = completedCount();
    // Several entities may be in progress at once; the first in the order of initialDownloadKeys()
    // is named. With 4 completed and effects in progress the text is "Downloading Effects (4/13)".
    for (const QString& key : initialDownloadKeys()) {
        auto it = st.statuses.find(key);
        if (it == st.statuses.end() || it->second != EntityDownloadStatus::inProgress) continue;
        // The raw key stands in when the table has no label for it.
        QString label = key;
        for (const auto& [k, l] : entityTable())
            if (k == key) label = l;
        return QStringLiteral("Downloading %1 (%2/%3)").arg(label).arg(done).arg(total);
    }
    return QStringLiteral("%1/%2 complete").arg(done).arg(total);
}

double SyncStatusPageState::progress() const {
    // The table is a fixed, non-empty list, so the division is always defined: 4 completed give
    // 4/13, about 0.31. Without a notifier the count, and so the progress, is 0.
    return double(completedCount()) / double(entityTable().size());
}

bool SyncStatusPageState::indeterminate() const {
    return _s.download && _s.download->state().ingestingLabel.has_value();
}

QVariantList SyncStatusPageState::rows() const {
    QVariantList out;
    for (const auto& [key, label] : entityTable()) {
        // These defaults remain when there is no notifier or it has no status for the key, so each
        // entity gets a row from the start. An idle one changes the status but keeps the dash.
        QString status = QStringLiteral("none");
        QString text = QStringLiteral("—");
        if (_s.download) {
            const InitialDownloadState& st = _s.download->state();
            if (auto it = st.statuses.find(key); it != st.statuses.end()) {
                switch (it->second) {
                case EntityDownloadStatus::idle:
                    status = QStringLiteral("idle");
                    break;
                case EntityDownloadStatus::inProgress:
                    status = QStringLiteral("inProgress");
                    text = QStringLiteral("Downloading...");
                    break;
                case EntityDownloadStatus::completed:
                    status = QStringLiteral("completed");
                    text = QStringLiteral("Done");
                    break;
                case EntityDownloadStatus::failed: {
                    status = QStringLiteral("failed");
                    auto e = st.errors.find(key);
                    // The error may be missing, null or empty; each case falls back to "Failed",
                    // so a failed row is never blank.
                    text = e != st.errors.end() && e->second && !e->second->isEmpty()
                               ? *e->second
                               : QStringLiteral("Failed");
                    break;
                }
                }
            }
        }
        out << QVariantMap{{QStringLiteral("key"), key},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("status"), status},
                           {QStringLiteral("text"), text}};
    }
    return out;
}

QVariantList SyncStatusPageState::summaryRows() const {
    QVariantList out;
    if (!_result) return out;
    // Shown even at 0, while the other two appear only when above 0: 120 ingested, 0 failed and 3
    // deferred give two rows.
    out << summaryRow(QStringLiteral("Ingested"), _result->totalIngested(), "ok");
    if (_result->totalFailed() > 0)
        out << summaryRow(QStringLiteral("Failed"), _result->totalFailed(), "failed");
    if (_result->totalDeferred() > 0)
        out << summaryRow(QStringLiteral("Deferred"), _result->totalDeferred(), "deferred");
    return out;
}

QVariantList SyncStatusPageState::deferredItems() const {
    QVariantList out;
    // The lines are rebuilt from the stored result on each read, so this skips the walk when
    // nothing was deferred.
    if (!_result || _result->totalDeferred() < 1) return out;
    for (const auto& i : collectDeferredItems(*_result))
        out << QVariantMap{{QStringLiteral("kind"), i.kind},
                           {QStringLiteral("id"), i.id},
                           {QStringLiteral("refs"), i.refs}};
    return out;
}

// ---- Full Sync ----------------------------------------------------------------------------

void SyncStatusPageState::startSync() {
    // A press during a run is ignored, whoever started that run. The null test also protects
    // download(), which uses the notifier unchecked.
    if (running() || !_s.download) return;
    // Set and announced before the download is asked for, so the button already reads "Syncing..."
    // and the old summary is hidden.
    _starting = true;
    emit changed();
    download();
}

void SyncStatusPageState::download() {
    // The guard drops the continuation if the page goes first, so capturing this is sound; the
    // download itself is shared and does not belong to the page.
    _guard.on(_s.download->downloadAll())
        .then([this](QFuture<std::optional<FullSyncIngestResult>> f) {
            std::optional<FullSyncIngestResult> r;
            try {
                // result() rethrows an exception stored in the future, hence the try.
                r = f.result();
            } catch (const std::exception&) {
                r.reset(); // a failed run leaves no result, as one that returned none
            }
            afterDownload(std::move(r));
        });
    // The download's own state says "running" from here on.
    _starting = false;
    emit changed();
}

void SyncStatusPageState::afterDownload(std::optional<FullSyncIngestResult> result) {
    // The earlier result is kept until this point, and summaryVisible() hides it during a run. A
    // run that gave none replaces it as well, so the summary disappears instead of showing old
    // numbers.
    _result = std::move(result);
    emit changed();
}

} // namespace kl
