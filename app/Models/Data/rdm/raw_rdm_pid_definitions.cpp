#include "Models/Data/rdm/raw_rdm_pid_definitions.h"

#include "Controllers/Helpers/logs.h"

#include <QStringList>

namespace kl {

RDM_TEST_DATA::RDM_TEST_DATA() : entries(buildRdmPidTableEntries()) {}

const RdmPidTableEntry* findRdmPidEntry(const std::vector<RdmPidTableEntry>& entries, int pid,
                                        std::optional<int> manufacturer) {
    const bool byMaker = isManufacturerPid(pid);
    if (byMaker && !manufacturer) return nullptr;
    for (const auto& entry : entries) {
        if (entry.value != pid) continue;
        if (!byMaker || entry.manufacturer == manufacturer) return &entry;
    }
    return nullptr;
}

const RdmPidTableEntry* RDM_TEST_DATA::find(int pid, std::optional<int> manufacturer) const {
    return findRdmPidEntry(entries, pid, manufacturer);
}

// ---- decoding ----

RDMRawPidDefinitionRequestItem RDMRawPidDefinitionRequestItem::fromMap(const RdmPidFieldMap& map) {
    RDMRawPidDefinitionRequestItem item{map.name,   map.type,   map.minSize, map.maxSize,
                                        map.labels, map.ranges, {}};
    if (map.items) {
        for (const auto& inner : *map.items)
            item.groupItems.push_back(fromMap(inner));
    }
    return item;
}

std::optional<RDMRawPidDefinitionRequest>
RDMRawPidDefinitionRequest::fromMap(const std::optional<RdmPidMessageMap>& map) {
    if (!map) return std::nullopt;
    RDMRawPidDefinitionRequest request;
    for (const auto& field : map->items)
        request.items.push_back(RDMRawPidDefinitionRequestItem::fromMap(field));
    return request;
}

RDMRawPidDefinition RDMRawPidDefinition::fromEntry(const RdmPidTableEntry& entry) {
    auto part = [](const std::optional<RdmPidForm>& form,
                   bool response) -> std::optional<RdmPidMessageMap> {
        if (!form) return std::nullopt;
        return response ? form->response : form->request;
    };
    return RDMRawPidDefinition{
        entry.value,
        RDMRawPidDefinitionRequest::fromMap(part(entry.get, false)),
        RDMRawPidDefinitionRequest::fromMap(part(entry.get, true)),
        RDMRawPidDefinitionRequest::fromMap(part(entry.set, false)),
        RDMRawPidDefinitionRequest::fromMap(part(entry.set, true)),
        entry.name,
    };
}

std::optional<RDMRawPidDefinition> RDMRawPidDefinition::lookup(int pid,
                                                               std::optional<int> manufacturer) {
    const auto* entry = findRdmPidEntry(rdmPidTable(), pid, manufacturer);
    if (!entry) return std::nullopt;
    return fromEntry(*entry);
}

// ---- dummy answers ----

namespace {
int zeroWidthOf(const QString& type) {
    if (type == u"uint8" || type == u"int8" || type == u"bool") return 1;
    if (type == u"uint16" || type == u"int16") return 2;
    if (type == u"uint32" || type == u"int32" || type == u"ipv4") return 4;
    if (type == u"mac" || type == u"uid") return 6;
    if (type == u"ipv6") return 16;
    return 0;
}
} // namespace

void RDMRawPidDefinitionRequestItem::addTestResponse(QList<quint8>& bytes) const {
    if (const int width = zeroWidthOf(type); width > 0) {
        for (int i = 0; i < width; ++i)
            bytes.append(0);
        return;
    }
    if (type == u"string") {
        QByteArray text("DUMMY DATA");
        if (maxSize && text.size() > *maxSize) text.truncate(std::max(0, *maxSize));
        if (minSize && text.size() < *minSize) text.append(QByteArray(*minSize - text.size(), ' '));
        for (char c : text)
            bytes.append(static_cast<quint8>(c));
        return;
    }
    if (type == u"group") {
        // One repetition: within every "max_size" of the table, and the widths a reader
        // of the group expects.
        for (const auto& inner : groupItems)
            inner.addTestResponse(bytes);
        return;
    }
    Logs::warn.print(QStringLiteral("Unknown type in addTestResponse: ") + type);
}

// ---- text forms ----

namespace {
QString orNull(const std::optional<int>& v) {
    return v ? QString::number(*v) : QStringLiteral("null");
}

QString labelsText(const std::optional<std::vector<RdmPidLabel>>& labels) {
    if (!labels) return QStringLiteral("null");
    QStringList parts;
    for (const auto& l : *labels)
        parts << QStringLiteral("{%1: %2}").arg(l.value).arg(l.text);
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

QString rangesText(const std::optional<std::vector<RdmPidRange>>& ranges) {
    if (!ranges) return QStringLiteral("null");
    QStringList parts;
    for (const auto& r : *ranges)
        parts << QStringLiteral("{%1: %2}").arg(r.min).arg(r.max);
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

QString requestText(const std::optional<RDMRawPidDefinitionRequest>& request) {
    return request ? request->toString() : QStringLiteral("null");
}
} // namespace

QString RDMRawPidDefinitionRequestItem::toString() const {
    return QStringLiteral("RDMRawPidDefinitionRequestItem { \n ") + QStringLiteral("  name: ") +
           name + QStringLiteral(",\n") + QStringLiteral("  type: ") + type +
           QStringLiteral(",\n") + QStringLiteral("  maxSize: ") + orNull(maxSize) +
           QStringLiteral(",\n") + QStringLiteral("  labels: ") + labelsText(labels) +
           QStringLiteral(",\n") + QStringLiteral("  ranges: ") + rangesText(ranges) +
           QStringLiteral(",\n") + u'}';
}

QString RDMRawPidDefinitionRequest::toString() const {
    QStringList parts;
    for (const auto& item : items)
        parts << item.toString();
    return QStringLiteral("class RDMRawPidDefinitionRequest {\n") + QStringLiteral("  items: [") +
           parts.join(QStringLiteral(", ")) + QStringLiteral("],\n") + u'}';
}

QString RDMRawPidDefinition::toString() const {
    return QStringLiteral("RDMRawPidDefinition { \n ") + QStringLiteral("  id: ") +
           QString::number(id) + QStringLiteral(",\n") + QStringLiteral("  name: ") + name +
           QStringLiteral(",\n") + QStringLiteral("  getRequest: ") + requestText(getRequest) +
           QStringLiteral(",\n") + QStringLiteral("  getResponse: ") + requestText(getResponse) +
           QStringLiteral(",\n") + QStringLiteral("  setRequest: ") + requestText(setRequest) +
           QStringLiteral(",\n") + QStringLiteral("  setResponse: ") + requestText(setResponse) +
           QStringLiteral(",\n") + u'}';
}

} // namespace kl
