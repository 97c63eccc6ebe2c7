#pragma once
// FixtureProfileFormNotifier: the one profile being edited by the profile screens (the channel
// list tab, its channel cards and the three profile pages share it). Every change replaces the
// profile as a whole and emits `changed`; nothing here is stored. All operations do nothing
// while no profile is edited, and the index-taking ones do nothing for an index outside the
// channel list.
//
//   auto form = container.read(fixtureProfileFormProvider(std::nullopt));
//   form->setProfile(createBlankFixtureProfile(4));
//   form->removeChannel(1);   // channels behind it move up: numbers 1, 2, 3 again
//
// Removing a channel renumbers the channels behind it (number and profile-relative DMX address
// move up by one), so channel numbers stay 1..n and a card that finds its channel by number
// never acts on another channel, and "Add Channel" never repeats a number.
//
// UI thread only. The provider is a family by profile id; every screen uses the member without
// an id. A member with an id starts from that profile as fixtureProfileProvider holds it at that
// moment. Members are disposed when the last screen lets go.

#include "Models/Data/fixture_profile.h"
#include "Providers/core/state_container.h"

#include <QObject>
#include <optional>

namespace kl {

class FixtureProfileFormNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(int channelCount READ channelCount NOTIFY changed)
public:
    explicit FixtureProfileFormNotifier(std::optional<FixtureProfile> initial = std::nullopt,
                                        QObject* parent = nullptr);

    const std::optional<FixtureProfile>& profile() const { return _profile; }
    bool hasProfile() const { return _profile.has_value(); }
    QString name() const { return _profile ? _profile->name : QString(); }
    int channelCount() const { return _profile ? int(_profile->channels.size()) : 0; }

    // Starts (or stops, with none) editing a profile.
    void setProfile(std::optional<FixtureProfile> profile);

    void addChannel(const FixtureProfileChannel& channel);
    void removeChannel(int index);
    void updateChannel(int index, const FixtureProfileChannel& channel);
    void updateName(const QString& name);
    // Records an error (message and the segment at fault) on the channel, in memory only.
    void setChannelError(int index, const QString& message,
                         const FixtureProfileChannelSegment& segment);

    // The index of the first channel with that number, or -1.
    int indexOfChannelNumber(int channelNumber) const;
    // The channel "Add Channel" appends: "Channel n+1", last value 0, address and number n+1.
    FixtureProfileChannel nextNewChannel() const;

signals:
    void changed();

private:
    void replaceChannels(std::vector<FixtureProfileChannel> channels);
    std::optional<FixtureProfile> _profile;
};

extern Family<FixtureProfileFormNotifier, std::optional<int>> fixtureProfileFormProvider;

// The member's text form: "fixtureProfileFormProvider(" + argument + ")".
std::string fixtureProfileFormMemberName(std::optional<int> id);

} // namespace kl
