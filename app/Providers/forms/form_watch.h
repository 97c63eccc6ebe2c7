#pragma once
// FormWatch: a screen's hold on an auto-disposed holder of the state container. The holder is
// read on construction and released when the last watch of it goes, so leaving the last
// profile screen drops the profile being edited. An empty watch (a screen opened on nothing
// stored) holds nothing and releases nothing.

#include "Providers/core/state_container.h"

#include <memory>

namespace kl {

template <class T> class FormWatch {
public:
    FormWatch() = default;
    FormWatch(ProviderContainer& container, const Provider<T>& provider)
        : _container(&container), _provider(&provider), _value(container.read(provider)) {}
    FormWatch(const FormWatch&) = delete;
    FormWatch& operator=(const FormWatch&) = delete;
    ~FormWatch() {
        _value.reset();
        if (_container) _container->release(*_provider);
    }
    explicit operator bool() const { return bool(_value); }
    T* get() const { return _value.get(); }
    T* operator->() const { return _value.get(); }
    T& operator*() const { return *_value; }
    const std::shared_ptr<T>& shared() const { return _value; }

private:
    ProviderContainer* _container = nullptr;
    const Provider<T>* _provider = nullptr;
    std::shared_ptr<T> _value;
};

} // namespace kl
