#include "Controllers/LiveControl/live_fixture_control.h"

#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/store_helpers.h"
#include "Models/Data/flat/fixture_snapshot.h"
#include "Providers/network/fixture_dmx_service.h"

#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <set>

namespace kl {

namespace {
const QColor kDarkPurple(0x38, 0x00, 0x6B);
const QList<QByteArray> kFaderRoles = {"channelIndex", "channelName", "level",
                                       "levelText",    "segmentName", "segmentList"};
// The places in kFaderRoles of the roles that follow a fader's value.
constexpr int kLevelRole = 2, kLevelTextRole = 3, kSegmentNameRole = 4;

// The legacy node check for every node the group's fixtures are bound to, once per node.
void checkBoundLegacyNodes(QObject* context, const FixtureGroup& group, const QColor& colour) {
    std::set<QString> seen;
    for (const auto& f : group.fixtures) {
        if (!f || f->deviceMac.isBroadcast()) continue;
        const QString mac = f->deviceMac.toString();
        if (seen.insert(mac).second) StoreHelpers::checkIfShowFileIsPlaying(context, mac, colour);
    }
}

int byteAt(const std::optional<QByteArray>& bytes, int address) {
    if (!bytes || address < 1 || address > 512 || address > bytes->size()) return 0;
    return int(uchar(bytes->at(address - 1)));
}
} // namespace

FixtureAddressRecords recordFixtureAddresses(const std::vector<FixturePtr>& fixtures) {
    FixtureAddressRecords out;
    for (const auto& f : fixtures)
        if (f) out[f->id] = {f->startingDmxAddress, f->universe};
    return out;
}

std::vector<std::pair<int, FixtureAddressRecord>>
followFixtureRows(const std::vector<FixturePtr>& fixtures, const std::vector<FixtureSnapshot>& rows,
                  FixtureAddressRecords& records) {
    std::map<std::int64_t, const FixtureSnapshot*> byId;
    for (const auto& r : rows)
        byId[r.localId] = &r;
    std::vector<std::pair<int, FixtureAddressRecord>> moved;
    for (const auto& f : fixtures) {
        if (!f) continue;
        auto it = byId.find(f->id);
        if (it == byId.end()) continue;
        const FixtureAddressRecord old = records[f->id];
        const FixtureAddressRecord now{it->second->startingDmxAddress, it->second->universe};
        if (now == old) continue;
        records[f->id] = now;
        f->universe = now.universe;
        f->startingDmxAddress = now.startAddr;
        if (now.startAddr != old.startAddr && f->activeProfile)
            f->activeProfile->setDMXAddress(now.startAddr.value_or(1));
        moved.emplace_back(f->id, old);
    }
    return moved;
}

QString faderText(double value, bool percent) {
    if (percent) return QString::number(int(value / 255 * 100)) + QLatin1Char('%');
    return QString::number(int(value));
}

bool percentPreference() {
    return preferences().value(QStringLiteral("percentage-option-prefs"), false).toBool();
}

// ---- channel sliders ----

ChannelSlidersTab::ChannelSlidersTab(ProviderContainer& container, const FixtureGroup& group,
                                     QObject* parent)
    : QObject(parent), _service(container.read(dmxOutputServiceProvider)), _group(group),
      _records(recordFixtureAddresses(group.fixtures)), _showPercent(percentPreference()) {
    // Faders start at what is output now; an earlier fixture at the same address wins.
    for (const auto& f : _group.fixtures) {
        if (!f || !f->activeProfile) continue;
        std::optional<QByteArray> bytes;
        if (f->universe) bytes = _service->getBuffer(*f->universe);
        for (const auto& ch : f->activeProfile->channels) {
            if (!ch.DMXAddress) continue;
            const int v = byteAt(bytes, *ch.DMXAddress);
            if (f->universe) _channelValues[*f->universe].try_emplace(*ch.DMXAddress, v);
            _sharedValues.try_emplace(ch.name, v);
        }
    }
    _sectionRows = new FaderRowsModel({"fixtureIndex", "title", "subtitle", "channels"}, this);
    _sharedRows = new FaderRowsModel(kFaderRoles, this);
    QList<QVariantMap> sections;
    for (int fi = 0; fi < int(_group.fixtures.size()); ++fi) {
        const auto& f = _group.fixtures[std::size_t(fi)];
        if (!f) continue;
        auto* rows = new FaderRowsModel(kFaderRoles, this);
        _channelRows[fi] = rows;
        sections.push_back({{"fixtureIndex", fi},
                            {"title", f->name},
                            {"subtitle", f->activeProfile ? f->activeProfile->name
                                                          : QStringLiteral("Not configured!")},
                            {"channels", QVariant::fromValue<QObject*>(rows)}});
    }
    _sectionRows->setRows(sections);
    refreshRows();
    connect(this, &ChannelSlidersTab::changed, this, &ChannelSlidersTab::refreshRows);
}

void ChannelSlidersTab::setShowPercent(bool on) {
    _showPercent = on;
    emit changed();
}

const FixtureProfileChannel* ChannelSlidersTab::channelOf(int fi, int ci) const {
    if (fi < 0 || fi >= int(_group.fixtures.size())) return nullptr;
    const auto& f = _group.fixtures[std::size_t(fi)];
    if (!f || !f->activeProfile || ci < 0 || ci >= int(f->activeProfile->channels.size()))
        return nullptr;
    return &f->activeProfile->channels[std::size_t(ci)];
}

void ChannelSlidersTab::updateFixtureChannel(const Fixture& f, const FixtureProfileChannel& ch,
                                             double value) {
    value = std::clamp(value, 0.0, 255.0);
    if (!ch.DMXAddress) return;
    if (f.universe) {
        auto u = _channelValues.find(*f.universe);
        if (u != _channelValues.end()) u->second[*ch.DMXAddress] = value;
    }
    _service->setDMXOnFixture(*ch.DMXAddress, int(value), f);
}

void ChannelSlidersTab::updateSharedChannel(const QString& name, double value) {
    value = std::clamp(value, 0.0, 255.0);
    _sharedValues[name] = value;
    for (const auto& f : _group.fixtures) {
        if (!f) continue;
        // The display follows the very channels the write reaches (same name matching), so
        // what the faders show is what goes out.
        if (f->universe) {
            auto u = _channelValues.find(*f->universe);
            if (u != _channelValues.end())
                for (int a : f->getDMXAddressesOfChannelWithName(name, false))
                    u->second[a] = value;
        }
        _service->setDMXByChannelNameOnFixture(name, int(value), *f, false);
    }
}

void ChannelSlidersTab::moveFixtureChannel(int fi, int ci, double value) {
    const FixtureProfileChannel* ch = channelOf(fi, ci);
    if (!ch) return;
    const Fixture& f = *_group.fixtures[std::size_t(fi)];
    {
        auto batch = _service->batch();
        updateFixtureChannel(f, *ch, value);
        _service->flush();
    }
    // Only the faders of this address show another value; a drag moves many times a second,
    // so the other rows are left as they are.
    if (f.universe && ch->DMXAddress) refreshLevels(*f.universe, *ch->DMXAddress);
}

void ChannelSlidersTab::stepFixtureChannel(int fi, int ci, int direction) {
    const double step = (_showPercent ? 2.55 : 1.0) * (direction < 0 ? -1 : 1);
    moveFixtureChannel(fi, ci, fixtureValue(fi, ci) + step);
}

void ChannelSlidersTab::moveSharedChannel(int ci, double value) {
    if (ci < 0 || ci >= int(_group.commonChannels.size())) return;
    {
        auto batch = _service->batch();
        updateSharedChannel(_group.commonChannels[std::size_t(ci)].name, value);
        _service->flush();
    }
    emit changed();
}

void ChannelSlidersTab::fixtureButton(int fi, int value) {
    if (fi < 0 || fi >= int(_group.fixtures.size())) return;
    const auto& f = _group.fixtures[std::size_t(fi)];
    if (!f || !f->activeProfile) return;
    {
        auto batch = _service->batch();
        for (const auto& ch : f->activeProfile->channels)
            updateFixtureChannel(*f, ch, value);
        _service->flush();
    }
    emit changed();
}

void ChannelSlidersTab::sharedButton(int value) {
    {
        auto batch = _service->batch();
        for (const auto& ch : _group.commonChannels)
            updateSharedChannel(ch.name, value);
        _service->flush();
    }
    emit changed();
}

void ChannelSlidersTab::followRows(const std::vector<FixtureSnapshot>& rows) {
    // Runs after the page moved the fixtures: compare with this tab's own records.
    std::map<std::int64_t, const FixtureSnapshot*> byId;
    for (const auto& r : rows)
        byId[r.localId] = &r;
    struct Move {
        const Fixture* fixture;
        FixtureAddressRecord old, now;
        std::map<QString, double> saved;
    };
    auto addressIn = [](const FixtureProfileChannel& ch, const FixtureAddressRecord& r) {
        return ch.channelNumber.value_or(1) + r.startAddr.value_or(1) - 1;
    };
    // Every moved fixture's values are read before any is taken away, so that two fixtures
    // sharing addresses keep theirs whichever moves first.
    std::vector<Move> moves;
    bool moved = false;
    for (const auto& f : _group.fixtures) {
        if (!f) continue;
        auto it = byId.find(f->id);
        if (it == byId.end()) continue;
        const FixtureAddressRecord old = _records[f->id];
        const FixtureAddressRecord now{it->second->startingDmxAddress, it->second->universe};
        if (now == old) continue;
        _records[f->id] = now;
        moved = true;
        if (!f->activeProfile) continue;
        Move m{f.get(), old, now, {}};
        if (old.universe)
            if (auto u = _channelValues.find(*old.universe); u != _channelValues.end())
                for (const auto& ch : f->activeProfile->channels)
                    if (auto v = u->second.find(addressIn(ch, old)); v != u->second.end())
                        m.saved[ch.name] = v->second;
        moves.push_back(std::move(m));
    }
    // An old address stays shown while a fixture of the group still sits on it.
    std::set<std::pair<int, int>> covered;
    for (const auto& f : _group.fixtures)
        if (f && f->universe && f->activeProfile)
            for (const auto& ch : f->activeProfile->channels)
                if (ch.DMXAddress) covered.insert({*f->universe, *ch.DMXAddress});
    for (const auto& m : moves) {
        if (!m.old.universe) continue;
        auto u = _channelValues.find(*m.old.universe);
        if (u == _channelValues.end()) continue;
        for (const auto& ch : m.fixture->activeProfile->channels) {
            const int a = addressIn(ch, m.old);
            if (!covered.count({*m.old.universe, a})) u->second.erase(a);
        }
        if (m.now.universe != m.old.universe && u->second.empty()) _channelValues.erase(u);
    }
    for (const auto& m : moves) {
        if (!m.now.universe) continue;
        // A fixture that had no universe had no faders on the wire yet: they start at what
        // is output there now, as they do when the tab opens.
        std::optional<QByteArray> bytes;
        if (!m.old.universe) bytes = _service->getBuffer(*m.now.universe);
        auto& newMap = _channelValues[*m.now.universe];
        for (const auto& ch : m.fixture->activeProfile->channels) {
            const int a = addressIn(ch, m.now);
            auto s = m.saved.find(ch.name);
            newMap[a] = s != m.saved.end() ? s->second : byteAt(bytes, a);
        }
    }
    if (moved) emit changed();
}

double ChannelSlidersTab::fixtureValue(int fi, int ci) const {
    const FixtureProfileChannel* ch = channelOf(fi, ci);
    const auto& f = channelOf(fi, ci) ? _group.fixtures[std::size_t(fi)] : nullptr;
    if (!ch || !f || !f->universe || !ch->DMXAddress) return 0;
    auto u = _channelValues.find(*f->universe);
    if (u == _channelValues.end()) return 0;
    auto v = u->second.find(*ch->DMXAddress);
    return v == u->second.end() ? 0 : v->second;
}

double ChannelSlidersTab::sharedValue(const QString& name) const {
    auto it = _sharedValues.find(name);
    return it == _sharedValues.end() ? 0 : it->second;
}

bool ChannelSlidersTab::showShared() const {
    return _group.fixtures.size() > 1 && !_group.commonChannels.empty();
}

namespace {
QString segmentNameAt(const FixtureProfileChannel& ch, double value) {
    return ch.hasSegments() ? ch.getSegmentName(int(value)) : QString();
}

QVariantMap channelItem(const FixtureProfileChannel& ch, int index, double value, bool percent) {
    QVariantList segments;
    if (ch.segments)
        for (const auto& seg : *ch.segments)
            segments.push_back(QVariantMap{{QStringLiteral("name"), seg.name},
                                           {QStringLiteral("start"), seg.start},
                                           {QStringLiteral("end"), seg.end}});
    return {{QStringLiteral("channelIndex"), index},
            {QStringLiteral("segmentList"), segments},
            {QStringLiteral("channelName"), ch.name},
            {QStringLiteral("level"), value},
            {QStringLiteral("levelText"), faderText(value, percent)},
            {QStringLiteral("segmentName"), segmentNameAt(ch, value)}};
}
} // namespace

QList<QVariantMap> ChannelSlidersTab::channelRows(int fi) const {
    QList<QVariantMap> out;
    const auto& f = _group.fixtures[std::size_t(fi)];
    if (f && f->activeProfile)
        for (int ci = 0; ci < int(f->activeProfile->channels.size()); ++ci)
            out.push_back(channelItem(f->activeProfile->channels[std::size_t(ci)], ci,
                                      fixtureValue(fi, ci), _showPercent));
    return out;
}

QList<QVariantMap> ChannelSlidersTab::sharedRows() const {
    QList<QVariantMap> out;
    if (!showShared()) return out;
    for (int ci = 0; ci < int(_group.commonChannels.size()); ++ci) {
        const auto& ch = _group.commonChannels[std::size_t(ci)];
        out.push_back(channelItem(ch, ci, sharedValue(ch.name), _showPercent));
    }
    return out;
}

void ChannelSlidersTab::refreshRows() {
    _sharedRows->setRows(sharedRows());
    for (const auto& [fi, rows] : _channelRows)
        rows->setRows(channelRows(fi));
}

void ChannelSlidersTab::refreshLevels(int universe, int address) {
    for (const auto& [fi, rows] : _channelRows) {
        const auto& f = _group.fixtures[std::size_t(fi)];
        if (!f || !f->activeProfile || f->universe != universe) continue;
        const auto& channels = f->activeProfile->channels;
        for (int ci = 0; ci < int(channels.size()); ++ci) {
            const auto& ch = channels[std::size_t(ci)];
            if (ch.DMXAddress != address) continue;
            const double value = fixtureValue(fi, ci);
            rows->setValues(ci, {{kLevelRole, value},
                                 {kLevelTextRole, faderText(value, _showPercent)},
                                 {kSegmentNameRole, segmentNameAt(ch, value)}});
        }
    }
}

QVariantList ChannelSlidersTab::sections() const {
    QVariantList out;
    for (QVariantMap section : _sectionRows->rows()) {
        QVariantList channels;
        if (auto* rows = qobject_cast<FaderRowsModel*>(section.value("channels").value<QObject*>()))
            for (const QVariantMap& r : rows->rows())
                channels.push_back(r);
        section.insert("channels", channels);
        out.push_back(section);
    }
    return out;
}

QVariantList ChannelSlidersTab::sharedChannels() const {
    QVariantList out;
    for (const QVariantMap& r : _sharedRows->rows())
        out.push_back(r);
    return out;
}

// ---- colour wheel ----

ColourWheelPicker::ColourWheelPicker(Rgb8 initial, QObject* parent)
    : QObject(parent), _hsl(rgbToHsl(initial)) {}

std::vector<KLColorSwatch> ColourWheelPicker::swatches() const {
    std::vector<KLColorSwatch> out;
    for (const ColorPalette& p : _palettes)
        out.insert(out.end(), p.swatches.begin(), p.swatches.end());
    return out;
}

QColor ColourWheelPicker::colour() const {
    const Rgb8 c = rgb();
    return QColor(c.r, c.g, c.b);
}

QVariantList ColourWheelPicker::palette() const {
    QVariantList out;
    for (const KLColorSwatch& c : swatches())
        out.push_back(c.color());
    return out;
}

void ColourWheelPicker::notify() {
    emit changed();
    if (!_hueInput && onChanged) onChanged(_hsl.hue, _hsl.saturation, _hsl.lightness);
}

void ColourWheelPicker::setHue(double h) {
    _hsl.hue = std::clamp(h, 0.0, 360.0);
    notify();
}
void ColourWheelPicker::setSaturation(double s) {
    _hsl.saturation = std::clamp(s, 0.0, 1.0);
    notify();
}
void ColourWheelPicker::setLightness(double l) {
    _hsl.lightness = std::clamp(l, 0.0, 1.0);
    notify();
}

void ColourWheelPicker::touchRing(double x, double y, double w, double h) {
    setHue(ringHueAt(x, y, w, h));
}
void ColourWheelPicker::touchLightness(double x, double width) {
    setLightness(sliderValueAt(x, width));
}
void ColourWheelPicker::touchSaturation(double x, double width) {
    setSaturation(sliderValueAt(x, width));
}

void ColourWheelPicker::grouped(const std::function<void()>& steps) {
    if (groupChanges)
        groupChanges(steps);
    else
        steps();
}

void ColourWheelPicker::applyHex(const QString& entry) {
    const auto c = rgbOfHex(normaliseHexEntry(entry));
    if (!c) return; // not hexadecimal: the keypad offers no such keys
    const Hsl hsl = rgbToHsl(*c);
    grouped([&] {
        setHue(hsl.hue);
        setSaturation(hsl.saturation);
        setLightness(hsl.lightness);
    });
}

void ColourWheelPicker::tapSwatch(int index) {
    const std::vector<KLColorSwatch> all = swatches();
    if (index < 0 || index >= int(all.size())) return;
    const QColor c = all[std::size_t(index)].color();
    const Hsl hsl = rgbToHsl(Rgb8{c.red(), c.green(), c.blue()});
    grouped([&] {
        setLightness(hsl.lightness);
        setSaturation(hsl.saturation);
        setHue(hsl.hue);
    });
}

void ColourWheelPicker::setHueInput(double hue) {
    _hueInput = true;
    setHue(wrapHue(hue));
    _hueInput = false;
}

// ---- colour tab ----

ColourTab::ColourTab(ProviderContainer& container, const FixtureGroup& group, QObject* parent)
    : QObject(parent), _service(container.read(dmxOutputServiceProvider)), _group(group),
      _showPercent(percentPreference()) {
    for (const char* name : {"red", "blue", "green", "amber", "white", "uv", "lime", "cyan",
                             "warm white", "magenta", "yellow", "intensity", "pan", "tilt"})
        _addresses[QString::fromLatin1(name)] =
            _group.getDMXAddressesOfChannelsWithName(QString::fromLatin1(name), true);
    ColorChannelMode mode = ColorChannelMode::none;
    if (!_group.fixtures.empty() && _group.fixtures.front() &&
        _group.fixtures.front()->activeProfile) {
        const auto& p = *_group.fixtures.front()->activeProfile;
        mode = colorChannelModeFromString(p.colorChannelMode);
        if (mode == ColorChannelMode::none) mode = colorChannelModeFromChannels(p.channels);
    }
    _mode = storageString(mode);
    _picker = new ColourWheelPicker({31, 140, 249}, this);
    _picker->onChanged = [this](double h, double s, double l) { handleColourChange(h, s, l); };
    // A swatch sets lightness, saturation and hue one after the other: from yellow at
    // lightness 0, a red swatch passes through full yellow. One batch sends only the red.
    _picker->groupChanges = [this](const std::function<void()>& steps) {
        auto batch = _service->batch();
        steps();
    };
}

void ColourTab::setShowPercent(bool on) {
    _showPercent = on;
    emit changed();
}

int ColourTab::snapshotAt(const QString& name) const {
    const auto& list = _addresses.at(name);
    if (list.empty() || list.front() < 1 || list.front() > 512) return 0;
    return _snapshot[std::size_t(list.front() - 1)];
}

void ColourTab::open() {
    if (_opened) return;
    _opened = true;
    if (!_group.fixtures.empty() && _group.fixtures.front() && _group.fixtures.front()->universe)
        if (auto bytes = _service->getBuffer(*_group.fixtures.front()->universe))
            for (int i = 0; i < 512 && i < bytes->size(); ++i)
                _snapshot[std::size_t(i)] = int(uchar(bytes->at(i)));
    auto batch = _service->batch();
    if (hasDimmer()) {
        int v = snapshotAt(QStringLiteral("intensity"));
        if (v == 0) v = 128;
        _dimmer = v;
        for (const auto& f : _group.fixtures)
            if (f) _service->setDMXByChannelNameOnFixture(QStringLiteral("intensity"), v, *f, true);
    }
    if (wheelOffered()) {
        Rgb8 c{snapshotAt(QStringLiteral("red")), snapshotAt(QStringLiteral("green")),
               snapshotAt(QStringLiteral("blue"))};
        if (c == Rgb8{}) c = {31, 140, 249};
        const Hsl hsl = rgbToHsl(c);
        _picker->onChanged = nullptr;
        _picker->setHue(hsl.hue);
        _picker->setSaturation(hsl.saturation);
        _picker->setLightness(hsl.lightness);
        _picker->onChanged = [this](double h, double s, double l) { handleColourChange(h, s, l); };
        handleColourChange(hsl.hue, hsl.saturation, hsl.lightness);
    }
    _service->flush();
    emit changed();
}

void ColourTab::handleColourChange(double hue, double saturation, double lightness) {
    auto batch = _service->batch();
    for (const auto& f : _group.fixtures)
        if (f) _service->setColorDMXOnFixture(*f, hue, saturation, lightness);
    _service->flush();
}

void ColourTab::moveDimmer(double value) {
    _dimmer = std::clamp(value, 0.0, 255.0);
    {
        auto batch = _service->batch();
        for (const auto& f : _group.fixtures)
            if (f)
                _service->setDMXByChannelNameOnFixture(QStringLiteral("intensity"), int(_dimmer),
                                                       *f, true);
        _service->flush();
    }
    emit changed();
}

// ---- pan and tilt ----

PanTiltTab::PanTiltTab(ProviderContainer& container, const FixtureGroup& group, QObject* parent)
    : QObject(parent), _service(container.read(dmxOutputServiceProvider)), _group(group) {
    _panAddresses = _group.getDMXAddressesOfChannelsWithName(QStringLiteral("pan"), false);
    _tiltAddresses = _group.getDMXAddressesOfChannelsWithName(QStringLiteral("tilt"), false);
    _offered = !_panAddresses.empty() && !_tiltAddresses.empty();
}

double PanTiltTab::padSize(double screenWidth) {
    return PadGeometry::forScreenWidth(screenWidth).size;
}

void PanTiltTab::open() {
    if (!_offered) return;
    std::optional<QByteArray> bytes;
    const FixturePtr first = _group.fixtures.empty() ? nullptr : _group.fixtures.front();
    if (first && first->universe) bytes = _service->getBuffer(*first->universe);
    // The first pan and tilt addresses may belong to a later fixture; the bytes are still
    // those of the first fixture's universe.
    const int pan = byteAt(bytes, _panAddresses.front());
    const int tilt = byteAt(bytes, _tiltAddresses.front());
    // The values read go out as they are; the dot only shows where they stand (divisor 127:
    // 255 sits a little beyond the edge).
    _position = {1 - tilt / 127.0, 1 - pan / 127.0};
    send(pan, tilt);
}

void PanTiltTab::touch(double x, double y, double screenWidth) {
    if (!_offered) return;
    _position = padCoordinatesAt(PadGeometry::forScreenWidth(screenWidth), x, y);
    send(padCoarseValue(_position.horizontal), padCoarseValue(_position.vertical));
}

void PanTiltTab::reset() {
    if (!_offered) return;
    _position = {0, 0};
    send(128, 128);
}

void PanTiltTab::send(int pan, int tilt) {
    _pan = pan;
    _tilt = tilt;
    {
        auto batch = _service->batch();
        for (const auto& [name, value] :
             {std::pair{QStringLiteral("pan"), pan}, std::pair{QStringLiteral("tilt"), tilt}})
            for (const auto& f : _group.fixtures)
                if (f) _service->setDMXByChannelNameOnFixture(name, value, *f, false);
        _service->flush();
    }
    emit changed();
}

QString PanTiltTab::dotText() const {
    return QStringLiteral("(%1,%2)").arg(_tilt).arg(_pan);
}

// ---- the page ----

PatchInteractionState::PatchInteractionState(ProviderContainer& container, FixtureGroup group,
                                             QObject* parent)
    : QObject(parent), _container(container), _group(std::move(group)),
      _records(recordFixtureAddresses(_group.fixtures)) {
    _hasRed = !_group.getDMXAddressesOfChannelsWithName(QStringLiteral("red"), true).empty();
    _hasPan = !_group.getDMXAddressesOfChannelsWithName(QStringLiteral("pan"), false).empty();
    setTab(0);
}

void PatchInteractionState::checkLegacyPlayback() {
    checkBoundLegacyNodes(this, _group, kDarkPurple);
}

void PatchInteractionState::setTab(int tab) {
    if (tab < 0 || tab > 2 || tab == _tab) return;
    _tab = tab;
    // The content shown so far is taken down when the page hears of the change; its holder
    // goes after that, so no binding of the old content sees it vanish.
    QObject* old[] = {_sliders, _colour, _panTilt};
    _sliders = nullptr;
    _colour = nullptr;
    _panTilt = nullptr;
    if (tab == 0) _sliders = new ChannelSlidersTab(_container, _group, this);
    if (tab == 1) _colour = new ColourTab(_container, _group, this);
    if (tab == 2) _panTilt = new PanTiltTab(_container, _group, this);
    emit tabChanged();
    for (QObject* o : old)
        if (o) o->deleteLater();
}

void PatchInteractionState::setFixtureRows(const std::vector<FixtureSnapshot>& rows) {
    followFixtureRows(_group.fixtures, rows, _records);
    if (_sliders) _sliders->followRows(rows);
}

} // namespace kl
