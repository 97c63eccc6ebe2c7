/*
 * Fills the user id holder from the client's current user, then follows its auth-state events
 * until the holder is disposed.
 */
#include "Providers/auth_provider.h"

#include "Controllers/Firebase/firebase_controller.h"

namespace kl {

Provider<CurrentUserIdNotifier> currentUserIdProvider{
    "currentUserIdProvider", [](Ref& ref) {
        auto notifier = std::make_shared<CurrentUserIdNotifier>();
        auto auth = ref.read(firebaseAuthProvider);
        if (auto u = auth->currentUser()) notifier->setUserId(u->uid);
        // Held weakly so that the listener does not keep the notifier alive; after disposal, a
        // late event finds nothing to update.
        std::weak_ptr<CurrentUserIdNotifier> weak = notifier;
        const int id = auth->listenAuthState([weak](const std::optional<AuthUser>& user) {
            if (auto n = weak.lock()) n->setUserId(user ? user->uid : QString());
        });
        std::weak_ptr<FirebaseAuthClient> weakAuth = auth;
        ref.onDispose([weakAuth, id] {
            if (auto a = weakAuth.lock()) a->cancelAuthState(id);
        });
        return notifier;
    }};

bool& expectedSignOut() {
    static bool v = false;
    return v;
}

} // namespace kl
