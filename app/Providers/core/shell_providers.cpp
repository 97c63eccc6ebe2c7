/*
 * Defines the provider of the lockout state, built on first read.
 */
#include "Providers/core/shell_providers.h"

namespace kl {

Provider<LockoutNotifier> lockoutProvider{"lockoutProvider",
                                          [](Ref&) { return std::make_shared<LockoutNotifier>(); }};

} // namespace kl
