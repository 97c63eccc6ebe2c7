#include "Pages/Devices/Node_Cards/legacy_node_commands.h"

#include "Models/Data/artnet/artnet_command_packet.h"
#include "Models/Data/artnet/artnet_constants.h"
#include "Models/Data/artnet/artnet_ip_prog_packet.h"

namespace kl {

QString jsonString(const QString& text) {
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (u == '\n') {
            out += QStringLiteral("\\n");
        } else if (u == '\r') {
            out += QStringLiteral("\\r");
        } else if (u == '\t') {
            out += QStringLiteral("\\t");
        } else if (u == '\b') {
            out += QStringLiteral("\\b");
        } else if (u == '\f') {
            out += QStringLiteral("\\f");
        } else if (u < 0x20) {
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

LegacyCommand dravoJsonCommand(const QString& json) {
    for (QChar c : json)
        if (c.unicode() > 0xFF)
            return {{},
                    QStringLiteral("The device cannot take the character \"") + QString(c) +
                        QStringLiteral("\": only characters up to U+00FF reach it. Nothing was "
                                       "sent.")};
    if (json.size() > kArtCommandMaxData)
        return {{},
                QStringLiteral("That is too long for the device: the command holds at most ") +
                    QString::number(kArtCommandMaxData) + QStringLiteral(" characters, this one ") +
                    QString::number(json.size()) + QStringLiteral(". Nothing was sent.")};
    ArtnetCommandPacket p; // all 512 data bytes go out
    p.setData(json);
    return {p.udpPacket(), {}};
}

LegacyCommand dravoSettingCommand(const QString& key, const QString& data) {
    return dravoJsonCommand(QStringLiteral("{\"Action\":1,\"Key\":") + jsonString(key) +
                            QStringLiteral(",\"Type\":3,\"Data\":") + jsonString(data) +
                            QLatin1Char('}'));
}

LegacyCommand dravoActionCommand(int action, const std::vector<std::pair<QString, int>>& more) {
    QString json = QStringLiteral("{\"Action\":") + QString::number(action);
    for (const auto& [name, value] : more)
        json += QLatin1Char(',') + jsonString(name) + QLatin1Char(':') + QString::number(value);
    return dravoJsonCommand(json + QLatin1Char('}'));
}

QByteArray dravoAuxCommand(int number) {
    ArtnetIpProgPacket p;
    p.setAuxCommand(number);
    return p.udpPacket();
}

} // namespace kl
