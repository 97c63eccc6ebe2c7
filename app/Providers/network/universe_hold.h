#pragma once
// UniverseHold: a sender's claim on one universe at one node address while it drives it with
// whole ArtDmx packets of its own (the keypad consoles, the recording player). While held, the
// network worker sends that address nothing of its own output for the universe: the node hears
// one writer, however long the sender's last frame stands (a paused or slow recording, a
// stepped frame, a console's still look). The hold follows where the sender sends: a frame to
// another universe or address moves it there. It is given back by release(), and at the
// latest when the hold is destroyed, so a page closed without a stop gives its universe back.
//
//   UniverseHold hold([cmd](int u, const QHostAddress& ip, bool on) { cmd->holdUniverse(u, ip, on);
//   }); hold.drive(packet.universe(), ip);   // before each frame hold.release(); // stopped: the
//   engine's values return at its next flush
//
// UI thread only.

#include <QHostAddress>
#include <functional>
#include <optional>
#include <utility>

namespace kl {

class UniverseHold {
public:
    // Tells the output to hold (true) or release (false) the universe at the address; none
    // holds nothing.
    using Claim = std::function<void(int universe, const QHostAddress& ip, bool hold)>;

    explicit UniverseHold(Claim claim = {}) : _claim(std::move(claim)) {}
    ~UniverseHold() { release(); }
    UniverseHold(const UniverseHold&) = delete;
    UniverseHold& operator=(const UniverseHold&) = delete;

    // Replaces the claim; what the old one held is released through it first.
    void setClaim(Claim claim);
    // Holds the universe at the address, releasing what was held before when either differs.
    void drive(int universe, const QHostAddress& ip);
    void release();
    bool holding() const { return _held.has_value(); }

private:
    Claim _claim;
    std::optional<std::pair<int, QHostAddress>> _held;
};

} // namespace kl
