/*
 * Fixtures are parsed from a JSON map, while frames and rows are built directly, so a test nests
 * the results: effects sit in frames, and frames sit in a row beside a fixture. LogCapture
 * redirects the process-wide log sink into a vector for as long as it lives.
 */
#pragma once
// Small builders of fixtures, frames and rows shared by the show-model tests.

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/fixture.h"
#include "Models/Data/fixture_group.h"
#include "Models/Data/timeline_item.h"
#include "Models/Data/timeline_row.h"

#include <string>
#include <vector>

namespace kltest {

// A fixture with the given channel names at start, start+1, ...
inline kl::FixturePtr fixture(int id, const std::string& name, int start,
                              const std::vector<std::string>& channels) {
    kl::Json chans = kl::Json::array();
    for (const auto& c : channels)
        chans.push_back({{"name", c}});
    // The profile id derives from the fixture id: fixture 101 gets profile 1010, so distinct
    // fixtures do not share one.
    kl::Json m = {{"id", id},
                  {"name", name},
                  {"starting_dmx_address", start},
                  {"active_profile", {{"id", id * 10}, {"name", "Profile"}, {"channels", chans}}}};
    return kl::Fixture::sharedFromMap(m);
}

inline kl::FramePtr frame(int id, const QString& type, int duration, kl::ChannelUpdates updates,
                          int layoutIndex = 0) {
    auto e = kl::Effect::make(id, QStringLiteral("E") + QString::number(id), type,
                              std::move(updates), duration);
    // One id names both parts, so id 3 gives effect E3 inside frame F3, and both get the same
    // duration.
    return std::make_shared<kl::TimelineFrameData>(id, QStringLiteral("F") + QString::number(id), e,
                                                   type == "placeholder", layoutIndex, duration);
}

inline kl::RowPtr row(int id, kl::FixturePtr f, std::vector<kl::FramePtr> frames) {
    return std::make_shared<kl::TimelineRowData>(id, nullptr, std::move(f), std::move(frames),
                                                 QStringLiteral("Row"), 0);
}

struct LogCapture {
    std::vector<kl::LogRecord> records;
    kl::Logs::Sink old;
    kl::LogLevel oldLevel;
    LogCapture() : oldLevel(kl::Logs::minVerbosity()) {
        // The sink holds a pointer to this object, so do not copy or move a LogCapture. Nested
        // captures must end in reverse order to restore the right sink.
        old = kl::Logs::setSink([this](const kl::LogRecord& r) { records.push_back(r); });
        kl::Logs::setMinVerbosity(kl::LogLevel::verbose);
    }
    ~LogCapture() {
        kl::Logs::setMinVerbosity(oldLevel);
        kl::Logs::setSink(old);
    }
    bool has(const QString& message) const {
        for (const auto& r : records)
            if (r.message == message) return true;
        return false;
    }
};

} // namespace kltest
