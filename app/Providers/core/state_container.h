#pragma once
// The application-wide state container.
//
// State lives in state holders (usually QObject subclasses named ...Notifier with Q_PROPERTYs
// and change signals, so QML can bind to them). Each holder is reached through a provider, a
// static object that says how to build it:
//
//   inline kl::Provider<DiscoveredNodes> discoveredNodesProvider{
//       "discoveredNodesProvider",
//       [](kl::Ref& ref) { return std::make_shared<DiscoveredNodes>(ref.read(otherProvider)); }};
//
//   auto nodes = container.read(discoveredNodesProvider);   // built on first use, then kept
//
// A provider that takes an argument is a family; each argument gets its own holder:
//
//   inline kl::Family<NodeState, Mac> nodeByMacProvider{"nodeByMacProvider",
//       [](kl::Ref& ref, const Mac& mac) { return std::make_shared<NodeState>(mac); }};
//   container.read(nodeByMacProvider(mac));
//
// Holders are kept until the container is destroyed, or until dispose(provider) is called;
// a holder marked autoDispose is disposed by release() when its last user lets go. Disposal
// runs the callbacks registered with Ref::onDispose, dependants first. A disposed holder lets
// go of what it read: an autoDispose holder it was built from goes with it when nothing else
// (a watch, another holder, a shared pointer held elsewhere) still uses it.
// A screen that uses a holder for as long as it is open watches it: every watch of one
// provider shares one holder, and an autoDispose holder is disposed when its last watch goes:
//   kl::Watch<TimelineEditorNotifier> editor = container.watch(timelineEditorProvider(showId));
//   editor->addFrame(...);   // the watch ends with the screen; the last one disposes the holder
// Overrides (tests, and the root object's controllers) replace the recipe of a provider:
//   container.overrideWith(databaseProvider, [](kl::Ref&) { return mySqlCache; });
//   container.overrideValue(currentUserIdProvider, std::make_shared<...>(...));
// One container lives for the whole run (appContainer()); tests make their own.
//
// The container is used on the UI thread only.

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kl {

class ProviderContainer;
class ProviderBase;
template <class T> class Watch;

class Ref {
public:
    template <class P> auto read(const P& provider) -> decltype(provider.typedNull());
    // A watch that keeps `provider`'s holder while the holder being built wants it, without
    // making the one depend on the other (it is not disposed when that holder goes).
    template <class P> auto listen(const P& provider) -> Watch<typename P::Value>;
    void onDispose(std::function<void()> cb) { _onDispose.push_back(std::move(cb)); }
    ProviderContainer& container() { return *_container; }

private:
    friend class ProviderContainer;
    Ref(ProviderContainer* c, const ProviderBase* self) : _container(c), _self(self) {}
    ProviderContainer* _container;
    const ProviderBase* _self;
    std::vector<std::function<void()>> _onDispose;
};

class ProviderBase {
public:
    explicit ProviderBase(std::string name, bool autoDispose = false)
        : _name(std::move(name)), _autoDispose(autoDispose) {}
    virtual ~ProviderBase() = default;
    ProviderBase(const ProviderBase&) = delete;
    ProviderBase& operator=(const ProviderBase&) = delete;
    const std::string& name() const { return _name; }
    bool autoDispose() const { return _autoDispose; }
    virtual std::shared_ptr<void> createErased(Ref& ref) const = 0;
    // How many containers hold a holder or an override of this provider (UI thread).
    int heldByContainers() const { return _heldBy; }

private:
    friend class ProviderContainer;
    std::string _name;
    bool _autoDispose;
    mutable int _heldBy = 0;
};

template <class T> class Provider : public ProviderBase {
public:
    using Value = T;
    using Create = std::function<std::shared_ptr<T>(Ref&)>;
    Provider(std::string name, Create create, bool autoDispose = false)
        : ProviderBase(std::move(name), autoDispose), _create(std::move(create)) {}
    std::shared_ptr<void> createErased(Ref& ref) const override { return _create(ref); }
    std::shared_ptr<T> typedNull() const { return nullptr; }

private:
    Create _create;
};

// A provider keyed by an argument. The argument type needs operator<.
template <class T, class Arg> class Family {
public:
    using Create = std::function<std::shared_ptr<T>(Ref&, const Arg&)>;
    Family(std::string name, Create create, bool autoDispose = false)
        : _name(std::move(name)), _create(std::move(create)), _autoDispose(autoDispose) {}
    Family(const Family&) = delete;

    const Provider<T>& operator()(const Arg& arg) const {
        auto it = _members.find(arg);
        if (it == _members.end()) {
            auto create = _create;
            auto p = std::make_unique<Provider<T>>(
                _name, [create, arg](Ref& ref) { return create(ref, arg); }, _autoDispose);
            it = _members.emplace(arg, std::move(p)).first;
        }
        return *it->second;
    }
    // The member of `arg` if it was asked for before, else null (never adds one).
    const Provider<T>* find(const Arg& arg) const {
        auto it = _members.find(arg);
        return it == _members.end() ? nullptr : it->second.get();
    }
    // Lets go of the member of `arg` when no container holds (or overrides) it: a family keyed
    // by something that comes and goes (a node) does not keep one member per key ever seen.
    // True when it went; the next call with `arg` makes a new one.
    bool forget(const Arg& arg) const {
        auto it = _members.find(arg);
        if (it == _members.end() || it->second->heldByContainers() > 0) return false;
        _members.erase(it);
        return true;
    }
    const std::string& name() const { return _name; }
    // Every member asked for so far, built in a container or not: fn(arg, provider).
    template <class F> void forEachMember(F fn) const {
        for (const auto& [arg, p] : _members)
            fn(arg, *p);
    }

private:
    std::string _name;
    Create _create;
    bool _autoDispose;
    mutable std::map<Arg, std::unique_ptr<Provider<T>>> _members;
};

template <class T> class Watch;

class ProviderContainer : public QObject {
    Q_OBJECT
public:
    explicit ProviderContainer(QObject* parent = nullptr);
    ~ProviderContainer() override;

    template <class T> std::shared_ptr<T> read(const Provider<T>& p) {
        return std::static_pointer_cast<T>(readErased(p));
    }
    // The holder if it was built already, else null (never builds).
    template <class T> std::shared_ptr<T> peek(const Provider<T>& p) const {
        auto it = _entries.find(&p);
        return it == _entries.end() ? nullptr : std::static_pointer_cast<T>(it->second.value);
    }
    template <class T>
    void overrideWith(const Provider<T>& p, std::function<std::shared_ptr<T>(Ref&)> create) {
        setOverride(p, [create](Ref& ref) -> std::shared_ptr<void> { return create(ref); });
    }
    template <class T> void overrideValue(const Provider<T>& p, std::shared_ptr<T> value) {
        setOverride(p, [value](Ref&) -> std::shared_ptr<void> { return value; });
    }

    bool contains(const ProviderBase& p) const { return _entries.count(&p) != 0; }
    // Disposes the holder (and those built from it) now; the next read builds it anew.
    void dispose(const ProviderBase& p);
    // For autoDispose providers: drops the holder when nobody else holds it.
    void release(const ProviderBase& p);
    // Any provider: disposes the holder when nothing holds it but the container (no watch, no
    // holder built from it, no shared pointer held elsewhere). True when it went. For holders
    // of a family whose argument has gone (a node that aged out), so that they do not pile up.
    bool disposeIfUnused(const ProviderBase& p);
    // Disposes and rebuilds the holder at the next read (same as dispose).
    void invalidate(const ProviderBase& p) { dispose(p); }
    // A hold on the holder (built on first use) until the watch is destroyed.
    template <class T> Watch<T> watch(const Provider<T>& p);
    // The same, for a holder being built that must not depend on `p` (Ref::listen).
    template <class T> Watch<T> watchUntracked(const Provider<T>& p);
    // How many watches the built holder has (0 when it is not built).
    int watchCount(const ProviderBase& p) const {
        auto it = _entries.find(&p);
        return it == _entries.end() ? 0 : *it->second.watches;
    }

signals:
    void providerBuilt(const QString& name);
    void providerDisposed(const QString& name);

private:
    template <class T> friend class Watch;
    std::shared_ptr<void> readErased(const ProviderBase& p);
    void setOverride(const ProviderBase& p, std::function<std::shared_ptr<void>(Ref&)> make);
    std::shared_ptr<int> addWatch(const ProviderBase& p);
    // The last watch of the entry that `watches` counts went.
    void watchEnded(const ProviderBase& p, const std::shared_ptr<int>& watches);
    struct Entry {
        std::shared_ptr<void> value;
        // Shared with the entry's watches; a rebuilt entry gets a new count, so a watch of
        // the disposed holder never counts against the new one.
        std::shared_ptr<int> watches = std::make_shared<int>(0);
        std::vector<std::function<void()>> onDispose;
        std::set<const ProviderBase*> dependants;
        // What this holder read while it was built: its own dependencies.
        std::set<const ProviderBase*> reads;
    };
    // After a holder that read `p` went: drops `p` if it is autoDispose and unused.
    void releaseUnused(const ProviderBase& p);
    std::map<const ProviderBase*, Entry> _entries;
    std::map<const ProviderBase*, std::function<std::shared_ptr<void>(Ref&)>> _overrides;
    std::vector<const ProviderBase*> _building;
    std::map<const ProviderBase*, std::set<const ProviderBase*>> _pendingReads;
    std::vector<const ProviderBase*> _order; // build order, for disposal at destruction
};

template <class P> auto Ref::read(const P& provider) -> decltype(provider.typedNull()) {
    return _container->read(provider);
}

// A screen's hold on one holder. Movable, not copyable. When the holder is disposed while
// watched (a provider it was built from went), the watch keeps the holder it was given.
template <class T> class Watch {
public:
    Watch() = default;
    Watch(Watch&& o) noexcept { *this = std::move(o); }
    Watch& operator=(Watch&& o) noexcept {
        if (this != &o) {
            reset();
            _container = std::move(o._container);
            _provider = std::exchange(o._provider, nullptr);
            _value = std::move(o._value);
            _watches = std::move(o._watches);
        }
        return *this;
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    ~Watch() { reset(); }

    T* operator->() const { return _value.get(); }
    T& operator*() const { return *_value; }
    T* get() const { return _value.get(); }
    const std::shared_ptr<T>& shared() const { return _value; }
    explicit operator bool() const { return bool(_value); }
    // Ends the watch now.
    void reset() {
        if (!_watches) return;
        _value.reset();
        auto watches = std::move(_watches);
        if (--*watches == 0 && _container) _container->watchEnded(*_provider, watches);
        _provider = nullptr;
    }

private:
    friend class ProviderContainer;
    Watch(ProviderContainer* c, const Provider<T>* p, std::shared_ptr<T> v,
          std::shared_ptr<int> watches)
        : _container(c), _provider(p), _value(std::move(v)), _watches(std::move(watches)) {}
    QPointer<ProviderContainer> _container;
    const Provider<T>* _provider = nullptr;
    std::shared_ptr<T> _value;
    std::shared_ptr<int> _watches;
};

template <class T> Watch<T> ProviderContainer::watch(const Provider<T>& p) {
    auto value = read(p);
    return Watch<T>(this, &p, std::move(value), addWatch(p));
}

template <class T> Watch<T> ProviderContainer::watchUntracked(const Provider<T>& p) {
    auto building = std::exchange(_building, {});
    std::shared_ptr<T> value;
    try {
        value = read(p);
    } catch (...) {
        _building = std::move(building);
        throw;
    }
    _building = std::move(building);
    return Watch<T>(this, &p, std::move(value), addWatch(p));
}

template <class P> auto Ref::listen(const P& provider) -> Watch<typename P::Value> {
    return _container->watchUntracked(provider);
}

// The one container of the run (made on first use, on the UI thread).
ProviderContainer& appContainer();
void resetAppContainer(); // tests

} // namespace kl
