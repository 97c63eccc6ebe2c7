#pragma once
// The working copies the patch and group pages edit in memory. Each holds one value or none,
// replaces it as a whole on every change (watchers see `changed`), and writes nothing: the
// pages hand snapshots to the actions (patch_actions.h) on save.
//
//   PatchFormNotifier form;
//   form.seed(storedPatch);       // taken once; later seeds are ignored until reset()
//   form.addFixture(spot);        // a fixture already there moves to the end
//
// UI thread only.

#include "Models/Data/fixture_group.h"

#include <QObject>
#include <cstdint>
#include <optional>

namespace kl {

class PatchFormNotifier : public QObject {
    Q_OBJECT
public:
    // A new patch: an empty working copy at once.
    static std::unique_ptr<PatchFormNotifier> forNewPatch();

    const std::optional<Patch>& value() const { return _value; }
    bool seeded() const { return _seeded; }
    // The stored patch, the first time it arrives; none (still loading) leaves the form empty.
    void seed(const std::optional<Patch>& stored);
    // Forgets the working copy, so the next seed takes the stored patch again.
    void reset();
    // Takes the stored patch in place of the working copy in one change: a watcher never sees
    // the form empty in between (a list would lose its place and remake every row).
    void retake(const std::optional<Patch>& stored);
    // Counts the changes of the working copy, so a holder can tell it untouched since it last
    // took the stored patch.
    std::uint64_t version() const { return _version; }

    void addFixture(const FixturePtr& f);
    void removeFixture(const FixturePtr& f);
    void updateFixtures(std::vector<FixturePtr> fixtures);
    void addFixtureGroup(const FixtureGroup& g);
    void removeFixtureGroup(const FixtureGroup& g);
    void updateFixtureGroups(std::vector<FixtureGroup> groups);

signals:
    void changed();

private:
    void replace(Patch p);
    std::optional<Patch> _value;
    bool _seeded = false;
    std::uint64_t _version = 0;
};

class FixtureGroupFormNotifier : public QObject {
    Q_OBJECT
public:
    // A new group: id 0, no name, no members, patch 0.
    static std::unique_ptr<FixtureGroupFormNotifier> forNewGroup();

    const std::optional<FixtureGroup>& value() const { return _value; }
    // The stored group as loaded, once; none leaves the form empty.
    void seed(const std::optional<FixtureGroup>& stored);

    void updateName(const QString& name);
    void updatePatchId(int patchId);
    void setFixtures(std::vector<FixturePtr> fixtures);
    void addFixture(const FixturePtr& f);
    void removeFixture(const FixturePtr& f);

signals:
    void changed();

private:
    void apply(const FixtureGroupUpdate& u);
    std::optional<FixtureGroup> _value;
    bool _seeded = false;
};

} // namespace kl
