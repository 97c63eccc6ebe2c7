#include "Models/Data/artnet/artnet_poll_packet.h"

namespace kl {

ArtnetPollPacket::ArtnetPollPacket() : ArtnetProtocolVersion(kArtPollSize) {
    writeHeader(ArtnetOpCode::poll);
    writeProtocolVersion();
}

QString ArtnetPollPacket::toString() const {
    auto enabled = [](bool on) {
        return on ? QStringLiteral("Enabled") : QStringLiteral("Disabled");
    };
    QString s = dumpHeaderWithVersion(QStringLiteral("*** ArtPoll Packet ***"));
    s += QStringLiteral("Flags: 0x") + QString::number(flags(), 16) + QLatin1Char('\n');
    s += QStringLiteral("*** VLC Transmission: ") + enabled(flagsVlcTransmissionEnable()) +
         QLatin1Char('\n');
    s +=
        QStringLiteral("*** Diagnostics: ") + enabled(flagsDiagnosticsEnable()) + QLatin1Char('\n');
    s +=
        QStringLiteral("*** Diagnostics are ") +
        (flagsDiagnosticsTransmission() ? QStringLiteral("unicast") : QStringLiteral("broadcast")) +
        QLatin1Char('\n');
    s += QStringLiteral("*** Send art poll reply ") +
         (flagsPollReplyOption() == 1 ? QStringLiteral("on config change")
                                      : QStringLiteral("in response to art poll")) +
         QLatin1Char('\n');
    s += QStringLiteral("Priority: ") + QString::number(diagPriority()) + QLatin1Char('\n');
    return s;
}

} // namespace kl
