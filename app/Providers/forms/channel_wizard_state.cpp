/*
 * Lets the user edit one channel and try it on the fixture. An edit changes the working copy, runs
 * the segment check and writes the whole channel to the form; the form's changed signal then
 * returns to takeFormChannel(), which ignores a channel equal to the working copy. Errors are read
 * back from the form, not from the working copy. The test slider takes a separate path straight to
 * the DMX output and never touches the form.
 */
#include "Providers/forms/channel_wizard_state.h"

#include "Providers/forms/fixture_profile_form.h"
#include "Providers/forms/profile_checks.h"
#include "Providers/network/dmx_output_provider.h"
#include "Views/Widgets/number_pad.h"

#include <QPointer>
#include <algorithm>

namespace kl {

QStringList channelNameSuggestions(const QStringList& names, const QString& typed) {
    if (names.isEmpty()) return {};
    if (typed.isEmpty()) return names;
    // Matches anywhere in the name, not just at its start: "im" finds both "Dimmer" and "Shimmer".
    // The order of the names is kept.
    const QString t = typed.toLower();
    QStringList out;
    for (const auto& n : names)
        if (n.toLower().contains(t)) out << n;
    return out;
}

FixtureProfileChannelWizardState::FixtureProfileChannelWizardState(
    FixtureProfileChannel channel, int position, std::shared_ptr<FixtureProfileFormNotifier> form,
    std::shared_ptr<DmxOutput> output, std::function<ChannelTestTarget()> testTarget, bool readOnly,
    QObject* parent)
    : QObject(parent), _channel(std::move(channel)), _position(position), _form(std::move(form)),
      _output(std::move(output)), _testTarget(std::move(testTarget)), _readOnly(readOnly) {
    // The editing methods dereference segments without a check, so the working copy must hold a
    // list, even an empty one. takeFormChannel() keeps the same rule.
    if (!_channel.segments) _channel.segments = std::vector<FixtureProfileChannelSegment>{};
    _shownError = errorText();
    connect(_form.get(), &FixtureProfileFormNotifier::changed, this, [this] {
        // The working copy is refreshed before any signal goes out, so views that react to
        // formChanged() read current data. errorChanged() is sent only when the text differs from
        // the last one announced.
        takeFormChannel();
        emit formChanged();
        const QString e = errorText();
        if (e != _shownError) {
            _shownError = e;
            emit errorChanged();
        }
    });
}

FixtureProfileChannelWizardState::~FixtureProfileChannelWizardState() {
    if (_output) _output->releaseSource(DmxSource::test);
}

QVariantList FixtureProfileChannelWizardState::segments() const {
    QVariantList out;
    if (!_channel.segments) return out;
    for (const auto& s : *_channel.segments)
        out << QVariantMap{{"name", s.name}, {"start", s.start}, {"end", s.end}};
    return out;
}

// Worked out anew on each call because the form can shrink while a card still waits for deletion:
// after one of four channels is removed, the card at position 3 gets -1 and no longer writes.
int FixtureProfileChannelWizardState::formIndex() const {
    return _position >= 0 && _position < _form->channelCount() ? _position : -1;
}

void FixtureProfileChannelWizardState::takeFormChannel() {
    const int i = formIndex();
    if (i < 0) return;
    FixtureProfileChannel fresh = _form->profile()->channels[std::size_t(i)];
    if (!fresh.segments) fresh.segments = std::vector<FixtureProfileChannelSegment>{};
    if (fresh.sameFields(_channel)) return;
    const bool named = fresh.name != _channel.name || fresh.channelNumber != _channel.channelNumber;
    // Taken before the move below, since segments() reads _channel. The signals follow the
    // assignment so that their receivers see the new channel.
    const QVariantList before = segments();
    _channel = std::move(fresh);
    if (named) emit nameChanged();
    if (segments() != before) emit segmentsChanged();
}

QString FixtureProfileChannelWizardState::errorText() const {
    const int i = formIndex();
    if (i < 0) return {};
    return channelErrorMessage(_form->profile()->channels[std::size_t(i)]);
}

bool FixtureProfileChannelWizardState::isLastChannel() const {
    return _position == _form->channelCount() - 1;
}

void FixtureProfileChannelWizardState::setChannelNames(const QStringList& names) {
    if (names == _channelNames) return;
    _channelNames = names;
    emit channelNamesChanged();
}

void FixtureProfileChannelWizardState::setName(const QString& name) {
    // Returning on an equal name keeps a text field that echoes its value from starting another
    // form write.
    if (_readOnly || name == _channel.name) return;
    _channel.name = name;
    emit nameChanged();
    updateChannelOnProfile();
}

void FixtureProfileChannelWizardState::addSegment() {
    if (_readOnly || !_form->hasProfile()) return;
    auto& list = *_channel.segments;
    FixtureProfileChannelSegment s;
    if (list.empty()) {
        s.start = 0;
        s.end = 255;
    } else {
        // The new segment follows the last one in the list, not the highest end. An end of 99
        // gives 100 to 101; an end of 254 or 255 gives 255 to 255, as both limits are capped.
        const int e = list.back().end;
        s.start = std::min(e + 1, 255);
        s.end = std::min(e + 2, 255);
    }
    list.push_back(s);
    emit segmentsChanged();
    segmentChange();
    // Sent after segmentChange(), which opens the list, so the view scrolls with the segments
    // already showing.
    emit scrollRequested(scrollOffset());
}

void FixtureProfileChannelWizardState::removeSegment(int position) {
    if (_readOnly || !_form->hasProfile()) return;
    auto& list = *_channel.segments;
    if (position < 0 || position >= int(list.size())) return;
    list.erase(list.begin() + position);
    emit segmentsChanged();
    segmentChange();
}

void FixtureProfileChannelWizardState::setSegmentName(int position, const QString& name) {
    if (_readOnly) return;
    auto& list = *_channel.segments;
    if (position < 0 || position >= int(list.size()) || list[std::size_t(position)].name == name)
        return;
    // No segmentsChanged() is emitted here, unlike for a change of start or end.
    list[std::size_t(position)].name = name;
    // The name takes no part in the segment check; the form keeps it for the save.
    const int i = formIndex();
    if (i >= 0) _form->updateChannel(i, _channel);
}

void FixtureProfileChannelWizardState::updateSegment(int position,
                                                     const FixtureProfileChannelSegment& s) {
    auto& list = *_channel.segments;
    if (position < 0 || position >= int(list.size())) return;
    list[std::size_t(position)] = s;
    emit segmentsChanged();
    // Without a profile the change stays in the working copy only.
    if (_form->hasProfile()) updateChannelOnProfile();
}

void FixtureProfileChannelWizardState::setSegmentStart(int position, int value) {
    if (_readOnly || position < 0 || position >= segmentCount()) return;
    auto s = (*_channel.segments)[std::size_t(position)];
    // Only the byte range is enforced: 300 becomes 255. A start above the end is stored as it is,
    // and the segment check runs when the channel is written to the form.
    s.start = std::clamp(value, 0, 255);
    updateSegment(position, s);
}

void FixtureProfileChannelWizardState::setSegmentEnd(int position, int value) {
    if (_readOnly || position < 0 || position >= segmentCount()) return;
    auto s = (*_channel.segments)[std::size_t(position)];
    s.end = std::clamp(value, 0, 255);
    updateSegment(position, s);
}

void FixtureProfileChannelWizardState::openStartPad(QObject* context, int position) {
    if (_readOnly || position < 0 || position >= segmentCount()) return;
    QPointer<FixtureProfileChannelWizardState> self(this);
    NumberPadBottomDrawer pad(
        [self, position](double v) {
            if (self) self->setSegmentStart(position, int(v));
        },
        QStringLiteral("Set Starting DMX"), (*_channel.segments)[std::size_t(position)].start);
    pad.isDouble = false;
    pad.min = 0;
    pad.max = 255;
    QPointer<QObject> ctx(context);
    // Both pads refer to the segment by position, so the pad being opened checks the position
    // again and reads the value afresh. The weak pointers cover a card or context that is gone by
    // then.
    pad.next = [self, ctx, position] {
        if (self && ctx) self->openEndPad(ctx, position);
    };
    showNumberPad(context, std::move(pad));
}

void FixtureProfileChannelWizardState::openEndPad(QObject* context, int position) {
    if (_readOnly || position < 0 || position >= segmentCount()) return;
    QPointer<FixtureProfileChannelWizardState> self(this);
    NumberPadBottomDrawer pad(
        [self, position](double v) {
            if (self) self->setSegmentEnd(position, int(v));
        },
        QStringLiteral("Set End DMX"), (*_channel.segments)[std::size_t(position)].end);
    pad.isDouble = false;
    pad.min = 0;
    pad.max = 255;
    QPointer<QObject> ctx(context);
    pad.previous = [self, ctx, position] {
        if (self && ctx) self->openStartPad(ctx, position);
    };
    showNumberPad(context, std::move(pad));
}

void FixtureProfileChannelWizardState::toggleSegmentList() {
    _segmentsOpen = !_segmentsOpen;
    emit segmentsOpenChanged();
    if (_segmentsOpen) emit scrollRequested(scrollOffset());
}

// Works on a read-only card too, since it changes no profile data.
void FixtureProfileChannelWizardState::moveTestSlider(double value) {
    _testValue = std::clamp(value, 0.0, 255.0);
    emit testValueChanged();
    if (!_output) return;
    const ChannelTestTarget t = _testTarget ? _testTarget() : ChannelTestTarget{};
    // A channel beyond 512 is refused (and logged) by the output itself.
    _output->setValue(DmxSource::test, t.universe, t.startAddress + channelNumber() - 1,
                      int(_testValue));
    _output->flush();
}

void FixtureProfileChannelWizardState::deleteChannel() {
    if (_readOnly || !_form->hasProfile()) return;
    const int i = formIndex();
    // Removing the channel can make the channel list replace all its cards, this one included, so
    // nothing may follow that relies on the card's place.
    if (i >= 0) _form->removeChannel(i);
}

double FixtureProfileChannelWizardState::scrollOffset() const {
    if (!_form->hasProfile()) return 0;
    // Position 0 gives 250 and position 3 gives 850.
    return formIndex() * 200.0 + 250.0;
}

// Used when a segment is added or removed, so that the user sees the result even if the list was
// closed.
void FixtureProfileChannelWizardState::segmentChange() {
    updateChannelOnProfile();
    if (!_segmentsOpen) {
        _segmentsOpen = true;
        emit segmentsOpenChanged();
    }
}

void FixtureProfileChannelWizardState::validateSegments() {
    const auto failures = checkChannelSegments(_channel);
    if (failures.empty())
        _channel.segmentError.reset();
    else
        _channel.segmentError =
            channelErrorRecord(failures.back().message, failures.back().segment);
}

void FixtureProfileChannelWizardState::updateChannelOnProfile() {
    const int i = formIndex();
    if (i < 0) return;
    // The check must come before the write: it stores its result in _channel, and errorText() sees
    // it only through the form's copy.
    validateSegments();
    _form->updateChannel(i, _channel);
}

} // namespace kl
