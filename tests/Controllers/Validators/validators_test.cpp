/*
 * Pins down the exact replies of the form validators, where an empty optional means the input is
 * accepted and a string is the message returned for it. Each test calls the validators directly
 * with literals and shares no state, so order does not matter. Messages are compared in full, so
 * rewording one breaks its test.
 */
#include "Controllers/Validators/validators.h"

#include <gtest/gtest.h>

using namespace kl;

TEST(Validators, Email) {
    const QString invalid = "Please enter a valid email address.";
    EXPECT_EQ(validateEmailAddress(""), "Please enter an email address.");
    for (const char* ok : {"a@b.cd", "first.last+tag@example.com", "x_y%z-1@my-host.org"})
        EXPECT_EQ(validateEmailAddress(ok), std::nullopt) << ok;
    // The trailing newline is its own case because `$` in a Perl-style pattern also matches just
    // before a final newline.
    for (const char* bad : {"a..b@c.de", ".a@b.cd", "a.@b.cd", "a@-b.cd", "a@b-.cd", "a@b.c",
                            "a@b.c.de", "a@b.cd\n", "a b@c.de", "a@b.cd ", "ab.cd"})
        EXPECT_EQ(validateEmailAddress(bad), invalid) << bad;
}

TEST(Validators, Password) {
    EXPECT_EQ(validatePassword(std::nullopt), "Please enter a password");
    EXPECT_EQ(validatePassword(QString()), "Please enter a password");
    EXPECT_EQ(validatePassword(QString("abcde")), "Password must be at least 6 characters long");
    EXPECT_EQ(validatePassword(QString("abc de")), std::nullopt);
    EXPECT_EQ(validatePassword(QString(32, 'a')), std::nullopt);
    EXPECT_EQ(validatePassword(QString(33, 'a')), "Don't have a password longer 32 characters...");
    // Without the backslash 29 characters remain, inside the 6 to 32 range, so only the character
    // set is tested.
    EXPECT_EQ(validatePassword(QString("~!@#$%^&*()-_+=|}]{['\\:;?/>.<,").remove('\\')),
              std::nullopt);
    // Each entry is exactly six characters once decoded from UTF-8, so the minimum length cannot
    // be what rejects it.
    for (const char* bad : {"abcde\"", "abcde\\", "abcde`", "abcdé1"})
        EXPECT_EQ(validatePassword(QString::fromUtf8(bad)), "Invalid characters") << bad;
    // Two empty strings match: this check only compares, and emptiness is left to
    // validatePassword.
    EXPECT_EQ(validateConfirmPassword("", ""), std::nullopt);
    EXPECT_EQ(validateConfirmPassword("abc", "abd"), "Passwords do not match");
}

TEST(Validators, InternetAddress) {
    for (const char* ok : {"192.168.1.10", "0.0.0.0", "255.255.255.255"})
        EXPECT_EQ(validateInternetAddress(ok), std::nullopt) << ok;
    for (const char* bad : {"192.168.01.10", "192.168.1.256", "192.168.1", "192.168.1.10 ", "",
                            "1.2.3.4.5", "a.b.c.d"})
        EXPECT_EQ(validateInternetAddress(bad), "Not a vailid internet address") << bad;
}

TEST(Validators, NameSsidFilename) {
    EXPECT_EQ(validateName(std::nullopt), "Please enter a name");
    EXPECT_EQ(validateName(QString("ab")), "Name must be at least 3 characters long");
    EXPECT_EQ(validateName(QString(24, 'x')), std::nullopt);
    EXPECT_EQ(validateName(QString(25, 'x')), "Don't have a name longer 24 characters...");
    // A single space counts as content, so input is not trimmed before the emptiness check.
    EXPECT_EQ(validateSSID(" "), std::nullopt);
    EXPECT_EQ(validateSSID(""), "Please enter an SSID");
    EXPECT_EQ(validateFilename(QString(" ")), std::nullopt);
    EXPECT_EQ(validateFilename(QString("")), "Please give the file a name.");
    EXPECT_EQ(validateFilename(std::nullopt), "Please give the file a name.");
}

TEST(Validators, Number) {
    auto v = [](const char* t) { return validateNumber(QString(t), "universe", 0, 32767); };
    EXPECT_EQ(v("32767"), std::nullopt);
    EXPECT_EQ(v("0"), std::nullopt);
    EXPECT_EQ(v("+5"), std::nullopt);
    EXPECT_EQ(v("32768"), "The universe cannot be bigger than 32767");
    EXPECT_EQ(v("-1"), "The universe has to be at least 0");
    // The last value exceeds 64 bits and gets the not-a-number message, whereas 32768 parses and
    // gets the upper bound message.
    for (const char* bad : {"12a", "", " 5", "0x10", "1.5", "99999999999999999999"})
        EXPECT_EQ(v(bad), "Please enter in a number") << bad;
    EXPECT_EQ(validateNumber(std::nullopt, "priority", 0, 200), "Please enter in a number");
    EXPECT_EQ(validateNumber(QString("0"), "address", 1, 512), "The address has to be at least 1");
}
