#include "Models/Data/rdm/rdm_patch_result.h"

#include "Models/Data/rdm/raw_rdm_pid_definitions.h"

namespace kl {

const std::map<int, QString>& ProductCategoryNames::all() {
    static const std::map<int, QString> names = [] {
        std::map<int, QString> out;
        for (const auto& entry : rdmPidTable()) { // read in place: only the labels are kept
            if (entry.name != QStringLiteral("DEVICE_INFO") || !entry.get) continue;
            for (const auto& item : entry.get->response.items) {
                if (item.name != QStringLiteral("product_category") || !item.labels) continue;
                for (const auto& label : *item.labels)
                    out[int(label.value)] = label.text;
                return out;
            }
            return out;
        }
        return out;
    }();
    return names;
}

std::optional<QString> ProductCategoryNames::nameFor(std::optional<int> code) {
    if (!code) return std::nullopt;
    const auto& names = all();
    if (const auto it = names.find(*code); it != names.end()) return it->second;
    if (const auto it = names.find(*code & 0xFF00); it != names.end()) return it->second;
    return QStringLiteral("0x") +
           QStringLiteral("%1").arg(*code & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace kl
