#pragma once
// FixtureProfileChannelWizardState: the state of one channel card of the profile editor. It
// keeps a working copy of its channel (name and value segments), writes it back into the
// profile form after every change (running the card's segment check first), and drives the
// real fixture with its "Test" slider through the DMX output's `test` layer, on the test
// universe and start address that the channel list tab holds at the moment of the move.
//
// The card stands for the channel at its position in the form (the channel list makes all cards
// anew whenever the channel count changes, so the position holds for the card's life): a
// stored profile may repeat a channel number, and a card that looked its channel up by number
// would write over the first channel of that number. A card whose position is not in the form
// writes nothing back. When someone else replaces the form's channel at that position (another
// template chosen, a blank profile of the same size, the save check's default names), the card
// takes the form's channel as its working copy, so it never writes the channel of a profile
// that is no longer being edited. Destroying a card releases the whole `test` layer (every
// card's values).
//
// UI thread only.

#include "Controllers/Network/dmx_merge_buffer.h"
#include "Models/Data/fixture_profile.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

namespace kl {

class DmxOutput;
class FixtureProfileFormNotifier;

// Where the test slider writes: the universe and the 1-based start address of the fixture.
struct ChannelTestTarget {
    int universe = 0;
    int startAddress = 1;
};

// The channel-name suggestions for the typed text: none when there are no names, all of them
// while nothing is typed, else those containing the text (both lower-cased).
QStringList channelNameSuggestions(const QStringList& names, const QString& typed);

class FixtureProfileChannelWizardState : public QObject {
    Q_OBJECT
    Q_PROPERTY(int channelNumber READ channelNumber NOTIFY nameChanged)
    Q_PROPERTY(QString title READ title NOTIFY nameChanged)
    Q_PROPERTY(bool readOnly READ readOnly CONSTANT)
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(QVariantList segments READ segments NOTIFY segmentsChanged)
    Q_PROPERTY(int segmentCount READ segmentCount NOTIFY segmentsChanged)
    Q_PROPERTY(bool segmentsOpen READ segmentsOpen NOTIFY segmentsOpenChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorChanged)
    Q_PROPERTY(bool isLastChannel READ isLastChannel NOTIFY formChanged)
    Q_PROPERTY(double testValue READ testValue NOTIFY testValueChanged)
    Q_PROPERTY(QStringList channelNames READ channelNames NOTIFY channelNamesChanged)
public:
    static constexpr const char* noSuggestionsText =
        "No suggestions found. Adding as custom channel name.";

    // `position`: the channel's index in the form's profile.
    FixtureProfileChannelWizardState(FixtureProfileChannel channel, int position,
                                     std::shared_ptr<FixtureProfileFormNotifier> form,
                                     std::shared_ptr<DmxOutput> output,
                                     std::function<ChannelTestTarget()> testTarget, bool readOnly,
                                     QObject* parent = nullptr);
    ~FixtureProfileChannelWizardState() override;

    int channelNumber() const { return _channel.channelNumber.value_or(0); }
    int position() const { return _position; }
    QString title() const { return QStringLiteral("Channel %1").arg(channelNumber()); }
    bool readOnly() const { return _readOnly; }
    QString name() const { return _channel.name; }
    QVariantList segments() const;
    int segmentCount() const { return _channel.segments ? int(_channel.segments->size()) : 0; }
    bool segmentsOpen() const { return _segmentsOpen; }
    // The error recorded on this card's channel in the form.
    QString errorText() const;
    bool isLastChannel() const;
    double testValue() const { return _testValue; }
    const FixtureProfileChannel& channel() const { return _channel; }

    QStringList channelNames() const { return _channelNames; }
    void setChannelNames(const QStringList& names);
    Q_INVOKABLE QStringList suggestionsFor(const QString& typed) const {
        return channelNameSuggestions(_channelNames, typed);
    }

    // Every keystroke of the name field and every picked suggestion.
    Q_INVOKABLE void setName(const QString& name);
    Q_INVOKABLE void addSegment();
    Q_INVOKABLE void removeSegment(int position);
    // Segment name keystrokes: stored in the form without a check.
    Q_INVOKABLE void setSegmentName(int position, const QString& name);
    // The value sheets' results (0..255).
    Q_INVOKABLE void setSegmentStart(int position, int value);
    Q_INVOKABLE void setSegmentEnd(int position, int value);
    // Opens the Start or End value pad of a segment (its "next"/"previous" open the other).
    Q_INVOKABLE void openStartPad(QObject* context, int position);
    Q_INVOKABLE void openEndPad(QObject* context, int position);
    Q_INVOKABLE void toggleSegmentList();
    // The test slider moved.
    Q_INVOKABLE void moveTestSlider(double value);
    // The card's delete icon: removes this card's channel from the form.
    Q_INVOKABLE void deleteChannel();
    // Where the channel list scrolls to show this card (before the list's maximum).
    Q_INVOKABLE double scrollOffset() const;

signals:
    void nameChanged();
    void segmentsChanged();
    void segmentsOpenChanged();
    void errorChanged();
    void formChanged();
    void testValueChanged();
    void channelNamesChanged();
    // The card asks the channel list to scroll to it (after opening or adding a segment).
    void scrollRequested(double offset);

private:
    // The card's index in the form, or -1 when the form has no channel there.
    int formIndex() const;
    void takeFormChannel();
    void segmentChange();
    void updateChannelOnProfile();
    void validateSegments();
    void updateSegment(int position, const FixtureProfileChannelSegment& segment);

    FixtureProfileChannel _channel;
    int _position;
    std::shared_ptr<FixtureProfileFormNotifier> _form;
    std::shared_ptr<DmxOutput> _output;
    std::function<ChannelTestTarget()> _testTarget;
    bool _readOnly;
    bool _segmentsOpen = false;
    double _testValue = 0;
    QStringList _channelNames;
    QString _shownError;
};

} // namespace kl
