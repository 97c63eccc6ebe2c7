#include "Pages/PatchConfig/patch_config_page.h"

namespace kl {

QVariant PatchPageResult::toVariant() const {
    switch (kind) {
    case Kind::none:
        return {};
    case Kind::deleted:
        return 0;
    case Kind::changed:
        return true;
    case Kind::fixtures: {
        QVariantList ids;
        for (const auto& f : fixtures)
            ids.push_back(f.id);
        return ids;
    }
    }
    return {};
}

} // namespace kl
