#pragma once
// What uses a UDP node of the registry, so that making room for new nodes passes it by. Kept
// apart from the registry so that the engine's header can name it without the registry's.

namespace kl {

enum class NodeUse {
    none,
    routesPatch, // it routes a universe that fixtures of a patch are on
    linked,      // a fixture of a patch is linked to it
};

} // namespace kl
