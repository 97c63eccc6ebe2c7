#include "Controllers/Patch/fixture_list_filter.h"

#include <QRegularExpression>
#include <algorithm>

namespace kl {

namespace {

const QString kSystem = QStringLiteral("System");

bool isLibrary(const FixturePreviewData& r) {
    return r.verified || r.createdById == kSystem;
}

} // namespace

QString normalizeForSearch(const QString& text) {
    static const QRegularExpression symbols(QStringLiteral("[\u2122\u00AE\u00A9]|\\((tm|r|c)\\)"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Unicode blanks too: a name pasted with no-break or thin spaces finds the same fixtures.
    static const QRegularExpression blanks(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QString out = text;
    out.remove(symbols);
    out = out.toLower();
    out.replace(blanks, QStringLiteral(" "));
    return out.trimmed();
}

std::vector<FixturePreviewData> applyFiltersAndSort(std::vector<FixturePreviewData> rows,
                                                    const FixtureFilterSettings& settings,
                                                    const QString& userId) {
    const QString term = normalizeForSearch(settings.searchTerm);
    struct Keyed {
        FixturePreviewData row;
        QString name, brand;
    };
    std::vector<Keyed> kept;
    for (auto& r : rows) {
        const bool mine = !userId.isEmpty() && r.createdById == userId;
        if (!settings.showVerified && isLibrary(r)) continue;
        if (!settings.showMine && mine) continue;
        if (!settings.showPublic && !isLibrary(r) && !mine) continue;
        Keyed k{r, normalizeForSearch(r.name), normalizeForSearch(r.brandName)};
        if (!term.isEmpty() && !k.name.contains(term) && !k.brand.contains(term)) continue;
        kept.push_back(std::move(k));
    }
    std::stable_sort(kept.begin(), kept.end(), [&](const Keyed& a, const Keyed& b) {
        if (!term.isEmpty()) {
            const bool an = a.name.startsWith(term), bn = b.name.startsWith(term);
            if (an != bn) return an;
            const bool ab = a.brand.startsWith(term), bb = b.brand.startsWith(term);
            if (ab != bb) return ab;
        }
        const bool am = a.row.brandName.contains(kMakerBrand);
        const bool bm = b.row.brandName.contains(kMakerBrand);
        if (am != bm) return am;
        return a.row.name < b.row.name; // UTF-16 code units: capitals first
    });
    std::vector<FixturePreviewData> out;
    out.reserve(kept.size());
    for (auto& k : kept)
        out.push_back(std::move(k.row));
    return out;
}

} // namespace kl

namespace kl {

std::vector<FixturePreviewData> parentFixturePreviewsIn(const ShowStore& st) {
    std::vector<FixturePreviewData> out;
    for (const auto& f : onWorker(st.fixtures->getAll())) {
        // A patched copy whose library parent is gone has no parent id left, but still its
        // patch: it is no library entry.
        if (f.parentFixtureId || f.patchId || f.isDeprecated) continue;
        QString brand = QStringLiteral("Unknown Brand");
        if (f.brandId)
            if (const auto b = onWorker(st.brands->getById(*f.brandId))) brand = b->name;
        out.push_back({f.localId, f.name, brand, f.verified, f.createdById});
    }
    return out;
}

void FixtureListFilter::recompute() {
    _rows = applyFiltersAndSort(_library, _settings, _userId);
    emit changed();
}

void FixtureListFilter::setLibrary(std::vector<FixturePreviewData> library) {
    _library = std::move(library);
    recompute();
}

void FixtureListFilter::setUserId(const QString& userId) {
    _userId = userId;
    recompute();
}

void FixtureListFilter::setSearchTerm(const QString& term) {
    _settings.searchTerm = term;
    recompute();
}

void FixtureListFilter::setFilters(bool showVerified, bool showMine, bool showPublic) {
    _settings.showVerified = showVerified;
    _settings.showMine = showMine;
    _settings.showPublic = showPublic;
    recompute();
}

} // namespace kl
