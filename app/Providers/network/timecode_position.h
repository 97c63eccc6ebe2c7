#pragma once
// The running timecode and its MIDI Time Code listener.
//   TimecodePosition (timecodePositionProvider): the last valid frame from ArtTimeCode (fed by
//     the Art-Net engine) or from MTC (fed by MidiTimecode), whichever the transport selects;
//     for Art-Net only the chosen sender when a source filter is set. Its readout tells the
//     settings page the active source's name and address and whether it is locked or stale.
//   MidiTimecode (midiTimecodeProvider): active while the transport is MIDI; decodes the MIDI
//     engine's raw packets with one MtcDecoder per device, follows the chosen device
//     (preference "tc-midi-device") and reconnects it when the engine lists it.
// installTimecodeArtnetHook() hands the Art-Net engine's ArtTimeCode datagrams to
// TimecodePosition (built on the first valid packet if nobody read it before).
// UI thread only; "now" from kl::clock().

#include "Controllers/Helpers/clock.h"
#include "Models/Data/midi/mtc_decoder.h"
#include "Providers/core/state_container.h"
#include "Providers/network/midi_engine.h"

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>

namespace kl {

class ArtTimeCodePacket;
class TimecodeTransportSelection;
class TimecodeSource;

struct TimecodeState {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int frames = 0;
    double fps = 30.0;
    int positionMs = 0;
    int stream = 0;
    std::optional<QString> source;
    std::optional<WallTime> receivedAt;

    static constexpr Micros kFreshFor = Micros(500'000);
    bool isFresh(WallTime now) const { return receivedAt && now - *receivedAt <= kFreshFor; }
    QString formatted() const;
};

struct MidiTimecodeState {
    std::vector<MidiDeviceRecord> devices;
    std::optional<QString> connectedId;
    std::optional<QString> connectedName;
    std::optional<QString> error;
};

struct MtcRecord {
    QString source;
    MtcTimecode timecode;
};

class MidiTimecode : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kRestoreRetry = Millis(1000);

    MidiTimecode(std::shared_ptr<MidiEngine> engine,
                 std::shared_ptr<TimecodeTransportSelection> transport);
    ~MidiTimecode() override;
    void build();
    void dispose();

    const MidiTimecodeState& state() const { return _state; }
    bool active() const { return _active; }
    void connect(const QString& deviceId, std::function<void()> done = {});
    void disconnect(std::function<void()> done = {});
    void refreshDevices(std::function<void()> done = {});

signals:
    void stateChanged();
    void timecode(const kl::MtcRecord& record);

private:
    void activate();
    void deactivate();
    void release();
    void onPacket(const MidiPacket& packet);
    void syncDevices();
    void restoreSaved();
    void setState(MidiTimecodeState s);

    std::shared_ptr<MidiEngine> _engine;
    std::shared_ptr<TimecodeTransportSelection> _transport;
    MidiTimecodeState _state;
    bool _active = false;
    bool _restoring = false;
    std::optional<QString> _savedId;
    // The device of the latest connect; a disconnect or a connect of another device clears
    // or replaces it, and an earlier connect that completes after that does not take effect.
    std::optional<QString> _pendingId;
    // When restoring the saved device last failed; forgotten when the engine's device list
    // changes. The engine's state also changes with every message its monitor shows, so a
    // device that cannot be opened would otherwise be tried again on each of them: until the
    // list changes it is tried at most once every kRestoreRetry.
    std::optional<Monotonic> _restoreFailedAt;
    std::map<QString, MtcDecoder> _decoders;
    QMetaObject::Connection _packets;
    bool _disposed = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

class TimecodePosition : public QObject {
    Q_OBJECT
    // The readout of the settings page.
    Q_PROPERTY(QString formatted READ formatted NOTIFY changed)
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
public:
    TimecodePosition(std::shared_ptr<TimecodeTransportSelection> transport,
                     std::shared_ptr<TimecodeSource> source, std::shared_ptr<MidiTimecode> mtc);

    const TimecodeState& state() const { return _state; }
    bool everReceived() const { return _state.receivedAt.has_value(); }
    // "locked" while fresh, "stale" after, "no signal" before any frame.
    QString status() const;
    QString formatted() const { return _state.formatted(); }
    // The sender's address (Art-Net) or the device's name (MIDI); empty before any frame.
    QString sourceName() const { return _state.source.value_or(QString()); }

    void ingest(const ArtTimeCodePacket& packet, const QString& sender);
    void ingestMtc(const MtcTimecode& timecode, const QString& source);

signals:
    void changed();

private:
    void accept(int h, int m, int s, int f, double fps, int type, int positionMs, int stream,
                const QString& source);

    std::shared_ptr<TimecodeTransportSelection> _transport;
    std::shared_ptr<TimecodeSource> _source;
    std::shared_ptr<MidiTimecode> _mtc;
    TimecodeState _state;
};

extern Provider<MidiTimecode> midiTimecodeProvider;
extern Provider<TimecodePosition> timecodePositionProvider;

// Sets the Art-Net engine's ArtTimeCode hook of the container's engine (the shell at start;
// tests). Reading timecodePositionProvider is left to the first packet.
void installTimecodeArtnetHook(ProviderContainer& container);

} // namespace kl
