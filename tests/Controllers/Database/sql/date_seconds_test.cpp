// Date-times become stored seconds through a remembered offset per local hour; the stored
// values must be exactly what QDateTime's own conversion gives, in zones with summer time,
// half-hour shifts and skipped days, at the changes themselves and in the gaps and overlaps.

#include "Controllers/Database/sql/db_test_support.h"
#include "Controllers/Database/sql/table_records.h"
#include "support/zone_scope.h"

#include <QTimeZone>
#include <ctime>
#include <gtest/gtest.h>
#include <random>

using namespace kl;
using namespace kl::sql;
using kltest::await;

namespace {

using kltest::ZoneScope;

constexpr const char* kZones[] = {
    "UTC",          "Europe/Berlin",  "America/New_York", "Australia/Lord_Howe",
    "Pacific/Apia", "Asia/Kathmandu", "America/St_Johns"};

// Local wall times around every change of offset of the zone in the years given, plus a
// spread over the whole range, each built from the wall clock (so gaps and overlaps occur).
std::vector<QDateTime> wallTimesAround(const char* zone, int fromYear, int toYear) {
    std::vector<QDateTime> out;
    const QTimeZone tz(zone);
    const QDateTime from(QDate(fromYear, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime to(QDate(toYear, 12, 31), QTime(0, 0), Qt::UTC);
    for (const auto& tr : tz.transitions(from, to)) {
        const QDateTime at = tr.atUtc.toLocalTime();
        for (int minutes = -26 * 60; minutes <= 26 * 60; minutes += 17)
            out.push_back(QDateTime(at.date(), at.time(), Qt::LocalTime).addSecs(minutes * 60));
        // The wall times of both sides of the change, some in a gap or an overlap.
        for (int minutes = -90; minutes <= 90; minutes += 5) {
            const QDateTime wall = QDateTime(at.date(), at.time()).addSecs(minutes * 60);
            out.push_back(QDateTime(wall.date(), wall.time().addMSecs(123), Qt::LocalTime));
        }
    }
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<qint64> secs(from.toSecsSinceEpoch(), to.toSecsSinceEpoch());
    for (int i = 0; i < 3000; ++i)
        out.push_back(QDateTime::fromSecsSinceEpoch(secs(rng)));
    return out;
}

} // namespace

TEST(DateSeconds, LocalTimesGiveQtsOwnInstantInEveryZone) {
    for (const char* zone : kZones) {
        SCOPED_TRACE(zone);
        ZoneScope scope(zone);
        auto times = wallTimesAround(zone, 1965, 2040);
        // In order (the remembered hour is reused) and shuffled (it is replaced often).
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) std::shuffle(times.begin(), times.end(), std::mt19937_64(11));
            for (const QDateTime& t : times) {
                if (!t.isValid()) continue;
                ASSERT_EQ(epochMSecs(t), t.toMSecsSinceEpoch())
                    << t.toString(Qt::ISODateWithMs).toStdString();
            }
        }
    }
}

TEST(DateSeconds, FixedOffsetsAndTheFarRangeAreUntouched) {
    ZoneScope scope("Europe/Berlin");
    const QDateTime cases[] = {
        QDateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::UTC),
        QDateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::OffsetFromUTC, -9000),
        QDateTime(QDate(2024, 10, 27), QTime(2, 30), QTimeZone("America/New_York")),
        QDateTime(QDate(1600, 6, 1), QTime(12, 0), Qt::LocalTime),
        QDateTime(QDate(2500, 6, 1), QTime(12, 0), Qt::LocalTime),
        QDateTime(QDate(-44, 3, 15), QTime(12, 0), Qt::LocalTime),
        QDateTime::fromMSecsSinceEpoch(-1),
        QDateTime::fromMSecsSinceEpoch(-3600 * 1000 - 1),
    };
    for (const QDateTime& t : cases) {
        SCOPED_TRACE(t.toString(Qt::ISODateWithMs).toStdString());
        if (!t.isValid()) continue;
        EXPECT_EQ(epochMSecs(t), t.toMSecsSinceEpoch());
        EXPECT_EQ(jsonValue(t), nlohmann::ordered_json(t.toMSecsSinceEpoch()));
    }
    EXPECT_TRUE(std::holds_alternative<std::monostate>(toSqlValue(QDateTime())));
}

TEST(DateSeconds, StoredSecondsAcrossASummerTimeChangeMatchQt) {
    ZoneScope scope("Europe/Berlin");
    ASSERT_EQ(QDateTime(QDate(2025, 7, 1), QTime(12, 0), Qt::LocalTime).offsetFromUtc(), 7200);
    kltest::TempDb t;
    auto& db = t.open();
    // Wall times through the night the clocks go back (02:00-03:00 happens twice) and the
    // night they go forward, plus instants a second before and after each change.
    std::vector<QDateTime> times;
    for (int m = 0; m < 5 * 60; m += 7) {
        times.push_back(QDateTime(QDate(2025, 10, 26), QTime(0, 0), Qt::LocalTime).addSecs(m * 60));
        times.push_back(QDateTime(QDate(2025, 3, 30), QTime(0, 0), Qt::LocalTime).addSecs(m * 60));
    }
    for (qint64 change : {1761440400LL, 1743296400LL})
        for (qint64 d : {-1, 0, 1})
            times.push_back(QDateTime::fromSecsSinceEpoch(change + d));
    await(db.transaction([&](SqlSession& s) {
        for (std::size_t i = 0; i < times.size(); ++i)
            s.insert(DriftFixturesCompanion{.name = QString::number(i), .createdOn = times[i]});
    }));
    t.closeDb();
    kltest::RawDb raw(t.path);
    const auto rows = raw.rows(QStringLiteral("SELECT name, created_on FROM drift_fixtures"));
    ASSERT_EQ(rows.size(), times.size());
    for (const auto& r : rows) {
        const QDateTime& want = times[r[0].toULongLong()];
        EXPECT_EQ(r[1].toLongLong(), want.toMSecsSinceEpoch() / 1000)
            << want.toString(Qt::ISODateWithMs).toStdString();
    }
}

// Stored seconds read back show the local wall clock and offset of their instant, as a local
// date-time of that instant does, through every change of offset, in order and shuffled, and
// the remembered offset of an hour follows a change of the machine's zone at the next job.
TEST(DateSeconds, ReadSecondsShowTheLocalClockOfTheirInstantInEveryZone) {
    const auto& info = DriftFixturesCompanion::tableInfo();
    const ColumnInfo& column = info.columns[std::size_t(info.columnIndex("created_on"))];
    for (const char* zone : kZones) {
        SCOPED_TRACE(zone);
        ZoneScope scope(zone);
        forgetLocalOffsets();
        std::vector<qint64> seconds;
        for (const QDateTime& t : wallTimesAround(zone, 2000, 2030))
            if (t.isValid()) seconds.push_back(t.toSecsSinceEpoch());
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) std::shuffle(seconds.begin(), seconds.end(), std::mt19937_64(3));
            for (qint64 s : seconds) {
                const QDateTime want = QDateTime::fromSecsSinceEpoch(s, Qt::LocalTime);
                const QDateTime got = readDateTime(SqlValue(s), column);
                ASSERT_EQ(got.toSecsSinceEpoch(), s);
                ASSERT_EQ(got.timeSpec(), Qt::LocalTime) << s; // even at an offset of zero
                ASSERT_EQ(got.offsetFromUtc(), want.offsetFromUtc()) << s;
                ASSERT_EQ(got.date(), want.date()) << s;
                ASSERT_EQ(got.time(), want.time()) << s;
            }
        }
    }
    // The same hour read again after the zone changed (a new job forgets the old offset).
    const qint64 noonJune = QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
    ZoneScope berlin("Europe/Berlin");
    forgetLocalOffsets();
    EXPECT_EQ(readDateTime(SqlValue(noonJune), column).offsetFromUtc(), 7200);
    ZoneScope newYork("America/New_York");
    forgetLocalOffsets();
    EXPECT_EQ(readDateTime(SqlValue(noonJune), column).offsetFromUtc(), -4 * 3600);
}

// A date written as local time comes back as local time, not as the instant at the offset it
// had: equal to the local date written (its fraction dropped), printed without an offset, and
// a day added across a change of summer time keeps the wall clock. Days on both sides of each
// change, and the changing nights themselves, through a real database file.
TEST(DateSeconds, DatesReadBackAreLocalOnBothSidesOfASummerTimeChange) {
    ZoneScope scope("Europe/Berlin");
    struct Case {
        QDate day;
        QTime at;
    };
    const Case cases[] = {
        {{2025, 3, 29}, {12, 0, 0, 999}},  {{2025, 3, 30}, {1, 30, 0, 999}},
        {{2025, 3, 30}, {3, 30, 0, 999}},  {{2025, 3, 31}, {12, 0, 0, 999}},
        {{2025, 10, 25}, {12, 0, 0, 999}}, {{2025, 10, 26}, {1, 30, 0, 999}},
        {{2025, 10, 26}, {3, 30, 0, 999}}, {{2025, 10, 27}, {12, 0, 0, 999}},
    };
    kltest::TempDb t;
    auto& db = t.open();
    const auto rows = await(db.run([&](SqlSession& s) {
        for (const Case& c : cases)
            s.insert(DriftBrandsCompanion{.name = c.day.toString(Qt::ISODate),
                                          .updatedOn = QDateTime(c.day, c.at, Qt::LocalTime)});
        return s.select<DriftBrandsTable>({}, {{"local_id"}});
    }));
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Case& c = cases[i];
        const QDateTime want(c.day, c.at.addMSecs(-999), Qt::LocalTime);
        SCOPED_TRACE(want.toString(Qt::ISODateWithMs).toStdString());
        ASSERT_TRUE(rows[i].updatedOn.has_value());
        const QDateTime& got = *rows[i].updatedOn;
        EXPECT_EQ(got.timeSpec(), Qt::LocalTime);
        EXPECT_EQ(got, want);
        EXPECT_EQ(got.toString(Qt::ISODateWithMs), want.toString(Qt::ISODateWithMs));
        EXPECT_EQ(got.offsetFromUtc(), want.offsetFromUtc());
        for (int days : {-1, 1}) {
            EXPECT_EQ(got.addDays(days).time(), want.time()) << days;
            EXPECT_EQ(got.addDays(days).offsetFromUtc(), want.addDays(days).offsetFromUtc())
                << days;
        }
    }
}
