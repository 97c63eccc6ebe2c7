#pragma once
// The library picker's filter: which library fixtures the add-fixture wizard lists for its
// search text and kind toggles, and in what order.
//
//   FixtureFilterSettings s;            // verified and mine on, public off, no search
//   s.searchTerm = "spot";
//   auto rows = applyFiltersAndSort(previews, s, userId);
//
// Kinds: the shared library (creator "System", or verified), the user's own, and other users'
// unverified fixtures. Order: with a search, names and then brands that start with it first;
// then the maker's own brand; then the names as stored, by character code.

#include <QString>
#include <optional>
#include <vector>

namespace kl {

// One library fixture row.
struct FixturePreviewData {
    std::int64_t id = 0;
    QString name;
    QString brandName; // "Unknown Brand" when the fixture has none
    bool verified = false;
    std::optional<QString> createdById;
    bool operator==(const FixturePreviewData&) const = default;
};

struct FixtureFilterSettings {
    QString searchTerm;
    bool showVerified = true;
    bool showMine = true;
    bool showPublic = false;
};

inline const QString kMakerBrand = QStringLiteral("Zazezevu");

// Without trade marks ((TM), (R), (C) and their signs), lower case, runs of blanks as one,
// trimmed.
QString normalizeForSearch(const QString& text);

// `userId` empty: nobody is signed in, so no row is the user's own.
std::vector<FixturePreviewData> applyFiltersAndSort(std::vector<FixturePreviewData> rows,
                                                    const FixtureFilterSettings& settings,
                                                    const QString& userId);

} // namespace kl
