#pragma once
// PatchListState: the state behind "Your Patches". The QML draws the rows and the dialogs and
// calls createPatch / renamePatch / deletePatch; every outside call is a service.
//
// Each outcome is reported as it really was: a create that stored nothing opens no page, a
// delete that failed says so instead of waving goodbye.

#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/fixture_group.h"
#include "Models/Data/flat/fixture_group_snapshot.h"

#include <QFuture>
#include <QObject>
#include <QVariantList>
#include <functional>

namespace kl {

struct PatchListServices {
    std::function<QFuture<PatchSnapshot>(const PatchSnapshot&)> upsertPatch;
    std::function<QFuture<bool>(std::int64_t id, const QString& name)> renamePatch;
    // The error text, empty when the patch is gone.
    std::function<QFuture<QString>(std::int64_t id)> deletePatch;
    std::function<void(const PatchPreviewData&)> openPatch;
    std::function<void(const QString&)> toast;
};

// "Has 1 fixture." / "Has 2 fixtures."
QString patchRowSubtitle(int fixtureCount);

class PatchListState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY rowsChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY rowsChanged)
    Q_PROPERTY(bool askForFirstPatch READ askForFirstPatch NOTIFY rowsChanged)
    Q_PROPERTY(bool creating READ creating NOTIFY creatingChanged)
public:
    explicit PatchListState(PatchListServices services = {}, QObject* parent = nullptr);

    // Rows as they come from the store, in any order; shown by name in lower case.
    void setPreviews(std::vector<PatchPreviewData> previews);
    void setError(const QString& error);

    QVariantList rows() const;
    bool loading() const { return _loading; }
    QString errorText() const { return _error; }
    // True once, for the first list that arrives empty.
    bool askForFirstPatch() const { return _ask; }
    Q_INVOKABLE void firstPatchAsked() {
        _ask = false;
        emit rowsChanged();
    }

    // The field's message, empty when the name is accepted (blanks are a name).
    Q_INVOKABLE QString validateName(const QString& name) const;
    // True from a create's start until its patch is stored (or failed); a create asked for
    // meanwhile is dropped.
    bool creating() const { return _creating; }
    Q_INVOKABLE void createPatch(const QString& name);
    Q_INVOKABLE void renamePatch(int id, const QString& name);
    Q_INVOKABLE void deletePatch(int id, const QString& name);
    Q_INVOKABLE void openPatch(int id);

signals:
    void rowsChanged();
    void creatingChanged();

private:
    void setCreating(bool creating);
    PatchListServices _s;
    std::vector<PatchPreviewData> _rows;
    bool _loading = true;
    bool _everLoaded = false;
    bool _ask = false;
    bool _creating = false;
    QString _error;
    FutureGuard _guard;
};

} // namespace kl
