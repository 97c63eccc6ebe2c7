/*
 * Runs a keypad console that builds one DMX command at a time and sends it as a whole packet
 * through the console link. Key presses move a small state machine: 0 is empty, 1 the first
 * channel, 2 a modifier field, 3 level entry, 4 live. Digits fill the channel fields or the level,
 * handlePacket writes them into the packet and goPacketGo sends it. Going live repeats these two
 * steps on a single-shot timer that rearms itself; BUMP and STROBE play the command over a
 * snapshot and restore it on release. Once closed, key presses and timer steps do nothing.
 */
#include "Controllers/LiveControl/old_miniconsole.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/store_helpers.h"
#include "Providers/network/dmx_output_provider.h"

#include <QColor>
#include <algorithm>
#include <cmath>

namespace kl {

namespace {
const QString kDmxData = QStringLiteral("DMX Data");
const QColor kConsoleGrey(0x30, 0x30, 0x30);

int nearest(double x) {
    return int(std::round(x));
} // halves away from zero

// Runs a timer's step; a failure is logged with its text and the console stays as it is.
void logged(const QString& failure, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Logs::error.print(failure, {.error = QString::fromUtf8(e.what())});
    } catch (...) {
        Logs::error.print(failure, {.error = QStringLiteral("unknown error")});
    }
}
} // namespace

// ---- the console ----

OldMiniconsole::OldMiniconsole(ProviderContainer& container, Mac mac, bool showPercent,
                               FrameSink onDmxSent, QObject* parent)
    : QObject(parent), _container(container), _link(container, mac), _showPercent(showPercent),
      _onDmxSent(std::move(onDmxSent)) {}

// The timer callbacks hold a bare this, so they must be cancelled before the members are
// destroyed.
OldMiniconsole::~OldMiniconsole() {
    close();
}

void OldMiniconsole::start() {
    if (_closed) return;
    StoreHelpers::checkIfShowFileIsPlaying(this, _link.mac().toString(), kConsoleGrey);
    _link.refresh();
    emit changed();
}

void OldMiniconsole::close() {
    // Every timer, the pending 3 ms starts and the error flash included: nothing runs or is
    // sent after the console has gone.
    _closed = true;
    stopRepeatPacket();
    _startTimer.cancel();
    _errorTimer.cancel();
    // The universe is the engine's again: its values reach the node at the next flush.
    _link.release();
}

const std::vector<QStringList>& OldMiniconsole::keypadRows() {
    static const std::vector<QStringList> rows = {{"DMX", "BUMP", "STROBE", "UNIVERSE"},
                                                  {"-", "AND", "EXCEPT", "+"},
                                                  {"7", "8", "9", "THRU"},
                                                  {"4", "5", "6", "@"},
                                                  {"1", "2", "3", "FULL"},
                                                  {"REDRUM", "0", "GO BABY GO"}};
    return rows;
}

// Typed text is matched before key codes, so a digit or "@" is found whichever physical key or
// modifier produced it. Letters go by key code, so their case doesn't matter.
QString OldMiniconsole::keyForKeyboard(int qtKey, const QString& text) {
    if (text.size() == 1 && text[0].isDigit()) return text;
    if (text == QLatin1String("@") || text == QLatin1String("-") || text == QLatin1String("+"))
        return text;
    switch (qtKey) {
    case Qt::Key_D:
        return QStringLiteral("DMX");
    case Qt::Key_U:
        return QStringLiteral("UNIVERSE");
    case Qt::Key_A:
        return QStringLiteral("AND");
    case Qt::Key_E:
        return QStringLiteral("EXCEPT");
    case Qt::Key_T:
        return QStringLiteral("THRU");
    case Qt::Key_F:
        return QStringLiteral("FULL");
    case Qt::Key_R:
    case Qt::Key_Backspace:
        return QStringLiteral("REDRUM");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("GO BABY GO");
    default:
        return {};
    }
}

// BUMP and STROBE have no branch here: they act for as long as they are held and come in through
// hold and release. An unknown key returns before changed is emitted.
void OldMiniconsole::press(const QString& key) {
    if (_closed) return;
    if (key.size() == 1 && key[0].isDigit())
        handleNumber(key.toInt());
    else if (key == QLatin1String("-"))
        handleNumber(0, true, false);
    else if (key == QLatin1String("+"))
        handleNumber(0, false, true);
    else if (key == QLatin1String("THRU"))
        thruPressed();
    else if (key == QLatin1String("AND"))
        andPressed();
    else if (key == QLatin1String("EXCEPT"))
        exceptPressed();
    else if (key == QLatin1String("@"))
        atPressed();
    else if (key == QLatin1String("FULL"))
        fullPressed();
    else if (key == QLatin1String("GO BABY GO"))
        goPressed();
    else if (key == QLatin1String("REDRUM"))
        redrumPressed();
    else if (key == QLatin1String("DMX"))
        setPage(_page == 0 ? 1 : 0);
    else if (key == QLatin1String("UNIVERSE"))
        setPage(_page == 2 ? 1 : 2);
    else
        return;
    emit changed();
}

void OldMiniconsole::setPage(int page) {
    if (_closed || page < 0 || page > 2 || page == _page) return;
    _page = page;
    emit changed();
    // refreshGrid stays silent while another page is shown, so returning to page 0 must announce
    // the grid once to catch up.
    if (_page == 0) emit gridChanged();
}

void OldMiniconsole::handleNumber(int n, bool dec, bool inc) {
    if (_page == 2) {
        if (inc)
            _universe = miniconsoleUniverseIncrement(_universe);
        else if (dec)
            _universe = miniconsoleUniverseDecrement(_universe);
        else
            _universe = miniconsoleUniverseUpdate(_universe * 10 + n);
        return;
    }
    // The first digit of a command is stored without a range check, so a 0 can stand here until
    // atPressed raises it to 1. While live, wipeState ends the repetition before the new command
    // begins.
    if (_s.state == 0 || _s.state == 4) {
        if (_s.state == 4) wipeState();
        _fields[0] = n;
        _s = miniconsoleChangeState(_s, 1);
        return;
    }
    // State 1 edits field 0; state 2 edits the field numbered by the current modifier, such as 1
    // for THRU and 3 for EXCEPT. With no field and no level being entered, the key is dropped.
    int index = -1;
    if (_s.state == 1) index = 0;
    if (_s.state == 2 && _s.currentModifier >= 1 && _s.currentModifier <= 3)
        index = _s.currentModifier;
    const bool isLevel = _s.state == 3;
    if (index < 0 && !isLevel) return;
    int cur = isLevel ? int(_level) : _fields[std::size_t(index)];
    // Digits are appended to the number the user sees, so in percent mode the stored 0..255 level
    // is converted to percent and back. Typing 5 stores 13 (12.75 rounded); typing 0 next reads 13
    // back as 5, makes 50 and stores 128.
    if (isLevel && _showPercent) cur = nearest(cur / 255.0 * 100);
    if (inc)
        cur += 1;
    else if (dec)
        cur -= 1;
    else
        cur = std::min(cur, 100000) * 10 + n;
    const int lo = isLevel ? 0 : 1;
    const int hi = isLevel ? (_showPercent ? 100 : 255) : 512;
    // Typing 5, 1, 3 gives 513, above 512, so the field falls back to 0 and can be typed afresh.
    // Stepping a channel down from 1 falls back to 1, and a level out of range falls back to 0.
    if (cur < lo || cur > hi) {
        flashError(index, isLevel || cur > hi ? 0 : 1, isLevel);
        return;
    }
    if (isLevel) {
        _level = _showPercent ? nearest(cur / 100.0 * 255) : cur;
    } else {
        _fields[std::size_t(index)] = cur;
    }
}

// The rejected number is never stored: the old value stays during the flash, and the timer then
// writes the fallback and clears the error. For a level fieldIndex is -1, so isLevel must be
// tested before indexing.
void OldMiniconsole::flashError(int fieldIndex, int fallback, bool isLevel) {
    _s = miniconsoleSetError(_s);
    _errorTimer = clock().singleShot(kErrorFlash, [this, fieldIndex, fallback, isLevel] {
        logged(QStringLiteral("Miniconsole state update failed"), [&] {
            if (_closed) return;
            if (isLevel)
                _level = fallback;
            else
                _fields[std::size_t(fieldIndex)] = fallback;
            _s = miniconsoleClearError(_s);
            emit changed();
        });
    });
}

// Pressing THRU again with its end field still at 0 makes the end channel 1 first. An empty result
// from the transition leaves the state untouched.
void OldMiniconsole::thruPressed() {
    if (_s.thru && _fields[1] == 0) _fields[1] = 1;
    if (auto next = miniconsoleSetThru(_s)) _s = *next;
}

void OldMiniconsole::andPressed() {
    if (auto next = miniconsoleSetAnd(_s)) _s = *next;
}

void OldMiniconsole::exceptPressed() {
    if (_s.except && _fields[3] == 0) _fields[3] = 1;
    if (auto next = miniconsoleSetExcept(_s)) _s = *next;
}

// Fields still at 0 become 1 before level entry, since DMX channels start at 1 and a THRU end of 0
// would make the range run down to 0. From live, this also lets the repetition run out.
void OldMiniconsole::atPressed() {
    if (_s.state == 0) return;
    if (_s.state != 3) {
        if (_fields[0] == 0) _fields[0] = 1;
        if (_s.thru && _fields[1] == 0) _fields[1] = 1;
        if (_s.except && _fields[3] == 0) _fields[3] = 1;
    }
    _s = miniconsoleChangeState(_s, 3);
}

void OldMiniconsole::fullPressed() {
    if (_s.state == 3) {
        _level = 255;
        _s = miniconsoleChangeState(_s, 4);
        startRepeat();
        return;
    }
    // Outside level entry FULL selects channels instead of a level: it fills in 1 THRU 512 and
    // waits for "@".
    MiniconsoleState next = _s;
    next.state = 2;
    next.thru = true;
    next.error = false;
    next.currentModifier = 1;
    _s = next;
    _fields[0] = 1;
    _fields[1] = 512;
}

void OldMiniconsole::goPressed() {
    if (_s.state == 3) {
        _s = miniconsoleChangeState(_s, 4);
        startRepeat();
    } else if (_s.state == 4) {
        _s = miniconsoleChangeState(_s, 3); // the repetition ends at its next tick
    }
}

// Off the universe page, clearing takes two steps: the first press wipes the command without
// sending, and the next, in state 0, blacks out the packet and sends it once.
void OldMiniconsole::redrumPressed() {
    if (_page == 2) {
        _universe = 0;
        return;
    }
    if (_s.state != 0) {
        wipeState();
        return;
    }
    _packet.blackout();
    refreshGrid();
    goPacketGo();
}

// ---- BUMP and STROBE ----

void OldMiniconsole::hold(const QString& key) {
    if (_closed) return;
    const bool bump = key == QLatin1String("BUMP");
    if (!bump && key != QLatin1String("STROBE")) return;
    if (_s.state == 3) {
        // Saved before the delayed start, because the first step writes the command's channels
        // into _packet.
        _snapshot = ArtnetDataPacket(QByteArrayView(_packet.udpPacket()));
        (bump ? _bumpSnapshot : _strobeSnapshot) = true;
        _startTimer = clock().singleShot(kStartDelay, [this, bump] {
            logged(bump ? QStringLiteral("Repeat packet failed")
                        : QStringLiteral("Strobe packet failed"),
                   [&] { bump ? repeatPacket() : strobePacket(true); });
        });
    }
    (bump ? _bumpHeld : _strobeHeld) = true;
    emit changed();
}

void OldMiniconsole::release(const QString& key) {
    if (_closed) return;
    const bool bump = key == QLatin1String("BUMP");
    if (!bump && key != QLatin1String("STROBE")) return;
    bool& held = bump ? _bumpHeld : _strobeHeld;
    if (!held) return;
    // Stopping must come before the revert, or a later tick would write the command over the
    // restored packet. Cancelling the start timer covers a release within the start delay.
    stopRepeatPacket();
    _startTimer.cancel();
    bool& tookSnapshot = bump ? _bumpSnapshot : _strobeSnapshot;
    // Only the press that took the snapshot gives it back (with several touches, the other
    // key's press may have come in another state).
    if (_s.state == 3 && tookSnapshot && _snapshot) {
        revert();
        goPacketGo();
    }
    tookSnapshot = false;
    refreshGrid();
    held = false;
    if (!bump) _strobeOn = false;
    emit changed();
}

// ---- fader ----

void OldMiniconsole::measureLayout(const QVariantList& positions) {
    if (positions.size() != displayScreen + 1) return;
    std::vector<PositionData> measured;
    for (const QVariant& v : positions) {
        const QVariantMap m = v.toMap();
        measured.push_back({m.value(QStringLiteral("width")).toDouble(),
                            m.value(QStringLiteral("height")).toDouble(),
                            m.value(QStringLiteral("x")).toDouble(),
                            m.value(QStringLiteral("y")).toDouble()});
    }
    const auto same = [](const PositionData& a, const PositionData& b) {
        return a.width == b.width && a.height == b.height && a.x == b.x && a.y == b.y;
    };
    // An unchanged measurement emits nothing, so a view that measures again on changed can't loop.
    if (_layoutReady && std::equal(measured.begin(), measured.end(), _layoutPositions.begin(),
                                   _layoutPositions.end(), same))
        return;
    _layoutPositions = std::move(measured);
    _layoutReady = true;
    emit changed();
}

QVariantList OldMiniconsole::layoutPositionsVariant() const {
    QVariantList out;
    for (const PositionData& p : _layoutPositions)
        out.push_back(QVariantMap{{QStringLiteral("width"), p.width},
                                  {QStringLiteral("height"), p.height},
                                  {QStringLiteral("x"), p.x},
                                  {QStringLiteral("y"), p.y}});
    return out;
}

void OldMiniconsole::moveFader(double value) {
    // Only a level being entered (after "@") or live takes the fader: before that the command
    // line has no level to set, and the fader stays where the level is.
    if (_closed || _s.state < 3) return;
    // The fraction is cut off, so 127.9 becomes 127. Nothing is sent here: while live, the next
    // repeat picks up the new level.
    _level = std::clamp(int(value), 0, 255);
    if (_s.state == 4) refreshGrid();
    emit changed();
}

// ---- output ----

void OldMiniconsole::handlePacket() {
    std::vector<int> channels{_fields[0]};
    if (_s.thru) {
        const int d = _fields[1] - _fields[0];
        // The range runs either way: 10 THRU 7 gives d = -3 and the channels 10, 9, 8, 7.
        for (int j = 1; j <= std::abs(d); ++j)
            channels.push_back(d > 0 ? _fields[0] + j : _fields[0] - j);
    }
    if (_s.except) {
        auto it = std::find(channels.begin(), channels.end(), _fields[3]);
        if (it != channels.end()) channels.erase(it);
    }
    _packet.setUniverse(_universe);
    const int v = int(_level);
    // Only the command's channels are written; the others keep their values from earlier commands,
    // so a look builds up in the packet.
    for (int c : channels)
        _packet.setDmxValue(c, v); // a field still at 0 is no channel
    refreshGrid();
}

void OldMiniconsole::goPacketGo() {
    const bool was = _link.reaching();
    _link.send(_packet, kDmxData, true);
    const auto dmxSlots = _packet.dmx();
    // This constructor copies the slots, so receivers may keep the frame after _packet changes.
    const QByteArray frame(reinterpret_cast<const char*>(dmxSlots.data()),
                           qsizetype(dmxSlots.size()));
    if (_onDmxSent) _onDmxSent(frame);
    emit frameSent(frame);
    if (was != _link.reaching()) emit changed();
}

void OldMiniconsole::startRepeat() {
    _startTimer = clock().singleShot(kStartDelay, [this] {
        logged(QStringLiteral("Repeat packet failed"), [&] { repeatPacket(); });
    });
}

void OldMiniconsole::repeatPacket() {
    // The packet is rebuilt on each tick, so fader and universe changes go out without a restart.
    // The timer is rearmed only while live or with BUMP held, so leaving live still sends one last
    // packet.
    if (_closed) return;
    handlePacket();
    goPacketGo();
    if (_s.state == 4 || _bumpHeld)
        _repeatTimer = clock().singleShot(kRepeatPeriod, [this] { repeatPacket(); });
}

void OldMiniconsole::stopRepeatPacket() {
    _repeatTimer.cancel();
    _strobeTimer.cancel();
}

// Each phase schedules its opposite: on writes the command, off restores the snapshot. revert
// copies the snapshot without using it up, so it serves every off phase.
void OldMiniconsole::strobePacket(bool on) {
    if (_closed) return;
    if (on)
        handlePacket();
    else
        revert();
    refreshGrid();
    goPacketGo();
    _strobeOn = on;
    emit changed();
    if (_strobeHeld)
        _strobeTimer = clock().singleShot(kStrobePhase, [this, on] { strobePacket(!on); });
}

void OldMiniconsole::revert() {
    if (!_snapshot) return;
    _packet = *_snapshot;
}

// The packet, page and universe are kept, so the values last written stay in the packet for the
// next command.
void OldMiniconsole::wipeState() {
    stopRepeatPacket();
    _startTimer.cancel();
    _s = miniconsoleChangeState(_s, 0);
    _fields = {};
    _level = 0;
}

void OldMiniconsole::refreshGrid() {
    if (_page == 0) emit gridChanged();
}

// ---- read-outs ----

QString OldMiniconsole::levelText() const {
    // A level of 128 reads "50%" here; full reads "100%" in percent mode and "FULL" otherwise.
    if (_showPercent) return QString::number(nearest(_level / 255 * 100)) + QLatin1Char('%');
    if (_level == 255) return QStringLiteral("FULL");
    return miniconsoleNumberText(nearest(_level));
}

QVariantList OldMiniconsole::gridValues() const {
    // The application's merged output for the node's primary universe, not the console's own
    // packet.
    QVariantList out;
    out.reserve(512);
    std::optional<QByteArray> bytes;
    if (auto node = _link.node()) {
        const int u = node->universeForPort(0);
        if (u >= 0) bytes = _container.read(dmxOutputProvider)->readMergedBuffer(u);
    }
    // The list has 512 entries, channel 1 at index 0, with 0 where there is no node, buffer or
    // byte. The uchar cast matters where char is signed: 200 would otherwise read as -56.
    for (int c = 0; c < 512; ++c)
        out.push_back(bytes && c < bytes->size() ? int(uchar(bytes->at(c))) : 0);
    return out;
}

} // namespace kl
