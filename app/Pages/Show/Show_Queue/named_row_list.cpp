#include "Pages/Show/Show_Queue/named_row_list.h"

#include <QVariantMap>
#include <algorithm>

namespace kl {

NamedRowListState::NamedRowListState(std::unique_ptr<NamedRowStore> store, NamedRowListTexts texts,
                                     NamedRowListServices services, QObject* parent)
    : QObject(parent), _store(std::move(store)), _texts(std::move(texts)), _s(std::move(services)) {
    connect(_store.get(), &NamedRowStore::changed, this, &NamedRowListState::rebuild);
    rebuild();
}

NamedRowListState::~NamedRowListState() = default;

void NamedRowListState::rebuild() {
    auto rows = _store->rows();
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.name.toLower() < b.name.toLower();
    });
    _rows.clear();
    for (const auto& r : rows)
        _rows.push_back(QVariantMap{{"id", r.id},
                                    {"name", r.name},
                                    {"count", r.count},
                                    {"subtitle", r.subtitle},
                                    {"busy", _busy.count(r.id) > 0}});
    emit changed();
}

bool NamedRowListState::has(int id) const {
    for (const auto& r : _rows)
        if (r.toMap()["id"].toInt() == id) return true;
    return false;
}

void NamedRowListState::open(int id) {
    if (_s.open) _s.open(id);
}

QString NamedRowListState::nameOf(int id) const {
    for (const auto& r : _rows)
        if (r.toMap()["id"].toInt() == id) return r.toMap()["name"].toString();
    return {};
}

QString NamedRowListState::deleteBody(int id) const {
    return nameOf(id) + QStringLiteral(" will be gone forever.");
}

QString NamedRowListState::rename(int id, const QString& name) {
    if (name.isEmpty()) return QStringLiteral("Please enter a name");
    if (!has(id) || _busy.count(id)) return {};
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
    auto done = [this, id, failedText](bool taken) {
        _busy.erase(id);
        if (!taken && !failedText.isEmpty() && _s.toast) _s.toast(failedText);
        rebuild();
    };
    _guard.on(write).then(done).onFailed([done](const std::exception&) { done(false); });
}

} // namespace kl
