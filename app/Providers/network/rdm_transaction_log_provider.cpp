#include "Providers/network/rdm_transaction_log_provider.h"

#include "Controllers/Helpers/clock.h"
#include "Models/Data/rdm/rdm_constants.h"

#include <QStringList>
#include <map>

namespace kl {

Provider<RdmTransactionLog> rdmTransactionLogProvider{
    "rdmTransactionLogProvider", [](Ref&) { return std::make_shared<RdmTransactionLog>(); }};

QString toString(RdmLogKind k) {
    switch (k) {
    case RdmLogKind::ok:
        return QStringLiteral("RdmLogKind.ok");
    case RdmLogKind::fail:
        return QStringLiteral("RdmLogKind.fail");
    case RdmLogKind::info:
        return QStringLiteral("RdmLogKind.info");
    }
    return {};
}

void RdmTransactionLog::add(const QString& text, RdmLogKind kind) {
    auto next = std::make_shared<std::vector<RdmLogEntry>>(*_entries);
    const auto now = clock().now();
    next->push_back({QDateTime::fromMSecsSinceEpoch(
                         std::chrono::duration_cast<Millis>(now.time_since_epoch()).count()),
                     text, kind});
    if (int(next->size()) > kMaxEntries)
        next->erase(next->begin(), next->begin() + (int(next->size()) - kMaxEntries));
    _entries = std::move(next);
    emit changed();
}

void RdmTransactionLog::clear() {
    _entries = std::make_shared<const std::vector<RdmLogEntry>>();
    emit changed();
}

QString rdmPidDisplayName(int pid) {
    static const std::map<int, const char*> names = {
        {0x0010, "PROXIED_DEVICES"},
        {0x0011, "PROXIED_DEVICE_COUNT"},
        {0x0020, "QUEUED_MESSAGE"},
        {0x0030, "STATUS_MESSAGES"},
        {0x0050, "SUPPORTED_PARAMETERS"},
        {0x0051, "PARAMETER_DESCRIPTION"},
        {0x0060, "DEVICE_INFO"},
        {0x0080, "DEVICE_MODEL_DESCRIPTION"},
        {0x0081, "MANUFACTURER_LABEL"},
        {0x0082, "DEVICE_LABEL"},
        {0x00C0, "SOFTWARE_VERSION_LABEL"},
        {0x00E0, "DMX_PERSONALITY"},
        {0x00E1, "DMX_PERSONALITY_DESCRIPTION"},
        {0x00F0, "DMX_START_ADDRESS"},
        {0x0200, "SENSOR_DEFINITION"},
        {0x0201, "SENSOR_VALUE"},
        {0x1000, "IDENTIFY_DEVICE"},
        {0x8300, "DMX_TO_RDM_RATIO"},
        {0x8301, "DOWNSTREAM_RDM"},
    };
    const auto it = names.find(pid);
    if (it != names.end()) return QString::fromLatin1(it->second);
    return QStringLiteral("0x") + rdm_pid::hex4(pid);
}

QString rdmPidFriendlyName(int pid) {
    const QString name = rdmPidDisplayName(pid);
    if (name.startsWith(QStringLiteral("0x"))) return name;
    const QStringList pieces = name.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return name;
    static const QStringList acronyms = {"DMX", "RDM", "UID", "PID", "IP", "LED", "DNS"};
    QStringList out;
    for (int i = 0; i < pieces.size(); ++i) {
        const QString& p = pieces[i];
        if (acronyms.contains(p))
            out << p;
        else if (i == 0)
            out << p.left(1) + p.mid(1).toLower();
        else
            out << p.toLower();
    }
    return out.join(QLatin1Char(' '));
}

} // namespace kl
