#include "Views/Widgets/modified_list.h"

#include <QJSValue>

namespace kl {

void ModifiedListState::setItems(const QVariantList& l) {
    _items = l;
    emit changed();
}

void ModifiedListState::setSelectedList(const QVariantList& l) {
    _selected = l;
    emit changed();
}

void ModifiedListState::setMultiSelectModeNotifier(BoolValueNotifier* n) {
    if (n == _notifier) return;
    if (_notifier) disconnect(_notifier, nullptr, this, nullptr);
    _notifier = n;
    if (_notifier)
        connect(_notifier, &BoolValueNotifier::valueChanged, this, &ModifiedListState::changed);
    emit changed();
}

void ModifiedListState::setIsLoading(bool l) {
    if (l == _loading) return;
    _loading = l;
    emit changed();
}

namespace {

// A row handed back from QML arrives as a script value; the lists hold plain values, and a
// script value never equals one.
QVariant plainValue(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<QJSValue>()) return v.value<QJSValue>().toVariant();
    return v;
}

} // namespace

bool ModifiedListState::isSelected(const QVariant& item) const {
    return _selected.contains(plainValue(item));
}

void ModifiedListState::tap(int index) {
    if (index < 0 || index >= _items.size()) return;
    const QVariant& item = _items.at(index);
    if (multiSelectMode())
        emit selectItemRequested(!isSelected(item), item);
    else
        emit itemTapped(item, index);
}

void ModifiedListState::longPress(int index) {
    if (!_notifier || index < 0 || index >= _items.size()) return;
    const QVariant item = _items.at(index);
    _notifier->setValue(true);
    emit selectItemRequested(!isSelected(item), item);
}

void ModifiedListState::checkboxChanged(int index, bool checked) {
    if (index < 0 || index >= _items.size()) return;
    emit selectItemRequested(checked, _items.at(index));
}

} // namespace kl
