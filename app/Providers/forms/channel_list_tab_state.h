#pragma once
// CustomProfileChannelListTabState: the channel list of the profile editor. It holds the test
// universe (0..15) and test start address (1..512) that the channel cards' sliders drive, the
// "Profile Name" text, and one FixtureProfileChannelWizardState per channel of the form's
// profile. The cards are all made anew whenever the number of channels changes (so a card
// never outlives its channel's position); while the count stays, each card keeps its state.
// Channel-name suggestions follow channelNamesStreamProvider (empty until it has loaded).
//
// UI thread only.

#include "Providers/forms/channel_wizard_state.h"
#include "Providers/forms/fixture_profile_form.h"
#include "Providers/forms/form_watch.h"

#include <QList>
#include <QObject>
#include <memory>

namespace kl {

class SnapshotStreamNotifier;

class CustomProfileChannelListTabState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ readOnly CONSTANT)
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY cardsChanged)
    Q_PROPERTY(QString profileName READ profileName NOTIFY profileNameChanged)
    Q_PROPERTY(int testUniverse READ testUniverse NOTIFY testTargetChanged)
    Q_PROPERTY(int testStartAddress READ testStartAddress NOTIFY testTargetChanged)
    Q_PROPERTY(QList<QObject*> cards READ cards NOTIFY cardsChanged)
    Q_PROPERTY(bool canAddChannel READ canAddChannel NOTIFY cardsChanged)
public:
    static constexpr int maxChannels = 512;
    static constexpr const char* infoText =
        "Last Step! This is the tough part though, each channel needs a function. Just match them "
        "your fixture's profile.\n\nYou can edit the Test Universe and Test Start Address to match "
        "your fixture's configuration, then use each channel's slider to control your fixture.";

    CustomProfileChannelListTabState(ProviderContainer& container, bool readOnly,
                                     QObject* parent = nullptr);
    ~CustomProfileChannelListTabState() override;

    bool readOnly() const { return _readOnly; }
    bool hasProfile() const { return _form->hasProfile(); }
    QString profileName() const { return _name; }
    int testUniverse() const { return _target.universe; }
    int testStartAddress() const { return _target.startAddress; }
    QList<QObject*> cards() const;
    FixtureProfileChannelWizardState* card(int index) const;
    bool canAddChannel() const {
        return !_readOnly && hasProfile() && _form->channelCount() < maxChannels;
    }

    Q_INVOKABLE void setProfileName(const QString& name);
    Q_INVOKABLE void setTestUniverse(int universe);
    Q_INVOKABLE void setTestStartAddress(int address);
    Q_INVOKABLE void openTestUniversePad(QObject* context);
    Q_INVOKABLE void openTestStartAddressPad(QObject* context);
    Q_INVOKABLE void addChannel();

signals:
    void profileNameChanged();
    void testTargetChanged();
    void cardsChanged();

private:
    void formChanged();
    void rebuildCards();
    QStringList channelNames() const;

    ProviderContainer& _container;
    bool _readOnly;
    FormWatch<FixtureProfileFormNotifier> _form;
    std::shared_ptr<DmxOutput> _output;
    std::shared_ptr<SnapshotStreamNotifier> _names;
    QString _name = QStringLiteral("New Profile");
    ChannelTestTarget _target;
    int _cardCount = -1;
    std::vector<std::unique_ptr<FixtureProfileChannelWizardState>> _cards;
};

} // namespace kl
