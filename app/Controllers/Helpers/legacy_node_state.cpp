#include "Controllers/Helpers/legacy_node_state.h"

namespace kl {

bool checkIdleUIState(int code) {
    switch (code) {
    case 0:
    case 17:
    case 18:
    case 21:
    case 257:
    case 258:
    case 259:
        return false;
    default:
        return true;
    }
}

} // namespace kl
