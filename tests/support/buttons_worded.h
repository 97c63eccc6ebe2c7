#pragma once
// Material draws button, tab and tool-button labels in capitals; the application's own read as
// worded. This finds the ones the style would still draw in capitals.
#include <QFont>
#include <QQuickItem>
#include <QString>
#include <QStringList>

namespace kltest {

// The labels of the visible buttons under root, popups included when root is the window's
// content item, that the style would draw in capitals although they are worded in mixed case.
inline QStringList buttonsDrawnInCapitals(QQuickItem* root) {
    QStringList out;
    if (!root || !root->isVisible()) return out;
    if (root->inherits("QQuickAbstractButton")) {
        // What draws the label decides: the style's label takes the button's font, a label
        // of the page's own may set its own.
        const QString text = root->property("text").toString();
        const auto* label = root->property("contentItem").value<QQuickItem*>();
        const QFont font = (label ? label : root)->property("font").value<QFont>();
        if (text != text.toUpper() && font.capitalization() == QFont::AllUppercase) out << text;
    }
    for (QQuickItem* c : root->childItems())
        out << buttonsDrawnInCapitals(c);
    return out;
}

} // namespace kltest
