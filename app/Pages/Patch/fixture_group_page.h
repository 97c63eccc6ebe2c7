#pragma once
// ConfigureFixtureGroupPageState: the group page (route "create-fixture-group"): the group's
// name, which of the patch's fixtures belong to it, save and delete. It edits the working copy
// of fixtureGroupFormProvider (keyed by the group's id, none for a new group) and stores
// through the group actions.
//
// A group of a patch the user may not change shows its members but offers neither save nor
// delete; the actions refuse such writes as well. Save and delete report what really
// happened: the page closes only after a write that stored something.

#include "Controllers/Helpers/future_guard.h"
#include "Pages/Patch/single_patch_page.h"
#include "Providers/actions/patch_actions.h"
#include "Providers/forms/form_watch.h"

#include <QObject>
#include <QVariantList>

namespace kl {

struct GroupPageServices {
    std::function<void(const QString&)> toast;
    std::function<void(GroupPageResult)> close;
    // The group row with its members as one write; the stored snapshot, or the input when
    // the write failed (the error text beside it).
    std::function<QFuture<std::pair<FixtureGroupSnapshot, QString>>(
        const FixtureGroupSnapshot&, const std::vector<std::int64_t>&)>
        upsertGroup;
    std::function<QFuture<WriteOutcome>(std::int64_t)> deleteGroup;
};

class ConfigureFixtureGroupPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool hasForm READ hasForm NOTIFY changed)
    Q_PROPERTY(bool showDelete READ showDelete CONSTANT)
    Q_PROPERTY(bool canEdit READ canEdit CONSTANT)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString nameText READ nameText NOTIFY changed)
public:
    ConfigureFixtureGroupPageState(ProviderContainer& container, Patch patch, FixtureGroup group,
                                   bool mayEdit, GroupPageServices services,
                                   QObject* parent = nullptr);
    ~ConfigureFixtureGroupPageState() override;

    QString title() const;
    bool hasForm() const { return _form && _form->value().has_value(); }
    bool showDelete() const { return _groupIndex != -1 && _canEdit; }
    bool canEdit() const { return _canEdit; }
    bool saving() const { return _saving; }
    QVariantList rows() const;
    QString nameText() const { return _nameText; }
    std::optional<FixtureGroup> value() const { return _form ? _form->value() : std::nullopt; }

    Q_INVOKABLE void toggle(int fixtureId, bool ticked);
    // The name dialog's confirmation: an empty field names the group "Group <n + 1>".
    Q_INVOKABLE void confirmName(const QString& text);
    Q_INVOKABLE void save();
    Q_INVOKABLE void deleteGroup();
    Q_INVOKABLE void cancel();

signals:
    void changed();

private:
    Patch _patch;
    FixtureGroup _group;
    int _groupIndex = -1;
    std::optional<std::int64_t> _groupId;
    bool _canEdit;
    bool _saving = false;
    QString _nameText;
    GroupPageServices _s;
    FormWatch<FixtureGroupFormHolder> _form;
    FutureGuard _guard;
};

} // namespace kl
