#include "Models/Data/artnet/profiles/profile_registry.h"

#include "Models/Data/artnet/artnet_identity.h"
#include "Models/Data/artnet/profiles/dravo_profile.h"
#include "Models/Data/artnet/profiles/halvex_profile.h"
#include "Models/Data/artnet/profiles/pellix_profile.h"
#include "Models/Data/artnet/profiles/quindle_profile.h"
#include "Models/Data/artnet/profiles/tessik_profile.h"

namespace kl {

namespace {
template <class P> struct Constant : P {};
} // namespace

const StandardArtNet4Profile& StandardArtNet4Profile::instance() {
    static const Constant<StandardArtNet4Profile> p;
    return p;
}
const PellixProfile& PellixProfile::instance() {
    static const PellixProfile p;
    return p;
}
const TessikProfile& TessikProfile::instance() {
    static const TessikProfile p;
    return p;
}
const QuindleProfile& QuindleProfile::instance() {
    static const QuindleProfile p;
    return p;
}
const HalvexProfile& HalvexProfile::instance() {
    static const HalvexProfile p;
    return p;
}
const DravoProfile& DravoProfile::instance() {
    static const DravoProfile p;
    return p;
}

namespace {
const DeviceProfile* profileOfOem(int oem) {
    const ArtnetIdentity& id = artnetIdentity();
    if (oem == id.pellixOem) return &PellixProfile::instance();
    if (oem == id.tessikOem) return &TessikProfile::instance();
    if (oem == id.quindleOem) return &QuindleProfile::instance();
    return nullptr;
}
} // namespace

const DeviceProfile& identifyProfile(const ArtnetPollReplyPacket& reply) {
    if (const DeviceProfile* p = profileOfOem(reply.oem())) return *p;
    const ArtnetIdentity& id = artnetIdentity();
    if (reply.estaMan() == id.fourthFamilyEstaCode) return HalvexProfile::instance();
    if (reply.isLegacyDravo()) return DravoProfile::instance();
    bool makerName = id.makerName.size() >= 8;
    for (int i = 0; makerName && i < 8; ++i) {
        makerName = reply.byteAt(108 + i) == quint8(id.makerName[i]);
    }
    if (!makerName) return StandardArtNet4Profile::instance();
    const int type = reply.byteAt(116) | (reply.byteAt(117) << 8);
    switch (type) {
    case 52:
        return DravoProfile::instance();
    case 69:
        return QuindleProfile::instance();
    case 105:
        return PellixProfile::instance();
    case 106:
        return TessikProfile::instance();
    default:
        break;
    }
    if (type == id.fourthFamilyEstaCode) return HalvexProfile::instance();
    return DravoProfile::instance();
}

const DeviceProfile& identifyProfileByOem(int oem) {
    if (const DeviceProfile* p = profileOfOem(oem)) return *p;
    return StandardArtNet4Profile::instance();
}

} // namespace kl
