/*
 * Backs both option sheets of the timeline page with one state object. It watches the show editor,
 * the universe routes and the drag mode, and passes a change in any of them on as one changed
 * signal, after which QML rereads the properties. Coverage is computed from the show's patch and
 * the current routes at each read. Device actions go out through the injected services, row edits
 * through the editor. A recording runs asynchronously and ends in a toast and recordingFinished.
 */
#include "Pages/Show/Timeline/timeline_bottom_sheet.h"

#include "Providers/network/node_queries.h"
#include "Providers/views/show_editor_providers.h"
#include "Providers/views/timeline_ui_providers.h"

#include <set>

namespace kl {

FixtureCoverage fixturesCoverage(const std::vector<FixturePtr>& fixtures,
                                 const std::vector<UniverseRouteInfo>& routes) {
    std::set<int> routed;
    for (const auto& r : routes)
        routed.insert(r.uni);
    bool warning = false;
    for (const auto& f : fixtures) {
        if (!f) continue;
        if (!f->universe) return FixtureCoverage::error;
        const bool covered = routed.count(*f->universe) > 0;
        // The broadcast address marks an unpaired fixture. With only universe 1 routed, a paired
        // fixture on universe 2 gives warn, and an unpaired one there gives error.
        if (f->deviceMac == Mac::broadcast) {
            if (!covered) return FixtureCoverage::error;
            continue;
        }
        // Only noted, not returned, because a later fixture may still be an error.
        if (!covered) warning = true;
    }
    return warning ? FixtureCoverage::warn : FixtureCoverage::ok;
}

QString coverageName(FixtureCoverage c) {
    switch (c) {
    case FixtureCoverage::ok:
        return QStringLiteral("ok");
    case FixtureCoverage::warn:
        return QStringLiteral("warn");
    case FixtureCoverage::error:
        break;
    }
    return QStringLiteral("error");
}

TimelineSheetsState::TimelineSheetsState(ProviderContainer& container, int showId,
                                         TimelineSheetServices services, QObject* parent)
    : QObject(parent), _showId(showId), _s(std::move(services)),
      _editor(container.watch(timelineEditorProvider(showId))),
      _routes(container.watch(universeRoutesProvider)),
      _dragMode(container.watch(timelineDragModeProvider)) {
    _online = _s.online ? _s.online() : false;
    connect(_editor.get(), &TimelineEditorNotifier::stateChanged, this,
            &TimelineSheetsState::changed);
    connect(_routes.get(), &UniverseRoutesNotifier::changed, this, &TimelineSheetsState::changed);
    connect(_dragMode.get(), &TimelineFlagNotifier::changed, this, &TimelineSheetsState::changed);
}

TimelineSheetsState::~TimelineSheetsState() = default;

bool TimelineSheetsState::buttonShown() const {
    return !_editor->loading() && _editor->error().isEmpty() && _editor->show();
}

QString TimelineSheetsState::coverage() const {
    const ShowPtr s = _editor->show();
    // With no show or patch there is nothing to cover, which counts as ok.
    if (!s || !s->patch) return coverageName(FixtureCoverage::ok);
    return coverageName(fixturesCoverage(s->patch->fixtures, _routes->routes()));
}

bool TimelineSheetsState::dragMode() const {
    return _dragMode->value();
}

void TimelineSheetsState::sheetOpening() {
    // The online state comes from a plain function without a change signal, so it is sampled in
    // the constructor and again here.
    const bool now = _s.online ? _s.online() : false;
    if (now == _online) return;
    _online = now;
    emit changed();
}

void TimelineSheetsState::openDeviceSync() {
    if (_s.openDeviceSync) _s.openDeviceSync(_showId);
}

void TimelineSheetsState::toggleDragMode() {
    _dragMode->toggle();
}

// The service takes a universe, not a fixture: three fixtures on universe 1 call it three times,
// and anything else on that universe is addressed too.
void TimelineSheetsState::blackout(const std::vector<FixturePtr>& fixtures) {
    if (!_s.blackoutUniverse) return;
    for (const auto& f : fixtures)
        if (f && f->universe) _s.blackoutUniverse(*f->universe);
}

void TimelineSheetsState::blackoutAll() {
    const ShowPtr s = _editor->show();
    if (!s) return;
    // Goes by the rows and not by the patch, so a patched fixture that is on no row triggers
    // nothing.
    for (const auto& row : s->timelineRows)
        blackout(row->fixtures());
}

void TimelineSheetsState::generateRecording() {
    const ShowPtr s = _editor->show();
    // _converting blocks a second start until done() has run.
    if (!s || _converting || !_s.convertToRecording) return;
    _converting = true;
    emit changed();
    const auto done = [this](bool ok, const QString& error) {
        // Cleared before the toast and the signal, so a slot on recordingFinished already sees the
        // conversion as over and may start another.
        _converting = false;
        emit changed();
        if (_s.toast) {
            if (ok)
                _s.toast(QStringLiteral("Recording Created"), QColor(0x4C, 0xAF, 0x50));
            else
                _s.toast(QStringLiteral("Could not create the recording. ") + error,
                         QColor(0xF4, 0x43, 0x36));
        }
        emit recordingFinished(ok);
    };
    QFuture<QString> f;
    // The conversion can fail in two ways: by throwing before there is a future, caught here, or
    // through the future, caught in the continuation.
    try {
        f = _s.convertToRecording(*s);
    } catch (const std::exception& e) {
        done(false, QString::fromUtf8(e.what()));
        return;
    }
    // done holds a bare this, so the future goes through _guard, which is the last member and
    // therefore destroyed first.
    _guard.on(f).then([done](QFuture<QString> r) {
        try {
            (void)r.result(); // rethrows the conversion's failure
            done(true, {});
        } catch (const std::exception& e) {
            done(false, QString::fromUtf8(e.what()));
        } catch (...) {
            done(false, QStringLiteral("Unknown error."));
        }
    });
}

// Null for an unknown id or an unloaded show; rowName() then gives an empty string and
// blackoutRow() does nothing.
RowPtr TimelineSheetsState::findRow(int rowId) const {
    if (const ShowPtr s = _editor->show())
        for (const auto& r : s->timelineRows)
            if (r->id == rowId) return r;
    return nullptr;
}

QString TimelineSheetsState::rowName(int rowId) const {
    const RowPtr r = findRow(rowId);
    return r ? r->name : QString();
}

void TimelineSheetsState::clearRow(int rowId) {
    _editor->clearRow(rowId);
}

void TimelineSheetsState::deleteRow(int rowId) {
    // Deletes without asking; the question to the user has to come before this call.
    _editor->deleteRow(rowId);
}

void TimelineSheetsState::blackoutRow(int rowId) {
    if (const RowPtr r = findRow(rowId)) blackout(r->fixtures());
}

} // namespace kl
