#pragma once
// Who is writing through a repository. A `user` write is a change the user made: it queues an
// outbox record in the same transaction as the row, for the cloud upload. A `server` write
// stores data that already is in the cloud (download, migration, remote change check) or an
// internal change, and queues nothing. Every write takes the source explicitly, so a user
// change can never slip through without its outbox record.

#include <QString>

namespace kl {

enum class WriteSource { user, server };

// "WriteSource.user" / "WriteSource.server".
inline QString toString(WriteSource s) {
    return s == WriteSource::user ? QStringLiteral("WriteSource.user")
                                  : QStringLiteral("WriteSource.server");
}

} // namespace kl
