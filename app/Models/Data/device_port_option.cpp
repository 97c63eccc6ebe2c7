/*
 * Builds the list of port choices from the discovered nodes and gives one choice its hash and
 * text. For each node the short name is read once from the primary reply and put into the labels
 * of its ports. The labels are taken from the finished options in the same order, so a position in
 * the label list is also the position of its option.
 */
#include "Models/Data/device_port_option.h"

#include "Models/Data/common/json_util.h"

namespace kl {

// Takes the same three fields as operator==, so options that compare equal also hash alike.
std::size_t DevicePortOption::hashCode() const {
    return hashAll(mac, port, universe);
}

QString DevicePortOption::toString() const {
    auto opt = [](const std::optional<int>& v) {
        return v ? QString::number(*v) : QStringLiteral("null");
    };
    return QStringLiteral("DevicePortOption(") + label + QStringLiteral(", mac: ") +
           (mac ? mac->toString() : QStringLiteral("null")) + QStringLiteral(", port: ") +
           opt(port) + QStringLiteral(", uni: ") + opt(universe) + QStringLiteral(")");
}

QString shortNameOfReply(const QByteArray& reply) {
    QString name;
    // A reply cut short gives the characters it has; one of 26 bytes or fewer gives an empty name.
    for (int i = 26; i < 44 && i < reply.size(); ++i) {
        const auto c = static_cast<unsigned char>(reply[i]);
        if (c == 0) break;
        name += QChar(c);
    }
    return name;
}

std::vector<DevicePortOption>
buildDevicePortOptions(const std::vector<const DevicePortNode*>& nodes) {
    std::vector<DevicePortOption> out;
    out.push_back(DevicePortOption{.label = QStringLiteral("(No device)")});
    for (const DevicePortNode* node : nodes) {
        if (!node) continue;
        const int count = node->portCount();
        if (count <= 0) continue;
        const QString name = shortNameOfReply(node->primaryReply());
        const Mac mac = node->nodeId().mac;
        for (int p = 0; p < count; ++p) {
            const int u = node->universeForPort(p);
            const QString uniText =
                u < 0 ? QStringLiteral("Uni ?") : QStringLiteral("Uni %1").arg(u);
            // The numbers go into the literals before the name is joined on, so a "%1" inside a
            // node's name stays as it is. Port index 1 of a two-port node "Stage" on universe 3
            // reads "Stage - Port 2 (Uni 3)".
            const QString label = count == 1
                                      ? name + QStringLiteral(" (") + uniText + QStringLiteral(")")
                                      : name + QStringLiteral(" - Port %1 (").arg(p + 1) + uniText +
                                            QStringLiteral(")");
            out.push_back(DevicePortOption{.mac = mac,
                                           .port = p,
                                           .label = label,
                                           .universe = u < 0 ? std::nullopt : std::optional(u)});
        }
    }
    return out;
}

QStringList labelsOf(const std::vector<DevicePortOption>& options) {
    QStringList out;
    for (const auto& o : options)
        out << o.label;
    return out;
}

} // namespace kl
