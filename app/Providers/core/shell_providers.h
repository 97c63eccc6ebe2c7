#pragma once
// State holders the shell reads that belong to later parts of the application, with the
// least working behaviour until those parts replace them. The lock-out is the real one
// (PlaybackLockout, its state read from the settings). The signed-in user's id
// (currentUserIdProvider) lives with the cloud account, in auth_provider.h.

#include "Controllers/ShowPlayback/playback_lockout.h"
#include "Providers/auth_provider.h"
#include "Providers/core/state_container.h"
#include "Providers/sync/mutation_upload_provider.h"

#include <QObject>
#include <QString>

namespace kl {

// The lock-out of the playback pages: the shell follows its `locked` flag; the code is held
// only as a salted hash and checked by PlaybackLockout itself.
using LockoutNotifier = PlaybackLockout;

extern Provider<LockoutNotifier> lockoutProvider;

} // namespace kl
