#pragma once
// The RDM transaction log: the short, readable history of RDM traffic that the device list
// shows in its RDM traffic console. Every node's controller appends one line per transaction
// and per notable discovery event; at most 400 lines are kept, oldest first. One log for the
// whole application (rdmTransactionLogProvider). Each change publishes a new list. UI thread.
//
//   container.read(rdmTransactionLogProvider)->add("GET DEVICE_INFO → 0x... — answered in 12ms",
//                                                  RdmLogKind::ok);

#include "Providers/core/state_container.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace kl {

enum class RdmLogKind { ok, fail, info };
QString toString(RdmLogKind k); // "RdmLogKind.ok"

struct RdmLogEntry {
    QDateTime time; // local time
    QString text;
    RdmLogKind kind = RdmLogKind::info;
};

class RdmTransactionLog : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 400;
    using QObject::QObject;

    std::shared_ptr<const std::vector<RdmLogEntry>> state() const { return _entries; }
    void add(const QString& text, RdmLogKind kind = RdmLogKind::info);
    void clear();

signals:
    void changed();

private:
    std::shared_ptr<const std::vector<RdmLogEntry>> _entries =
        std::make_shared<const std::vector<RdmLogEntry>>();
};

extern Provider<RdmTransactionLog> rdmTransactionLogProvider;

// The E1.20 name of a PID from a short fixed table ("DEVICE_INFO"), else "0x" and four
// upper-case hex digits.
QString rdmPidDisplayName(int pid);
// The display name in words: "Device info", "DMX start address"; "0x...." unchanged.
QString rdmPidFriendlyName(int pid);

} // namespace kl
