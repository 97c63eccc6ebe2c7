import QtQuick

// Centres its child and limits the child's width to maxWidth (every page passes 1100).
Item {
    id: root
    default property alias content: inner.data
    property real maxWidth: 1100
    implicitHeight: inner.childrenRect.height
    Item {
        id: inner
        objectName: "desktop-constrained-content"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(root.width, root.maxWidth)
        height: root.height
    }
}
