#pragma once
// AddFixtureWizardState: the add-fixture wizard (route "add-fixture"): the fixture library
// through the list filter (kind toggles and a search), a picked library fixture handed to the
// configure page, and the ways out when the library lacks the fixture: a custom fixture, the
// RDM auto-patch, and downloading the library again.
//
// The configure and RDM pages belong to other areas and are opened by route; they store the
// new fixtures themselves and hand back what they did: the wizard closes with the stored
// copies (or with "the database changed" from the RDM auto-patch) and stays open when the user
// backed out. UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Pages/Patch/single_patch_page.h"
#include "Providers/auth_provider.h"
#include "Providers/forms/form_watch.h"

#include <QColor>
#include <QObject>
#include <QVariantList>

namespace kl {

// Ingested and failed items of a download.
struct DownloadCounts {
    int total = 0;
    int failed = 0;
};

struct WizardToast {
    QString text;
    QColor color;
};
// The toast after a download: none came back, all stored, or some failed.
WizardToast downloadToast(const std::optional<DownloadCounts>& counts);
// The warning's body while `pending` offline updates wait in the queue.
QString offlineUpdatesText(int pending);

struct WizardServices {
    std::function<void(const QString&, const QColor&)> toast;
    std::function<void(WizardResult)> close;
    std::function<bool(const QString& route)> routeExists;
    // The configure page in new mode; `done` gets its result (stored ids, true or nothing).
    std::function<void(std::int64_t libraryFixtureId, const QString& name, const Patch&,
                       PageResultCallback done)>
        openConfigure;
    // The custom fixture page; its result is the fixtures it patched (may be none).
    std::function<void(const Patch&, std::function<void(WizardResult)>)> openCustomFixture;
    // The RDM auto-patch; true when it patched fixtures.
    std::function<void(const Patch&, PageResultCallback done)> openRdm;
    std::function<void(std::int64_t libraryFixtureId)> openEditParent;
    std::function<int()> pendingCount;
    std::function<QFuture<std::optional<DownloadCounts>>()> download;
};

class AddFixtureWizardState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool emptyState READ emptyState NOTIFY changed)
    Q_PROPERTY(QVariantList filterSelection READ filterSelection NOTIFY changed)
    Q_PROPERTY(bool rdmAvailable READ rdmAvailable CONSTANT)
    Q_PROPERTY(bool canEdit READ canEdit CONSTANT)
public:
    AddFixtureWizardState(ProviderContainer& container, Patch patch, bool mayEdit,
                          WizardServices services, QObject* parent = nullptr);
    ~AddFixtureWizardState() override;

    bool loading() const;
    QString errorText() const;
    QVariantList rows() const;
    bool emptyState() const;
    QVariantList filterSelection() const;
    bool rdmAvailable() const;
    bool canEdit() const { return _canEdit; }

    Q_INVOKABLE void toggleFilter(int index);
    Q_INVOKABLE void setSearchTerm(const QString& text);
    Q_INVOKABLE void selectFixture(int libraryFixtureId);
    Q_INVOKABLE void editFixture(int libraryFixtureId);
    Q_INVOKABLE void createCustomFixture();
    Q_INVOKABLE void findByRdm();
    // Starts the download, or first asks (forceAsked) while offline updates are queued.
    Q_INVOKABLE void redownload();
    Q_INVOKABLE void forceDownload() { startDownload(); }
    Q_INVOKABLE void back();
    // The page that shows this state, called once it is built: when the page goes, however it
    // closed (a result, the back arrow, a swipe, the menu), the state goes with it, and the
    // library filter it holds with it, so the next opening starts with no search text and the
    // full list.
    Q_INVOKABLE void shownBy(QObject* page);

signals:
    void changed();
    void forceAsked(const QString& body);

private:
    void closeWith(WizardResult r);
    void startDownload();
    Patch _patch;
    bool _canEdit;
    WizardServices _s;
    // The filter starts afresh with the next opening.
    FormWatch<FixtureListFilterNotifier> _filter;
    std::shared_ptr<CurrentUserIdNotifier> _user;
    bool _closed = false;
    FutureGuard _guard;
};

} // namespace kl
