#include "Controllers/Helpers/logs.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
struct LogCapture {
    std::vector<kl::LogRecord> records;
    kl::Logs::Sink previous;
    kl::LogLevel level;
    LogCapture() : level(kl::Logs::minVerbosity()) {
        previous = kl::Logs::setSink([this](const kl::LogRecord& r) { records.push_back(r); });
    }
    ~LogCapture() {
        kl::Logs::setSink(previous);
        kl::Logs::setMinVerbosity(level);
    }
};
} // namespace

TEST(Logs, FiltersByMinimumLevelAndFormatsRecord) {
    LogCapture cap;
    kl::Logs::setMinVerbosity(kl::LogLevel::info);
    kl::Logs::debug.print("hidden");
    kl::Logs::info.print("shown\twith\x1b tab");
    ASSERT_EQ(cap.records.size(), 1u);
    const auto& r = cap.records[0];
    EXPECT_EQ(r.severity, 800);
    EXPECT_EQ(r.name, "Kelvora");
    EXPECT_EQ(r.text, QString("\x1b[34m\tshown\twith\x1b tab\x1b[0m"));
}

TEST(Logs, NoneSilencesEverything) {
    LogCapture cap;
    kl::Logs::setMinVerbosity(kl::LogLevel::none);
    kl::Logs::error.print("nothing", {.error = "e", .name = "X"});
    EXPECT_TRUE(cap.records.empty());
    EXPECT_FALSE(kl::Logs::error.enabled());
}

TEST(Logs, SeverityTableAndTextForms) {
    const std::pair<kl::LogLevel, int> table[] = {
        {kl::LogLevel::verbose, 400}, {kl::LogLevel::debug, 500},  {kl::LogLevel::info, 800},
        {kl::LogLevel::warn, 900},    {kl::LogLevel::error, 1000}, {kl::LogLevel::none, 9999}};
    for (auto [level, sev] : table)
        EXPECT_EQ(kl::severityOf(level), sev);
    EXPECT_EQ(kl::Logs::warn.toString(), "Logs.warn");
    EXPECT_EQ(kl::toString(kl::LogLevel::none), "LogLevel.none");
}
