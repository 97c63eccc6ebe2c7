#include "Models/Data/rdm/rdm_test_responder.h"

#include "Controllers/Helpers/logs.h"
#include "Models/Data/rdm/rdm_pid_factory.h"

namespace kl {

std::optional<RDMRawPidDefinition>
RDMTestResponder::getRawPidDefinition(int pid, std::optional<int> manufacturer) {
    return RDMRawPidDefinition::lookup(pid, manufacturer);
}

std::optional<RDMPacket> RDMTestResponder::buildRDMDummyResponse(const RDMUid& uid, int pid) {
    QByteArray data;
    const auto obj = RdmPidFactory::pidToClass(pid, uid, Mac::broadcast);
    if (!obj) {
        LogArgs args;
        args.name = QStringLiteral("RDMTestResponder");
        Logs::warn.print("Unknown PID", args);
    } else {
        data = obj->dummyGetData(nullptr);
        if (data.isEmpty()) {
            const auto definition = getRawPidDefinition(pid, uid.manufacturerId());
            if (!definition) return std::nullopt;
            QList<quint8> bytes;
            if (definition->getResponse) {
                for (const auto& item : definition->getResponse->items)
                    item.addTestResponse(bytes);
            }
            data = QByteArray(reinterpret_cast<const char*>(bytes.constData()), bytes.size());
        }
    }
    // Never more than a frame can carry.
    data.truncate(RDMPacket::kMaxPdl);
    // Shaped as the device would answer: a GET_COMMAND_RESPONSE ACK from the device itself.
    RDMPacket frame(RDMUid(), rdm::GET_COMMAND_RESPONSE, pid, data);
    frame.setSourceUid(uid);
    frame.setPortId(int(rdm::ResponseType::ack));
    frame.stampChecksum();
    return frame;
}

} // namespace kl
