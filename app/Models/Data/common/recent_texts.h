#pragma once
// RecentTexts: one copy of a text that a long show repeats thousands of times (a look's channel
// names, its kind, often its name). It keeps the last 64 texts it was given; a text equal to one
// of them is answered with that copy, so thousands of records share one block in place of one
// each. Kept per reading thread (`thread_local RecentTexts`), one set for each kind of text, so
// that texts that rarely repeat do not push out those that always do.

#include <QString>
#include <QStringView>
#include <cstring>
#include <vector>

namespace kl {

class RecentTexts {
public:
    QString share(QStringView text) {
        if (const QString* s = find(text)) return *s;
        return remember(text.toString());
    }
    // A text not met lately is kept as given (its data shared, not copied).
    QString share(const QString& text) {
        if (const QString* s = find(text)) return *s;
        return remember(text);
    }

private:
    static constexpr std::size_t kKept = 64;
    const QString* find(QStringView text) const {
        // Compared as raw code units: this runs several times a look on a show of thousands.
        for (const QString& s : _seen)
            if (s.size() == text.size() &&
                std::memcmp(s.constData(), text.data(), std::size_t(text.size()) * sizeof(QChar)) ==
                    0)
                return &s;
        return nullptr;
    }
    QString remember(QString s) {
        if (_seen.size() >= kKept) _seen.erase(_seen.begin());
        _seen.push_back(s);
        return s;
    }
    std::vector<QString> _seen;
};

} // namespace kl
