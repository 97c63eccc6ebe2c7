#pragma once
// The fourth node family's setup cards: its DMX start address, the Wi-Fi network it joins and
// its factory reset (sent at a tap). Each setting is a short byte payload in an ArtCommand; the
// node's ArtCommand from its own address confirms it. Texts that the payload cannot carry
// whole (a name over 32 or a password over 64 characters, or characters above U+00FF) are
// refused with a message instead of being cut.

#include "Pages/Devices/Node_Cards/node_card.h"

namespace kl {

QByteArray halvexAddressCommand(int address);
// Empty with `error` set when a text does not fit.
QByteArray halvexWifiCommand(const QString& ssid, const QString& password, QString* error);
QByteArray halvexFactoryResetCommand();

class HalvexDmxAddressCardState final : public NodeCardState {
public:
    HalvexDmxAddressCardState(NodeCardServices s, Mac mac, QObject* parent);

protected:
    void refresh() override;
    void onShown() override;
    void onSave() override;
    void onSaveLongPress() override { _fields[0].text = QStringLiteral("0"); }
    void onFieldTapped(int) override;
    void onNumberApplied(long long v) override { _fields[0].text = QString::number(v); }
};

class HalvexSsidCardState final : public NodeCardState {
public:
    HalvexSsidCardState(NodeCardServices s, Mac mac, QObject* parent);

protected:
    void refresh() override;
    void onShown() override { setValueToCurrent(); }
    void onSave() override;
    void onSaveLongPress() override { setValueToCurrent(); }

private:
    void setValueToCurrent();
};

class HalvexFactoryResetCardState final : public NodeCardState {
public:
    HalvexFactoryResetCardState(NodeCardServices s, Mac mac, QObject* parent);

protected:
    void refresh() override;
    void onTrigger(int) override;
};

} // namespace kl
