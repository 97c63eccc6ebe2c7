#pragma once
// ClientUuid: the version-4 UUID text that makes a create mutation idempotent on the server
// (sent in `client_uuid`; the server's unique key on it turns a second send into the row
// made the first time). Drawn from the platform's secure random source; thread safe.

#include <QString>

namespace kl {

struct ClientUuid {
    // 36 characters, 8-4-4-4-12 lower-case hex; the 15th character "4", the 20th one of
    // "8", "9", "a", "b".
    static QString generate();
};

} // namespace kl
