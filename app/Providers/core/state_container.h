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
// runs the callbacks registered with Ref::onDispose, dependants first.
// Overrides (tests, and the root object's controllers) replace the recipe of a provider:
//   container.overrideWith(databaseProvider, [](kl::Ref&) { return mySqlCache; });
//   container.overrideValue(currentUserIdProvider, std::make_shared<...>(...));
// One container lives for the whole run (appContainer()); tests make their own.
//
// The container is used on the UI thread only.

#include <QObject>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kl {

class ProviderContainer;
class ProviderBase;

class Ref {
public:
    template <class P> auto read(const P& provider) -> decltype(provider.typedNull());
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

private:
    std::string _name;
    bool _autoDispose;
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
    const std::string& name() const { return _name; }

private:
    std::string _name;
    Create _create;
    bool _autoDispose;
    mutable std::map<Arg, std::unique_ptr<Provider<T>>> _members;
};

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
        _overrides[&p] = [create](Ref& ref) -> std::shared_ptr<void> { return create(ref); };
    }
    template <class T> void overrideValue(const Provider<T>& p, std::shared_ptr<T> value) {
        _overrides[&p] = [value](Ref&) -> std::shared_ptr<void> { return value; };
    }

    bool contains(const ProviderBase& p) const { return _entries.count(&p) != 0; }
    // Disposes the holder (and those built from it) now; the next read builds it anew.
    void dispose(const ProviderBase& p);
    // For autoDispose providers: drops the holder when nobody else holds it.
    void release(const ProviderBase& p);
    // Disposes and rebuilds the holder at the next read (same as dispose).
    void invalidate(const ProviderBase& p) { dispose(p); }

signals:
    void providerBuilt(const QString& name);
    void providerDisposed(const QString& name);

private:
    std::shared_ptr<void> readErased(const ProviderBase& p);
    struct Entry {
        std::shared_ptr<void> value;
        std::vector<std::function<void()>> onDispose;
        std::set<const ProviderBase*> dependants;
    };
    std::map<const ProviderBase*, Entry> _entries;
    std::map<const ProviderBase*, std::function<std::shared_ptr<void>(Ref&)>> _overrides;
    std::vector<const ProviderBase*> _building;
    std::vector<const ProviderBase*> _order; // build order, for disposal at destruction
};

template <class P> auto Ref::read(const P& provider) -> decltype(provider.typedNull()) {
    return _container->read(provider);
}

// The one container of the run (made on first use, on the UI thread).
ProviderContainer& appContainer();
void resetAppContainer(); // tests

} // namespace kl
