// Which node port carries which universe, as the nodes' poll replies say; read-only.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

Rectangle {
    id: page
    objectName: "universeRoutingPage"
    required property UniverseRoutingPageState pageState
    color: KLColors.darkerBlackBackground
    Material.theme: Material.Dark

    Rectangle {
        id: bar
        width: parent.width
        height: 56
        color: KLColors.orange
        ToolButton {
            objectName: "routingBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "\u2190"
            font.pixelSize: 22
            onClicked: page.pageState.back()
        }
        Label {
            anchors.centerIn: parent
            text: "Universe Routing"
            color: "white"
            font.pixelSize: 20
            font.bold: true
        }
    }

    Column {
        objectName: "noRoutes"
        visible: page.pageState.groups.length === 0
        anchors.centerIn: parent
        spacing: 8
        Label { anchors.horizontalCenter: parent.horizontalCenter; text: "\u2301"; font.pixelSize: 64; color: KLColors.lightGrey }
        Label { anchors.horizontalCenter: parent.horizontalCenter; text: "No routes discovered"; color: "white"; font.bold: true }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: "Routes are auto-populated when\ndevices respond to Art-Net polls."
            color: KLColors.lightGrey
        }
    }

    ListView {
        objectName: "routeGroups"
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        clip: true
        model: page.pageState.groups
        delegate: Column {
            id: group
            required property var modelData
            width: ListView.view.width
            spacing: 4
            Label {
                x: 16
                topPadding: 8
                text: group.modelData.heading
                color: "white"; font.bold: true; font.pixelSize: 16
            }
            Repeater {
                model: group.modelData.routes
                Rectangle {
                    required property var modelData
                    x: 12
                    width: group.width - 24
                    height: 52
                    radius: 8
                    color: KLColors.blackBackground
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 16
                        spacing: 12
                        Label { text: parent.parent.modelData.ble ? "BT" : "LAN"; color: "#B3FFFFFF"; font.pixelSize: 12; font.bold: true; Layout.preferredWidth: 32 }
                        Column {
                            Layout.fillWidth: true
                            Label { text: parent.parent.parent.modelData.name; color: "white" }
                            Label { text: parent.parent.parent.modelData.subtitle; color: KLColors.lightGrey; font.pixelSize: 11 }
                        }
                        Rectangle { width: 10; height: 10; radius: 5; color: KLColors.creatorGreen }
                    }
                }
            }
            Rectangle { width: group.width; height: 1; color: "#1FFFFFFF" }
        }
    }
}
