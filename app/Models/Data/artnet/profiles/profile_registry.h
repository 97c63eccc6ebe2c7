#pragma once
// Chooses a node's device family from its ArtPollReply or from the OEM code of its Bluetooth
// advertisement.

#include "Models/Data/artnet/profiles/device_profile.h"

namespace kl {

const DeviceProfile& identifyProfile(const ArtnetPollReplyPacket& reply);
const DeviceProfile& identifyProfileByOem(int oem);

} // namespace kl
