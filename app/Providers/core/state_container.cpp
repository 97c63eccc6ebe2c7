#include "Providers/core/state_container.h"

#include "Controllers/Helpers/guarded_zone.h"

#include <algorithm>
#include <stdexcept>

namespace kl {

ProviderContainer::ProviderContainer(QObject* parent) : QObject(parent) {}

ProviderContainer::~ProviderContainer() {
    // Newest first, so a holder is disposed before those it was built from.
    while (!_order.empty())
        dispose(*_order.back());
    for (const auto& [p, _] : _overrides)
        --p->_heldBy;
}

void ProviderContainer::setOverride(const ProviderBase& p,
                                    std::function<std::shared_ptr<void>(Ref&)> make) {
    auto [it, added] = _overrides.insert_or_assign(&p, std::move(make));
    (void)it;
    if (added) ++p._heldBy;
}

std::shared_ptr<void> ProviderContainer::readErased(const ProviderBase& p) {
    auto it = _entries.find(&p);
    if (it == _entries.end()) {
        if (std::find(_building.begin(), _building.end(), &p) != _building.end())
            throw std::logic_error("provider cycle at " + p.name());
        Ref ref(this, &p);
        _building.push_back(&p);
        std::shared_ptr<void> value;
        try {
            auto o = _overrides.find(&p);
            value = o != _overrides.end() ? o->second(ref) : p.createErased(ref);
        } catch (...) {
            _building.pop_back();
            _pendingReads.erase(&p);
            throw;
        }
        _building.pop_back();
        Entry e;
        e.value = std::move(value);
        e.onDispose = std::move(ref._onDispose);
        if (auto r = _pendingReads.find(&p); r != _pendingReads.end()) {
            e.reads = std::move(r->second);
            _pendingReads.erase(r);
        }
        it = _entries.emplace(&p, std::move(e)).first;
        ++p._heldBy;
        _order.push_back(&p);
        emit providerBuilt(QString::fromStdString(p.name()));
    }
    if (!_building.empty() && _building.back() != &p) {
        it->second.dependants.insert(_building.back());
        // The reader is still being built, so its entry does not exist yet: what it read is
        // kept aside and moved into the entry when the entry is made.
        _pendingReads[_building.back()].insert(&p);
    }
    return it->second.value;
}

void ProviderContainer::dispose(const ProviderBase& p) {
    auto it = _entries.find(&p);
    if (it == _entries.end()) return;
    auto dependants = it->second.dependants;
    for (auto* d : dependants)
        dispose(*d);
    it = _entries.find(&p);
    if (it == _entries.end()) return;
    auto callbacks = std::move(it->second.onDispose);
    auto value = std::move(it->second.value);
    auto reads = std::move(it->second.reads);
    _entries.erase(it);
    --p._heldBy;
    _order.erase(std::remove(_order.begin(), _order.end(), &p), _order.end());
    for (auto& cb : callbacks) {
        // One failing clean-up must not keep the others from running.
        try {
            cb();
        } catch (...) {
            reportError(std::current_exception());
        }
    }
    value.reset();
    emit providerDisposed(QString::fromStdString(p.name()));
    // Only now, with this holder's own hold on them gone, can what it read be unused.
    for (auto* r : reads) {
        auto dep = _entries.find(r);
        if (dep == _entries.end()) continue;
        dep->second.dependants.erase(&p);
        releaseUnused(*r);
    }
}

void ProviderContainer::releaseUnused(const ProviderBase& p) {
    auto it = _entries.find(&p);
    if (it == _entries.end() || !p.autoDispose() || !it->second.dependants.empty()) return;
    release(p);
}

std::shared_ptr<int> ProviderContainer::addWatch(const ProviderBase& p) {
    auto& watches = _entries.at(&p).watches;
    ++*watches;
    return watches;
}

void ProviderContainer::watchEnded(const ProviderBase& p, const std::shared_ptr<int>& watches) {
    auto it = _entries.find(&p);
    if (it == _entries.end() || it->second.watches != watches || !p.autoDispose()) return;
    dispose(p);
}

void ProviderContainer::release(const ProviderBase& p) {
    auto it = _entries.find(&p);
    if (it == _entries.end() || !p.autoDispose()) return;
    if (*it->second.watches == 0 && it->second.value.use_count() <= 1) dispose(p);
}

bool ProviderContainer::disposeIfUnused(const ProviderBase& p) {
    auto it = _entries.find(&p);
    if (it == _entries.end() || *it->second.watches > 0 || !it->second.dependants.empty() ||
        it->second.value.use_count() > 1)
        return false;
    dispose(p);
    return true;
}

namespace {
// Emptied by the host's teardown (resetAppContainer). The slot itself is never destroyed: when
// the process ends through exit() without that teardown (Qt ends it so when the X server goes
// away), the window system is gone and tearing the application down from a static
// destructor would crash; the process end takes it instead.
std::unique_ptr<ProviderContainer>& appSlot() {
    static auto* c = new std::unique_ptr<ProviderContainer>();
    return *c;
}
} // namespace

ProviderContainer& appContainer() {
    auto& c = appSlot();
    if (!c) c = std::make_unique<ProviderContainer>();
    return *c;
}

void resetAppContainer() {
    appSlot().reset();
}

} // namespace kl
