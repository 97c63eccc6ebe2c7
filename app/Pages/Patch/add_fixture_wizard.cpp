/*
 * Feeds the wizard's page with the filtered fixture library and turns a picked, custom-made or
 * RDM-patched fixture into one closing result. Changes in the filter are passed on as changed(),
 * on which the page reads rows, toggles and error text again. The actions go out through the
 * callbacks in WizardServices, which may be unset, and the answers come back later. An answer that
 * stored something ends in closeWith, which lets only the first result through.
 */
#include "Pages/Patch/add_fixture_wizard.h"

#include "Providers/auth_provider.h"

#include <QPointer>

namespace kl {

// With total 120 and failed 3 the text is "Downloaded 120 items (3 failed)"; with failed 0 the
// bracket is left out and the toast is green.
WizardToast downloadToast(const std::optional<DownloadCounts>& c) {
    if (!c) return {QStringLiteral("Download failed — check your connection"), QColor(Qt::red)};
    QString t = QStringLiteral("Downloaded %1 items").arg(c->total);
    if (c->failed >= 1) t += QStringLiteral(" (%1 failed)").arg(c->failed);
    return {t, c->failed == 0 ? QColor(Qt::darkGreen) : QColor(0xFF, 0x98, 0x00)};
}

QString offlineUpdatesText(int n) {
    return QStringLiteral("You still have %1 updates in the queue. If you sync now, those updates "
                          "will be lost. If you try this again and the update count doesn't go "
                          "down, you may need to force the sync.")
        .arg(n);
}

AddFixtureWizardState::AddFixtureWizardState(ProviderContainer& container, Patch patch,
                                             bool mayEdit, WizardServices services, QObject* parent)
    : QObject(parent), _patch(std::move(patch)), _canEdit(mayEdit), _s(std::move(services)),
      _filter(container, fixtureListFilterProvider) {
    // The user notifier is kept, not the id: rows() and editFixture ask it for the id at each
    // call.
    _user = container.read(currentUserIdProvider);
    connect(_filter.get(), &FixtureListFilter::changed, this, &AddFixtureWizardState::changed);
}

AddFixtureWizardState::~AddFixtureWizardState() = default;

bool AddFixtureWizardState::loading() const {
    return _filter->loading();
}

QString AddFixtureWizardState::errorText() const {
    return _filter->hasError() ? QStringLiteral("Error loading fixtures") : QString();
}

QVariantList AddFixtureWizardState::rows() const {
    QVariantList out;
    // Without a user id no row is editable. The empty check is needed because a row with an empty
    // createdById would otherwise equal an empty id.
    const QString me = _user ? _user->userId() : QString();
    for (const auto& r : _filter->rows())
        out.push_back(
            QVariantMap{{"id", qint64(r.id)},
                        {"name", r.name},
                        {"brandName", r.brandName},
                        {"key", QStringLiteral("goto-%1").arg(r.id)},
                        // Only the creator edits a library fixture; the shared library is nobody's.
                        {"editable", !me.isEmpty() && r.createdById == me && !r.verified}});
    return out;
}

// While loading or after an error the rows may be empty too; neither counts as an empty library.
bool AddFixtureWizardState::emptyState() const {
    return !loading() && !_filter->hasError() && _filter->rows().empty();
}

// The order verified, mine, public is the index order that toggleFilter expects.
QVariantList AddFixtureWizardState::filterSelection() const {
    const auto& s = _filter->settings();
    return {s.showVerified, s.showMine, s.showPublic};
}

bool AddFixtureWizardState::rdmAvailable() const {
    return _s.routeExists && _s.routeExists(QStringLiteral("rdm-patch"));
}

void AddFixtureWizardState::toggleFilter(int i) {
    if (i < 0 || i > 2) return;
    const auto& s = _filter->settings();
    // The modulo reaches the two other kinds: for i = 2 it looks at 0 and 1. From {false, false,
    // true} toggling 2 changes nothing; from {true, false, true} it gives {true, false, false}.
    bool v[3] = {s.showVerified, s.showMine, s.showPublic};
    // At least one kind stays selected.
    if (v[i] && !v[(i + 1) % 3] && !v[(i + 2) % 3]) return;
    v[i] = !v[i];
    _filter->setFilters(v[0], v[1], v[2]);
}

void AddFixtureWizardState::setSearchTerm(const QString& text) {
    _filter->setSearchTerm(text);
}

// The flag is set before the callback runs, so a second result, even one that arrives during the
// close, is dropped.
void AddFixtureWizardState::closeWith(WizardResult r) {
    if (_closed) return;
    _closed = true;
    if (_s.close) _s.close(std::move(r));
}

// The id is looked up among the rows now listed, so one that the filter has since removed opens
// nothing.
void AddFixtureWizardState::selectFixture(int id) {
    if (!_canEdit || !_s.openConfigure) return;
    for (const auto& r : _filter->rows())
        if (r.id == id) {
            // The result can come after this state was deleted with its page; the guarded pointer
            // is then null.
            QPointer<AddFixtureWizardState> self(this);
            _s.openConfigure(id, r.name, _patch, [self](const QVariant& result) {
                if (!self) return;
                // Backing out of the configure page leaves the wizard on the same list.
                if (isFixturesResult(result)) {
                    WizardResult w;
                    for (const auto& v : result.toList())
                        w.storedIds.push_back(v.toInt());
                    self->closeWith(std::move(w));
                } else if (isChangedResult(result)) {
                    // The configure page stored something but names no ids, so only the database
                    // change is reported. A 0 ("deleted") or an empty value matches neither test
                    // and the wizard stays open.
                    self->closeWith(WizardResult{{}, true, {}});
                }
            });
            return;
        }
}

// Repeats the test behind "editable" in rows(), so a call for a row shown as not editable does
// nothing.
void AddFixtureWizardState::editFixture(int id) {
    const QString me = _user ? _user->userId() : QString();
    for (const auto& r : _filter->rows())
        if (r.id == id && !me.isEmpty() && r.createdById == me && !r.verified && _s.openEditParent)
            _s.openEditParent(id);
}

void AddFixtureWizardState::createCustomFixture() {
    if (!_canEdit || !_s.openCustomFixture) return;
    QPointer<AddFixtureWizardState> self(this);
    _s.openCustomFixture(_patch, [self](WizardResult r) {
        if (!self) return;
        // A result with no fixtures, no ids and no database change means nothing was patched, and
        // the wizard stays open.
        if (!r.fixtures.empty() || r.databaseChanged || !r.storedIds.empty())
            self->closeWith(std::move(r));
    });
}

void AddFixtureWizardState::findByRdm() {
    if (!_canEdit || !rdmAvailable() || !_s.openRdm) return;
    QPointer<AddFixtureWizardState> self(this);
    _s.openRdm(_patch, [self](const QVariant& result) {
        // Only "patched" closes the wizard; anything else leaves it open.
        if (self && isChangedResult(result)) self->closeWith(WizardResult{{}, true, {}});
    });
}

void AddFixtureWizardState::redownload() {
    // Without a pendingCount service the queue counts as empty and the download starts at once.
    // With 3 waiting, only the question goes out, and the download waits for forceDownload.
    const int n = _s.pendingCount ? _s.pendingCount() : 0;
    if (n <= 0) {
        startDownload();
        return;
    }
    emit forceAsked(offlineUpdatesText(n));
}

void AddFixtureWizardState::startDownload() {
    if (!_s.download) return;
    if (_s.toast) _s.toast(QStringLiteral("Downloading fixture data..."), QColor(0x60, 0x7D, 0x8B));
    _guard.on(_s.download())
        .then([this](std::optional<DownloadCounts> c) {
            const auto t = downloadToast(c);
            if (_s.toast) _s.toast(t.text, t.color);
        })
        .onFailed([this](const std::exception&) {
            // An exception is shown like a download that returned no counts.
            const auto t = downloadToast(std::nullopt);
            if (_s.toast) _s.toast(t.text, t.color);
        });
}

void AddFixtureWizardState::back() {
    closeWith({});
}

void AddFixtureWizardState::shownBy(QObject* page) {
    // Its opener parents it to the navigator, which would keep it (and with it the filter's
    // search and toggles) for the life of the window. Deleted later: the page is still being
    // torn down when it tells of its end.
    if (!page) return;
    connect(page, &QObject::destroyed, this, [this] {
        // Deletion waits for the event loop, and until then the guarded pointers are still valid.
        // The flag keeps a result that arrives in between from closing anything.
        _closed = true;
        deleteLater();
    });
}

} // namespace kl
