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

#include "Controllers/Helpers/show_store.h"

#include <QObject>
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

// Without trade marks ((TM), (R), (C) and their signs), lower case, every run of blanks (any
// Unicode space) as one plain space, trimmed.
QString normalizeForSearch(const QString& text);

// `userId` empty: nobody is signed in, so no row is the user's own.
std::vector<FixturePreviewData> applyFiltersAndSort(std::vector<FixturePreviewData> rows,
                                                    const FixtureFilterSettings& settings,
                                                    const QString& userId);

} // namespace kl

namespace kl {

// Inside a job: the library rows (top-level fixtures of no patch that are not retired), "Unknown
// Brand" for a fixture without a brand row.
std::vector<FixturePreviewData> parentFixturePreviewsIn(const ShowStore& st);

// The wizard's filter state: its settings, the library rows and the signed-in user; `rows()`
// is the filtered, ordered list, recomputed on every change (no delay between keystrokes).
class FixtureListFilter : public QObject {
    Q_OBJECT
public:
    const FixtureFilterSettings& settings() const { return _settings; }
    const std::vector<FixturePreviewData>& rows() const { return _rows; }

    void setLibrary(std::vector<FixturePreviewData> library);
    void setUserId(const QString& userId);
    void setSearchTerm(const QString& term);
    void setFilters(bool showVerified, bool showMine, bool showPublic);

signals:
    void changed();

private:
    void recompute();
    FixtureFilterSettings _settings;
    std::vector<FixturePreviewData> _library;
    QString _userId;
    std::vector<FixturePreviewData> _rows;
};

} // namespace kl
