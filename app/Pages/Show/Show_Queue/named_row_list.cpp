/*
 * Turns a store's rows into a sorted list model and runs renames and deletes against the store.
 * Store changes are gathered into one queued rebuild, while the state's own edits rebuild at once.
 * _busy holds the ids with a write in progress: it is filled before the store is called, shown on
 * the row, and emptied in write's completion.
 */
#include "Pages/Show/Show_Queue/named_row_list.h"

#include <QVariantMap>
#include <algorithm>

namespace kl {

NamedRowListState::NamedRowListState(std::unique_ptr<NamedRowStore> store, NamedRowListTexts texts,
                                     NamedRowListServices services, QObject* parent)
    : QObject(parent), _store(std::move(store)), _texts(std::move(texts)), _s(std::move(services)) {
    // A store over many rows reports each row's counts as they arrive: a patch of 1,000 queues
    // opens with 2,000 such reports. They are taken together, once the event loop has
    // delivered what is waiting, so the list is sorted once, not once a report.
    connect(_store.get(), &NamedRowStore::changed, this, [this] {
        if (_rebuildQueued) return;
        _rebuildQueued = true;
        QMetaObject::invokeMethod(this, &NamedRowListState::rebuild, Qt::QueuedConnection);
    });
    rebuild();
}

NamedRowListState::~NamedRowListState() = default;

void NamedRowListState::rebuild() {
    // Cleared at the start, so a store change from here on can queue another rebuild.
    _rebuildQueued = false;
    // Each name folded once, not once a comparison.
    std::vector<std::pair<QString, NamedRowStore::Row>> rows;
    for (auto& r : _store->rows())
        rows.emplace_back(r.name.toLower(), std::move(r));
    // Names equal but for case keep the store's order, so they do not swap places between
    // rebuilds.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QVariantList now;
    now.reserve(qsizetype(rows.size()));
    for (const auto& [key, r] : rows)
        now.push_back(QVariantMap{{"id", r.id},
                                  {"name", r.name},
                                  {"count", r.count},
                                  {"subtitle", r.subtitle},
                                  {"busy", _busy.count(r.id) > 0}});
    _model->set(now);
    emit changed();
}

bool NamedRowListState::has(int id) const {
    for (const auto& r : rows())
        if (r.toMap()["id"].toInt() == id) return true;
    return false;
}

void NamedRowListState::open(int id) {
    if (_s.open) _s.open(id);
}

QString NamedRowListState::nameOf(int id) const {
    for (const auto& r : rows())
        if (r.toMap()["id"].toInt() == id) return r.toMap()["name"].toString();
    return {};
}

QString NamedRowListState::deleteBody(int id) const {
    return nameOf(id) + QStringLiteral(" will be gone forever.");
}

// Returns text for the user only when the name is empty; an unknown or busy row is ignored and
// also gives an empty string.
QString NamedRowListState::rename(int id, const QString& name) {
    if (name.isEmpty()) return QStringLiteral("Please enter a name");
    if (!has(id) || _busy.count(id)) return {};
    // Marked before the write starts, so a second rename or delete of the row is turned away; the
    // rebuild shows it as busy.
    _busy.insert(id);
    rebuild();
    write(id, _store->rename(id, name), _texts.renameFailed);
    return {};
}

void NamedRowListState::remove(int id) {
    if (!has(id) || _busy.count(id)) return;
    _busy.insert(id);
    rebuild();
    write(id, _store->remove(id), _texts.deleteFailed);
}

void NamedRowListState::write(int id, QFuture<bool> write, const QString& failedText) {
    // Runs for success, refusal and exception alike, so the row does not stay busy after a failed
    // write. The id is erased before the rebuild, which reads _busy.
    auto done = [this, id, failedText](bool taken) {
        _busy.erase(id);
        if (!taken && !failedText.isEmpty() && _s.toast) _s.toast(failedText);
        rebuild();
    };
    _guard.on(write).then(done).onFailed([done](const std::exception&) { done(false); });
}

} // namespace kl
