#include "Pages/Devices/rdm_tools_page.h"

#include "Controllers/Helpers/logs.h"
#include "Models/Data/rdm/pid_classes/esta/sensor_pids.h"
#include "Models/Data/rdm/pid_classes/generic_pid_class.h"
#include "Models/Data/rdm/raw_rdm_pid_definitions.h"
#include "Models/Data/rdm/rdm_constants.h"
#include "Models/Data/rdm/rdm_pid_factory.h"
#include "Models/Data/rdm/rdm_pid_result.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/rdm_audit.h"
#include "Providers/network/rdm_controller_provider.h"
#include "Providers/network/rdm_pid_link.h"

#include <algorithm>

namespace kl {

namespace {
const QString kLogger = QStringLiteral("RDMManualRequest");
const QString kAuditLogger = QStringLiteral("RdmDeviceAudit");

const std::vector<int> kNeverTested{0x0001, 0x0002, 0x0003, 0x0020, 0x0030, 0x0031, 0x0032,
                                    0x0050, 0x0051, 0x0121, 0x0122, 0x1021, 0x1042, 0x070A,
                                    0x070B, 0x0700, 0x0701, 0x0702, 0x0703, 0x0704, 0x0705,
                                    0x0706, 0x0640, 0x0641, 0x0642};
const std::vector<int> kRequired{0x0050, 0x0060, 0x00C0, 0x1000, 0x00F0};

// An item's value as the audit shows it; a per-index record (a sensor's fields) as its
// name and value pairs in braces, each value without the line break it is stored with.
QString auditValueText(const QVariant& value) {
    if (value.typeId() != QMetaType::QVariantMap) return value.toString();
    const QVariantMap map = value.toMap();
    QStringList pairs;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        pairs << it.key() + QStringLiteral(": ") + it.value().toString().trimmed();
    return u'{' + pairs.join(QStringLiteral(", ")) + u'}';
}

QString pidHex(int pid, bool upper = false) {
    QString t = QStringLiteral("%1").arg(pid, 4, 16, QLatin1Char('0'));
    return upper ? t.toUpper() : t;
}
} // namespace

RdmHexDump formatRdmHexDump(const RDMPacket& frame, int receivedLength) {
    RdmHexDump d;
    const int pdl = frame.pdl();
    int available = kRdmMaxParameterData;
    if (receivedLength >= 0) available = std::max(0, receivedLength - 24);
    d.shown = std::min({pdl, kRdmMaxParameterData, available});
    if (pdl > kRdmMaxParameterData) {
        d.malformed = true;
        d.warning = QStringLiteral("Malformed frame: PDL %1 is above %2")
                        .arg(pdl)
                        .arg(kRdmMaxParameterData);
    } else if (receivedLength >= 0 && !frame.isWellFormed(receivedLength)) {
        d.malformed = true;
        d.warning = QStringLiteral("Malformed frame: PDL %1, %2 data bytes received")
                        .arg(pdl)
                        .arg(available);
    }
    d.title = QStringLiteral("Raw Data (%1 bytes):").arg(d.shown);
    const QByteArray pd = frame.pd();
    QString text;
    for (int i = 0; i < d.shown && i < pd.size(); ++i) {
        text += QStringLiteral("%1 ").arg(quint8(pd[i]), 2, 16, QLatin1Char('0')).toUpper();
        if ((i + 1) % 8 == 0) text += QLatin1Char('\n');
    }
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    d.text = text;
    return d;
}

QString rdmNackReasonText(int reason) {
    static const char* names[] = {"Unknown PID",
                                  "Format Error",
                                  "Hardware Fault",
                                  "Proxy Reject",
                                  "Write Protect",
                                  "Unsupported Command Class",
                                  "Data Out of Range",
                                  "Buffer Full",
                                  "Packet Size Unsupported",
                                  "Sub-Device Out of Range",
                                  "Proxy Buffer Full",
                                  "Action Not Supported"};
    if (reason >= 0 && reason < int(std::size(names))) return QString::fromLatin1(names[reason]);
    return reason < 0 ? QStringLiteral("Unknown (0x-%1)").arg(-reason, 0, 16)
                      : QStringLiteral("Unknown (0x%1)").arg(reason, 0, 16);
}

QByteArray serializeRdmRequest(const std::vector<RdmRequestField>& fields) {
    QByteArray out;
    for (const RdmRequestField& f : fields) {
        if (f.text.isEmpty()) continue;
        const QString type = f.type.isEmpty() ? QStringLiteral("uint8") : f.type;
        int size = 0;
        if (type == QLatin1String("uint8") || type == QLatin1String("int8") ||
            type == QLatin1String("bool"))
            size = 1;
        else if (type == QLatin1String("uint16") || type == QLatin1String("int16"))
            size = 2;
        else if (type == QLatin1String("uint32") || type == QLatin1String("int32"))
            size = 4;
        else if (type == QLatin1String("string"))
            size = int(f.text.size());
        else
            continue; // groups, addresses: no field of their own to write
        if (out.size() + size > 257) {
            Logs::error.print(QStringLiteral("Serialization error"),
                              {.error = QStringLiteral("data past 257 bytes"), .name = kLogger});
            break;
        }
        if (type == QLatin1String("string")) {
            for (QChar c : f.text)
                out.append(char(c.unicode() & 0xFF));
            continue;
        }
        bool ok = false;
        const qint64 v = f.text.trimmed().toLongLong(&ok);
        if (!ok) {
            Logs::error.print(
                QStringLiteral("Serialization error"),
                {.error = QStringLiteral("not a number: ") + f.text, .name = kLogger});
            break;
        }
        for (int i = size - 1; i >= 0; --i)
            out.append(char((quint64(v) >> (8 * i)) & 0xFF));
    }
    return out;
}

QString rdmRequestFieldProblem(const std::vector<RdmRequestField>& fields) {
    static const QStringList numeric{QStringLiteral("uint8"), QStringLiteral("int8"),
                                     QStringLiteral("bool"),  QStringLiteral("uint16"),
                                     QStringLiteral("int16"), QStringLiteral("uint32"),
                                     QStringLiteral("int32")};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const RdmRequestField& f = fields[i];
        const QString type = f.type.isEmpty() ? QStringLiteral("uint8") : f.type;
        if (f.text.isEmpty() || !numeric.contains(type)) continue;
        bool ok = false;
        f.text.trimmed().toLongLong(&ok);
        if (ok) continue;
        const QString name = f.name.isEmpty() ? QStringLiteral("Field %1").arg(i) : f.name;
        return QStringLiteral("%1 (%2) is not a whole number: nothing was sent.").arg(name, type);
    }
    return {};
}

RdmToolsPageState::RdmToolsPageState(NodeId node, RDMUid uid, QString label, Services services,
                                     QObject* parent)
    : QObject(parent), _node(std::move(node)), _uid(uid), _label(std::move(label)),
      _s(std::move(services)) {
    _registry = _s.container->read(discoveredNodesProvider);
    connect(_registry.get(), &DiscoveredNodesNotifier::changed, this,
            &RdmToolsPageState::nodeChanged);
    RDM_TEST_DATA table;
    _definitions = std::make_shared<std::vector<RdmPidTableEntry>>(std::move(table.entries));
    std::sort(_definitions->begin(), _definitions->end(),
              [](const auto& a, const auto& b) { return a.value < b.value; });
    fetchSupported();
}

RdmToolsPageState::~RdmToolsPageState() = default;

void RdmToolsPageState::fetchSupported() {
    auto controller = _s.container->read(rdmControllerProvider(_node));
    _guard.on(controller->get(_uid, rdm_pid::SUPPORTED_PARAMETERS).future())
        .then([this](std::optional<RDMPacket> answer) {
            if (!answer || answer->portIdResponseType() != int(rdm::ResponseType::ack)) return;
            const QByteArray pd = answer->parameterData();
            std::vector<int> pids;
            for (int i = 0; i + 1 < pd.size(); i += 2) {
                const int pid = (quint8(pd[i]) << 8) | quint8(pd[i + 1]);
                if (std::find(pids.begin(), pids.end(), pid) == pids.end()) pids.push_back(pid);
            }
            std::sort(pids.begin(), pids.end());
            _supported = pids;
            emit auditChanged();
        });
}

void RdmToolsPageState::runAudit() {
    if (_auditRunning) return;
    _auditStarted = true;
    _auditRunning = true;
    _results.clear();
    _skipped.clear();
    _findings.clear();
    ++_runGeneration;
    auto list = std::make_shared<std::vector<int>>(_supported);
    for (int pid : kRequired)
        if (pid != 0x0050 && std::find(list->begin(), list->end(), pid) == list->end())
            list->push_back(pid);
    std::sort(list->begin(), list->end());
    emit auditChanged();
    auditNext(list, 0);
}

void RdmToolsPageState::auditNext(std::shared_ptr<std::vector<int>> list, std::size_t index) {
    for (; index < list->size(); ++index) {
        const int pid = (*list)[index];
        if (std::find(kNeverTested.begin(), kNeverTested.end(), pid) != kNeverTested.end()) {
            _skipped.push_back(pid);
            continue;
        }
        RdmPidPtr object = RdmPidFactory::pidToClass(pid, _uid, _node.mac);
        // A manufacturer PID means what the device's own manufacturer gave it.
        const RdmPidTableEntry* def = findRdmPidEntry(rdmPidTable(), pid, _uid.manufacturerId());
        if (!object || !def) {
            _skipped.push_back(pid);
            continue;
        }
        // The sensors asked are those DEVICE_INFO (tested before, lower in number) reports.
        if (const auto info = auditDeviceInfo(_results)) {
            if (auto* d = dynamic_cast<RDM_SENSOR_DEFINITION*>(object.get()))
                d->auditSensorCount = info->sensorCount;
            if (auto* v = dynamic_cast<RDM_SENSOR_VALUE*>(object.get()))
                v->auditSensorCount = info->sensorCount;
        }
        const RDMRawPidDefinition record = RDMRawPidDefinition::fromEntry(*def);
        if (!record.getResponse) {
            _skipped.push_back(pid);
            continue;
        }
        _auditTesting = def->name.isEmpty() ? QStringLiteral("PID 0x") + pidHex(pid) : def->name;
        emit auditChanged();
        Logs::debug.print(QStringLiteral("Audit testing PID 0x%1 (%2/%3)")
                              .arg(pidHex(pid, true))
                              .arg(index + 1)
                              .arg(list->size()),
                          {.name = kAuditLogger});
        auto controller = _s.container->read(rdmControllerProvider(_node));
        auto link =
            std::make_shared<ControllerPidLink>([controller](const Mac&) { return controller; });
        const int generation = _runGeneration;
        _guard.on(object->testGet(record, link.get()).future())
            .then([this, list, index, pid, object, link,
                   generation](std::optional<RDMPidResult> result) {
                if (generation != _runGeneration) return;
                if (result) {
                    const auto info = auditDeviceInfo(_results);
                    markUnclaimedOptionalPid(*result, _supported,
                                             info ? std::optional(info->footprint) : std::nullopt);
                    _results.push_back(*result);
                } else
                    _skipped.push_back(pid);
                emit auditChanged();
                auditNext(list, index + 1);
            })
            .onFailed([this, list, index, pid, generation] {
                if (generation != _runGeneration) return;
                Logs::error.print(
                    QStringLiteral("Audit test for PID 0x%1 threw").arg(pidHex(pid, true)),
                    {.name = kAuditLogger});
                _skipped.push_back(pid);
                auditNext(list, index + 1);
            });
        return;
    }
    finishAudit();
}

void RdmToolsPageState::finishAudit() {
    Logs::debug.print(QStringLiteral("Audit loop complete — analyzing"), {.name = kAuditLogger});
    _findings = analyzeRdmAudit(_results, _supported);
    _auditRunning = false;
    _auditTesting.clear();
    Logs::debug.print(QStringLiteral("Audit complete: %1 results, %2 findings, %3 untested")
                          .arg(_results.size())
                          .arg(_findings.size())
                          .arg(_skipped.size()),
                      {.name = kAuditLogger});
    emit auditChanged();
}

// Shown whenever a run has ended, also when no parameter answered: an empty audit is a
// finding of its own, not a blank page.
QVariantMap RdmToolsPageState::auditSummary() const {
    if (!_auditStarted || _auditRunning) return {};
    int pass = 0, warn = 0, fail = 0;
    QVariantList findings;
    for (const AuditFinding& f : _findings) {
        pass += f.severity == AuditSeverity::pass;
        warn += f.severity == AuditSeverity::warning;
        fail += f.severity == AuditSeverity::fail;
        static const char* names[] = {"pass", "info", "warning", "fail"};
        findings << QVariantMap{
            {QStringLiteral("severity"), QString::fromLatin1(names[int(f.severity)])},
            {QStringLiteral("message"), f.message}};
    }
    return {{QStringLiteral("line"),
             QStringLiteral("%1 passed, %2 warnings, %3 failures").arg(pass).arg(warn).arg(fail)},
            {QStringLiteral("color"), fail   ? QStringLiteral("red")
                                      : warn ? QStringLiteral("amber")
                                             : QStringLiteral("green")},
            {QStringLiteral("findings"), findings},
            {QStringLiteral("answered"), int(_results.size())},
            {QStringLiteral("note"), _results.empty()
                                         ? QStringLiteral("No parameter answered: the device gave "
                                                          "no usable answer to any GET.")
                                         : QString()}};
}

QVariantList RdmToolsPageState::auditResults() const {
    QVariantList out;
    for (const RDMPidResult& r : _results) {
        QVariantList items;
        bool failed = false, warned = false;
        for (const auto& item : r.items) {
            failed |= !item.success;
            warned |= !item.warning.isEmpty();
            items << QVariantMap{{QStringLiteral("name"), item.name},
                                 {QStringLiteral("value"), auditValueText(item.value)},
                                 {QStringLiteral("success"), item.success},
                                 {QStringLiteral("warning"), item.warning}};
        }
        QVariantMap m{
            {QStringLiteral("name"), r.pid ? r.pid->name : QString()},
            {QStringLiteral("pid"), QStringLiteral("PID: 0x") + pidHex(r.pid ? r.pid->pid : 0)},
            {QStringLiteral("number"), QStringLiteral("0x") + pidHex(r.pid ? r.pid->pid : 0)},
            {QStringLiteral("icon"), failed            ? QStringLiteral("fail")
                                     : warned          ? QStringLiteral("warning")
                                     : r.informational ? QStringLiteral("info")
                                                       : QStringLiteral("pass")},
            {QStringLiteral("items"), items},
            {QStringLiteral("notes"), r.notes},
            {QStringLiteral("informational"), r.informational}};
        if (r.pid && r.pid->response) {
            const RdmHexDump d = formatRdmHexDump(*r.pid->response);
            m[QStringLiteral("dumpTitle")] = d.title;
            m[QStringLiteral("dump")] = d.text;
        }
        out << m;
    }
    return out;
}

QString RdmToolsPageState::auditSkipped() const {
    QStringList parts;
    for (int pid : _skipped)
        parts << QStringLiteral("0x") + pidHex(pid);
    return parts.join(QStringLiteral(", "));
}

bool RdmToolsPageState::disconnected() const {
    return !_registry->node(_node);
}

void RdmToolsPageState::selectTab(int index) {
    if (index == _tab || index < 0 || index > 2) return;
    _tab = index;
    emit tabChanged();
}

void RdmToolsPageState::back() {
    if (_s.pop) _s.pop();
}

QStringList RdmToolsPageState::pidChoices() const {
    QStringList out;
    for (const auto& d : *_definitions)
        out << QStringLiteral("0x%1 %2").arg(d.value, 4, 16, QLatin1Char('0')).arg(d.name);
    return out;
}

QVariantList RdmToolsPageState::fields() const {
    QVariantList out;
    for (std::size_t i = 0; i < _fields.size(); ++i) {
        const auto& f = _fields[i];
        const QString name = f.name.isEmpty() ? QStringLiteral("Field %1").arg(i) : f.name;
        const QString type = f.type.isEmpty() ? QStringLiteral("uint8") : f.type;
        out << QVariantMap{
            {QStringLiteral("label"),
             type == QLatin1String("string") ? name : QStringLiteral("%1 (%2)").arg(name, type)},
            {QStringLiteral("numeric"), type != QLatin1String("string")},
            {QStringLiteral("text"), f.text}};
    }
    return out;
}

void RdmToolsPageState::clearAnswer() {
    _manualResult.clear();
}

void RdmToolsPageState::fillFields() {
    _fields.clear();
    if (_selected < 0) return;
    const auto& d = (*_definitions)[std::size_t(_selected)];
    const auto& form = _get ? d.get : d.set;
    if (!form) return;
    for (const auto& item : form->request.items)
        _fields.push_back({item.name, item.type, {}});
}

void RdmToolsPageState::choosePid(int index) {
    if (index < 0 || index >= int(_definitions->size())) return;
    _selected = index;
    fillFields();
    clearAnswer();
    emit manualChanged();
}

void RdmToolsPageState::switchMode() {
    _get = !_get;
    fillFields();
    clearAnswer();
    emit manualChanged();
}

void RdmToolsPageState::setField(int index, const QString& text) {
    if (index < 0 || index >= int(_fields.size())) return;
    _fields[std::size_t(index)].text = text;
}

void RdmToolsPageState::sendRequest() {
    if (_selected < 0 || _sending) return;
    const RdmPidTableEntry& d = (*_definitions)[std::size_t(_selected)];
    clearAnswer();
    if (const QString problem = rdmRequestFieldProblem(_fields); !problem.isEmpty()) {
        _manualResult = {{QStringLiteral("kind"), QStringLiteral("refused")},
                         {QStringLiteral("message"), problem}};
        emit manualChanged();
        return;
    }
    const QByteArray data = serializeRdmRequest(_fields);
    if (data.size() > kRdmMaxParameterData) {
        _manualResult = {{QStringLiteral("kind"), QStringLiteral("refused")},
                         {QStringLiteral("message"),
                          QStringLiteral("%1 bytes of data do not fit one RDM frame (at most "
                                         "%2): nothing was sent.")
                              .arg(data.size())
                              .arg(kRdmMaxParameterData)}};
        emit manualChanged();
        return;
    }
    _sending = true;
    emit manualChanged();
    auto controller = _s.container->read(rdmControllerProvider(_node));
    const bool get = _get;
    QFuture<std::optional<RDMPacket>> f =
        get ? controller
                  ->get(_uid, d.value,
                        data.isEmpty() ? std::nullopt : std::optional<QByteArray>(data))
                  .future()
            : controller->set(_uid, d.value, data, false).future();
    const int pid = d.value;
    const QString name = d.name.isEmpty() ? QStringLiteral("Unknown") : d.name;
    const RdmPidTableEntry entry = d;
    _guard.on(f)
        .then([this, pid, name, entry, get](std::optional<RDMPacket> answer) {
            _sending = false;
            if (!answer) {
                _manualResult = {
                    {QStringLiteral("kind"), QStringLiteral("noAnswer")},
                    {QStringLiteral("message"), QStringLiteral("No response received")}};
                emit manualChanged();
                return;
            }
            const RdmHexDump dump = formatRdmHexDump(*answer);
            QVariantMap r{{QStringLiteral("dumpTitle"), dump.title},
                          {QStringLiteral("dump"), dump.text},
                          {QStringLiteral("dumpWarning"), dump.warning}};
            if (answer->portIdResponseType() == int(rdm::ResponseType::nackReason)) {
                const int reason = answer->pdl() >= 2 ? answer->pdU16(0) : -1;
                r[QStringLiteral("kind")] = QStringLiteral("nack");
                r[QStringLiteral("reason")] = rdmNackReasonText(reason);
                _manualResult = r;
                emit manualChanged();
                return;
            }
            r[QStringLiteral("kind")] = QStringLiteral("answer");
            auto object = std::make_shared<RDM_PID_CLASS>(pid, name, _uid, _node.mac);
            object->response = *answer;
            object->responseReceived = true;
            QVariantList items;
            if (auto result = object->testResponse(RDMRawPidDefinition::fromEntry(entry), !get))
                for (const auto& item : result->items)
                    items << QVariantMap{{QStringLiteral("name"), item.name},
                                         {QStringLiteral("value"), auditValueText(item.value)},
                                         {QStringLiteral("success"), item.success},
                                         {QStringLiteral("warning"), item.warning}};
            r[QStringLiteral("items")] = items;
            _manualResult = r;
            emit manualChanged();
        })
        .onFailed([this] {
            Logs::error.print(QStringLiteral("Manual request error"), {.name = kLogger});
            _sending = false;
            _manualResult = {{QStringLiteral("kind"), QStringLiteral("noAnswer")},
                             {QStringLiteral("message"), QStringLiteral("No response received")}};
            emit manualChanged();
        });
}

QStringList RdmToolsPageState::parameterDescriptionLines(const RDMPacket& a) {
    auto u32 = [&a](int i) { return QString::number(a.pdU32(i)); };
    return {QStringLiteral("PID Requested: 0x%1").arg(a.pdU16(0), 4, 16, QLatin1Char('0')),
            QStringLiteral("PDL Size: %1").arg(a.pdByte(2)),
            QStringLiteral("Data Type: %1").arg(a.pdByte(3)),
            QStringLiteral("Command Class: %1").arg(a.pdByte(4)),
            QStringLiteral("Type: %1").arg(a.pdByte(5)),
            QStringLiteral("Unit: %1").arg(a.pdByte(6)),
            QStringLiteral("Prefix: %1").arg(a.pdByte(7)),
            QStringLiteral("Min Value: ") + u32(8),
            QStringLiteral("Max Value: ") + u32(12),
            QStringLiteral("Default Value: ") + u32(16),
            QStringLiteral("Description: ") + (a.pdl() > 20 ? a.getStringFromPD(20) : QString())};
}

QString RdmToolsPageState::parameterDescriptionProblem(const std::optional<RDMPacket>& a) {
    if (!a) return QStringLiteral("No answer: the device did not describe this parameter.");
    if (a->portIdResponseType() == int(rdm::ResponseType::nackReason))
        return QStringLiteral("The device has no description of this parameter (NACK: %1).")
            .arg(rdmNackReasonText(a->pdl() >= 2 ? a->pdU16(0) : -1));
    if (a->pdl() > kRdmMaxParameterData) return QStringLiteral("The answer is malformed.");
    if (a->pdl() < 20)
        return QStringLiteral("The answer is incomplete: %1 of 20 bytes.").arg(a->pdl());
    return {};
}

void RdmToolsPageState::getParams(const QString& pidText) {
    const QString t = pidText.trimmed();
    bool ok = false;
    const qint64 value = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                             ? t.mid(2).toLongLong(&ok, 16)
                             : t.toLongLong(&ok, 10);
    if (!ok) {
        _paramView = QStringLiteral("splash");
        emit paramsChanged();
        if (_s.toast) _s.toast(QStringLiteral("Entered PID was not a number"));
        return;
    }
    _paramView = QStringLiteral("loading");
    _paramLines.clear();
    _paramMessage.clear();
    emit paramsChanged();
    const quint16 pid = quint16(value & 0xFFFF);
    QByteArray data;
    data.append(char(pid >> 8)).append(char(pid & 0xFF));
    auto controller = _s.container->read(rdmControllerProvider(_node));
    _guard.on(controller->get(_uid, rdm_pid::PARAMETER_DESCRIPTION, data).future())
        .then([this](std::optional<RDMPacket> answer) {
            _paramView = QStringLiteral("results");
            _paramMessage = parameterDescriptionProblem(answer);
            // Lines only from an answer that carries a description; never from a missing one.
            if (_paramMessage.isEmpty()) {
                _paramLines = parameterDescriptionLines(*answer);
                const QByteArray pd = answer->parameterData();
                QStringList bytes;
                for (char c : pd)
                    bytes << QString::number(quint8(c));
                _paramLines << QStringLiteral("Data: [") + bytes.join(QStringLiteral(", ")) +
                                   QLatin1Char(']');
            }
            emit paramsChanged();
        });
}

void RdmToolsPageState::clearParams() {
    _paramView = QStringLiteral("splash");
    emit paramsChanged();
}

} // namespace kl
