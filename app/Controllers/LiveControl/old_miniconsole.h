#pragma once
// OldMiniconsole: the older keypad console of the new-recording page. It drives the 512 raw
// channels of one universe of one node and hands every frame it sends to its host (the
// recording). A command holds one first channel, at most one THRU range and at most one
// EXCEPT channel; "@" and a level, then GO BABY GO sends the packet every 13 ms (live); BUMP
// flashes the command while held, STROBE flashes it on and off in 150 ms phases; REDRUM clears
// the command line and, when nothing is typed, blacks the universe out. The packet is sent
// whole through the node command service, never through the DMX merge.
//
// The command line's rules (MiniconsoleState and its transitions, console_rules.h) are the
// ones its holders use; the console applies them at once, in the order of the keys.
//
//   OldMiniconsole console(container, mac, false, [](const QByteArray& dmxSlots) { ... });
//   for (auto k : {"1", "@", "FULL"}) console.press(k);   // channel 1 at 255, live
//
// UI thread only; timers run on kl::clock() and are all cancelled by close().

#include "Controllers/Helpers/clock.h"
#include "Controllers/LiveControl/console_packet.h"
#include "Controllers/LiveControl/console_rules.h"
#include "Models/Data/position_data.h"

#include <QObject>
#include <QVariantList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace kl {

class ProviderContainer;

class OldMiniconsole : public QObject {
    Q_OBJECT
    Q_PROPERTY(int state READ state NOTIFY changed)
    Q_PROPERTY(bool thru READ thru NOTIFY changed)
    Q_PROPERTY(bool except READ except NOTIFY changed)
    Q_PROPERTY(int currentModifier READ currentModifier NOTIFY changed)
    Q_PROPERTY(bool error READ error NOTIFY changed)
    Q_PROPERTY(QString firstChannelText READ firstChannelText NOTIFY changed)
    Q_PROPERTY(QString thruEndText READ thruEndText NOTIFY changed)
    Q_PROPERTY(QString andFieldText READ andFieldText NOTIFY changed)
    Q_PROPERTY(QString exceptFieldText READ exceptFieldText NOTIFY changed)
    Q_PROPERTY(QString levelText READ levelText NOTIFY changed)
    Q_PROPERTY(double level READ level NOTIFY changed)
    Q_PROPERTY(QString universeText READ universeText NOTIFY changed)
    Q_PROPERTY(int page READ page NOTIFY changed)
    Q_PROPERTY(bool bumpHeld READ bumpHeld NOTIFY changed)
    Q_PROPERTY(bool strobeHeld READ strobeHeld NOTIFY changed)
    Q_PROPERTY(bool strobeOn READ strobeOn NOTIFY changed)
    Q_PROPERTY(bool showPercent READ showPercent CONSTANT)
    Q_PROPERTY(bool reaching READ reaching NOTIFY changed)
    Q_PROPERTY(QString reachText READ reachText NOTIFY changed)
    Q_PROPERTY(QVariantList gridValues READ gridValues NOTIFY gridChanged)
    // The fader and the AND/EXCEPT connectors wait for the measured layout.
    Q_PROPERTY(bool layoutReady READ layoutReady NOTIFY changed)
    // [keypad area, AND box, AND marker, EXCEPT box, EXCEPT marker, display screen], each
    // {width, height, x, y} (global top-left corner); empty until measured.
    Q_PROPERTY(QVariantList layoutPositions READ layoutPositionsVariant NOTIFY changed)
public:
    enum LayoutElement { keypadArea, andBox, andMarker, exceptBox, exceptMarker, displayScreen };
    static constexpr auto kRepeatPeriod = std::chrono::milliseconds(13);
    static constexpr auto kStrobePhase = std::chrono::milliseconds(150);
    static constexpr auto kStartDelay = std::chrono::milliseconds(3);
    static constexpr auto kErrorFlash = std::chrono::milliseconds(100);

    using FrameSink = std::function<void(const QByteArray& dmxSlots)>;
    OldMiniconsole(ProviderContainer& container, Mac mac, bool showPercent, FrameSink onDmxSent,
                   QObject* parent = nullptr);
    ~OldMiniconsole() override;

    // After the first frame: the legacy node's stored-recording check.
    Q_INVOKABLE void start();
    Q_INVOKABLE void close();

    // A tapped key by its text: "0".."9", "-", "+", "DMX", "UNIVERSE", "AND", "EXCEPT",
    // "THRU", "@", "FULL", "REDRUM", "GO BABY GO".
    Q_INVOKABLE void press(const QString& key);
    // BUMP and STROBE act on press and on release (or cancel).
    Q_INVOKABLE void hold(const QString& key);
    Q_INVOKABLE void release(const QString& key);
    // The key a keyboard key stands for ("" for none).
    Q_INVOKABLE static QString keyForKeyboard(int qtKey, const QString& text);
    // The fader moved to value: nothing before a level is entered (states 0 to 2: neither the
    // level nor the command line changes); at level entry and live it sets the level. It sends
    // nothing itself (GO BABY GO, BUMP or STROBE do, or the running repetition while live).
    Q_INVOKABLE void moveFader(double value);
    // The six elements of LayoutElement, each {width, height, x, y} in the page's coordinates,
    // measured after the first frame and again once the page's size changed (the fader's
    // length and the connectors follow). A list of another length changes nothing.
    Q_INVOKABLE void measureLayout(const QVariantList& positions);
    // The pager settled on a screen (0 DMX grid, 1 display, 2 universe).
    Q_INVOKABLE void setPage(int page);

    int state() const { return _s.state; }
    bool thru() const { return _s.thru; }
    bool except() const { return _s.except; }
    int currentModifier() const { return _s.currentModifier; }
    bool error() const { return _s.error; }
    int field(int i) const { return _fields[std::size_t(i)]; }
    QString firstChannelText() const { return miniconsoleNumberText(_fields[0]); }
    QString thruEndText() const { return miniconsoleNumberText(_fields[1]); }
    QString andFieldText() const { return miniconsoleNumberText(_fields[2]); }
    QString exceptFieldText() const { return miniconsoleNumberText(_fields[3]); }
    QString levelText() const;
    double level() const { return _level; }
    int universe() const { return _universe; }
    QString universeText() const { return miniconsoleNumberText(_universe, 5); }
    int page() const { return _page; }
    bool bumpHeld() const { return _bumpHeld; }
    bool strobeHeld() const { return _strobeHeld; }
    bool strobeOn() const { return _strobeOn; }
    bool showPercent() const { return _showPercent; }
    bool reaching() const { return _link.reaching(); }
    QString reachText() const { return _link.reachText(); }
    bool repeating() const { return _repeatTimer.active() || _startTimer.active(); }
    QVariantList gridValues() const;
    bool layoutReady() const { return _layoutReady; }
    const std::vector<PositionData>& layoutPositions() const { return _layoutPositions; }
    QVariantList layoutPositionsVariant() const;
    const ArtnetDataPacket& packet() const { return _packet; }

    static const std::vector<QStringList>& keypadRows();

signals:
    void changed();
    void gridChanged();
    void frameSent(const QByteArray& dmxSlots);

private:
    void handleNumber(int n, bool dec = false, bool inc = false);
    void thruPressed();
    void andPressed();
    void exceptPressed();
    void atPressed();
    void fullPressed();
    void goPressed();
    void redrumPressed();

    void handlePacket();
    void goPacketGo();
    void repeatPacket();
    void startRepeat();
    void stopRepeatPacket();
    void strobePacket(bool on);
    void revert();
    void wipeState();
    void refreshGrid();
    void flashError(int fieldIndex, int fallback, bool isLevel);

    ProviderContainer& _container;
    ConsoleLink _link;
    bool _showPercent;
    FrameSink _onDmxSent;
    MiniconsoleState _s;
    std::array<int, 4> _fields{}; // first channel, THRU end, AND field, EXCEPT field
    double _level = 0;
    std::vector<PositionData> _layoutPositions;
    bool _layoutReady = false;
    int _universe = 0;
    int _page = 1;
    bool _bumpHeld = false;
    bool _strobeHeld = false;
    bool _strobeOn = false;
    // The snapshot taken by the BUMP or STROBE press now held, if that press took one.
    std::optional<ArtnetDataPacket> _snapshot;
    bool _bumpSnapshot = false;
    bool _strobeSnapshot = false;
    ArtnetDataPacket _packet;
    Timer _repeatTimer;
    Timer _strobeTimer;
    Timer _startTimer;
    Timer _errorTimer;
    bool _closed = false;
};

} // namespace kl
