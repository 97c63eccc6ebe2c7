/*
 * Reads raw MIDI one byte at a time and keeps its state between calls, so a message may be split
 * over several feed calls. Quarter-frame data bytes go to feedQuarter, which yields a time at
 * piece 7 after addFrames has moved it on. A system-exclusive body is buffered without its 0xF0
 * and 0xF7 and read by parseFullFrame when it ends, with no two-frame advance.
 */
#include "Models/Data/midi/mtc_decoder.h"

#include <chrono>
#include <cmath>

namespace kl {

double MtcTimecode::frameRate(int type) {
    switch (type) {
    case 0:
        return 24;
    case 1:
        return 25;
    case 2:
        return 30000.0 / 1001.0;
    default:
        return 30;
    }
}

// Frame 10 at type 1 adds 10 * 1000 / 25 = 400 ms to the whole seconds.
int MtcTimecode::positionMs() const {
    return (hours * 3600 + minutes * 60 + seconds) * 1000 +
           int(std::round(frames * 1000.0 / frameRate(type)));
}

QString twoDigits(int n) {
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

QString MtcTimecode::toString() const {
    return twoDigits(hours) + ':' + twoDigits(minutes) + ':' + twoDigits(seconds) + ':' +
           twoDigits(frames) + QStringLiteral(" (type %1)").arg(type);
}

MtcDecoder::MtcDecoder(NowMs nowMs) : _now(std::move(nowMs)) {
    if (!_now) {
        _now = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
    }
    _pieces.fill(-1);
}

std::vector<MtcTimecode> MtcDecoder::feed(const QByteArray& bytes) {
    std::vector<MtcTimecode> out;
    feed(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()), out);
    return out;
}

void MtcDecoder::feed(const std::uint8_t* data, std::size_t size, std::vector<MtcTimecode>& out) {
    for (std::size_t i = 0; i < size; ++i) {
        const int b = data[i];
        if (b >= 0xF8) continue; // real-time bytes may stand anywhere
        if (!_inSysex) {
            // A status byte where the data byte was due cancels the quarter frame and falls
            // through, so 0xF1 0xF0 still opens a system-exclusive message.
            if (_awaitingQuarter) {
                _awaitingQuarter = false;
                if (b < 0x80) {
                    if (auto tc = feedQuarter(b)) out.push_back(*tc);
                    continue;
                }
            }
            if (b == 0xF0) {
                _inSysex = true;
                _sysexLen = 0;
            } else if (b == 0xF1) {
                _awaitingQuarter = true;
            }
            continue;
        }
        if (b == 0xF7) {
            _inSysex = false;
            if (auto tc = parseFullFrame()) out.push_back(*tc);
            _sysexLen = 0;
        } else if (b < 0x80) {
            // Bytes past kSysexMax are dropped while the message stays open; parseFullFrame reads
            // only the first eight.
            if (_sysexLen < kSysexMax) _sysex[std::size_t(_sysexLen++)] = std::uint8_t(b);
        } else {
            _inSysex = false;
            _sysexLen = 0;
            if (b == 0xF1) _awaitingQuarter = true;
            if (b == 0xF0) _inSysex = true;
        }
    }
}

std::optional<MtcTimecode> MtcDecoder::feedQuarter(int byte) {
    const int piece = (byte >> 4) & 7;
    const int nibble = byte & 0x0F;
    const std::int64_t now = _now();
    if (_expected != 0 && now - _lastQuarterMs > kPieceGapMs) resetPieces();
    _lastQuarterMs = now;
    // A piece 0 out of turn starts a new time at once; another stray piece is discarded, and so
    // are those after it until the next piece 0.
    if (piece != _expected) {
        resetPieces();
        if (piece != 0) return std::nullopt;
    }
    _pieces[std::size_t(piece)] = nibble;
    _expected = piece + 1;
    if (piece < 7) return std::nullopt;
    _expected = 0;
    const auto& p = _pieces;
    MtcTimecode tc;
    // The low nibble comes first: p[0] = 2 and p[1] = 1 give frame 18, while p[7] = 3 adds 16 to
    // the hours and gives type 1.
    tc.frames = (p[1] & 1) * 16 + p[0];
    tc.seconds = (p[3] & 3) * 16 + p[2];
    tc.minutes = (p[5] & 3) * 16 + p[4];
    tc.hours = (p[7] & 1) * 16 + p[6];
    tc.type = (p[7] >> 1) & 3;
    _pieces.fill(-1);
    return addFrames(tc);
}

MtcTimecode MtcDecoder::addFrames(MtcTimecode tc) {
    // 29.97 still numbers its frames 0 to 29, hence 30 here. At type 1, frame 23 becomes 23 + 2 -
    // 25 = 0 and carries into the seconds.
    static constexpr int counted[] = {24, 25, 30, 30};
    const int fps = counted[tc.type & 3];
    if (tc.frames + 2 < fps) {
        tc.frames += 2;
        return tc;
    }
    tc.frames = tc.frames + 2 - fps;
    if (tc.seconds + 1 < 60) {
        tc.seconds += 1;
        return tc;
    }
    tc.seconds = 0;
    if (tc.minutes + 1 < 60) {
        tc.minutes += 1;
        return tc;
    }
    tc.minutes = 0;
    tc.hours = (tc.hours + 1) % 24;
    return tc;
}

void MtcDecoder::resetPieces() {
    _pieces.fill(-1);
    _expected = 0;
}

std::optional<MtcTimecode> MtcDecoder::parseFullFrame() const {
    if (_sysexLen < 8) return std::nullopt;
    const auto& s = _sysex;
    // The device id in s[1] is not compared. Below, s[4] holds both rate and hour: 0x21 is type 1,
    // hour 1.
    if (s[0] != 0x7F || s[2] != 0x01 || s[3] != 0x01) return std::nullopt;
    MtcTimecode tc;
    tc.hours = s[4] & 0x1F;
    tc.type = (s[4] >> 5) & 3;
    tc.minutes = s[5];
    tc.seconds = s[6];
    tc.frames = s[7];
    return tc;
}

} // namespace kl
