/*
 * Pins down three text conversions by input and expected output: durations for people, fixed-width
 * fields cut at their first NUL, and addresses as dotted decimals.
 */
#include "Controllers/Helpers/text_helpers.h"

#include <gtest/gtest.h>

namespace {

// The unit is chosen before rounding, so 59'999 gives "60 seconds", not "1 minute". Halves round
// up: 1'499 gives 1, 1'500 gives 2. Below a second two decimals are kept, which turns 999 into
// "1.00".
TEST(MillisecondsToNiceString, DurationTable) {
    const struct {
        qint64 ms;
        const char* expected;
    } cases[] = {
        {0, "None!"},           {250, "0.25 seconds"},     {999, "1.00 seconds"},
        {1'000, "1 second"},    {1'499, "1 second"},       {1'500, "2 seconds"},
        {59'999, "60 seconds"}, {60'000, "1 minute"},      {89'999, "1 minute"},
        {90'000, "2 minutes"},  {3'599'999, "60 minutes"}, {3'600'000, "1 hour"},
        {7'200'000, "2 hours"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kl::zazezevuMillisecondsToNiceString(c.ms), QString(c.expected)) << c.ms;
}

TEST(RemoveZeros, CutsAtTheFirstNul) {
    QString field = QStringLiteral("Node A");
    field.append(QString(10, QChar(0)));
    ASSERT_EQ(field.size(), 16);
    EXPECT_EQ(kl::zazezevuRemoveZeros(field), QStringLiteral("Node A"));

    // Text after the NUL is dropped, not joined on.
    QString inner = QStringLiteral("ab");
    inner.append(QChar(0)).append(QStringLiteral("cd"));
    EXPECT_EQ(kl::zazezevuRemoveZeros(inner), QStringLiteral("ab"));
    EXPECT_EQ(kl::zazezevuRemoveZeros(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_EQ(kl::zazezevuRemoveZeros(QString(4, QChar(0))), QString());
}

TEST(IPToString, FirstFourBytesInDecimal) {
    EXPECT_EQ(kl::zazezevuIPToString(QHostAddress(QStringLiteral("192.168.1.20"))),
              QStringLiteral("192.168.1.20"));
    EXPECT_EQ(kl::zazezevuIPToString(QHostAddress(QStringLiteral("2.0.0.255"))),
              QStringLiteral("2.0.0.255"));
    // An IPv6 address yields its first four bytes: fe, 80, 01, 02.
    EXPECT_EQ(kl::zazezevuIPToString(QHostAddress(QStringLiteral("fe80:102::1"))),
              QStringLiteral("254.128.1.2"));
    EXPECT_EQ(kl::zazezevuIPToString(QHostAddress()), QString());
}

} // namespace
