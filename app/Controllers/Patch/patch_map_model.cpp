/*
 * Turns a patch's fixtures into plain data for a channel grid: who sits on each channel, where the
 * name labels go and which cell corners are round. buildPatchMapChannels spreads each fixture over
 * its channels as slots marked first and last, and buildFixtureLabels and occupiedCellCorners work
 * from those marks, so they rely on channel n standing at index n - 1. Both must be given the same
 * column count, or labels and bars break at different cells. patchUniverses and chooseUniverse
 * settle which universe to build.
 */
#include "Controllers/Patch/patch_map_model.h"

#include "Controllers/Patch/patch_rules.h"

#include <algorithm>
#include <set>
#include <unordered_set>

namespace kl {

const std::vector<QColor>& patchMapPalette() {
    static const std::vector<QColor> palette = [] {
        // Primary shades: red, pink, purple, deep purple, indigo, blue, light blue, cyan, teal,
        // green, light green, lime, yellow, amber, orange, deep orange, brown, blue grey.
        const unsigned rgb[] = {0xF44336, 0xE91E63, 0x9C27B0, 0x673AB7, 0x3F51B5, 0x2196F3,
                                0x03A9F4, 0x00BCD4, 0x009688, 0x4CAF50, 0x8BC34A, 0xCDDC39,
                                0xFFEB3B, 0xFFC107, 0xFF9800, 0xFF5722, 0x795548, 0x607D8B};
        std::vector<QColor> out;
        for (unsigned c : rgb) {
            QColor q{QRgb(c)};
            q.setAlpha(180);
            out.push_back(q);
        }
        return out;
    }();
    return palette;
}

std::vector<PatchMapChannel> buildPatchMapChannels(const std::vector<FixturePtr>& fixtures,
                                                   int universe) {
    std::vector<PatchMapChannel> channels(kUniverseChannels);
    for (int i = 0; i < kUniverseChannels; ++i)
        channels[i].channel = i + 1;
    // These pointers borrow from `fixtures` for the length of this call; the slots copy what they
    // need, so the result refers to no fixture.
    std::vector<const Fixture*> kept;
    for (const auto& f : fixtures)
        if (f && f->universe && *f->universe == universe && f->startingDmxAddress &&
            f->activeProfile)
            kept.push_back(f.get());
    // Stable, so fixtures with the same start address keep their input order and their colours do
    // not swap between two builds.
    std::stable_sort(kept.begin(), kept.end(), [](const Fixture* a, const Fixture* b) {
        return *a->startingDmxAddress < *b->startingDmxAddress;
    });
    const auto& palette = patchMapPalette();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const Fixture& f = *kept[i];
        const int start = *f.startingDmxAddress;
        const auto& profile = *f.activeProfile;
        const int footprint = int(profile.channels.size());
        // A stored address below 1 has no channel in the map; it is shown nowhere.
        if (start < 1 || start > kUniverseChannels || footprint == 0) continue;
        // Start 510 with 6 channels would reach 515; it is cut to 512, so three slots are made and
        // the one on 512 is marked last.
        const int end = std::min(start + footprint - 1, kUniverseChannels);
        for (int ch = start; ch <= end; ++ch) {
            PatchMapSlot s;
            s.fixtureId = f.id;
            s.fixtureName = f.name;
            s.brandName = f.brandName;
            s.profileName = profile.name;
            s.start = start;
            s.end = end;
            s.footprint = footprint;
            s.channelName = profile.channels[std::size_t(ch - start)].name;
            // i also counts fixtures skipped above, so one with an unusable address still uses up
            // a colour.
            s.color = palette[i % palette.size()];
            s.first = ch == start;
            s.last = ch == end;
            channels[std::size_t(ch - 1)].entries.push_back(std::move(s));
        }
    }
    return channels;
}

int patchMapColumnCount(double shortSide) {
    return shortSide >= 600 ? 16 : 8;
}

std::vector<FixtureLabel> buildFixtureLabels(const std::vector<PatchMapChannel>& channels,
                                             int columns) {
    std::vector<FixtureLabel> out;
    if (columns <= 0) return out;
    std::set<std::pair<int, int>> used; // (fixture id, row)
    for (int i = 0; i < int(channels.size()); ++i) {
        const int column = i % columns, row = i / columns;
        for (const auto& s : channels[std::size_t(i)].entries) {
            // A label begins at the fixture's first channel, or in column 0 where the fixture runs
            // on from the row above.
            if (!s.first && column != 0) continue;
            if (!used.insert({s.fixtureId, row}).second) continue;
            // Channel i + 1 is at index i; the fixture's last index is end - 1.
            const int lastIndex = std::min(s.end - 1, columns * (row + 1) - 1);
            // With 8 columns, a fixture on channels 7 to 12 gives span 2 at index 6 (last index 7)
            // and span 4 at index 8 (last index 11).
            out.push_back({s.fixtureName, column, row, lastIndex - i + 1, s.color});
        }
    }
    return out;
}

CellCorners occupiedCellCorners(const PatchMapChannel& channel, int columns) {
    CellCorners c;
    // Free and conflicting cells keep square corners; the columns check also prevents a modulo by
    // zero below.
    if (channel.entries.size() != 1 || columns <= 0) return c;
    const auto& s = channel.entries.front();
    c.roundLeft = (channel.channel - 1) % columns == 0 || s.first;
    c.roundRight = channel.channel % columns == 0 || s.last;
    return c;
}

std::vector<int> patchUniverses(const std::vector<FixturePtr>& fixtures) {
    std::set<int> u;
    for (const auto& f : fixtures)
        if (f && f->universe) u.insert(*f->universe);
    return {u.begin(), u.end()};
}

int chooseUniverse(const std::vector<int>& universes, int wanted) {
    if (universes.empty() ||
        std::find(universes.begin(), universes.end(), wanted) != universes.end())
        return wanted;
    // This is the lowest only because the list arrives ascending, as patchUniverses returns it.
    return universes.front();
}

} // namespace kl
