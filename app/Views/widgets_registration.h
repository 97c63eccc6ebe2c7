#pragma once
// QML registration of the shared widgets (module "Kelvora" 1.0). It runs with the other
// registrations (kl::runQmlRegistrations); tests that load the widgets' QML may call it
// directly. It also loads the bundled fonts.
namespace kl {
void registerWidgetTypes();
// The registrations of the widget state holders (widget_states_registration.cpp).
void registerWidgetStateTypes();
} // namespace kl
