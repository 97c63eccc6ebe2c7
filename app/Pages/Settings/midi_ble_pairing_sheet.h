#pragma once
// MidiBlePairingState: the Bluetooth MIDI pairing sheet (MidiBlePairingSheet.qml draws it).
// While the sheet is open it has the radio to itself: start() pauses the discovery of the
// lighting nodes and starts the MIDI engine's Bluetooth scan; destroying the state (the sheet
// closing, however it closes) stops that scan and resumes the discovery on the next turn of
// the event loop, after the sheet's teardown. Only Bluetooth LE devices are listed.
//
// UI thread only. A connection the sheet started and that ends after the sheet went is left
// to the engine (it remembers the device either way).

#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <set>

namespace kl {

class MidiEngine;

class MidiBlePairingState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool spinning READ spinning NOTIFY changed)
    Q_PROPERTY(bool scanAgainShown READ scanAgainShown NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // {id, name, connected, connecting} per Bluetooth device, in the engine's order.
    Q_PROPERTY(QVariantList devices READ devices NOTIFY changed)
public:
    MidiBlePairingState(std::shared_ptr<MidiEngine> engine, std::function<void()> pauseDiscovery,
                        std::function<void()> resumeDiscovery, QObject* parent = nullptr);
    ~MidiBlePairingState() override;

    // After the sheet's first frame.
    Q_INVOKABLE void start();
    Q_INVOKABLE void scanAgain();
    Q_INVOKABLE void connectDevice(const QString& id);

    QString statusText() const;
    bool spinning() const;
    bool scanAgainShown() const;
    QString error() const;
    QVariantList devices() const;
    bool connecting(const QString& id) const { return _connecting.count(id) != 0; }

signals:
    void changed();

private:
    void engineChanged();

    std::shared_ptr<MidiEngine> _engine;
    std::function<void()> _pause, _resume;
    std::set<QString> _connecting;
    bool _started = false;
    bool _wasPoweredOn = false;
    bool _seenState = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace kl
