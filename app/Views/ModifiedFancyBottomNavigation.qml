import QtQuick
import Kelvora 1.0

// The animated tab bar: the selected tab's icon floats in a white disc half above the bar.
// A tap reports the tab's index (tabChanged); the owner selects with setPage(index).
Item {
    id: root
    // [{iconData, title, color}]
    property var tabs: []
    property color barColor: KLColors.blackBackground
    property int initialSelection: 0
    signal tabChanged(int index)
    readonly property ModifiedFancyBottomNavigationState state: navState
    function setPage(index) { navState.setPage(index) }

    implicitHeight: 60 + 21
    // How far the floating disc stands above the bar's top edge: what lies above the bar
    // keeps this much clear, or the disc covers it.
    readonly property real overhang: 35
    implicitWidth: 400

    ModifiedFancyBottomNavigationState {
        id: navState
        tabs: root.tabs
        barColor: root.barColor
        initialSelection: root.initialSelection
        onTabChanged: (index) => root.tabChanged(index)
    }
    // Transitions start after the first showing, which selects the initial tab at once.
    property bool ready: false
    Component.onCompleted: {
        navState.firstShown()
        Qt.callLater(() => root.ready = true)
    }

    // The strip below the bar.
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 21; color: root.barColor }

    Rectangle {
        id: bar
        objectName: "nav-bar"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 21
        width: parent.width
        height: 60
        color: root.barColor
        Rectangle { anchors.bottom: parent.top; width: parent.width; height: 8
            gradient: Gradient { GradientStop { position: 0; color: "transparent" } GradientStop { position: 1; color: "#1A000000" } } }

        Row {
            anchors.fill: parent
            Repeater {
                model: navState.tabs
                Item {
                    id: tab
                    required property var modelData
                    required property int index
                    readonly property bool selected: navState.currentIndex === index
                    objectName: "nav-tab-" + index
                    width: bar.width / Math.max(1, navState.tabs.length)
                    height: bar.height
                    clip: true
                    Text {
                        objectName: "nav-title-" + tab.index
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: tab.selected ? parent.height - height - 6 : parent.height + 4
                        Behavior on y { enabled: root.ready; NumberAnimation { duration: 300 } }
                        width: parent.width - 8
                        horizontalAlignment: Text.AlignHCenter
                        text: tab.modelData.title
                        color: "white"
                        font: KLTextStyles.font(13, 600)
                        elide: Text.ElideRight
                    }
                    KLIcon {
                        objectName: "nav-icon-" + tab.index
                        width: 26; height: 26
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: tab.selected ? -height : (parent.height - height) / 2
                        opacity: tab.selected ? 0 : 1
                        Behavior on y { enabled: root.ready; NumberAnimation { duration: 300; easing.type: Easing.InQuad } }
                        Behavior on opacity { enabled: root.ready; NumberAnimation { duration: 300 } }
                        name: tab.modelData.iconData
                        color: "white"
                        MouseArea {
                            anchors.fill: parent
                            enabled: !tab.selected
                            onClicked: navState.tapTab(tab.modelData.uniqueKey)
                        }
                    }
                }
            }
        }

        // The floating selection, centred on the bar's top edge in a slot one tab wide.
        Item {
            id: slot
            readonly property real slotWidth: bar.width / Math.max(1, navState.tabs.length)
            width: slotWidth
            height: 90
            y: -45
            x: (navState.circlePosition + 1) / 2 * (bar.width - slotWidth)
            Behavior on x { enabled: root.ready; NumberAnimation { duration: 300; easing.type: Easing.OutQuad } }
            Item {
                anchors.centerIn: parent
                width: 90; height: 90
                Item {
                    width: 90; height: 45
                    clip: true
                    Rectangle { x: 10; y: 10; width: 70; height: 70; radius: 35; color: "white"
                        border.width: 1; border.color: "#1F000000" }
                }
                HalfPainter {
                    anchors.centerIn: parent
                    width: 90; height: 70
                    color: root.barColor
                }
                Rectangle {
                    objectName: "nav-active-disc"
                    anchors.centerIn: parent
                    width: 60; height: 60; radius: 30
                    color: "white"
                    KLIcon {
                        objectName: "nav-active-icon"
                        anchors.centerIn: parent
                        width: 28; height: 28
                        name: navState.activeIcon
                        color: root.barColor
                        opacity: navState.activeIconOpacity
                        Behavior on opacity { NumberAnimation { duration: 60 } }
                    }
                }
            }
        }
    }
}
