#pragma once
// Shares the DMX output's `timeline` layer between the players that write into it: whole
// universes (the play-show page's player, the queue show player) or single channels (the live
// timeline player). Each player is a client with
// its own claimed channels; a universe is written as the composition of all clients (the
// latest writer wins where two claim one channel), so stopping one player releases only the
// channels it claimed and leaves the other's on stage.
//
//   auto mixer = container.read(timelineLayerMixerProvider);
//   kl::TimelineLayerClient client(mixer);
//   client.attach(service);    // the service's frames land in the layer, one batch per send
//   client.release();          // its channels go; the layer goes when nobody holds any
//
// UI thread only.

#include "Controllers/ShowPlayback/show_player_service.h"
#include "Providers/core/state_container.h"

#include <QByteArray>
#include <map>
#include <memory>
#include <optional>

namespace kl {

class DmxOutput;
class DmxWriteBatch;

class TimelineLayerMixer {
public:
    explicit TimelineLayerMixer(std::shared_ptr<DmxOutput> output);
    ~TimelineLayerMixer();

    int addClient();
    // One universe of a client: its values and the channels it claims (non-zero mask bytes).
    void write(int client, int universe, const QByteArray& data, const QByteArray& mask);
    // One channel (1..512) of a client, claimed from now on; others are refused.
    void writeChannel(int client, int universe, int channel, int value);
    // Drops everything the client claimed and writes its universes again without it.
    void release(int client);
    void beginBatch();
    void flush(); // sends and ends the batch begun by beginBatch, if any
    // Begins a batch whose writes of the client are for `due` (made ahead of their time): the
    // output holds them until then (see DmxMergeBuffer::holdUntil).
    void holdUntil(int client, Monotonic due);
    // What the client made ahead and has not come due by `at` does not come.
    void cancelAhead(int client, Monotonic at);
    bool claims(int client) const;
    DmxOutput& output() { return *_output; }

private:
    struct Part {
        QByteArray data;
        QByteArray mask;
        std::uint64_t order = 0;
    };
    void compose(int universe);

    std::shared_ptr<DmxOutput> _output;
    std::map<int, std::map<int, Part>> _parts; // universe -> client -> part
    int _nextClient = 1;
    std::uint64_t _nextOrder = 1;
    std::unique_ptr<DmxWriteBatch> _batch;
};

// One player's road into the mixer.
class TimelineLayerClient {
public:
    explicit TimelineLayerClient(std::shared_ptr<TimelineLayerMixer> mixer);
    ~TimelineLayerClient();
    TimelineLayerClient(const TimelineLayerClient&) = delete;
    TimelineLayerClient& operator=(const TimelineLayerClient&) = delete;

    // Wires the service's frame writer and flush to the mixer (its status callback stays),
    // and has it make its frames ahead of their time (ShowPlayerService::kOutputLead), for the
    // output to hold until they are due.
    void attach(ShowPlayerService& service);
    void writeChannel(int universe, int channel, int value);
    // Opens (true) or closes (false) one change around single-channel writes of a step, so
    // they reach the output together.
    void group(bool begin);
    // Inside a group: its writes are for `due` (see DmxMergeBuffer::holdUntil).
    void holdUntil(Monotonic due);
    // The writes made for later (holdUntil) that have not come due do not come (a stop).
    void cancelAhead();
    void flush();
    void release();
    int id() const { return _id; }

private:
    std::shared_ptr<TimelineLayerMixer> _mixer;
    int _id = 0;
};

extern Provider<TimelineLayerMixer> timelineLayerMixerProvider;

} // namespace kl
