// The keyed list model a long list view is fed through: a new list is told to the view as the
// rows that changed, came or went, so the delegates of the rest stay.
#include "Controllers/Helpers/keyed_list_model.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kl;

namespace {
QVariantList listOf(const QString& keys, const QString& changed = {}) {
    QVariantList out;
    for (QChar k : keys)
        out << QVariantMap{{"key", QString(k)}, {"value", changed.contains(k) ? 2 : 1}};
    return out;
}
} // namespace

TEST(KeyedListModel, AChangeIsToldAsTheRowsThatChangedCameOrWent) {
    struct Case {
        const char* what;
        QString from, to, changed;
        int inserted, removed, dataChanged;
    };
    const std::vector<Case> cases = {
        {"the same list", "abcd", "abcd", "", 0, 0, 0},
        {"one value", "abcd", "abcd", "c", 0, 0, 1},
        {"appended", "abcd", "abcdef", "", 1, 0, 0},
        {"one gone from the middle", "abcd", "abd", "", 0, 1, 0},
        {"one new at the start, another changed", "abcd", "xabcd", "d", 1, 0, 1},
        {"one replaced", "abcd", "abxd", "", 1, 1, 0},
        {"all new", "abc", "xyz", "", 1, 1, 0},
        {"emptied", "abc", "", "", 0, 1, 0},
    };
    for (const auto& c : cases) {
        KeyedListModel model(QStringLiteral("key"));
        model.set(listOf(c.from));
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.set(listOf(c.to, c.changed));
        EXPECT_EQ(model.items(), listOf(c.to, c.changed)) << c.what;
        EXPECT_EQ(model.rowCount(), c.to.size()) << c.what;
        EXPECT_EQ(inserted.count(), c.inserted) << c.what;
        EXPECT_EQ(removed.count(), c.removed) << c.what;
        EXPECT_EQ(changed.count(), c.dataChanged) << c.what;
        EXPECT_EQ(resets.count(), 0) << c.what;
        for (int i = 0; i < model.rowCount(); ++i)
            EXPECT_EQ(model.data(model.index(i), KeyedListModel::ModelDataRole),
                      listOf(c.to, c.changed)[i])
                << c.what << " row " << i;
    }
}
