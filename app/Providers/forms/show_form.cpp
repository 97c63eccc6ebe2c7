/*
 * Keeps the working copy of a show while it is being configured. The copy exists at once for a new
 * show, or once the future delivers a stored one. The update methods pass a set of changes to
 * replace, which builds a new show, swaps the pointer and emits changed. The toggles edit a copy
 * of the row list and go the same way.
 */
#include "Providers/forms/show_form.h"

namespace kl {

ShowFormNotifier::ShowFormNotifier(QObject* parent) : QObject(parent) {
    _show = std::make_shared<ShowData>(0, QString(), std::make_shared<Patch>(Patch::emptyPatch()),
                                       std::vector<RowPtr>{}, false, 0, 1000, 0, 1.0);
}

ShowFormNotifier::ShowFormNotifier(QFuture<ShowPtr> stored, QObject* parent) : QObject(parent) {
    _guard.on(stored)
        .then([this](ShowPtr s) {
            // Fills an empty form only; a null show leaves it empty, and a later result could
            // still fill it.
            if (_show || !s) return;
            _show = std::move(s);
            emit changed();
        })
        .onFailed([](const std::exception&) {}); // no working copy: updates do nothing
}

void ShowFormNotifier::replace(const ShowDataChanges& c) {
    if (!_show) return;
    auto next = _show->copyWithMap(c);
    // Sets localId on the copy explicitly, before it is shared, so it survives every edit. The old
    // object is not altered, and a pointer obtained earlier from show() keeps showing the earlier
    // state.
    next->localId = _show->localId;
    _show = std::move(next);
    emit changed();
}

void ShowFormNotifier::updateName(const QString& name) {
    replace({.name = name});
}
void ShowFormNotifier::updatePatch(const PatchPtr& patch) {
    replace({.patch = patch});
}
void ShowFormNotifier::updateDefaultFrameTime(int ms) {
    replace({.defaultFrameTime = ms});
}
void ShowFormNotifier::updateTimelineRows(std::vector<RowPtr> rows) {
    replace({.timelineRows = std::move(rows)});
}

void ShowFormNotifier::toggleFixture(const FixturePtr& fixture) {
    if (!_show || !fixture) return;
    auto rows = _show->timelineRows;
    // Compares by id, not by pointer, so another object for the same fixture still finds its row.
    // Rows made for a group have no fixture and are skipped.
    auto it = std::find_if(rows.begin(), rows.end(), [&](const RowPtr& r) {
        return r && r->fixture && r->fixture->id == fixture->id;
    });
    if (it != rows.end())
        rows.erase(it);
    else
        rows.push_back(std::make_shared<TimelineRowData>(
            0, nullptr, fixture, std::vector<FramePtr>{}, fixture->name, int(rows.size())));
    // Both outcomes are stored as one change, so listeners are told once per toggle.
    updateTimelineRows(std::move(rows));
}

void ShowFormNotifier::toggleFixtureGroup(const FixtureGroupPtr& group) {
    if (!_show || !group) return;
    auto rows = _show->timelineRows;
    // Looks at fixtureGroup only, so a fixture row whose fixture has the same id as the group is
    // not taken for a match.
    auto it = std::find_if(rows.begin(), rows.end(), [&](const RowPtr& r) {
        return r && r->fixtureGroup && r->fixtureGroup->id == group->id;
    });
    if (it != rows.end())
        rows.erase(it);
    else
        rows.push_back(std::make_shared<TimelineRowData>(0, group, nullptr, std::vector<FramePtr>{},
                                                         group->name, int(rows.size())));
    updateTimelineRows(std::move(rows));
}

} // namespace kl
