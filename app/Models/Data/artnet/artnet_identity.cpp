#include "Models/Data/artnet/artnet_identity.h"

namespace kl {

namespace {
ArtnetIdentity& identityStore() {
    static ArtnetIdentity identity;
    return identity;
}
} // namespace

const ArtnetIdentity& artnetIdentity() {
    return identityStore();
}

void setArtnetIdentity(const ArtnetIdentity& identity) {
    identityStore() = identity;
}

} // namespace kl
