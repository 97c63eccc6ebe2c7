#pragma once
// FixtureFormNotifier: the working copy of one fixture that the configure and edit pages change
// field by field; it writes nothing (the page saves through FixtureActionsNotifier).
//
//   FixtureFormNotifier form;                  // a new fixture: the blank value at once
//   form.initializeFromParent(store, libraryId, patchId, "1", {});   // from a library fixture
//   form.updateStartingAddress(17);            // the active profile follows the new start
//
// A form for a stored fixture starts empty and takes the stored fixture once (seed); later
// changes of the stored row never replace the user's edits. Every update is a no-op while the
// value is none. UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Controllers/Helpers/show_store.h"
#include "Models/Data/fixture_group.h"

#include <QObject>
#include <optional>

namespace kl {

// The blank fixture of a new form: id 0, no names, no address, shared.
Fixture blankFixture();

class FixtureFormNotifier : public QObject {
    Q_OBJECT
public:
    // Without a key: the blank fixture; with one: empty until seeded.
    explicit FixtureFormNotifier(std::optional<std::int64_t> key = std::nullopt,
                                 QObject* parent = nullptr);

    const std::optional<Fixture>& value() const { return _value; }
    // The stored fixture, the first time it arrives.
    void seed(const std::optional<Fixture>& stored);

    // A new fixture made from a library fixture: its name, brand, profiles (or `fallback` when
    // it owns none), its active profile addressed from 1, universe 0, address 1. Fails with
    // the read's error and leaves the value as it was.
    QFuture<void> initializeFromParent(const ShowStore& store, std::int64_t parentId,
                                       std::int64_t patchId, const std::optional<QString>& uniqueId,
                                       const std::optional<std::vector<FixtureProfile>>& fallback);

    void updateName(const QString& name);
    void updateUniqueDmxId(const QString& id);
    void updateBrand(const QString& brandName);
    void updateUniverse(int universe);
    // Without a port index the old one stays.
    void updateDeviceMac(const Mac& mac, std::optional<int> portIndex = std::nullopt);
    void updateStartingAddress(int address);
    void updateActiveProfile(const FixtureProfile& profile);
    void updateProfileList(const std::vector<FixtureProfile>& profiles);

signals:
    void changed();

private:
    void apply(const FixtureUpdate& u);
    std::optional<Fixture> _value;
    bool _seeded = false;
    FutureGuard _guard;
};

} // namespace kl
