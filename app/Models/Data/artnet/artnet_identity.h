#pragma once
// The maker's identity numbers that packets carry or are recognised by. They are settings of
// the system (16 bits each, the markers three ASCII letters each); the defaults below are the
// shipped values and tests or start-up may replace them.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace kl {

struct ArtnetIdentity {
    // ESTA manufacturer code sent in text commands (ArtCommand EstaMan).
    quint16 makerEstaCode = 0x7FF0;
    // ESTA manufacturer code of the fourth node family, also that family's type code.
    quint16 fourthFamilyEstaCode = 0x7FF1;
    // The 8-letter maker name at the start of a node report of the maker's nodes.
    QByteArray makerName = QByteArrayLiteral("Zazezevu");
    // Marker the legacy node puts in the last four bytes of its node report (plus NUL).
    QByteArray legacyMarker = QByteArrayLiteral("Dra");
    // The two guard markers around the legacy node's auxiliary ArtIpProg command.
    QByteArray auxGuardFirst = QByteArrayLiteral("ZZV");
    QByteArray auxGuardSecond = QByteArrayLiteral("VZZ");
    // OEM codes of the three wireless node families (sent in replies, advertised over
    // Bluetooth).
    quint16 pellixOem = 0x7FF2;
    quint16 tessikOem = 0x7FF3;
    quint16 quindleOem = 0x7FF4;
};

// The process-wide identity (read on the thread that builds packets).
const ArtnetIdentity& artnetIdentity();
void setArtnetIdentity(const ArtnetIdentity& identity);

} // namespace kl
