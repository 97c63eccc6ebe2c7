#pragma once
// PageResultTarget: what a page pushed by route name hands its result to. The configure,
// multi-configure and RDM pages call pageResult(QVariant) on their `resultTarget` property when
// they close; this object passes the value on to a callback once and then goes. It is parented
// to the opener's state, so a result that arrives after the opener has gone is dropped.

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

namespace kl {

class PageResultTarget : public QObject {
    Q_OBJECT
public:
    PageResultTarget(QObject* owner, std::function<void(const QVariant&)> done)
        : QObject(owner), _done(std::move(done)) {}
    Q_INVOKABLE void pageResult(const QVariant& result) {
        auto done = std::move(_done);
        _done = {};
        deleteLater();
        if (done) done(result);
    }

private:
    std::function<void(const QVariant&)> _done;
};

// How the configure pages' variant results read: a list of stored fixture ids, 0 for "deleted",
// true for "the database was changed"; nothing when the user left.
inline bool isDeletedResult(const QVariant& r) {
    return r.typeId() == QMetaType::Int && r.toInt() == 0;
}
inline bool isChangedResult(const QVariant& r) {
    return r.typeId() == QMetaType::Bool && r.toBool();
}
inline bool isFixturesResult(const QVariant& r) {
    return r.typeId() == QMetaType::QVariantList && !r.toList().isEmpty();
}

} // namespace kl
