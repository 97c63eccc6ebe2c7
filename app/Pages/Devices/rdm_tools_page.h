#pragma once
// The RDM tools page ("rdm-tools") of one RDM device behind one node: the manual request of
// any parameter of the definition table and the parameter-description query, each awaiting
// one request at a time, with the hex dump of the answer. Nothing of their results is
// stored. The page stays open while its node is gone and shows "Disconnected".
//
// Every reader of an answer stays inside what arrived: the dump and the lines show at most
// min(PDL, 231, bytes received) data bytes and say so when a frame is malformed, a request
// whose data would not fit one frame is refused before it is sent, and a missing or refused
// answer is said in words instead of read.

#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/node_id.h"
#include "Models/Data/rdm/rdm.h"
#include "Models/Data/rdm/rdm_audit_analyzer.h"
#include "Models/Data/rdm/rdm_pid_result.h"
#include "Providers/core/state_container.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

namespace kl {

class DiscoveredNodesNotifier;
struct RdmPidTableEntry;

// The parameter data of one frame as the tools show it: eight bytes a line, each as two
// upper-case hexadecimal digits and a space, the end of the text trimmed. `receivedLength` is
// the whole frame's length as received (start code included), -1 when not known.
struct RdmHexDump {
    QString title; // "Raw Data (n bytes):"
    QString text;
    int shown = 0;
    bool malformed = false;
    QString warning; // why the frame is malformed
};
RdmHexDump formatRdmHexDump(const RDMPacket& frame, int receivedLength = -1);

// NACK reason text of the manual request ("Unknown PID", ..., "Unknown (0x..)").
QString rdmNackReasonText(int reason);

// The manual request's data from its fields, by the items' types; at most 257 bytes.
struct RdmRequestField {
    QString name;
    QString type;
    QString text;
};
QByteArray serializeRdmRequest(const std::vector<RdmRequestField>& fields);
// Why the fields cannot be sent as typed: the first number field whose text is not a whole
// number ("" when every field can be). Its data would end at that field, and a request cut
// short there can still be one the device takes.
QString rdmRequestFieldProblem(const std::vector<RdmRequestField>& fields);

inline constexpr int kRdmMaxParameterData = 231;

class RdmToolsPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool disconnected READ disconnected NOTIFY nodeChanged)
    Q_PROPERTY(int currentTab READ currentTab NOTIFY tabChanged)
    Q_PROPERTY(QString deviceTitle READ deviceTitle CONSTANT)
    // Conformance audit.
    Q_PROPERTY(bool auditStarted READ auditStarted NOTIFY auditChanged)
    Q_PROPERTY(bool auditRunning READ auditRunning NOTIFY auditChanged)
    Q_PROPERTY(QString auditTesting READ auditTesting NOTIFY auditChanged)
    Q_PROPERTY(QVariantMap auditSummary READ auditSummary NOTIFY auditChanged)
    Q_PROPERTY(QVariantList auditResults READ auditResults NOTIFY auditChanged)
    Q_PROPERTY(QString auditSkipped READ auditSkipped NOTIFY auditChanged)
    // Manual request.
    Q_PROPERTY(QStringList pidChoices READ pidChoices CONSTANT)
    Q_PROPERTY(int selectedPid READ selectedPid NOTIFY manualChanged)
    Q_PROPERTY(bool getMode READ getMode NOTIFY manualChanged)
    Q_PROPERTY(QVariantList fields READ fields NOTIFY manualChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY manualChanged)
    Q_PROPERTY(QVariantMap manualResult READ manualResult NOTIFY manualChanged)
    // Parameter description.
    Q_PROPERTY(QString paramView READ paramView NOTIFY paramsChanged)
    Q_PROPERTY(QStringList paramLines READ paramLines NOTIFY paramsChanged)
    Q_PROPERTY(QString paramMessage READ paramMessage NOTIFY paramsChanged)
public:
    struct Services {
        ProviderContainer* container = nullptr;
        std::function<void()> pop;
        std::function<void(const QString&)> toast;
    };
    RdmToolsPageState(NodeId node, RDMUid uid, QString label, Services services,
                      QObject* parent = nullptr);
    ~RdmToolsPageState() override;

    bool disconnected() const;
    int currentTab() const { return _tab; }
    QString deviceTitle() const {
        return _label + QStringLiteral("  ·  ") + _uid.toFormattedString();
    }
    Q_INVOKABLE void selectTab(int index);
    Q_INVOKABLE void back();

    bool auditStarted() const { return _auditStarted; }
    bool auditRunning() const { return _auditRunning; }
    QString auditTesting() const { return _auditTesting; }
    // Once a run has ended, always: {line, color, findings: [{severity, message}], answered}.
    QVariantMap auditSummary() const;
    // Per answered PID: {name, pid ("PID: 0x00f0"), number ("0x00f0"), icon, items (each
    // {name, value as text, success, warning}), dump, notes, informational}.
    QVariantList auditResults() const;
    QString auditSkipped() const;
    // The audit run: every supported and required PID that the table describes, one GET each.
    Q_INVOKABLE void runAudit();

    QStringList pidChoices() const;
    int selectedPid() const { return _selected; }
    bool getMode() const { return _get; }
    QVariantList fields() const;
    bool sending() const { return _sending; }
    // {kind: "" | "noAnswer" | "refused" | "nack" | "answer", message, reason, items, dump...}
    QVariantMap manualResult() const { return _manualResult; }
    Q_INVOKABLE void choosePid(int index);
    Q_INVOKABLE void switchMode();
    Q_INVOKABLE void setField(int index, const QString& text);
    Q_INVOKABLE void sendRequest();

    QString paramView() const { return _paramView; }
    QStringList paramLines() const { return _paramLines; }
    QString paramMessage() const { return _paramMessage; }
    Q_INVOKABLE void getParams(const QString& pidText);
    Q_INVOKABLE void clearParams();

    // The description lines of a PARAMETER_DESCRIPTION answer, each read only where the
    // answer has data; and what to say instead when there is no usable answer.
    static QStringList parameterDescriptionLines(const RDMPacket& answer);
    static QString parameterDescriptionProblem(const std::optional<RDMPacket>& answer);

signals:
    void nodeChanged();
    void tabChanged();
    void manualChanged();
    void paramsChanged();
    void auditChanged();

private:
    void fetchSupported();
    void auditNext(std::shared_ptr<std::vector<int>> list, std::size_t index);
    void finishAudit();
    void fillFields();
    void clearAnswer();
    void showAnswer(const std::optional<RDMPacket>& answer);

    NodeId _node;
    RDMUid _uid;
    QString _label;
    Services _s;
    std::shared_ptr<DiscoveredNodesNotifier> _registry;
    std::shared_ptr<std::vector<RdmPidTableEntry>> _definitions;
    int _tab = 0;
    std::vector<int> _supported;
    bool _auditStarted = false;
    bool _auditRunning = false;
    QString _auditTesting;
    std::vector<int> _skipped;
    std::vector<RDMPidResult> _results;
    std::vector<AuditFinding> _findings;
    int _runGeneration = 0;
    int _selected = -1;
    bool _get = true;
    std::vector<RdmRequestField> _fields;
    bool _sending = false;
    QVariantMap _manualResult;
    QString _paramView = QStringLiteral("splash");
    QStringList _paramLines;
    QString _paramMessage;
    // Last: its continuations touch the members above and go first.
    FutureGuard _guard;
};

} // namespace kl
