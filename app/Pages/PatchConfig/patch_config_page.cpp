/*
 * Turns a page's typed result into the variant that QML openers read, and shows the universe
 * number pad and help text through the page's service callbacks, doing nothing when the callback
 * is empty.
 */
#include "Pages/PatchConfig/patch_config_page.h"

#include "Controllers/Patch/patch_rules.h"

namespace kl {

QVariant PatchPageResult::toVariant() const {
    switch (kind) {
    case Kind::none:
        return {};
    case Kind::deleted:
        // The int 0 is a valid variant but falsy in JavaScript, as is the undefined that an
        // invalid variant becomes, so truth alone cannot tell "deleted" from "left".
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

void PatchConfigPageState::askUniverse(const QString& current, std::function<void(int)> apply) {
    if (!_base.editNumber) return;
    QPointer<PatchConfigPageState> self(this);
    // When the field's text yields no integer, the pad starts at 0.
    _base.editNumber(page(), QStringLiteral("Set Universe"), readFieldInteger(current).value_or(0),
                     0, 32767, [self, apply = std::move(apply)](int v) {
                         if (self && apply) apply(v);
                     });
}

void PatchConfigPageState::showUniverseHelp() {
    if (_base.showInfo)
        _base.showInfo(page(), QStringLiteral("DMX Universe"),
                       QStringLiteral("The DMX universe is a common way to separate different "
                                      "groups of fixtures. Each universe can control up to 512 "
                                      "DMX channels.\n\nIf your fixture is linked to a device, "
                                      "it will follow the device's universe automatically."));
}

} // namespace kl
