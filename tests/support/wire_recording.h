#pragma once
// What a node of the test's own saw on the wire: every ArtDmx datagram it received, in the
// order received, with the kernel's receive time. The wire rules (wire_rules.h) read it; the
// node (wire_node.h) writes it. Plain values, no thread of their own.
#include <QByteArray>
#include <cstdint>
#include <vector>

namespace kltest {

struct WireFrame {
    std::int64_t atNs = 0;    // receive time (kernel stamp, or steady clock at receipt)
    std::uint32_t sender = 0; // the sender's IPv4 address, host order
    std::uint16_t port = 0;   // the sender's UDP port
    int universe = 0;         // the 15-bit port-address (Net << 8 | SubUni)
    int sequence = 0;         // 0: the sender does not number its frames
    QByteArray data;          // the DMX slots as sent (slot 1 is data[0])

    int slot(int channel) const { // 1-based; a slot past the frame's length reads 0
        return channel >= 1 && channel <= data.size() ? std::uint8_t(data[channel - 1]) : 0;
    }
};

using WireRecording = std::vector<WireFrame>;

} // namespace kltest
