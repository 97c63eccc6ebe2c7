#pragma once
// NewMiniconsole: the keypad console that drives the 512 raw channels of one universe of one
// node (or, for the broadcast MAC, of every node through the broadcast address), without
// patches or fixtures. It holds the universe as one ArtDmx packet (Sequence 0, Physical 0) and
// sends it whole through the node command service: at once on every send, every 13 ms while
// live (after SEND) or while its sliders view is used, and every 1 s as a keep-alive from the
// first send until the console closes. A node reached only over Bluetooth gets the changed
// channels in the DMX output's manual layer instead, with the channel range registered for
// the Bluetooth flush; closing gives back exactly the channels and ranges the console wrote.
//
// The keypad's command language is a table of keys (kKeyRules in the .cpp): each key has its
// label, when it is active, when it is highlighted and its handler, which acts at once on the
// command state below. Digits take effect one by one (1 then 2 selects 1, then 12). The channel
// selection changes only through the shared selection rules (console_rules.h), the same as
// its event-driven holder's.
//
//   NewMiniconsole console(container, mac);
//   console.start();                           // transport, universe of the selected port
//   for (auto k : {"1", "THRU", "5", "@", "1", "2", "8", "SEND"}) console.press(k);
//
// UI thread only; timers run on kl::clock().

#include "Controllers/BLoC/value_blocs.h"
#include "Controllers/Helpers/clock.h"
#include "Controllers/LiveControl/console_packet.h"
#include "Controllers/LiveControl/console_rules.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <map>
#include <set>
#include <vector>

namespace kl {

class ProviderContainer;

class NewMiniconsole : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString terminalText READ terminalText NOTIFY changed)
    Q_PROPERTY(int universe READ universe NOTIFY changed)
    Q_PROPERTY(double level READ level NOTIFY changed)
    Q_PROPERTY(QVariantList keys READ keys NOTIFY changed)
    Q_PROPERTY(QVariantList slotValues READ slotValues NOTIFY changed)
    Q_PROPERTY(QVariantList selection READ selectionList NOTIFY changed)
    Q_PROPERTY(QVariantList selectedChannels READ selectedChannels NOTIFY changed)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
    Q_PROPERTY(bool live READ live NOTIFY changed)
    Q_PROPERTY(bool showSliders READ showSliders NOTIFY changed)
    Q_PROPERTY(bool showPercent READ showPercent NOTIFY changed)
    Q_PROPERTY(bool keepAliveRunning READ keepAliveRunning NOTIFY changed)
    Q_PROPERTY(bool reaching READ reaching NOTIFY changed)
    Q_PROPERTY(QString reachText READ reachText NOTIFY changed)
    Q_PROPERTY(QVariantList ports READ ports NOTIFY changed)
    Q_PROPERTY(QString lastError READ lastError NOTIFY changed)
    Q_PROPERTY(bool bleOnly READ bleOnly NOTIFY changed)
public:
    static constexpr auto kRepeatPeriod = std::chrono::milliseconds(13);
    static constexpr auto kKeepAlivePeriod = std::chrono::seconds(1);

    NewMiniconsole(ProviderContainer& container, Mac mac, QObject* parent = nullptr);
    ~NewMiniconsole() override;

    // After the page's first frame: the transport, the percent preference and the universe of
    // the node's selected port.
    Q_INVOKABLE void start();
    // Stops the timers and gives back what the console wrote to the DMX output (Bluetooth).
    // The destructor calls it too.
    Q_INVOKABLE void close();

    // A key by its name: "0".."9", "AND", "THRU", "EXCEPT", "UNI", "SLIDERS", "@", "CLEAR",
    // "FULL", "SEND", "PREV CH", "NEXT CH". An inactive or unknown key does nothing.
    Q_INVOKABLE void press(const QString& key);
    // The key a keyboard key stands for ("" for none): digits, a AND, t THRU, e EXCEPT, u UNI,
    // s SLIDERS, @, c/Backspace CLEAR, f FULL, Enter SEND, Left PREV CH, Right NEXT CH.
    Q_INVOKABLE static QString keyForKeyboard(int qtKey, const QString& text);
    Q_INVOKABLE bool keyActive(const QString& key) const;

    Q_INVOKABLE void tapChannel(int channel);
    Q_INVOKABLE void moveMasterFader(double value);
    Q_INVOKABLE void moveChannelFader(int channel, double value);
    Q_INVOKABLE void choosePort(int port);
    Q_INVOKABLE void slidersClearSelection();
    Q_INVOKABLE void slidersBlackout();
    Q_INVOKABLE void slidersFull();
    Q_INVOKABLE void closeSliders();

    QString terminalText() const;
    int universe() const { return _universeBloc.state(); }
    double level() const { return _levelBloc.state(); }
    QVariantList keys() const;
    QVariantList slotValues() const;
    QVariantList selectionList() const;
    QVariantList selectedChannels() const;
    bool hasSelection() const;
    bool live() const { return _liveSend; }
    bool showSliders() const { return _showSliders; }
    bool showPercent() const { return _showPercent; }
    bool keepAliveRunning() const { return _keepAliveTimer.active(); }
    bool repeatRunning() const { return _repeatTimer.active(); }
    bool reaching() const { return _link.reaching(); }
    QString reachText() const { return _link.reachText(); }
    QVariantList ports() const;
    QString lastError() const { return _lastError; }
    bool bleOnly() const { return _isBleOnly; }
    const ArtnetDataPacket& packet() const { return _packet; }
    const std::vector<bool>& selection() const { return _selection; }

    // The key rows of the keypad, top to bottom; "SEND", "PREV CH" and "NEXT CH" are two wide.
    static const std::vector<QStringList>& keypadRows();

signals:
    void changed();
    void error(const QString& text);

private:
    struct KeyRule;
    static const std::vector<KeyRule>& keyRules();
    const KeyRule* rule(const QString& key) const;

    // ---- command language ----
    void select(const ActiveChannelsBLoCEvent& event) {
        _selection = applyActiveChannelsEvent(_selection, event);
    }
    void numberPressed(int digit);
    void setChannel(int n);
    void andPressed();
    void thruPressed();
    void exceptPressed();
    void atPressed();
    void fullPressed();
    void clearPressed();
    void sendPressed();
    void universePressed();
    void slidersPressed();
    void stepChannels(int direction);
    void modifiersOff();

    // ---- output ----
    void setUniverse(int u);
    void setValue(int v, bool send = false, bool wholeUniverse = false);
    void sendDMX(int v, bool wholeUniverse = false);
    void sendViaUdp();
    void ensureKeepAlive();
    void startRepeat(bool forSliders);
    void writeBle(const std::vector<std::pair<int, int>>& channelValues);
    void registerRange(int u, const std::vector<int>& channels);
    void showError(const QString& text);
    std::vector<int> selectedList() const;

    ProviderContainer& _container;
    ConsoleLink _link;
    ArtnetDataPacket _packet;
    std::vector<bool> _selection = std::vector<bool>(513, false);
    std::vector<bool> _savedSelection;
    DoubleValueBLoC _levelBloc; // the master level, 0..255
    IntValueBLoC _universeBloc; // the universe on the UNI key
    Timer _repeatTimer;
    Timer _keepAliveTimer;
    bool _repeatForSliders = false;

    bool _universeMode = false;
    bool _channelMode = true;
    bool _valueMode = false;
    bool _thruPending = false;
    bool _andPending = false;
    bool _exceptPending = false;
    bool _liveSend = false;
    bool _commandSent = false;
    int _rangeStart = 0;
    int _entry = 0;
    bool _showSliders = false;
    bool _showPercent = false;
    bool _isBleOnly = false;
    bool _closed = false;
    QString _lastError;
    // Bluetooth only: the universes whose channel range the console registered.
    std::set<int> _bleRegistered;
};

} // namespace kl
