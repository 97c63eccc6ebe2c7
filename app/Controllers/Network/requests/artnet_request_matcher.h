#pragma once
// Decides whether a received datagram answers a pending request.
//
// An answer must come from where the request went: from the request's address when it was
// sent to one node over UDP, or from the node's MAC when it went over the Bluetooth link. A
// reply of the right kind from some other node never completes the request.

#include "Controllers/Network/requests/artnet_request_config.h"
#include "Models/Data/artnet/artnet_datagram.h"

#include <optional>

namespace kl {

class ArtnetRequestMatcher {
public:
    static bool matches(const ArtnetDatagram& datagram, const ArtnetRequestConfig& config,
                        const std::optional<Mac>& sourceMac);

    // A received ArtRdm whose frame can be read without running past what arrived and whose
    // E1.20 checksum is right; a zero checksum passes only with `acceptZeroChecksum`.
    static bool isWellFormedRdmFrame(const QByteArray& bytes, bool acceptZeroChecksum = false);

    // Whether a reply (ArtRdm or ArtTodData) is for the port-address the request (ArtRdm or
    // ArtTodRequest) asked about.
    static bool sameRdmUniverse(const QByteArray& request, const QByteArray& reply);

    // Ready-made slot checks for RDM SET requests: the first one or two parameter-data bytes
    // of the answer equal the request's (in either carrier form, with or without the start
    // code at byte 24).
    static bool verifySlotResponse8Bit(const QByteArray& request, const QByteArray& answer);
    static bool verifySlotResponse16Bit(const QByteArray& request, const QByteArray& answer);

    // Whether an ArtPollReply shows what an ArtAddress asked for: the new short and long
    // names, and, in the reply of the request's bind index, the new Net, Sub-Net, input and
    // output port addresses and sACN priority. A node that ignored the ArtAddress keeps
    // answering with its old values (the engine's own ArtPoll brings such replies), so the
    // request waits for one that shows the change. An ArtAddress that asks only for a
    // command shows nothing in a reply: any reply of the node answers it.
    static bool addressChangeApplied(const QByteArray& request, const QByteArray& reply);

    // Whether the datagram comes from the request's destination (see above).
    static bool fromRequestedSender(const ArtnetDatagram& datagram,
                                    const ArtnetRequestConfig& config,
                                    const std::optional<Mac>& sourceMac);

    static constexpr int kQueuedMessagePid = 0x0020;
    static constexpr int kParameterDescriptionPid = 0x0051;
};

// The 48-bit UID value of six frame bytes (byte 0 least significant) and its log text.
quint64 rdmUidValue(const QByteArray& frame, int offset);
QString rdmUidText(quint64 uid);

} // namespace kl
