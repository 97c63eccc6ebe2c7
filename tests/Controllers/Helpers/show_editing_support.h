#pragma once
// A real SQLite store with one patch (one dimmer fixture on universe 1), one show and its rows,
// for the show-editing tests; and reads of what the store holds.

#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Controllers/Helpers/show_store.h"

#include <QThread>

namespace kltest {

struct ShowDb : RepoDb {
    kl::ShowStore store = kl::ShowStore::of(*cache);
    int patchId = 0;
    int fixtureId = 0;
    int showId = 0;

    ShowDb() {
        patchId = patch();
        fixtureId = await(cache->fixtureRepo->upsert(
            kl::FixtureSnapshot{
                .name = "Dim", .startingDmxAddress = 1, .patchId = patchId, .universe = 1},
            WriteSource::server));
        const int profile = await(cache->fixtureProfileRepo->upsert(
            kl::FixtureProfileSnapshot{.channelsJson = R"([{"name":"Dimmer","channelNumber":1},)"
                                                       R"({"name":"Red","channelNumber":2}])",
                                       .fixtureLocalId = fixtureId},
            WriteSource::server));
        await(cache->fixtureRepo->upsert(kl::FixtureSnapshot{.localId = fixtureId,
                                                             .name = "Dim",
                                                             .activeProfileId = profile,
                                                             .startingDmxAddress = 1,
                                                             .patchId = patchId,
                                                             .universe = 1},
                                         WriteSource::server));
        showId = show(patchId);
    }

    int addRow(int layoutIndex, const QString& name = {}, std::optional<int> fixture = {}) {
        return await(cache->timelineRowRepo->upsert(
            kl::TimelineRowSnapshot{.showLocalId = showId,
                                    .fixtureLocalId = fixture ? fixture : fixtureId,
                                    .layoutIndex = layoutIndex,
                                    .name = name},
            WriteSource::server));
    }
    int addEffect(const QString& name, int dimmer, int duration = 1000) {
        return await(cache->effectRepo->upsert(
            kl::EffectSnapshot{.name = name,
                               .type = "sliders",
                               .channelUpdates =
                                   QString(R"([{"channelName":"Dimmer","value":%1}])").arg(dimmer),
                               .duration = duration},
            WriteSource::server));
    }
    int addFrame(int row, int layoutIndex, const QString& name, int duration = 1000,
                 std::optional<int> effect = {}) {
        const int e = effect ? *effect : addEffect(name, layoutIndex * 10, duration);
        return await(
            cache->timelineFrameRepo->upsert(kl::TimelineFrameSnapshot{.effectLocalId = e,
                                                                       .timelineRowLocalId = row,
                                                                       .name = name,
                                                                       .layoutIndex = layoutIndex,
                                                                       .duration = duration},
                                             WriteSource::server));
    }
    // "name:layoutIndex" of a row's stored frames, by layout index.
    std::vector<std::string> storedFrames(int row) {
        std::vector<std::string> out;
        for (const auto& f : await(cache->timelineFrameRepo->getFramesForRow(row)))
            out.push_back((f.name + ":" + QString::number(f.layoutIndex)).toStdString());
        return out;
    }
    int storedCount(const QString& table) {
        return scalar("SELECT count(*) FROM " + table).toInt();
    }
};

} // namespace kltest
