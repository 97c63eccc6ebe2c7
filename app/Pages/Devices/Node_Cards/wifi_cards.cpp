/*
 * Builds and sends the setting and aux commands behind three Wi-Fi cards of a legacy node. Each
 * constructor sets up its card and calls rebuild(), and refresh() supplies the texts. A save
 * validates its fields, builds the packets, looks the node up and hands a ConfirmedRequest to
 * confirmedSend(). Only the SSID card chains requests: onSave() leads to sendPassword() and that
 * to sendJoin(), each through the onSuccess of the request before. The commands that move a node
 * to another network read their result backwards, so their fail texts announce the expected
 * ending.
 */
#include "Pages/Devices/Node_Cards/wifi_cards.h"

#include "Controllers/Helpers/preferences.h"
#include "Controllers/Validators/validators.h"
#include "Pages/Devices/Node_Cards/legacy_node_commands.h"

#include <QRegularExpression>

namespace kl {

// Returns the text to show under the field, or nullopt when the password is acceptable. The tests
// run from cheap to costly and the first that fails decides the message, so a short password with
// a bad character is reported as short. Both limits are inclusive: 7 and 64 characters are
// refused, 8 and 63 go on to the character test.
std::optional<QString> validateAccessPointPassword(const QString& text) {
    if (text.isEmpty()) return QStringLiteral("Please enter a password");
    if (text.size() < 8) return QStringLiteral("Password must be at least 8 characters long");
    if (text.size() > 63) return QStringLiteral("Don't have a password longer 63 characters...");
    // Static, so the pattern is compiled on the first call that gets this far and then reused. The
    // star would also accept an empty text, which is why emptiness is tested separately above.
    static const QRegularExpression allowed(
        QStringLiteral("^[A-Za-z0-9 @,~!#$%^&*()\\-_+=|}\\]{\\['\\:;?/>.<]*$"));
    if (!allowed.match(text).hasMatch()) return QStringLiteral("Invalid characters");
    return std::nullopt;
}

// ---- force AP ----

ForceApCardState::ForceApCardState(NodeCardServices s, Mac mac, QObject* parent)
    : NodeCardState(QStringLiteral("ForceAPCard"), std::move(s), mac, -1, parent) {
    // Called from this body and not left to the base constructor, because a virtual call reaches
    // this class's overrides only once its own construction has begun.
    rebuild();
}

void ForceApCardState::refresh() {
    // The card depends on the node being known at this moment; the other two cards here stay shown
    // regardless.
    _shown = node().has_value();
    _title = QStringLiteral("Force AP Mode");
    _description = QStringLiteral(
        "Pressing this big shiny button will force this device into AP mode. This means it will "
        "disconnect from any SSID and start its own AP network. To connect to it, you'll have to "
        "go into your phone/tablet's WIFI settings and look for and connect to this device.");
    _actions = {
        actionButton(QStringLiteral("FORCE"), true, QStringLiteral("Only you have the power"))};
}

// The index is ignored because refresh() offers a single action. Nothing is sent from here
// directly: the request is built inside the callback given to askFirst().
void ForceApCardState::onTrigger(int) {
    askFirst(QStringLiteral("Are you sure?!"),
             QStringLiteral("Going forward will disconnect this device, and it will create it's "
                            "own AP."),
             QStringLiteral("FORCE"), [this] {
                 // Checked inside the callback, so it holds for the moment of sending and not for
                 // the moment the question was put; the node may have gone in between.
                 if (!node()) return;
                 ConfirmedRequest request;
                 request.packet = dravoAuxCommand(2);
                 request.loadingTitle = QStringLiteral("Going gently");
                 request.loadingMessage = QStringLiteral("into the good night");
                 // A node that opens its own access point leaves this network and answers
                 // nothing more, so silence after the 13 sends is the expected outcome.
                 request.successTitle = QStringLiteral("Ok");
                 request.successMessage = QStringLiteral("Looks like you were already in AP mode!");
                 request.failTitle = QStringLiteral("Done!");
                 request.failMessage =
                     QStringLiteral("The device should now be in AP mode. Please check for it in "
                                    "your phone/tablet's wifi settings.");
                 confirmedSend(std::move(request));
             });
}

// ---- AP password ----

ApPasswordCardState::ApPasswordCardState(NodeCardServices s, Mac mac, QObject* parent)
    : NodeCardState(QStringLiteral("APPasswordCard"), std::move(s), mac, -1, parent) {
    _hasSave = true;
    _isEditing = false;
    _canEdit = true;
    // One field, always at index 0; onSave() and the long press in the header index it without a
    // size check, so it has to exist from construction on.
    _fields = {Field{
        .label = {}, .text = {}, .error = {}, .enabled = true, .readOnly = false, .secret = true}};
    rebuild();
}

void ApPasswordCardState::refresh() {
    _shown = true;
    _title = QStringLiteral("Device Password");
    _description = QStringLiteral(
        "Here you can set this device's password when you connect to it in AP mode. The "
        "password needs to be at least 8 charecters and no more than 63 characters. One thing "
        "to note... if you forget this password you will have to factory reset this device. "
        "The device's protocol sends the password unencrypted, so set it on a network you "
        "trust.");
}

// Two checks can refuse the password, the validator and then the command builder, and both report
// through the same field error. Either refusal returns with the card still in edit mode and
// nothing sent.
void ApPasswordCardState::onSave() {
    const QString password = _fields[0].text;
    const auto error = validateAccessPointPassword(password);
    // Written on success too: value_or() gives an empty string then, which removes the error left
    // by an earlier attempt.
    _fields[0].error = error.value_or(QString());
    if (error) return;
    const LegacyCommand command = dravoSettingCommand(QStringLiteral("AP_PASS"), password);
    if (!command.ok()) {
        _fields[0].error = command.error;
        return;
    }
    // Editing ends once a valid packet exists, before the node lookup and before any answer, so it
    // does not tell whether the device took the password.
    _isEditing = false;
    if (!node()) return;
    ConfirmedRequest request;
    request.packet = command.packet;
    request.opcode = 0x2400;
    request.expectMac = false;
    // The node's protocol carries the password in clear: nothing here encrypts it, so no
    // text says so.
    request.loadingTitle = QStringLiteral("Setting the Device Password");
    request.loadingMessage = QStringLiteral("Nothing to see here");
    request.successTitle = QStringLiteral("Secured");
    request.successMessage = QStringLiteral("The device took the new password.");
    request.failTitle = QStringLiteral("Security Breach!");
    request.failMessage =
        QStringLiteral("Failed to set password. The device probably lost connections.");
    confirmedSend(std::move(request));
}

// ---- join a network ----

ConnectSsidCardState::ConnectSsidCardState(NodeCardServices s, Mac mac, QObject* parent)
    : NodeCardState(QStringLiteral("ConnectSSIDCard"), std::move(s), mac, -1, parent) {
    _hasSave = true;
    _isEditing = false;
    _canEdit = true;
    // The order is fixed: index 0 is the SSID and index 1 the password in each method below.
    // Unlike the access-point password field, this one also sets reveal.
    _fields = {Field{.label = QStringLiteral("SSID")}, Field{.label = QStringLiteral("Password"),
                                                             .text = {},
                                                             .error = {},
                                                             .enabled = true,
                                                             .readOnly = false,
                                                             .secret = true,
                                                             .reveal = true}};
    // Fills the fields before the first rebuild(), so the card starts with the remembered SSID.
    setValueToCurrent();
    rebuild();
}

// Also serves as the long-press reset. The SSID comes from the entry sendJoin() wrote under this
// node's MAC, so it is the last one that got as far as the join step here, not a value read from
// the node. The password is never stored, hence it can only be cleared.
void ConnectSsidCardState::setValueToCurrent() {
    _fields[1].text.clear();
    _fields[0].text = preferences().value(preferenceKey(mac())).toString();
    _fields[0].error.clear();
}

void ConnectSsidCardState::refresh() {
    _shown = true;
    _title = QStringLiteral("Connect Device to SSID");
    _description = QStringLiteral(
        "Here you can connect the current device to an SSID. You need to enter in the correct "
        "SSID and corresponding password. On success this device will disappear, at this point "
        "you should connect your phone to that SSID to see your device again. On failure, the "
        "device will stay connected - try again?");
}

// Starts a chain of three requests. For the SSID "Studio" the node first gets the setting "SSID"
// with "Studio", then "PASS" with the password field, then aux command 1. A step whose request
// does not succeed ends the chain, so the join is not sent unless both settings were answered.
void ConnectSsidCardState::onSave() {
    const QString ssid = _fields[0].text;
    const auto error = validateSSID(ssid);
    _fields[0].error = error.value_or(QString());
    if (error) return;
    const LegacyCommand command = dravoSettingCommand(QStringLiteral("SSID"), ssid);
    if (!command.ok()) {
        _fields[0].error = command.error;
        return;
    }
    // This packet serves only as a check and is dropped; sendPassword() builds the one that is
    // sent.
    const LegacyCommand pass = dravoSettingCommand(QStringLiteral("PASS"), _fields[1].text);
    if (!pass.ok()) { // checked before anything goes out, so the node keeps its old pair
        _fields[1].error = pass.error;
        return;
    }
    _fields[1].error.clear();
    if (!node()) return;
    ConfirmedRequest request;
    request.packet = command.packet;
    request.opcode = 0x2400;
    request.expectMac = false;
    request.loadingTitle = QStringLiteral("Hacking into ") + ssid;
    request.loadingMessage = QStringLiteral("...");
    request.failTitle = QStringLiteral("Could not hack into ") + ssid;
    request.failMessage = QStringLiteral("The device could not save the ssid into its registers");
    // The SSID is captured by value and handed from step to step, so later edits of the field
    // change neither the texts nor the stored preference.
    request.onSuccess = [this, ssid](const ArtnetDatagram&) { sendPassword(ssid); };
    confirmedSend(std::move(request));
}

void ConnectSsidCardState::sendPassword(const QString& ssid) {
    const LegacyCommand pass = dravoSettingCommand(QStringLiteral("PASS"), _fields[1].text);
    // The field is read again for this step, so the builder's result is tested again, as is the
    // node's presence. Either failing ends the chain without a join.
    if (!pass.ok() || !node()) return;
    ConfirmedRequest request;
    request.packet = pass.packet;
    request.opcode = 0x2400;
    request.expectMac = false;
    request.loadingTitle = QStringLiteral("Givin' it the old password");
    request.loadingMessage = QStringLiteral(".....");
    request.failTitle = QStringLiteral("It didn't take it");
    request.failMessage = QStringLiteral("The device did not save the password into memory");
    request.onSuccess = [this, ssid](const ArtnetDatagram&) { sendJoin(ssid); };
    confirmedSend(std::move(request));
}

void ConnectSsidCardState::sendJoin(const QString& ssid) {
    // Stored only here, after the node has answered both settings, and before the join, whose
    // outcome cannot be confirmed from this network. An SSID the node did not take therefore never
    // replaces the remembered one.
    preferences().setValue(preferenceKey(mac()), ssid);
    _isEditing = false;
    if (!node()) return;
    ConfirmedRequest request;
    request.packet = dravoAuxCommand(1);
    request.loadingTitle = QStringLiteral("Attemping to Connect!");
    request.loadingMessage = QStringLiteral("........");
    // An answer means the node can still be reached here, so the success pair reports that it did
    // not move. Silence is the expected result of a join, and the fail pair below is worded as
    // completion.
    request.successTitle = QStringLiteral("Hmmmm");
    request.successMessage =
        QStringLiteral("Either something failed or the device was already on the ") + ssid +
        QStringLiteral(" network");
    request.failTitle = QStringLiteral("Done.");
    request.failMessage = QStringLiteral("Try connecting your phone to ") + ssid +
                          QStringLiteral(", you should see your device there. This device "
                                         "should have disconnected.");
    confirmedSend(std::move(request));
    rebuild();
}

} // namespace kl
