/*
 * Edits one fixture profile in memory and offers the form through a provider family. The channel
 * edits share one path: test that a profile is present, copy its channel list, change the copy and
 * give it to replaceChannels, which builds a new profile and emits changed. Because the work is
 * done on a copy, listeners see a finished list and not one halfway through renumbering.
 */
#include "Providers/forms/fixture_profile_form.h"

#include "Providers/forms/profile_checks.h"
#include "Providers/profiles/fixture_profile_providers.h"

namespace kl {

FixtureProfileFormNotifier::FixtureProfileFormNotifier(std::optional<FixtureProfile> initial,
                                                       QObject* parent)
    : QObject(parent), _profile(std::move(initial)) {}

void FixtureProfileFormNotifier::setProfile(std::optional<FixtureProfile> profile) {
    _profile = std::move(profile);
    emit changed();
}

// Dereferences the profile without a test, so a caller must have made sure that one is present.
void FixtureProfileFormNotifier::replaceChannels(std::vector<FixtureProfileChannel> channels) {
    FixtureProfileUpdate u;
    u.channels = std::move(channels);
    _profile = _profile->cloneWithUpdate(u);
    emit changed();
}

void FixtureProfileFormNotifier::addChannel(const FixtureProfileChannel& channel) {
    if (!_profile) return;
    auto channels = _profile->channels;
    channels.push_back(channel);
    replaceChannels(std::move(channels));
}

void FixtureProfileFormNotifier::removeChannel(int index) {
    if (!_profile || index < 0 || index >= channelCount()) return;
    auto channels = _profile->channels;
    channels.erase(channels.begin() + index);
    // Starts at the gap, so the channels in front of it keep their numbers and addresses.
    for (std::size_t i = std::size_t(index); i < channels.size(); ++i) {
        auto& c = channels[i];
        // After the erase, the channel now at i stood at i + 1, so its 1-based position was i + 2;
        // that stands in for a missing number. Removing index 1 from channels 1, 2, 3 leaves the
        // last one at i = 1: old number 3, new number 2.
        const int oldNumber = c.channelNumber.value_or(int(i) + 2);
        c.channelNumber = int(i) + 1;
        // Shifts the address by the same step as the number instead of setting it to the number,
        // so a distance between them survives: number 3 at address 13 becomes number 2 at address
        // 12.
        if (c.DMXAddress) *c.DMXAddress -= oldNumber - *c.channelNumber;
    }
    replaceChannels(std::move(channels));
}

void FixtureProfileFormNotifier::updateChannel(int index, const FixtureProfileChannel& channel) {
    if (!_profile || index < 0 || index >= channelCount()) return;
    auto channels = _profile->channels;
    channels[std::size_t(index)] = channel;
    replaceChannels(std::move(channels));
}

void FixtureProfileFormNotifier::updateName(const QString& name) {
    if (!_profile) return;
    FixtureProfileUpdate u;
    u.name = name;
    _profile = _profile->cloneWithUpdate(u);
    emit changed();
}

void FixtureProfileFormNotifier::setChannelError(int index, const QString& message,
                                                 const FixtureProfileChannelSegment& segment) {
    if (!_profile || index < 0 || index >= channelCount()) return;
    auto channels = _profile->channels;
    channels[std::size_t(index)].segmentError = channelErrorRecord(message, segment);
    replaceChannels(std::move(channels));
}

int FixtureProfileFormNotifier::indexOfChannelNumber(int channelNumber) const {
    if (!_profile) return -1;
    // An empty channelNumber is unequal to every int, so a channel without a number is passed
    // over.
    for (std::size_t i = 0; i < _profile->channels.size(); ++i)
        if (_profile->channels[i].channelNumber == channelNumber) return int(i);
    return -1;
}

FixtureProfileChannel FixtureProfileFormNotifier::nextNewChannel() const {
    // Without a profile the count is 0 and this gives channel 1. Nothing is appended here; the
    // caller passes the result to addChannel.
    const int n = channelCount() + 1;
    FixtureProfileChannel c;
    c.name = QStringLiteral("Channel %1").arg(n);
    c.lastValue = 0;
    c.DMXAddress = n;
    c.channelNumber = n;
    c.segments = std::vector<FixtureProfileChannelSegment>{};
    return c;
}

Family<FixtureProfileFormNotifier, std::optional<int>> fixtureProfileFormProvider{
    "fixtureProfileFormProvider",
    [](Ref& ref, const std::optional<int>& id) {
        std::optional<FixtureProfile> initial;
        if (id) {
            // Read once, not followed: the form is the user's working copy.
            auto holder = ref.read(fixtureProfileProvider(*id));
            // A holder without data leaves the form empty, and its edits then do nothing until
            // setProfile supplies a profile.
            if (holder->hasData()) initial = holder->value();
        }
        return std::make_shared<FixtureProfileFormNotifier>(std::move(initial));
    },
    true};

// An id of 4 gives "fixtureProfileFormProvider(4)", no id gives
// "fixtureProfileFormProvider(null)".
std::string fixtureProfileFormMemberName(std::optional<int> id) {
    return "fixtureProfileFormProvider(" + (id ? std::to_string(*id) : std::string("null")) + ")";
}

} // namespace kl
