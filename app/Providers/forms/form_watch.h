#pragma once
// FormWatch: a screen's hold on an auto-disposed holder of the state container. The holder is
// read on construction and released when the last watch of it goes, so leaving the last
// profile screen drops the profile being edited.

#include "Providers/core/state_container.h"

#include <memory>

namespace kl {

template <class T> class FormWatch {
public:
    FormWatch(ProviderContainer& container, const Provider<T>& provider)
        : _container(&container), _provider(&provider), _value(container.read(provider)) {}
    FormWatch(const FormWatch&) = delete;
    FormWatch& operator=(const FormWatch&) = delete;
    ~FormWatch() {
        _value.reset();
        _container->release(*_provider);
    }
    T* operator->() const { return _value.get(); }
    T& operator*() const { return *_value; }
    const std::shared_ptr<T>& shared() const { return _value; }

private:
    ProviderContainer* _container;
    const Provider<T>* _provider;
    std::shared_ptr<T> _value;
};

} // namespace kl
