#include "Controllers/LiveControl/new_miniconsole.h"

#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/toast.h"
#include "Controllers/LiveControl/channel_stepping.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/network/fixture_dmx_service.h"
#include "Providers/network/node_queries.h"

#include <QColor>
#include <QCoreApplication>
#include <QVariantMap>
#include <algorithm>
#include <functional>

namespace kl {

namespace {
const QString kDmxData = QStringLiteral("DMX Data");
const QString kKeepAlive = QStringLiteral("DMX Keep-Alive");
} // namespace

// One key of the keypad: its label, when it takes presses, when it is drawn highlighted, and
// what it does.
struct NewMiniconsole::KeyRule {
    QString key;
    std::function<QString(const NewMiniconsole&)> label;
    std::function<bool(const NewMiniconsole&)> active;
    std::function<bool(const NewMiniconsole&)> highlight;
    std::function<void(NewMiniconsole&)> handler;
};

const std::vector<NewMiniconsole::KeyRule>& NewMiniconsole::keyRules() {
    using C = const NewMiniconsole&;
    static const std::vector<KeyRule> rules = [] {
        auto always = [](C) { return true; };
        auto never = [](C) { return false; };
        auto text = [](const char* t) { return [t](C) { return QString::fromLatin1(t); }; };
        auto modifierActive = [](C c) {
            return c.hasSelection() && !c._universeMode && !c._valueMode;
        };
        std::vector<KeyRule> r;
        for (int d = 0; d <= 9; ++d)
            r.push_back({QString::number(d), [d](C) { return QString::number(d); }, always, never,
                         [d](NewMiniconsole& c) { c.numberPressed(d); }});
        r.push_back({"AND", text("AND"), modifierActive, [](C c) { return c._andPending; },
                     [](NewMiniconsole& c) { c.andPressed(); }});
        r.push_back({"THRU", text("THRU"),
                     [modifierActive](C c) { return modifierActive(c) && c._entry != 0; },
                     [](C c) { return c._thruPending; },
                     [](NewMiniconsole& c) { c.thruPressed(); }});
        r.push_back({"EXCEPT", text("EXCEPT"), modifierActive, [](C c) { return c._exceptPending; },
                     [](NewMiniconsole& c) { c.exceptPressed(); }});
        r.push_back(
            {"UNI",
             [](C c) { return QStringLiteral("UNI: ") + QString::number(c._universeBloc.state()); },
             always, [](C c) { return c._universeMode; },
             [](NewMiniconsole& c) { c.universePressed(); }});
        r.push_back({"SLIDERS", text("SLIDERS"), always, never,
                     [](NewMiniconsole& c) { c.slidersPressed(); }});
        r.push_back({"@", text("@"), [](C c) { return c.hasSelection() && !c._universeMode; },
                     [](C c) { return c._valueMode; }, [](NewMiniconsole& c) { c.atPressed(); }});
        r.push_back({"CLEAR",
                     [](C c) {
                         return c.hasSelection() ? QStringLiteral("CLEAR")
                                                 : QStringLiteral("BLACKOUT");
                     },
                     always, never, [](NewMiniconsole& c) { c.clearPressed(); }});
        r.push_back({"FULL", text("FULL"), [](C c) { return !c._universeMode; }, never,
                     [](NewMiniconsole& c) { c.fullPressed(); }});
        r.push_back({"SEND",
                     [](C c) {
                         return c._universeMode ? QStringLiteral("CONFIRM")
                                                : QStringLiteral("SEND");
                     },
                     [](C c) { return c.hasSelection() || c._universeMode; },
                     [](C c) { return c._liveSend; }, [](NewMiniconsole& c) { c.sendPressed(); }});
        r.push_back({"PREV CH", text("PREV CH"),
                     [](C c) { return canStepChannels(c._selection, -1); }, never,
                     [](NewMiniconsole& c) { c.stepChannels(-1); }});
        r.push_back({"NEXT CH", text("NEXT CH"),
                     [](C c) { return canStepChannels(c._selection, 1); }, never,
                     [](NewMiniconsole& c) { c.stepChannels(1); }});
        return r;
    }();
    return rules;
}

const std::vector<QStringList>& NewMiniconsole::keypadRows() {
    static const std::vector<QStringList> rows = {
        {"7", "8", "9", "AND"},       {"4", "5", "6", "THRU"},   {"1", "2", "3", "EXCEPT"},
        {"UNI", "0", "SLIDERS", "@"}, {"CLEAR", "FULL", "SEND"}, {"PREV CH", "NEXT CH"}};
    return rows;
}

const NewMiniconsole::KeyRule* NewMiniconsole::rule(const QString& key) const {
    for (const auto& r : keyRules())
        if (r.key == key) return &r;
    return nullptr;
}

NewMiniconsole::NewMiniconsole(ProviderContainer& container, Mac mac, QObject* parent)
    : QObject(parent), _container(container), _link(container, mac) {}

NewMiniconsole::~NewMiniconsole() {
    close();
}

void NewMiniconsole::start() {
    if (_closed) return;
    if (!_link.mac().isBroadcast()) {
        // Bluetooth only: the registry holds the MAC under the Bluetooth link and not over UDP.
        auto registry = _container.read(discoveredNodesProvider)->state();
        const bool udp = registry->contains({_link.mac(), TransportType::udp});
        const bool ble = registry->contains({_link.mac(), TransportType::zazezevuBle});
        _isBleOnly = ble && !udp;
    }
    _showPercent = preferences().value(QStringLiteral("percentage-option-prefs"), false).toBool();
    if (auto node = _link.node()) {
        const int port = _container.read(selectedPortProvider(_link.mac()))->port();
        const int u = node->universeForPort(port);
        if (u >= 0) setUniverse(u);
    }
    _link.refresh();
    emit changed();
}

void NewMiniconsole::close() {
    if (_closed) return;
    _closed = true;
    _repeatTimer.cancel();
    _keepAliveTimer.cancel();
    _link.release();
    if (!_isBleOnly) return;
    // The whole `manual` layer goes, in every universe, other pages' manual values with it;
    // the channel ranges the console registered go in a task of their own after this one.
    _container.read(dmxOutputProvider)->releaseSource(DmxSource::manual);
    _bleRegistered.clear();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [ranges = _container.read(manualChannelRangesProvider)] { ranges->unregister(); },
        Qt::QueuedConnection);
}

// ---- keys ----

void NewMiniconsole::press(const QString& key) {
    if (_closed) return;
    const KeyRule* r = rule(key);
    if (!r || !r->active(*this)) return;
    r->handler(*this);
    emit changed();
}

bool NewMiniconsole::keyActive(const QString& key) const {
    const KeyRule* r = rule(key);
    return r && r->active(*this);
}

QString NewMiniconsole::keyForKeyboard(int qtKey, const QString& text) {
    if (text.size() == 1 && text[0].isDigit()) return text;
    if (text == QLatin1String("@")) return QStringLiteral("@");
    switch (qtKey) {
    case Qt::Key_A:
        return QStringLiteral("AND");
    case Qt::Key_T:
        return QStringLiteral("THRU");
    case Qt::Key_E:
        return QStringLiteral("EXCEPT");
    case Qt::Key_U:
        return QStringLiteral("UNI");
    case Qt::Key_S:
        return QStringLiteral("SLIDERS");
    case Qt::Key_C:
    case Qt::Key_Backspace:
        return QStringLiteral("CLEAR");
    case Qt::Key_F:
        return QStringLiteral("FULL");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("SEND");
    case Qt::Key_Left:
        return QStringLiteral("PREV CH");
    case Qt::Key_Right:
        return QStringLiteral("NEXT CH");
    default:
        return {};
    }
}

void NewMiniconsole::modifiersOff() {
    _thruPending = _andPending = _exceptPending = false;
}

void NewMiniconsole::numberPressed(int d) {
    if (d == 0 && (_entry == 0 || _commandSent)) return;
    _liveSend = false;
    enum class Target { none, universe, channel, level };
    Target target = Target::none;
    if (_universeMode)
        target = Target::universe;
    else if (_channelMode || _commandSent)
        target = Target::channel;
    else if (_valueMode)
        target = Target::level;
    if (target == Target::none) return;
    if (_commandSent) {
        // A new command: the digit starts a fresh selection.
        _commandSent = false;
        _valueMode = false;
        _channelMode = true;
        _entry = 0;
        select(SetAllActiveChannelsBLoCEvent{false});
    }
    _entry = std::min(_entry, 100000) * 10 + d;
    switch (target) {
    case Target::universe:
        if (_entry > kMaxConsoleUniverse) {
            _entry = 0;
            showError(QStringLiteral("That value exceeds the maximum universe value (%1). "
                                     "Resetting universe to 0.")
                          .arg(kMaxConsoleUniverse));
        }
        setUniverse(_entry);
        break;
    case Target::channel:
        if (_entry > 512) {
            showError(QStringLiteral("Channel out of range (1 - 512). Ignoring command."));
            _entry = 1;
        }
        setChannel(_entry);
        break;
    case Target::level:
        if (_entry > 255) {
            showError(QStringLiteral("DMX value out of range (0 - 255). Ignoring command."));
            _entry = 0;
        }
        setValue(_entry);
        break;
    case Target::none:
        break;
    }
}

void NewMiniconsole::setChannel(int n) {
    if (n < 1 || n > 512) return;
    if (_thruPending || _andPending || _exceptPending) {
        // From the selection the modifier found: the range or the AND channel added, the
        // EXCEPT channel taken out.
        std::vector<bool> saved = _savedSelection;
        saved.resize(513, false);
        select(CopySpecificActiveChannelsBLoCEvent{std::move(saved)});
        if (_thruPending) {
            std::vector<int> range;
            for (int c = std::max(_rangeStart, 1); c <= n; ++c)
                range.push_back(c);
            select(AddActiveChannelsBLoCEvent{std::move(range)});
        } else if (_andPending) {
            select(AddActiveChannelsBLoCEvent{{n}});
        } else {
            select(RemoveActiveChannelsBLoCEvent{{n}});
        }
        return;
    }
    select(SetSpecificActiveChannelsBLoCEvent{{n}});
}

void NewMiniconsole::andPressed() {
    _rangeStart = _entry;
    _entry = 0;
    modifiersOff();
    _andPending = true;
    _channelMode = true;
    _valueMode = false;
    _liveSend = false;
    _savedSelection = _selection;
}

void NewMiniconsole::thruPressed() {
    _rangeStart = _entry;
    _entry = 0;
    modifiersOff();
    _thruPending = true;
    _savedSelection = _selection;
}

void NewMiniconsole::exceptPressed() {
    _rangeStart = _entry;
    _entry = 0;
    modifiersOff();
    _exceptPending = true;
    _liveSend = false;
    _savedSelection = _selection;
}

void NewMiniconsole::atPressed() {
    _entry = 0;
    modifiersOff();
    _channelMode = false;
    _valueMode = true;
}

void NewMiniconsole::fullPressed() {
    if (_channelMode) {
        modifiersOff();
        select(SetAllActiveChannelsBLoCEvent{true});
    } else if (_valueMode) {
        _entry = 255;
        _liveSend = true;
        _channelMode = false;
        _valueMode = true;
        setValue(255);
    }
}

void NewMiniconsole::clearPressed() {
    _levelBloc.add(0);
    _entry = 0;
    modifiersOff();
    _liveSend = false;
    if (_universeMode) {
        setUniverse(0);
    } else if (_channelMode && hasSelection()) {
        select(SetAllActiveChannelsBLoCEvent{false});
    } else if (_channelMode) {
        _packet.blackout();
        setValue(0, true, true);
    } else if (_valueMode) {
        _channelMode = true;
        _valueMode = false;
    }
}

void NewMiniconsole::sendPressed() {
    if (_universeMode) {
        universePressed();
        return;
    }
    if (_liveSend) {
        _liveSend = false; // the repeat stops at its next tick
        return;
    }
    _liveSend = true;
    modifiersOff();
    _channelMode = false;
    _valueMode = true;
    sendDMX(int(_levelBloc.state()));
}

void NewMiniconsole::universePressed() {
    _entry = 0;
    _liveSend = false;
    if (_universeMode) {
        _universeMode = false;
        _channelMode = true;
    } else {
        _universeMode = true;
        _channelMode = false;
    }
    _valueMode = false;
}

void NewMiniconsole::slidersPressed() {
    _showSliders = !_showSliders;
}

void NewMiniconsole::stepChannels(int direction) {
    auto stepped = steppedChannelSelection(_selection, direction);
    if (!stepped) return;
    const int v = int(_levelBloc.state());
    std::vector<std::pair<int, int>> writes;
    std::vector<int> on;
    for (int c = 1; c <= 512; ++c) {
        if ((*stepped)[std::size_t(c)]) {
            on.push_back(c);
            writes.emplace_back(c, v);
        } else if (_selection[std::size_t(c)]) {
            writes.emplace_back(c, 0);
        }
    }
    for (const auto& [c, value] : writes)
        _packet.setDmxValue(c, value);
    if (_isBleOnly) {
        writeBle(writes);
        registerRange(_universeBloc.state(), on);
    } else {
        sendViaUdp();
        ensureKeepAlive();
    }
    _commandSent = true;
    modifiersOff();
    _valueMode = false;
    _channelMode = true;
    _entry = 0;
    select(CopySpecificActiveChannelsBLoCEvent{*stepped});
}

// ---- page controls ----

void NewMiniconsole::tapChannel(int channel) {
    if (_closed || channel < 1 || channel > 512) return;
    if (_selection[std::size_t(channel)])
        select(RemoveActiveChannelsBLoCEvent{{channel}});
    else
        select(AddActiveChannelsBLoCEvent{{channel}});
    _channelMode = true;
    _valueMode = _universeMode = false;
    modifiersOff();
    emit changed();
}

void NewMiniconsole::moveMasterFader(double value) {
    if (_closed || !hasSelection()) return;
    _valueMode = true;
    _channelMode = _universeMode = false;
    modifiersOff();
    setValue(std::clamp(int(value), 0, 255), true);
    emit changed();
}

void NewMiniconsole::moveChannelFader(int channel, double value) {
    if (_closed || channel < 1 || channel > 512) return;
    const int v = std::clamp(int(value), 0, 255);
    _packet.setDmxValue(channel, v);
    if (_isBleOnly) {
        writeBle({{channel, v}});
        registerRange(_universeBloc.state(), {channel});
    } else {
        startRepeat(true);
    }
    emit changed();
}

void NewMiniconsole::choosePort(int port) {
    if (_closed) return;
    _container.read(selectedPortProvider(_link.mac()))->setPort(port);
    if (auto node = _link.node()) {
        const int u = node->universeForPort(port);
        if (u >= 0) setUniverse(u);
    }
    emit changed();
}

void NewMiniconsole::slidersClearSelection() {
    if (_closed) return;
    select(SetAllActiveChannelsBLoCEvent{false});
    _repeatTimer.cancel();
    emit changed();
}

void NewMiniconsole::slidersBlackout() {
    if (_closed) return;
    _packet.blackout();
    setValue(0, true, true);
    _repeatTimer.cancel();
    emit changed();
}

void NewMiniconsole::slidersFull() {
    if (_closed) return;
    _packet.whiteout();
    setValue(255, true, true);
    _repeatTimer.cancel();
    emit changed();
}

void NewMiniconsole::closeSliders() {
    _showSliders = false;
    emit changed();
}

// ---- output ----

void NewMiniconsole::setUniverse(int u) {
    u = std::clamp(u, 0, kMaxConsoleUniverse);
    const int old = _packet.universe();
    if (_isBleOnly && old != u && _bleRegistered.erase(old))
        _container.read(manualChannelRangesProvider)->unregister(old);
    _universeBloc.add(u);
    _packet.setUniverse(u);
}

void NewMiniconsole::setValue(int v, bool send, bool wholeUniverse) {
    _levelBloc.add(v);
    if (send || _liveSend) sendDMX(v, wholeUniverse);
}

void NewMiniconsole::sendDMX(int v, bool wholeUniverse) {
    _commandSent = true;
    const std::vector<int> channels = selectedList();
    for (int c : channels)
        _packet.setDmxValue(c, v);
    if (!_isBleOnly) {
        sendViaUdp();
        ensureKeepAlive();
        return;
    }
    std::vector<std::pair<int, int>> writes;
    if (wholeUniverse) {
        const auto dmxSlots = _packet.dmx();
        for (int c = 1; c <= 512; ++c)
            writes.emplace_back(c, int(dmxSlots[std::size_t(c - 1)]));
        writeBle(writes);
        registerRange(_universeBloc.state(), {1, 512});
        return;
    }
    for (int c : channels)
        writes.emplace_back(c, v);
    writeBle(writes);
    registerRange(_universeBloc.state(), channels);
}

void NewMiniconsole::sendViaUdp() {
    _link.send(_packet, kDmxData, true);
    if (_liveSend) startRepeat(false);
}

void NewMiniconsole::startRepeat(bool forSliders) {
    if (_repeatTimer.active()) return;
    // Whichever use starts the one repeat decides what its ticks test.
    _repeatForSliders = forSliders;
    _repeatTimer = clock().periodic(kRepeatPeriod, [this] {
        const bool on = _repeatForSliders ? _showSliders : _liveSend;
        if (!on) {
            _repeatTimer.cancel();
            emit changed();
            return;
        }
        _link.send(_packet, kDmxData, false);
    });
}

void NewMiniconsole::ensureKeepAlive() {
    if (_keepAliveTimer.active()) return;
    _keepAliveTimer = clock().periodic(kKeepAlivePeriod, [this] {
        const bool was = _link.reaching();
        _link.send(_packet, kKeepAlive, false);
        if (was != _link.reaching()) emit changed();
    });
    emit changed();
}

void NewMiniconsole::writeBle(const std::vector<std::pair<int, int>>& channelValues) {
    auto output = _container.read(dmxOutputProvider);
    for (const auto& [c, v] : channelValues)
        output->setValueBleOnly(_universeBloc.state(), c, v);
}

void NewMiniconsole::registerRange(int u, const std::vector<int>& channels) {
    auto ranges = _container.read(manualChannelRangesProvider);
    if (channels.empty()) {
        ranges->unregister(u);
        _bleRegistered.erase(u);
        return;
    }
    const auto [lo, hi] = std::minmax_element(channels.begin(), channels.end());
    ranges->registerRanges(u, {ChannelRange{*lo, *hi - *lo + 1}});
    _bleRegistered.insert(u);
}

void NewMiniconsole::showError(const QString& text) {
    _lastError = text;
    toast(text, {QColor(0xE5, 0x39, 0x35)});
    emit error(text);
}

// ---- read-outs ----

std::vector<int> NewMiniconsole::selectedList() const {
    std::vector<int> out;
    for (int c = 1; c <= 512; ++c)
        if (_selection[std::size_t(c)]) out.push_back(c);
    return out;
}

bool NewMiniconsole::hasSelection() const {
    return hasActiveChannels(_selection);
}

QString NewMiniconsole::terminalText() const {
    QString text;
    for (int c = 1; c <= 512; ++c) {
        if (!_selection[std::size_t(c)]) continue;
        if (c == 512 || !_selection[std::size_t(c + 1)]) {
            text += QString::number(c) + QStringLiteral(" AND ");
            continue;
        }
        int e = c;
        while (e < 512 && _selection[std::size_t(e + 1)])
            ++e;
        text += QStringLiteral("(") + QString::number(c) + QStringLiteral(" THRU ") +
                QString::number(e) + QStringLiteral(") AND ");
        c = e;
    }
    const int cut = text.lastIndexOf(QStringLiteral("AND"));
    if (cut >= 0) text.truncate(cut);
    if (text.isEmpty()) return {};
    return QStringLiteral("SETTING ") + text + QStringLiteral("TO ") +
           QString::number(int(_levelBloc.state()));
}

QVariantList NewMiniconsole::keys() const {
    QVariantList rows;
    for (const QStringList& row : keypadRows()) {
        QVariantList keysOfRow;
        for (const QString& k : row) {
            const KeyRule* r = rule(k);
            const bool wide = k == QLatin1String("SEND") || k.endsWith(QLatin1String(" CH"));
            keysOfRow.push_back(QVariantMap{{"key", k},
                                            {"label", r->label(*this)},
                                            {"active", r->active(*this)},
                                            {"highlight", r->highlight(*this)},
                                            {"span", wide ? 2 : 1}});
        }
        rows.push_back(keysOfRow);
    }
    return rows;
}

QVariantList NewMiniconsole::slotValues() const {
    QVariantList out;
    out.reserve(512);
    for (quint8 v : _packet.dmx())
        out.push_back(int(v));
    return out;
}

QVariantList NewMiniconsole::selectionList() const {
    QVariantList out;
    out.reserve(512);
    for (int c = 1; c <= 512; ++c)
        out.push_back(bool(_selection[std::size_t(c)]));
    return out;
}

QVariantList NewMiniconsole::selectedChannels() const {
    QVariantList out;
    for (int c : selectedList())
        out.push_back(c);
    return out;
}

QVariantList NewMiniconsole::ports() const {
    QVariantList out;
    auto node = _link.node();
    const int count = node ? node->portCount() : 1;
    if (count <= 1) return out;
    const int selected = _container.read(selectedPortProvider(_link.mac()))->port();
    for (int i = 0; i < count; ++i) {
        const int u = node->universeForPort(i);
        out.push_back(
            QVariantMap{{"port", i},
                        {"label", QStringLiteral("P%1 (Uni %2)")
                                      .arg(i + 1)
                                      .arg(u >= 0 ? QString::number(u) : QStringLiteral("?"))},
                        {"selected", i == selected}});
    }
    return out;
}

} // namespace kl
