#pragma once
// The legacy node's two command forms: the JSON command (an ArtCommand of 528 bytes whose data
// is one compact JSON object, one byte per character) and the auxiliary command (an ArtIpProg
// with the build's markers around a 16-bit number). The node stores what arrives byte for
// byte, so a JSON text that does not fit the 512-byte field, or that holds a character the
// one-byte form cannot carry (above U+00FF), is refused with a message instead of being cut
// or mangled.

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace kl {

struct LegacyCommand {
    QByteArray packet; // empty when refused
    QString error;     // why it was refused
    bool ok() const { return error.isEmpty(); }
};

// {"Action":1,"Key":key,"Type":3,"Data":data}
LegacyCommand dravoSettingCommand(const QString& key, const QString& data);
// {"Action":action} with the integer members after it, in order.
LegacyCommand dravoActionCommand(int action, const std::vector<std::pair<QString, int>>& more = {});
// The JSON text of a command in an ArtCommand, or an error.
LegacyCommand dravoJsonCommand(const QString& json);
// The auxiliary command `number` (1 join the stored network, 2 open the access point).
QByteArray dravoAuxCommand(int number);

// A JSON string literal as a standard encoder writes it.
QString jsonString(const QString& text);

} // namespace kl
