#pragma once
// The bytes of a legacy node's recording file for a recording converted from a show, and the
// writer the show sheet's "Generate ... Recording" hands the conversion. All integers are
// unsigned little-endian: the magic "Zazezevu", the frame count, the length and the initial
// delay (4 bytes each), the file name in 64 bytes (UTF-8, zero-padded, cut at 64), the 512
// starting values, then per frame "Fram", its hold time (4 bytes) and either 0xFFFF and 512
// values (a full frame) or the count and (channel, value) pairs of 2 bytes each; last the
// trailer "This is the end.". Values and numbers keep their low 8, 16 or 32 bits.

#include "Models/Data/show.h"

#include <QByteArray>

namespace kl {

QByteArray nodeRecordingFileBytes(const ShowRecording& recording);

class NodeRecordingFileEncoder final : public RecordingFileEncoder {
public:
    QByteArray encode(const ShowRecording& recording) const override {
        return nodeRecordingFileBytes(recording);
    }
};

} // namespace kl
