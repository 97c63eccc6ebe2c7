#pragma once
// The readable name of an E1.20 product category (DEVICE_INFO bytes 4-5), for the device
// list's RDM rows and the DEVICE_INFO card. The labels come from the parameter definition
// table's DEVICE_INFO "product_category" field, read once and kept for the run.
//
//   ProductCategoryNames::nameFor(0x0101)   // "Fixed fixture"
//   ProductCategoryNames::nameFor(0x0106)   // the family's label: "Fixture"

#include <QString>
#include <map>
#include <optional>

namespace kl {

struct ProductCategoryNames {
    static const std::map<int, QString>& all();
    // The exact code's label, else its family's (code & 0xFF00), else "0x" and four
    // upper-case hex digits; none without a code.
    static std::optional<QString> nameFor(std::optional<int> code);
};

} // namespace kl
