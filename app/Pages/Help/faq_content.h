#pragma once
// The FAQ's questions and answers, read from the data file Pages/Help/faq.json (a list of
// {"question", "answer", "details": [paragraphs]}) that the FAQ page shows. QML reads them as the
// singleton FaqContent's `entries` (each a map of question, answer and details, the details'
// paragraphs joined by a blank line). Read once, on the UI thread, on first use.
//
//   ListView { model: FaqContent.entries }

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <optional>

namespace kl {

struct FaqParse {
    QVariantList entries;
    QString error; // empty when every entry is whole
};

// Every entry needs a question, an answer and at least one paragraph of details; the first one
// that does not is named in `error`, and no entries are given then.
FaqParse parseFaq(const QByteArray& json);

// The shipped FAQ (empty, with the reason logged, if its file could not be read).
const QVariantList& faqEntries();

class FaqContent final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList entries READ entries CONSTANT)
public:
    using QObject::QObject;
    QVariantList entries() const { return faqEntries(); }
};

} // namespace kl
