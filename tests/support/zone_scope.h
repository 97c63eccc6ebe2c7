#pragma once
// Sets the process's time zone (TZ) for the life of the object, and back after it. The
// database's remembered local-hour offsets of the calling thread are forgotten both times;
// a database opened inside the scope has a worker thread of its own that starts afresh.

#include "Controllers/Database/sql/table_records.h"

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace kltest {

class ZoneScope {
public:
    explicit ZoneScope(const char* zone) : _had(qEnvironmentVariableIsSet("TZ")) {
        if (_had) _previous = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
        kl::sql::forgetLocalOffsets();
    }
    ~ZoneScope() {
        if (_had)
            qputenv("TZ", _previous);
        else
            qunsetenv("TZ");
        tzset();
        kl::sql::forgetLocalOffsets();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    bool _had;
    QByteArray _previous;
};

} // namespace kltest
