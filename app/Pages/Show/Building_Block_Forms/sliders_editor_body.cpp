/*
 * Holds a scene's faders and plays their moves on the target fixtures. One of the open methods
 * loads channels and starting values, then firstShown starts the preview once. _included holds the
 * scene's channels in order, _values their integer values and _faders the positions shown, all
 * under the same keys. moveFader, whiteOut and blackOut change these first, then send levels
 * through the preview, flush it and rebuild the rows. sceneUpdates reads the result back from
 * _included and _values.
 */
#include "Pages/Show/Building_Block_Forms/sliders_editor_body.h"

#include "Controllers/Helpers/preferences.h"
#include "Models/Data/fixture_group.h"
#include "Providers/network/fixture_dmx_service.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace kl {

// Spaces inside the name are kept, so "Red  Fine" with two spaces and "Red Fine" are different
// keys, although sliderDisplayName shows them alike.
QString sliderChannelKey(const QString& name) {
    return name.trimmed().toLower();
}

QString sliderDisplayName(const QString& name) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QStringList words = name.trimmed().split(spaces, Qt::SkipEmptyParts);
    for (QString& w : words)
        w = w.left(1).toUpper() + w.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

namespace {
bool percentPreference() {
    return preferences().value(QStringLiteral("percentage-option-prefs"), false).toBool();
}

FixtureProfileChannel channelFromUpdate(const ChannelValueUpdateData& u) {
    FixtureProfileChannel c;
    c.name = u.channelName;
    c.lastValue = u.value;
    c.DMXAddress = u.channelAddress;
    return c;
}

bool hasKey(const std::vector<FixtureProfileChannel>& list, const QString& key) {
    return std::any_of(list.begin(), list.end(),
                       [&](const auto& c) { return sliderChannelKey(c.name) == key; });
}
} // namespace

// A null preview is replaced by a default one, so the other methods use _preview without a null
// check. The names listed here must match the map keys written in rebuildRows.
SlidersEditorBody::SlidersEditorBody(std::unique_ptr<EditorPreview> preview, QObject* parent)
    : QObject(parent), _preview(preview ? std::move(preview) : std::make_unique<EditorPreview>()),
      _rows(std::make_unique<FaderRowsModel>(
          QList<QByteArray>{"key", "name", "value", "included", "segmentName", "segments"})) {}

SlidersEditorBody::~SlidersEditorBody() = default;

// A key already present keeps its place, since this order is the order sceneUpdates returns.
void SlidersEditorBody::include(const QString& key) {
    if (std::find(_included.begin(), _included.end(), key) == _included.end())
        _included.push_back(key);
}

void SlidersEditorBody::openFrame(const std::vector<FixturePtr>& fixtures, const Effect& effect) {
    // Updates that share a key merge: "Red" at 10 followed by "red" at 20 leaves one included
    // channel with the value 20.
    for (const auto& u : effect.channelUpdates) {
        const QString key = sliderChannelKey(u.channelName);
        include(key);
        _values[key] = u.value;
    }
    _targets = fixtures;
    _channels = buildUniqueChannelListFromFixtureList(fixtures);
    // Scene channels the fixtures lack keep a fader, after the fixtures' own.
    std::vector<FixtureProfileChannel> extra;
    for (const auto& u : effect.channelUpdates) {
        const QString key = sliderChannelKey(u.channelName);
        if (!hasKey(_channels, key) && !hasKey(extra, key)) extra.push_back(channelFromUpdate(u));
    }
    _channels.insert(_channels.end(), extra.begin(), extra.end());
    // A copy is kept because the preview begins later, in firstShown.
    _startEffect = effect;
    _startPreview = true;
    rebuildRows();
}

void SlidersEditorBody::openPreset(const std::vector<FixturePtr>& fixtures, const Effect& effect) {
    // The preset's channels go in before the fixtures' so that its faders come first; a fixture
    // channel with the same key adds no second one.
    for (const auto& u : effect.channelUpdates) {
        const QString key = sliderChannelKey(u.channelName);
        include(key);
        _values[key] = u.value;
        if (!hasKey(_channels, key)) _channels.push_back(channelFromUpdate(u));
    }
    for (const auto& c : buildUniqueChannelListFromFixtureList(fixtures))
        if (!hasKey(_channels, sliderChannelKey(c.name))) _channels.push_back(c);
    // With no targets and no preview to start, later fader moves change the scene but address no
    // fixture.
    _targets.clear();
    _startPreview = false;
    rebuildRows();
}

void SlidersEditorBody::openNew(const std::vector<FixturePtr>& fixtures) {
    _targets = fixtures;
    _channels = buildUniqueChannelListFromFixtureList(fixtures);
    _startEffect.reset();
    _startPreview = true;
    rebuildRows();
}

void SlidersEditorBody::selectTargets(const std::vector<FixturePtr>& targets,
                                      std::vector<FixtureProfileChannel> channels) {
    // The preview ends on the old targets before they are replaced, then begins on the new ones if
    // there are any. _values and _faders are untouched, so a channel found on both sets keeps its
    // position.
    _preview->end();
    _targets = targets;
    _channels = std::move(channels);
    _startEffect.reset();
    _startPreview = true;
    if (!_targets.empty()) _preview->begin(_targets);
    rebuildRows();
}

void SlidersEditorBody::firstShown() {
    if (_shown) return;
    _shown = true;
    const bool p = percentPreference();
    if (p != _percent) {
        _percent = p;
        emit changed();
    }
    // A null effect means there is no starting scene to write, as after openNew.
    if (_startPreview) _preview->begin(_targets, _startEffect ? &*_startEffect : nullptr);
}

ChannelUpdates SlidersEditorBody::sceneUpdates() const {
    ChannelUpdates out;
    for (const QString& key : _included) {
        const auto it = _values.find(key);
        // The names returned are the keys, so a channel called "Red" comes back as "red". An
        // included key with no stored value counts as 0.
        out.emplace_back(key, it == _values.end() ? 0 : it->second);
    }
    return out;
}

QString SlidersEditorBody::segmentName(const FixtureProfileChannel& c, double value) const {
    if (!c.segments) return {};
    // The fraction is dropped and both ends of a segment count as inside: with segments 0 to 9 and
    // 10 to 19, a value of 9.6 falls in the first. Where segments overlap, the first in the list
    // wins.
    const int v = static_cast<int>(value);
    for (const auto& s : *c.segments)
        if (v >= s.start && v <= s.end) return s.name;
    return {};
}

void SlidersEditorBody::rebuildRows() {
    QList<QVariantMap> rows;
    // One fader per key, in list order.
    std::vector<QString> seen;
    for (const auto& c : _channels) {
        const QString key = sliderChannelKey(c.name);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
        double value = 0;
        // The position already shown wins over the scene's value, and 0 is the last resort. A
        // scene with red at 200 first shows 200; after a move to 90, rebuilding shows 90.
        if (const auto f = _faders.find(key); f != _faders.end())
            value = f->second;
        else if (const auto v = _values.find(key); v != _values.end())
            value = v->second;
        // setIncluded later reads this entry, so switching on an untouched channel takes the value
        // the user sees.
        _faders[key] = value; // stored on first display
        QVariantList segments;
        if (c.segments)
            for (const auto& s : *c.segments)
                segments.append(QVariantMap{{QStringLiteral("name"), s.name},
                                            {QStringLiteral("start"), s.start},
                                            {QStringLiteral("end"), s.end}});
        const bool included = std::find(_included.begin(), _included.end(), key) != _included.end();
        rows.append({{QStringLiteral("key"), key},
                     {QStringLiteral("name"), sliderDisplayName(c.name)},
                     {QStringLiteral("value"), value},
                     {QStringLiteral("included"), included},
                     {QStringLiteral("segmentName"), segmentName(c, value)},
                     {QStringLiteral("segments"), segments}});
    }
    _rows->setRows(rows);
    emit changed();
}

void SlidersEditorBody::moveFader(int index, double value) {
    const auto& rows = _rows->rows();
    // lround has no defined result for NaN or infinity, so such values stop here with the bad
    // indexes.
    if (index < 0 || index >= rows.size() || !std::isfinite(value)) return;
    // The index counts rows, not _channels, because rebuildRows skips repeated keys. The key is
    // copied out since the rows are replaced at the end.
    const QString key = rows[index].value(QStringLiteral("key")).toString();
    const int n = static_cast<int>(std::lround(value));
    include(key);
    _edited = true;
    _values[key] = n;
    _faders[key] = n;
    if (auto* out = _preview->out()) {
        // The batch lives until the end of this block, so it is closed before the flush below.
        auto batch = out->batch();
        for (const auto& f : _targets)
            if (f) out->setDMXByChannelNameOnFixture(key, n, *f, false);
    }
    _preview->flush();
    rebuildRows();
}

void SlidersEditorBody::setIncluded(int index, bool on) {
    const auto& rows = _rows->rows();
    if (index < 0 || index >= rows.size()) return;
    const QString key = rows[index].value(QStringLiteral("key")).toString();
    _edited = true;
    const auto f = _faders.find(key);
    // Takes over the fader's position whether the channel is switched on or off. Nothing is sent
    // to the fixtures here; only the scene changes.
    _values[key] = f == _faders.end() ? 0 : static_cast<int>(f->second);
    // A channel switched off and on again moves to the end: from red, green, blue, toggling red
    // twice gives green, blue, red.
    if (on)
        include(key);
    else
        _included.erase(std::remove(_included.begin(), _included.end(), key), _included.end());
    rebuildRows();
}

// Channels already included keep their places and the rest follow in _channels order. The rows are
// not rebuilt here; callers do that after sending the levels.
void SlidersEditorBody::allChannels(int value) {
    _edited = true;
    for (const auto& c : _channels) {
        const QString key = sliderChannelKey(c.name);
        include(key);
        _values[key] = value;
        _faders[key] = value;
    }
}

void SlidersEditorBody::whiteOut() {
    allChannels(255);
    if (auto* out = _preview->out()) {
        auto batch = out->batch();
        for (const auto& f : _targets) {
            if (!f || !f->activeProfile) continue;
            // Goes through the fixture's own profile by DMX address, not through the fader list by
            // name, so a profile channel without a fader is raised too. Channels with no address
            // are skipped.
            for (const auto& c : f->activeProfile->channels)
                if (c.DMXAddress) out->setDMXOnFixture(*c.DMXAddress, 255, *f);
        }
    }
    _preview->flush();
    rebuildRows();
}

void SlidersEditorBody::blackOut() {
    // Every channel becomes part of the scene at 0; the scene is not emptied, and sceneUpdates
    // then returns all of them.
    allChannels(0);
    if (auto* out = _preview->out()) {
        auto batch = out->batch();
        for (const auto& f : _targets)
            if (f && f->universe) out->blackoutUniverse(*f->universe);
    }
    _preview->flush();
    rebuildRows();
}

} // namespace kl
