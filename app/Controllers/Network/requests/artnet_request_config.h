#pragma once
// One request that expects an answer: what to send, where, how often, and what the answer
// must look like.

#include "Controllers/Helpers/clock.h"
#include "Models/Data/mac.h"
#include "Models/Data/node_id.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <functional>
#include <optional>

namespace kl {

struct ArtnetRequestConfig {
    // The opcode the answer must carry. An ArtRdm request (0x8300) also gets its transaction
    // number stamped.
    int opCode = 0;
    // RDM: the parameter id the answer must carry.
    std::optional<int> expectedPid;
    QByteArray packet;
    std::optional<QHostAddress> ip;
    std::optional<NodeId> targetNode;
    // The MAC an ArtPollReply answer must carry.
    Mac device = Mac::broadcast;
    int resendCount = 13;
    Micros resendFrequency = std::chrono::milliseconds(300);
    QString description;
    // An extra test of a candidate answer: (request bytes, answer bytes).
    std::function<bool(const QByteArray&, const QByteArray&)> verifyResponse;
    // The request or its answer carries a secret (an RDM lock PIN): no log line shows the
    // data bytes of either.
    bool secretData = false;
    // RDM: a reply whose checksum is zero may be read without comparing it (only the maker's
    // nodes, which send frames so).
    bool acceptZeroRdmChecksum = false;
};

} // namespace kl
