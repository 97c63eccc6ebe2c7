import QtQuick

// Shows its child with the top inset it sees increased by 16 logical pixels: children read
// `topInset` (the window's own top inset, none on desktops, plus 16) and the content area
// starts below it.
Item {
    id: root
    default property alias content: inner.data
    property real systemTopInset: 0
    readonly property real topInset: systemTopInset + 16
    Item {
        id: inner
        objectName: "desktop-top-inset-content"
        anchors.fill: parent
        anchors.topMargin: root.topInset
    }
}
