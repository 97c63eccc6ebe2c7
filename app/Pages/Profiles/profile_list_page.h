#pragma once
// ProfileListPageState: the DMX profiles of one fixture. Opened to choose a profile (picking,
// cloning, editing or creating one closes the list with it), or with editingParent to keep a
// library fixture's profiles (the list stays open, keeps its changes and hands the whole list
// back on the back arrow). Only the signed-in creator of an unverified, non-"System" profile
// sees its edit and delete buttons, and the actions refuse the others as well. A delete asks
// first and says "Goodbye <name>" only after the row is gone; a failed delete keeps the entry.
// Entries follow the stored rows: a profile stored elsewhere shows its new name and channels.

#include "Models/Data/fixture.h"
#include "Pages/Profiles/edit_profile_page.h"
#include "Pages/Profiles/profile_page_base.h"

#include <QVariantList>

namespace kl {

class SnapshotStreamNotifier;
struct ProfileDeleteResult;

struct ProfileListServices {
    std::function<void(const QString& text)> toast;
    // Closes the list: a profile (choosing), the working list (editingParent) or nothing.
    std::function<void(std::optional<FixtureProfile> chosen,
                       std::optional<std::vector<FixtureProfile>> list)>
        close;
    std::function<void(const Fixture&, const FixtureProfile&, EditProfileMode,
                       std::function<void(std::optional<FixtureProfile>)>)>
        openEditor;
    std::function<void(const Fixture&, std::function<void(std::optional<FixtureProfile>)>)>
        openCreator;
    // The delete confirmation; `confirmed` runs on "Delete".
    std::function<void(QObject* context, const QString& name, std::function<void()> confirmed)>
        confirmDelete;
};

class ProfileListPageState : public ProfilePageState {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool editingParent READ editingParent CONSTANT)
    Q_PROPERTY(bool verifiedOnly READ verifiedOnly NOTIFY entriesChanged)
    Q_PROPERTY(QString filterTooltip READ filterTooltip NOTIFY entriesChanged)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY entriesChanged)
public:
    ProfileListPageState(ProviderContainer& container, std::vector<FixtureProfile> profiles,
                         Fixture fixture, bool editingParent, ProfileListServices services,
                         QObject* parent = nullptr);
    ~ProfileListPageState() override;

    QString title() const { return _fixture.name + QStringLiteral(" Profiles"); }
    bool editingParent() const { return _editingParent; }
    bool verifiedOnly() const { return _verifiedOnly; }
    QString filterTooltip() const;
    QString emptyText() const;
    // Each listed profile: name, subtitle, verified, current, canSelect, canEdit, canDelete.
    QVariantList entries() const;
    const std::vector<FixtureProfile>& profiles() const { return _profiles; }

    Q_INVOKABLE void toggleVerifiedOnly();
    Q_INVOKABLE void tapEntry(int row);
    Q_INVOKABLE void select(int row);
    Q_INVOKABLE void view(int row);
    Q_INVOKABLE void clone(int row);
    Q_INVOKABLE void edit(int row);
    Q_INVOKABLE void add();
    Q_INVOKABLE void requestDelete(QObject* context, int row);
    Q_INVOKABLE void back();

signals:
    void entriesChanged();

private:
    std::vector<int> listed() const;
    const FixtureProfile* at(int row) const;
    bool isCurrent(const FixtureProfile& p) const;
    bool mayModify(const FixtureProfile& p) const;
    void handBack(const FixtureProfile& p, bool replaceSameId);
    void storedRowsChanged();
    void deleteConfirmed(int id, const QString& name);
    void afterDelete(int id, const QString& name, const ProfileDeleteResult& r);

    ProviderContainer& _container;
    std::vector<FixtureProfile> _profiles;
    Fixture _fixture;
    bool _editingParent;
    ProfileListServices _s;
    bool _verifiedOnly = false;
    std::shared_ptr<SnapshotStreamNotifier> _stored;
    // Last: its continuations go before anything they touch.
    FutureGuard _guard;
};

} // namespace kl
