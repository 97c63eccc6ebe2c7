#pragma once
// Finds the controls whose style ripple would keep a large image on the software renderer; the
// page tests' grab helpers check every page they save.
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>

namespace kltest {

// The style's unclipped ripples under root wider than `limit` across their diagonal, one line
// each: the control it belongs to (class, object name, text) and its size. A ripple with no clip
// radius draws its highlight as a circle of that diagonal, and the software renderer keeps the
// circle as a square image from the first frame, at rest too; one clipped to rounded corners
// (a button's) keeps only its own size. A wide line, menu row or tool button draws a flat tint
// instead (KLLineBackground). Hidden items count: they are drawn once shown.
inline QStringList ripplesWiderThan(QQuickItem* root, qreal limit = 300) {
    QStringList out;
    if (!root) return out;
    if (root->inherits("QQuickMaterialRipple")) {
        const qreal w = root->width(), h = root->height();
        if (root->property("clipRadius").toReal() <= 0 && std::hypot(w, h) > limit) {
            const auto* control = root->property("anchor").value<QQuickItem*>();
            const QObject* named = control ? static_cast<const QObject*>(control) : root;
            out << QStringLiteral("%1 '%2' \"%3\" %4x%5")
                       .arg(QString::fromLatin1(named->metaObject()->className()),
                            named->objectName(), named->property("text").toString())
                       .arg(w)
                       .arg(h);
        }
        return out;
    }
    for (QQuickItem* c : root->childItems())
        out << ripplesWiderThan(c, limit);
    return out;
}

inline void expectNoWideRipple(QQuickWindow& window, const QString& where = {}) {
    const QStringList wide = ripplesWiderThan(window.contentItem());
    EXPECT_TRUE(wide.isEmpty()) << where.toStdString() << " wide ripples: "
                                << wide.join(QStringLiteral(" | ")).toStdString();
}

} // namespace kltest
