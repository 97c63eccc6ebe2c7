/*
 * Keeps the channel cards in step with the shared profile form and gives them one common test
 * target. Edits go into the form, whose changed signal leads back to formChanged(), where the
 * shown name is refreshed and the cards are rebuilt if the count differs. The cards read _target
 * through a callback when a slider moves, and they share one DMX output, whose test layer is
 * released as a whole.
 */
#include "Providers/forms/channel_list_tab_state.h"

#include "Providers/network/dmx_output_provider.h"
#include "Providers/snapshots/channel_name_snapshot_provider.h"
#include "Views/Decorations/kl_colors.h"
#include "Views/Widgets/number_pad.h"

#include <QPointer>
#include <algorithm>

namespace kl {

namespace {
using ChannelNames = SnapshotStream<std::vector<QString>>;
}

CustomProfileChannelListTabState::CustomProfileChannelListTabState(ProviderContainer& container,
                                                                   bool readOnly, QObject* parent)
    : QObject(parent), _container(container), _readOnly(readOnly),
      _form(container, fixtureProfileFormProvider(std::nullopt)),
      _output(container.read(dmxOutputProvider)) {
    try {
        _names = container.read(channelNamesStreamProvider);
        // Names can arrive after the cards were built, so each change is pushed to the cards that
        // exist now; later cards get theirs in rebuildCards().
        connect(_names.get(), &SnapshotStreamNotifier::changed, this, [this] {
            const QStringList names = channelNames();
            for (auto& c : _cards)
                c->setChannelNames(names);
        });
    } catch (const std::exception&) {
        // No database yet: the name field simply offers no suggestions.
        _names.reset();
    }
    connect(_form.shared().get(), &FixtureProfileFormNotifier::changed, this,
            [this] { formChanged(); });
    // Picks up a profile the form already holds, since the connection above reports only later
    // changes.
    formChanged();
}

// Cards go first because each holds a callback into this object. The provider is released only if
// the constructor's read succeeded, after our own reference is dropped.
CustomProfileChannelListTabState::~CustomProfileChannelListTabState() {
    _cards.clear();
    if (_names) {
        _names.reset();
        _container.release(channelNamesStreamProvider);
    }
}

QStringList CustomProfileChannelListTabState::channelNames() const {
    QStringList out;
    auto* stream = static_cast<ChannelNames*>(_names.get());
    if (stream && stream->hasData())
        for (const auto& n : *stream->value())
            out << n;
    return out;
}

QList<QObject*> CustomProfileChannelListTabState::cards() const {
    QList<QObject*> out;
    for (const auto& c : _cards)
        out << c.get();
    return out;
}

FixtureProfileChannelWizardState* CustomProfileChannelListTabState::card(int index) const {
    return index >= 0 && index < int(_cards.size()) ? _cards[std::size_t(index)].get() : nullptr;
}

void CustomProfileChannelListTabState::formChanged() {
    if (_form->hasProfile() && _form->name() != _name) {
        _name = _form->name();
        emit profileNameChanged();
    }
    // -1 stands for no profile, so going from none to a profile with zero channels still counts as
    // a change and emits cardsChanged(), which also notifies hasProfile.
    const int n = _form->hasProfile() ? _form->channelCount() : -1;
    if (n != _cardCount) rebuildCards();
}

void CustomProfileChannelListTabState::rebuildCards() {
    // The old cards go once their views have let go of them; the test layer goes now.
    if (!_cards.empty() && _output) _output->releaseSource(DmxSource::test);
    // A rebuild can start inside a card's own deleteChannel(), so deleting the card at once would
    // destroy it while its method is still running.
    for (auto& c : _cards)
        c.release()->deleteLater();
    _cards.clear();
    _cardCount = _form->hasProfile() ? _form->channelCount() : -1;
    if (_form->hasProfile()) {
        const QStringList names = channelNames();
        const auto& channels = _form->profile()->channels;
        for (std::size_t i = 0; i < channels.size(); ++i) {
            auto card = std::make_unique<FixtureProfileChannelWizardState>(
                channels[i].copyWithMap({}), int(i), _form.shared(), _output,
                [this] { return _target; }, _readOnly);
            card->setChannelNames(names);
            _cards.push_back(std::move(card));
        }
    }
    emit cardsChanged();
}

void CustomProfileChannelListTabState::setProfileName(const QString& name) {
    if (_readOnly) return;
    // _name is set before the form is written, so formChanged() then finds equal names and does
    // not send profileNameChanged() a second time.
    if (name != _name) {
        _name = name;
        emit profileNameChanged();
    }
    _form->updateName(name);
}

void CustomProfileChannelListTabState::setTestUniverse(int universe) {
    // Universes count from 0: 20 is stored as 15 and -1 as 0. Nothing is sent here; a card uses
    // the new target at its next slider move.
    _target.universe = std::clamp(universe, 0, 15);
    emit testTargetChanged();
}

void CustomProfileChannelListTabState::setTestStartAddress(int address) {
    _target.startAddress = std::clamp(address, 1, 512);
    emit testTargetChanged();
}

void CustomProfileChannelListTabState::openTestUniversePad(QObject* context) {
    // The callback holds a weak pointer, so a value confirmed after this object is gone is
    // dropped.
    QPointer<CustomProfileChannelListTabState> self(this);
    NumberPadBottomDrawer pad(
        [self](double v) {
            if (self) self->setTestUniverse(int(v));
        },
        QStringLiteral("Set Test Universe"), _target.universe);
    pad.isDouble = false;
    pad.min = 0;
    pad.max = 15;
    pad.color = KLColors::purple;
    showNumberPad(context, std::move(pad));
}

void CustomProfileChannelListTabState::openTestStartAddressPad(QObject* context) {
    QPointer<CustomProfileChannelListTabState> self(this);
    NumberPadBottomDrawer pad(
        [self](double v) {
            if (self) self->setTestStartAddress(int(v));
        },
        QStringLiteral("Set Test Start Address"), _target.startAddress);
    pad.isDouble = false;
    pad.min = 1;
    pad.max = 512;
    pad.color = KLColors::purple;
    showNumberPad(context, std::move(pad));
}

void CustomProfileChannelListTabState::addChannel() {
    // The new card is not made here: it comes from formChanged() once the form reports the higher
    // count.
    if (!canAddChannel()) return;
    _form->addChannel(_form->nextNewChannel());
}

} // namespace kl
