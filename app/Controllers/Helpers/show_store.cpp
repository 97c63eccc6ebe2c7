/*
 * Copies a cache's repository handles into one plain value that jobs can capture by copy.
 */
#include "Controllers/Helpers/show_store.h"

namespace kl {

ShowStore ShowStore::of(const SqlCache& c) {
    ShowStore s;
    // Held by address and not owned, so the database must outlive each copy of the store, unlike
    // the repositories, whose shared pointers keep them alive.
    s.db = &c.db();
    s.mutations = c.mutationRepo;
    s.shows = c.showRepo;
    s.rows = c.timelineRowRepo;
    s.frames = c.timelineFrameRepo;
    s.effects = c.effectRepo;
    s.effectPresets = c.effectPresetRepo;
    s.patches = c.patchRepo;
    s.fixtures = c.fixtureRepo;
    s.fixtureGroups = c.fixtureGroupRepo;
    s.profiles = c.fixtureProfileRepo;
    s.brands = c.brandRepo;
    s.effectsPanels = c.effectsPanelRepo;
    s.effectsPanelItems = c.effectsPanelItemRepo;
    s.queuePanels = c.queuePlaybackPanelRepo;
    s.queuePanelItems = c.queuePlaybackPanelItemRepo;
    s.panelItemPresets = c.panelItemPresetRepo;
    s.playbackFiles = c.playbackFileRepo;
    return s;
}

} // namespace kl
