// The settings page's state: the home page's cards and the data sync section.
#include "Pages/Settings/user_settings.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/route_info.h"
#include "Models/Data/artnet/artnet_poll_reply_packet.h"
#include "Pages/Settings/midi_ble_pairing_sheet.h"
#include "Providers/core/state_container.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/midi_engine.h"
#include "Providers/network/timecode_position.h"
#include "Providers/network/timecode_settings.h"
#include "Views/Decorations/kl_colors.h"

#include <QDateTime>
#include <algorithm>
#include <set>

#include "Pages/Settings/user_settings_parts.h"

namespace kl {

using namespace user_settings;
using namespace user_settings_parts;

// ---- home page ----

QVariantMap UserSettingsState::homepage() const {
    return {{QStringLiteral("showVersionInfo"), _prefs.showVersionInfo},
            {QStringLiteral("showDevMessage"), _prefs.showDevMessage},
            {QStringLiteral("showShows"), _prefs.showShows},
            {QStringLiteral("showPatches"), _prefs.showPatches},
            {QStringLiteral("showPanels"), _prefs.showPanels},
            {QStringLiteral("showDeviceConfig"), _prefs.showDeviceConfig},
            {QStringLiteral("showSpecificShow"), _prefs.showSpecificShow.has_value()},
            {QStringLiteral("showSpecificPatch"), _prefs.showSpecificPatch.has_value()},
            {QStringLiteral("showSpecificPanel"), _prefs.showSpecificPanel.has_value()}};
}

// Keeps one entry per item in the list's own order, because chooseHomeItem uses the picked row as
// an index into the same vector. An item without a name gets a placeholder instead of being
// skipped; dropping it would shift the rows after it.
QStringList UserSettingsState::labels(const std::vector<HomePreview>& items) {
    QStringList out;
    for (const auto& i : items)
        out << (i.name.isEmpty() ? QStringLiteral(" (Offline)") : i.name);
    return out;
}

// Gives -1 both when nothing is selected and when the selected id is not in the list. With ids 3,
// 5, 9, id 5 gives 1 and id 7 gives -1.
int UserSettingsState::indexOf(const std::vector<HomePreview>& items,
                               std::optional<std::int64_t> id) {
    if (!id) return -1;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].id == *id) return int(i);
    return -1;
}

// Takes each list on its own: a source that is absent, still loading or failed leaves the earlier
// list in place, so one slow list does not blank the others.
void UserSettingsState::loadLists() {
    auto take = [](const std::function<HomePreviews()>& source, std::vector<HomePreview>& into,
                   bool byName) {
        if (!source) return false;
        HomePreviews p = source();
        if (p.loading || p.failed) return false;
        into = std::move(p.items);
        // Panels are sorted by name without regard to case, shows and patches by newestFirst. The
        // sort is stable, so items that compare equal keep the order their source gave them.
        if (byName)
            std::stable_sort(into.begin(), into.end(), [](const auto& a, const auto& b) {
                return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
            });
        else
            std::stable_sort(into.begin(), into.end(), newestFirst);
        return true;
    };
    bool any = take(_s.shows, _shows, false);
    // take() stands left of || on purpose: with `any || take(...)`, a loaded show list would
    // short-circuit and the patches would not be read.
    any = take(_s.patches, _patches, false) || any;
    any = take(_s.panels, _panels, true) || any;
    if (!any) return;
    // Runs before the signal, so a reader of the indexes finds selections that match the new
    // lists.
    applyListSelection();
    emit homepageChanged();
}

// Turns the stored ids into selections within the loaded lists. Until the preferences are loaded,
// _prefs holds just its initial value, so there is nothing to match yet.
void UserSettingsState::applyListSelection() {
    if (!_prefsLoaded) return;
    auto select = [](const std::vector<HomePreview>& list, const std::optional<int>& id,
                     std::optional<std::int64_t>& selected) {
        // No stored id or an empty list leaves the selection as it was. A filled list that lacks
        // the id clears it: stored id 7 against ids 3 and 5 selects nothing (index -1), while the
        // preference keeps 7 and can match a later list.
        if (!id || list.empty()) return;
        selected.reset();
        for (const auto& i : list)
            if (i.id == *id) {
                selected = i.id;
                return;
            }
    };
    select(_patches, _prefs.showSpecificPatch, _selectedPatch);
    select(_panels, _prefs.showSpecificPanel, _selectedPanel);
    select(_shows, _prefs.showSpecificShow, _selectedShow);
}

// Writes all of _prefs as one JSON string under one key, so callers must change _prefs before
// calling this.
void UserSettingsState::storeHomepage() {
    auto& p = preferences();
    p.setValue(QLatin1String(kHomepagePrefsKey), _prefs.preferencesToJsonString());
    p.sync();
}

// The keys exclude each other, so at most one comparison sets the pointer. For a key that ends up
// in clearHomePageItem, `value` is ignored, and that method does the storing and signalling.
void UserSettingsState::toggleHomePageItem(const QString& key, bool value) {
    bool* field = nullptr;
    if (key == QLatin1String("showVersionInfo")) field = &_prefs.showVersionInfo;
    if (key == QLatin1String("showDevMessage")) field = &_prefs.showDevMessage;
    if (key == QLatin1String("showShows")) field = &_prefs.showShows;
    if (key == QLatin1String("showPatches")) field = &_prefs.showPatches;
    if (key == QLatin1String("showPanels")) field = &_prefs.showPanels;
    if (key == QLatin1String("showDeviceConfig")) field = &_prefs.showDeviceConfig;
    if (key == QLatin1String("showPlaybackFiles")) field = &_prefs.showPlaybackFiles;
    if (!field) {
        // The "Specific" boxes only clear: a choice is made in the drop-down.
        clearHomePageItem(key);
        return;
    }
    *field = value;
    storeHomepage();
    emit homepageChanged();
}

// Resets the stored id and the selection together. applyListSelection leaves a selection alone
// when there is no stored id, so one left here would stay visible in the drop-down.
void UserSettingsState::clearHomePageItem(const QString& key) {
    if (key == QLatin1String("showSpecificShow")) {
        _prefs.showSpecificShow.reset();
        _selectedShow.reset();
    } else if (key == QLatin1String("showSpecificPatch")) {
        _prefs.showSpecificPatch.reset();
        _selectedPatch.reset();
    } else if (key == QLatin1String("showSpecificPanel")) {
        _prefs.showSpecificPanel.reset();
        _selectedPanel.reset();
    }
    storeHomepage();
    emit homepageChanged();
}

// `selected` and `pref` refer to the members of the card being changed, which lets one body serve
// shows, patches and panels. An index outside the list, such as -1 for no row, changes and stores
// nothing.
void UserSettingsState::chooseHomeItem(const std::vector<HomePreview>& items, int index,
                                       std::optional<std::int64_t>& selected,
                                       std::optional<int>& pref) {
    if (index < 0 || index >= int(items.size())) return;
    selected = items[index].id;
    pref = int(items[index].id);
    storeHomepage();
    emit homepageChanged();
}

void UserSettingsState::chooseShow(int index) {
    chooseHomeItem(_shows, index, _selectedShow, _prefs.showSpecificShow);
}

void UserSettingsState::choosePatch(int index) {
    chooseHomeItem(_patches, index, _selectedPatch, _prefs.showSpecificPatch);
}

void UserSettingsState::choosePanel(int index) {
    chooseHomeItem(_panels, index, _selectedPanel, _prefs.showSpecificPanel);
}

// ---- data sync ----

QString UserSettingsState::uploadText() const {
    // The state is read anew on each call and not kept in the page, so the bar moves only when
    // syncChanged makes the QML read it again.
    const auto s = _s.uploadState ? _s.uploadState() : MutationUploadState{};
    return uploadProgressText(s.processedMutations, s.totalMutations);
}

double UserSettingsState::uploadValue() const {
    const auto s = _s.uploadState ? _s.uploadState() : MutationUploadState{};
    return uploadProgressValue(s.processedMutations, s.totalMutations);
}

QString UserSettingsState::resyncText() const {
    return resyncProgressText(_s.downloadState ? _s.downloadState() : InitialDownloadState{});
}

double UserSettingsState::resyncValue() const {
    return resyncProgressValue(_s.downloadState ? _s.downloadState() : InitialDownloadState{});
}

// Starts the resync flow. With nothing pending it goes straight to performResync; otherwise the
// "unsaved" dialog opens, and discardAndResync or uploadFirst carries on from there.
void UserSettingsState::clearAndResync() {
    if (!_online || !_dialog.isEmpty() || _busy) return;
    _guard.on(_s.pendingCount ? _s.pendingCount() : QtFuture::makeReadyFuture(0))
        .then([this](QFuture<int> f) {
            std::optional<int> n;
            const QString error = errorText(f, n);
            // A failed count ends the flow instead of passing for zero, as the resync could then
            // drop changes nobody was asked about. It also guards the reads of *n below.
            if (!error.isEmpty()) {
                toast(QStringLiteral("Sync failed: ") + error, KLColors::red);
                return;
            }
            if (*n < 1) {
                performResync();
                return;
            }
            // Set before the dialog opens, so the question shows this count and not an earlier
            // one.
            _unsaved = *n;
            setDialog(QStringLiteral("unsaved"));
            emit dialogChanged();
        });
}

void UserSettingsState::discardAndResync() {
    if (_dialog != QLatin1String("unsaved")) return;
    // Clearing the dialog first also makes a second press fail the check above, so one answer
    // queues one resync.
    setDialog({});
    // After the question has gone from the screen.
    QMetaObject::invokeMethod(
        this, [this] { performResync(); }, Qt::QueuedConnection);
}

void UserSettingsState::uploadFirst() {
    if (_dialog != QLatin1String("unsaved")) return;
    setDialog(QStringLiteral("upload"));
    emit syncChanged();
    // A missing upload service counts as a failure, unlike a missing pendingCount, which counts as
    // zero. Treating it as success would let the flow continue with nothing uploaded.
    auto upload = _s.uploadAll
                      ? _s.uploadAll()
                      : QtFuture::makeExceptionalFuture<MutationUploadResult>(
                            std::make_exception_ptr(std::runtime_error("upload unavailable")));
    _guard.on(upload).then([this](QFuture<MutationUploadResult> f) { afterUpload(f); });
}

// Lets the resync run only after three checks: the upload did not throw, no change failed, and a
// fresh count finds none left. With 5 changes, 3 uploaded and 2 deferred, `failed` is 0 but the
// count gives 2, so the resync is aborted.
void UserSettingsState::afterUpload(QFuture<MutationUploadResult> f) {
    std::optional<MutationUploadResult> result;
    const QString error = errorText(f, result);
    if (!error.isEmpty()) {
        setDialog({});
        toast(QStringLiteral("Upload failed: ") + error + QStringLiteral(". Resync aborted."),
              KLColors::red);
        return;
    }
    if (result->failed > 0) {
        setDialog({});
        toast(QStringLiteral("%1 changes failed to upload. Resync aborted.").arg(result->failed),
              KLColors::red);
        return;
    }
    // Rows that the run deferred or skipped are still in the outbox; a resync would drop them.
    _guard.on(_s.pendingCount ? _s.pendingCount() : QtFuture::makeReadyFuture(0))
        .then([this](QFuture<int> pf) {
            std::optional<int> left;
            const QString e = errorText(pf, left);
            // *left is read only when the count succeeded; the || stops at a non-empty error.
            if (!e.isEmpty() || *left > 0) {
                setDialog({});
                toast(e.isEmpty() ? QStringLiteral("%1 changes are still waiting to upload. Resync "
                                                   "aborted.")
                                        .arg(*left)
                                  : QStringLiteral("Sync failed: ") + e,
                      KLColors::red);
                return;
            }
            performResync();
        });
}

// Does the resync without asking or counting, so callers must have settled the pending changes
// first. From afterUpload the dialog passes directly from "upload" to "resync" without closing in
// between.
void UserSettingsState::performResync() {
    setDialog(QStringLiteral("resync"));
    emit syncChanged();
    auto run = _s.clearAndResync ? _s.clearAndResync() : QtFuture::makeReadyFuture();
    _guard.on(run).then([this](QFuture<void> f) {
        // Closed before the outcome is examined, so every path below leaves the page without a
        // progress dialog.
        setDialog({});
        const QString error = errorText(f);
        if (!error.isEmpty()) {
            toast(QStringLiteral("Sync failed: ") + error, KLColors::red);
            return;
        }
        const AppStartupState s = _s.startupState ? _s.startupState() : AppStartupState{};
        // A future that finished without an exception is not enough: the startup state must also
        // have reached complete. Otherwise its own error is shown, or "unknown error" when it
        // carries none.
        if (s.status != AppStartupStatus::complete) {
            toast(QStringLiteral("Sync failed: ") +
                      s.error.value_or(QStringLiteral("unknown error")),
                  KLColors::red);
            return;
        }
        toast(QStringLiteral("Data sync complete!"), QColor(0x4C, 0xAF, 0x50));
    });
}

} // namespace kl
