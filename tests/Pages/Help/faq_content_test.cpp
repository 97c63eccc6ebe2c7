#include "Pages/Help/faq_content.h"

#include <gtest/gtest.h>

using kl::parseFaq;

// The shipped FAQ: every entry has its question, its answer and its details.
TEST(FaqContent, EveryShippedEntryHasAQuestionAndAnAnswer) {
    const QVariantList& entries = kl::faqEntries();
    ASSERT_EQ(entries.size(), 10);
    for (const QVariant& e : entries) {
        const QVariantMap m = e.toMap();
        EXPECT_FALSE(m.value("question").toString().isEmpty());
        EXPECT_FALSE(m.value("answer").toString().isEmpty())
            << m.value("question").toString().toStdString();
        EXPECT_FALSE(m.value("details").toString().isEmpty())
            << m.value("question").toString().toStdString();
    }
    EXPECT_EQ(entries.front().toMap().value("question").toString(), "What is Kelvora?");
    // Paragraphs come back joined by a blank line, as the page shows them.
    EXPECT_TRUE(
        entries.front().toMap().value("details").toString().contains("WiFi.\n\nWith the app"));
}

// A file that is not whole gives no entries and says which entry is wrong.
TEST(FaqContent, AnIncompleteEntryIsNamed) {
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {R"([{"question":"Q","answer":"A","details":["D"]},{"question":"Q2","details":["D"]}])",
         "entry 2 needs a question, an answer and details"},
        {R"([{"question":" ","answer":"A","details":["D"]}])", "entry 1 needs"},
        {R"([{"question":"Q","answer":"A","details":[]}])", "entry 1 needs"},
        {R"([{"question":"Q","answer":"A","details":["D"]}, 3])", "entry 2 needs"},
        {R"({"question":"Q"})", "not a list of entries"},
        {R"([{"question":)", "not JSON"},
    };
    for (const auto& c : cases) {
        const auto parsed = parseFaq(c.json);
        EXPECT_TRUE(parsed.entries.isEmpty()) << c.json;
        EXPECT_TRUE(parsed.error.contains(c.error)) << c.json << ": " << parsed.error.toStdString();
    }
    const auto good = parseFaq(R"([{"question":"Q","answer":"A","details":["one","two"]}])");
    EXPECT_TRUE(good.error.isEmpty());
    ASSERT_EQ(good.entries.size(), 1);
    EXPECT_EQ(good.entries[0].toMap().value("details").toString(), "one\n\ntwo");
}
