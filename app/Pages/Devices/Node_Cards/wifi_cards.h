#pragma once
// The legacy node's Wi-Fi cards: join a Wi-Fi network (SSID, then password, then the join
// command, each step started by the node's answer to the one before), set the password of the
// node's own access point, and force the node into access-point mode (asked first). Answers
// count only from the node's own address. Passwords never go into a log line or a title: the
// request descriptions are the loading titles, which name no password.

#include "Pages/Devices/Node_Cards/node_card.h"

namespace kl {

// The access-point password: 8 to 63 characters (what the node's access point takes), each a
// letter, a digit, a space or one of @ , ~ ! # $ % ^ & * ( ) - _ + = | } ] { [ ' : ; ? / > . <
std::optional<QString> validateAccessPointPassword(const QString& text);

class ForceApCardState final : public NodeCardState {
public:
    ForceApCardState(NodeCardServices s, Mac mac, QObject* parent);

protected:
    void refresh() override;
    void onTrigger(int) override;
};

class ApPasswordCardState final : public NodeCardState {
public:
    ApPasswordCardState(NodeCardServices s, Mac mac, QObject* parent);

protected:
    void refresh() override;
    void onEdit() override { _isEditing = true; }
    void onFieldFocused(int) override { _isEditing = true; }
    void onSave() override;
    void onSaveLongPress() override { _fields[0].text.clear(); }
};

class ConnectSsidCardState final : public NodeCardState {
public:
    ConnectSsidCardState(NodeCardServices s, Mac mac, QObject* parent);
    static QString preferenceKey(const Mac& mac) {
        return QStringLiteral("SSID-") + mac.toString();
    }

protected:
    void refresh() override;
    void onEdit() override { _isEditing = true; }
    void onFieldFocused(int) override { _isEditing = true; }
    void onSave() override;
    void onSaveLongPress() override { setValueToCurrent(); }

private:
    void setValueToCurrent();
    void sendPassword(const QString& ssid);
    void sendJoin(const QString& ssid);
};

} // namespace kl
