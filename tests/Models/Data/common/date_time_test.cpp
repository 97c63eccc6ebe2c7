/*
 * Checks the DateTime value, which behaves as a signed 64-bit count of microseconds since the
 * epoch joined to a UTC or local flag. Values are built from fields, counts, text or a QDateTime
 * and read back in another of these forms, so formatting, parsing and arithmetic check one
 * another. Local values are compared through text without an offset or through the instant, which
 * keeps the results independent of the machine's time zone. The clock test alone replaces shared
 * state, and its scoped object must outlive the reads of the current time.
 */
#include "Controllers/Helpers/clock.h"
#include "Models/Data/common/date_time.h"
#include "Models/Data/common/errors.h"

#include <gtest/gtest.h>
#include <limits>
#include <unordered_set>

using kl::DateTime;

TEST(DateTime, FormatsMillisecondsAndMicrosecondsOnlyWhenPresent) {
    auto t = DateTime::utc(2024, 5, 1, 12, 30);
    EXPECT_EQ(t.toIso8601(), "2024-05-01T12:30:00.000Z");
    EXPECT_EQ(t.addMicroseconds(250).toIso8601(), "2024-05-01T12:30:00.000250Z");
    // 1,234,567 microseconds are 1 second and 234,567 microseconds, so the seconds field carries
    // to 01 and all six digits are printed.
    EXPECT_EQ(t.addMicroseconds(1'234'567).toIso8601(), "2024-05-01T12:30:01.234567Z");
    EXPECT_EQ(t.toStdString(), "2024-05-01 12:30:00.000Z");
    // Local text has no suffix at all, neither Z nor an offset; parsing relies on that absence to
    // choose the local zone.
    EXPECT_EQ(DateTime::local(2024, 5, 1, 12, 30).toIso8601(), "2024-05-01T12:30:00.000");
    // Before the epoch the fields still count forwards.
    EXPECT_EQ(DateTime::fromMicrosecondsSinceEpoch(-1, true).toIso8601(),
              "1969-12-31T23:59:59.999999Z");
    // -1 microsecond is -0.001 ms. Plain integer division would truncate it to 0, so the
    // conversion has to round down.
    EXPECT_EQ(DateTime::fromMicrosecondsSinceEpoch(-1, true).millisecondsSinceEpoch(), -1);
}

TEST(DateTime, ParsesTheIsoForms) {
    struct Case {
        const char* text;
        const char* iso; // re-formatted
    } cases[] = {
        {"2024-05-01T12:30:00Z", "2024-05-01T12:30:00.000Z"},
        {"2024-05-01T12:30:00.1Z", "2024-05-01T12:30:00.100Z"},
        {"2024-05-01T12:30:00.000250Z", "2024-05-01T12:30:00.000250Z"},
        {"2024-05-01T12:30:00.1234567Z", "2024-05-01T12:30:00.123456Z"},
        {"2024-05-01 12:30:00.5z", "2024-05-01T12:30:00.500Z"},
        {"2024-05-01T14:30:00+02:00", "2024-05-01T12:30:00.000Z"},
        {"2024-05-01T10:00:00-0230", "2024-05-01T12:30:00.000Z"},
        {"2024-05-01T12:30Z", "2024-05-01T12:30:00.000Z"},
        {"2024-02-29T00:00:00.000Z", "2024-02-29T00:00:00.000Z"},
        {"2024-05-01T12:30:00.123", "2024-05-01T12:30:00.123"},
        {"2024-05-01", "2024-05-01T00:00:00.000"},
    };
    // Offsets are subtracted to reach UTC: 14:30 at +02:00 and 10:00 at -0230 both give 12:30Z.
    // Fraction digits beyond the sixth are cut, not rounded, so .1234567 becomes .123456.
    for (const auto& c : cases) {
        auto d = DateTime::tryParse(c.text);
        // An ASSERT, because the optional is dereferenced on the next line.
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(d->toIso8601(), c.iso) << c.text;
    }
    EXPECT_TRUE(DateTime::parse("2024-05-01T12:30:00Z").isUtc());
    EXPECT_FALSE(DateTime::parse("2024-05-01T12:30:00").isUtc());
}

TEST(DateTime, RejectsMalformedText) {
    for (const char* bad :
         {"", "2024", "2024-13-01", "2023-02-29", "2024-05-01T25:00:00", "2024-05-01T12:30:00.Z",
          "2024-05-01T12:30:00Zjunk", "yesterday", "2024-05-01T12:30:00+2", "0000-01-01T00:00:00Z",
          "+12024-05-01T00:00:00Z"}) {
        // Both entry points must refuse the same texts, one with an empty result and the other
        // with FormatError. 2023-02-29 is refused because 2023 is no leap year, not because of its
        // shape.
        EXPECT_FALSE(DateTime::tryParse(bad)) << bad;
        EXPECT_THROW(DateTime::parse(bad), kl::FormatError) << bad;
    }
}

TEST(DateTime, EqualityNeedsInstantAndZoneOrderingUsesInstant) {
    auto u = DateTime::utc(2024, 5, 1, 12, 30);
    auto l = u.toLocal();
    EXPECT_NE(u, l);
    EXPECT_TRUE(u.isAtSameMomentAs(l));
    EXPECT_EQ(u, l.toUtc());
    EXPECT_LT(u, u.addMicroseconds(1));
    EXPECT_NE(u, u.addMicroseconds(1));
    // u.toUtc() equals u and collapses into it, while l is the same instant in the other zone and
    // stays a second element. The hash must agree with that equality.
    std::unordered_set<DateTime> s{u, u.toUtc(), l};
    EXPECT_EQ(s.size(), 2u);
    // A local value's text round-trips to the same instant.
    auto lm = l.addMicroseconds(42);
    // Equality also compares the zone flag, so the parsed value must be local again, and the 42
    // microseconds must survive in the six-digit form.
    EXPECT_EQ(DateTime::parse(lm.toIso8601()), lm);
}

TEST(DateTime, NowComesFromTheApplicationClock) {
    // With virtual time the clock moves just when it is told to, which allows an exact comparison
    // with 1500 instead of a tolerance.
    kl::ScopedVirtualClock vc;
    auto a = DateTime::nowUtc();
    EXPECT_TRUE(a.isUtc());
    vc->advance(std::chrono::microseconds(1500));
    EXPECT_EQ(DateTime::nowUtc().differenceMicros(a), 1500);
    EXPECT_EQ(a.microsecondsSinceEpoch(), kl::clock().now().time_since_epoch().count() - 1500);
}

TEST(DateTime, ConvertsToAndFromQDateTime) {
    // QDateTime resolves no finer than a millisecond, so u must be a whole number of milliseconds
    // for the round trip to be exact.
    auto u = DateTime::utc(2024, 5, 1, 12, 30, 0, 7);
    QDateTime q = u.toQDateTime();
    EXPECT_EQ(q.timeSpec(), Qt::UTC);
    EXPECT_EQ(q.toMSecsSinceEpoch(), u.millisecondsSinceEpoch());
    EXPECT_EQ(DateTime::fromQDateTime(q), u);
}

TEST(DateTime, ValuesBeyondTheMicrosecondRangeStopAtItsEndsWithoutOverflow) {
    using Limits = std::numeric_limits<std::int64_t>;
    // Ordinary dates near both ends of the four-digit years serve as yardsticks: a value that
    // wrapped around would land on the wrong side of them.
    const std::int64_t top = DateTime::utc(9999, 12, 31).microsecondsSinceEpoch();
    const std::int64_t bottom = DateTime::utc(1).microsecondsSinceEpoch();
    // Years past about 292,277 no longer fit; they must not wrap to the other end.
    EXPECT_EQ(DateTime::utc(300000).microsecondsSinceEpoch(), Limits::max());
    EXPECT_EQ(DateTime::utc(-300000).microsecondsSinceEpoch(), Limits::min());
    EXPECT_GT(DateTime::utc(292000).microsecondsSinceEpoch(), top);
    // The count is valid as milliseconds, but multiplying it by 1000 leaves the 64-bit range. The
    // limit has to be applied before the multiplication, as signed overflow is undefined
    // behaviour.
    EXPECT_EQ(DateTime::fromMillisecondsSinceEpoch(Limits::max()).microsecondsSinceEpoch(),
              Limits::max());
    EXPECT_EQ(DateTime::fromMillisecondsSinceEpoch(Limits::min() / 2).microsecondsSinceEpoch(),
              Limits::min());
    EXPECT_EQ(DateTime::utc(2024).addMilliseconds(Limits::max()).microsecondsSinceEpoch(),
              Limits::max());
    // No clamping here: 2024 lies after the epoch, so its positive count plus the minimum still
    // fits and the sum must be exact.
    EXPECT_EQ(DateTime::utc(2024).addMicroseconds(Limits::min()).microsecondsSinceEpoch(),
              Limits::min() + DateTime::utc(2024).microsecondsSinceEpoch());
    // A QDateTime can lie far beyond (a damaged stored value): it stops at the end too.
    const QDateTime far(QDate(1000000, 1, 1), QTime(0, 0), Qt::UTC);
    ASSERT_TRUE(far.isValid());
    EXPECT_EQ(DateTime::fromQDateTime(far).microsecondsSinceEpoch(), Limits::max());
    EXPECT_LT(DateTime::fromQDateTime(QDateTime(QDate(-1000000, 1, 1), QTime(0, 0), Qt::UTC))
                  .microsecondsSinceEpoch(),
              bottom);
}
