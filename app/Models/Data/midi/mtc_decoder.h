#pragma once
// MtcDecoder: turns the raw byte stream of one MIDI input device into MIDI Time Code values.
// Understands quarter frames (0xF1 + one data byte; eight in ascending order make one time,
// two frames behind the source, so the value is advanced by two frames) and the full-frame
// universal real-time system-exclusive message; skips everything else. A pure state machine:
// no input or output, time from the injected clock (milliseconds). Range checks are left to
// the consumer. One decoder per device, used from one thread.
//
//   MtcDecoder d([&] { return nowMs; });
//   for (const MtcTimecode& tc : d.feed(packetBytes)) ...

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kl {

struct MtcTimecode {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int frames = 0;
    int type = 0; // 0 = 24, 1 = 25, 2 = 29.97 drop-frame, 3 = 30

    // The nominal frame rate of a rate code (any other code counts as 30).
    static double frameRate(int type);
    int positionMs() const;
    // "01:02:03:04 (type 1)"
    QString toString() const;
    bool operator==(const MtcTimecode&) const = default;
};

// Two digits at least, filled with "0".
QString twoDigits(int n);

class MtcDecoder {
public:
    using NowMs = std::function<std::int64_t()>;
    // Without a clock the wall clock is used.
    explicit MtcDecoder(NowMs nowMs = {});

    std::vector<MtcTimecode> feed(const QByteArray& bytes);
    // The same for a raw span (the benchmark's fast path; same behaviour).
    void feed(const std::uint8_t* data, std::size_t size, std::vector<MtcTimecode>& out);

    static constexpr std::int64_t kPieceGapMs = 500;
    static constexpr int kSysexMax = 16;

private:
    std::optional<MtcTimecode> feedQuarter(int byte);
    static MtcTimecode addFrames(MtcTimecode tc);
    void resetPieces();
    std::optional<MtcTimecode> parseFullFrame() const;

    NowMs _now;
    std::array<int, 8> _pieces{};
    int _expected = 0;
    std::int64_t _lastQuarterMs = 0;
    bool _awaitingQuarter = false;
    bool _inSysex = false;
    std::array<std::uint8_t, kSysexMax> _sysex{};
    int _sysexLen = 0;
};

} // namespace kl
