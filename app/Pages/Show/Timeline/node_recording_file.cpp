/*
 * Writes a recording into one byte array in a fixed order, with small helpers that append
 * little-endian numbers and blocks of 512 values.
 */
#include "Pages/Show/Timeline/node_recording_file.h"

namespace kl {

namespace {
void put32(QByteArray& out, std::int64_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.append(char((u >> (8 * i)) & 0xFF));
}
void put16(QByteArray& out, std::int64_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    out.append(char(u & 0xFF));
    out.append(char((u >> 8) & 0xFF));
}
void put512(QByteArray& out, const std::vector<int>& values) {
    // Short lists are filled up with 0 and values past 512 are dropped, so the block length never
    // varies; 300 is written as 44.
    for (int i = 0; i < 512; ++i)
        out.append(char(i < int(values.size()) ? values[i] & 0xFF : 0));
}
} // namespace

QByteArray nodeRecordingFileBytes(const ShowRecording& r) {
    QByteArray out;
    // 612 is the fixed part: 8 + 12 + 64 + 512 bytes before the frames and 16 after them. The
    // share per frame is only an estimate.
    out.reserve(612 + int(r.frames.size()) * 16);
    out.append("Zazezevu", 8);
    put32(out, r.frameCount);
    put32(out, r.totalTime);
    put32(out, r.initialDelay);
    QByteArray name = r.fileName.toUtf8().left(64);
    // left(64) counts bytes, not characters, so the padding length cannot go negative.
    name.append(QByteArray(64 - name.size(), '\0'));
    out.append(name);
    put512(out, r.startValues);
    for (const auto& f : r.frames) {
        out.append("Fram", 4);
        put32(out, f.fileTime);
        if (f.fullFrame) {
            put16(out, 0xFFFF);
            put512(out, f.values);
        } else {
            // This field holds 0xFFFF for a full frame, otherwise the number of pairs that follow,
            // so differenceCount must match the list written below.
            put16(out, f.differenceCount);
            for (const auto& d : f.differences) {
                put16(out, d.channel);
                put16(out, d.value);
            }
        }
    }
    out.append("This is the end.", 16);
    return out;
}

} // namespace kl
