/*
 * Holds the sorted patch list for the page and runs create, rename and delete through its
 * services, telling the outcome by toast. The list comes in through setPreviews, or a failure
 * through setError. The actions do not touch the rows themselves: a new, renamed or deleted patch
 * shows only with the next setPreviews.
 */
#include "Pages/Patch/patch_list_page.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/user_error.h"
#include "Controllers/Patch/patch_rules.h"
#include "Providers/actions/patch_actions.h"

#include <algorithm>

namespace kl {

// The full stop is part of the ending: 1 gives "Has 1 fixture.", while 0 gives "Has 0 fixtures."
QString patchRowSubtitle(int n) {
    return QStringLiteral("Has %1 fixture%2").arg(n).arg(n == 1 ? "." : "s.");
}

PatchListState::PatchListState(PatchListServices services, QObject* parent)
    : QObject(parent), _s(std::move(services)) {}

void PatchListState::setPreviews(std::vector<PatchPreviewData> previews) {
    // The sort is stable, so patches that compare equal by name keep the order they came in.
    std::stable_sort(previews.begin(), previews.end(),
                     [](const auto& a, const auto& b) { return patchListLess(a.name, b.name); });
    // Must run before _everLoaded is set: only a first load that is empty raises _ask, not a list
    // emptied later. setError leaves _everLoaded alone, so an empty list after a failed first try
    // still counts as the first.
    if (!_everLoaded && previews.empty()) _ask = true;
    _everLoaded = true;
    _rows = std::move(previews);
    _loading = false;
    _error.clear();
    emit rowsChanged();
}

// Rows from an earlier load are kept beside the error; the next setPreviews clears the text.
void PatchListState::setError(const QString& error) {
    _loading = false;
    _error = QStringLiteral("Error loading patches: ") + error;
    emit rowsChanged();
}

QVariantList PatchListState::rows() const {
    QVariantList out;
    for (const auto& r : _rows)
        out.push_back(QVariantMap{{"id", r.id},
                                  {"name", r.name},
                                  {"subtitle", patchRowSubtitle(r.fixtureCount)},
                                  {"tag", QStringLiteral("goto-%1").arg(r.id)}});
    return out;
}

// An empty return means the name is accepted; createPatch and renamePatch test for exactly that.
QString PatchListState::validateName(const QString& name) const {
    return name.isEmpty() ? QStringLiteral("Please enter a name") : QString();
}

void PatchListState::createPatch(const QString& name) {
    // A second tap (or a double click) while the first create runs makes no second patch.
    if (_creating || !validateName(name).isEmpty() || !_s.upsertPatch) return;
    // Set before the write starts, and cleared on both the success and the failure path; if it
    // stayed set, every later create would be refused.
    setCreating(true);
    const auto now = DateTime::nowUtc();
    _guard.on(_s.upsertPatch(PatchSnapshot{.name = name, .createdOn = now, .updatedOn = now}))
        .then([this](const PatchSnapshot& stored) {
            setCreating(false);
            // A snapshot that comes back with id 0 was not stored, so there is no patch to open.
            if (stored.localId == 0) {
                if (_s.toast)
                    _s.toast(QStringLiteral("Could not create the patch. Please try again."));
                return;
            }
            // The preview is built from the stored snapshot because the new patch need not be in
            // the rows yet. It has 0 fixtures, and the current time stands in if no update time
            // came back.
            if (_s.openPatch)
                _s.openPatch(PatchPreviewData{int(stored.localId), stored.name, 0,
                                              stored.updatedOn.value_or(DateTime::nowUtc())});
        })
        .onFailed([this](const std::exception& e) {
            setCreating(false);
            if (_s.toast)
                _s.toast(
                    errorForUser(QString::fromUtf8(e.what()),
                                 QStringLiteral("Could not create the patch. Please try again."),
                                 QStringLiteral("PatchList.createPatch")));
        });
}

void PatchListState::setCreating(bool creating) {
    if (creating == _creating) return;
    _creating = creating;
    emit creatingChanged();
}

void PatchListState::renamePatch(int id, const QString& name) {
    if (!validateName(name).isEmpty() || !_s.renamePatch) return;
    _guard.on(_s.renamePatch(id, name))
        .then([this](bool ok) {
            // A false result is a patch that was not found; a write that throws goes to onFailed,
            // where it is logged and gets its own text.
            if (_s.toast)
                _s.toast(ok ? QStringLiteral("That's a great name!")
                            : QStringLiteral("Error: Patch not found."));
        })
        .onFailed([this](const std::exception& e) {
            Logs::error.print("Error renaming patch:", {.error = QString::fromUtf8(e.what()),
                                                        .name = "PatchList.editPatch"});
            if (_s.toast) _s.toast(QStringLiteral("Error renaming patch. Please try again."));
        });
}

void PatchListState::deletePatch(int id, const QString& name) {
    if (!_s.deletePatch) return;
    // The name is captured for the toast, as the row may be gone from the list by the time the
    // answer comes. An empty error string means success.
    _guard.on(_s.deletePatch(id)).then([this, name](const QString& error) {
        if (!_s.toast) return;
        _s.toast(error.isEmpty()
                     ? QStringLiteral("Goodbye ") + name
                     : QStringLiteral("Could not delete ") + name + ": " +
                           errorForUser(error, QStringLiteral("Please try again."),
                                        QStringLiteral("PatchList.deletePatch"), {kRefusedText}));
    });
}

// Hands over the whole preview row; an id that is no longer listed opens nothing.
void PatchListState::openPatch(int id) {
    for (const auto& r : _rows)
        if (r.id == id && _s.openPatch) _s.openPatch(r);
}

} // namespace kl
