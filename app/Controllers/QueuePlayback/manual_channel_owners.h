#pragma once
// Who wrote what into the `manual` layer of the DMX output. Several writers share that layer
// (the colour wheel tiles of every open panel, the live control pages); a writer that lets go
// must take back only its own channels, never the others'. Each writer writes through here
// under a name of its own; release(name) sets each of its channels to the highest value
// another named writer holds there (0 when none), and leaves every other channel alone.
// Clearing everything (a blackout) is releaseAll(), which the caller pairs with releasing the
// layer itself.
//
//   ManualChannelOwners owners(write);
//   owners.write("wheel-7", 1, 10, 255);
//   owners.release("wheel-7");        // channel 10 of universe 1 goes back to 0 (or another's)
//
// UI thread only.

#include <QString>
#include <functional>
#include <map>
#include <utility>

namespace kl {

class ManualChannelOwners {
public:
    using Write = std::function<void(int universe, int channel, int value)>;
    explicit ManualChannelOwners(Write write) : _write(std::move(write)) {}

    void write(const QString& owner, int universe, int channel, int value);
    // Takes back the owner's channels; returns whether it held any.
    bool release(const QString& owner);
    // Forgets every owner (the layer is being released as a whole).
    void releaseAll() { _held.clear(); }
    bool holds(const QString& owner) const;
    // The value the owner wrote last on the channel, or -1.
    int valueOf(const QString& owner, int universe, int channel) const;

private:
    using Key = std::pair<int, int>; // universe, channel
    Write _write;
    std::map<QString, std::map<Key, int>> _held;
};

} // namespace kl
