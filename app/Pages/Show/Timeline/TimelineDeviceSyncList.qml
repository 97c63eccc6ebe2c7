// The page "Manage Fixtures": whether a node covers each fixture's universe, with a status line
// above and a button on each line that opens the fixture's configuration.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0

Rectangle {
    id: page
    objectName: "deviceSyncPage"
    required property TimelineDeviceSyncListState pageState
    color: "#192732"
    Material.theme: Material.Dark

    function glyph(key) {
        return key === "device-synced" ? "\u2714\uFE0E" : key === "offline" ? "\u2300" : "\u26A0\uFE0E"
    }

    Rectangle {
        id: titleBar
        width: parent.width
        height: 56
        color: "#1F8CF9"
        ToolButton {
            objectName: "closeButton"
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            text: "\u2715"
            font.pixelSize: 26
            onClicked: page.pageState.close()
        }
        Label {
            x: 116 // past the floating menu bubble
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 126
            text: "Manage Fixtures"
            fontSizeMode: Text.HorizontalFit
            font.pixelSize: 20
            font.bold: true
            color: "white"
        }
    }
    Rectangle {
        id: status
        objectName: "statusLine"
        anchors.top: titleBar.bottom
        width: parent.width
        height: 48
        color: "#081016"
        Row {
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            spacing: 12
            Text { text: page.glyph(page.pageState.statusIcon); color: page.pageState.statusColor; font.pixelSize: 20 }
            Label { objectName: "statusText"; text: page.pageState.statusText; color: "#BDBDBD"; font.pixelSize: 15 }
        }
    }
    ListView {
        objectName: "fixtureLines"
        anchors { top: status.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        clip: true
        model: page.pageState.lines
        delegate: Rectangle {
            id: line
            required property var modelData
            objectName: "fixture-" + modelData.fixtureId
            width: ListView.view.width
            height: 80
            color: "#2B3136"
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#192732" }
            Text {
                id: icon
                anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                text: page.glyph(line.modelData.icon)
                color: line.modelData.iconColor
                font.pixelSize: 24
            }
            Column {
                anchors { left: icon.right; leftMargin: 16; right: go.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
                spacing: 4
                Label { width: parent.width; text: line.modelData.title; color: "white"; font.pixelSize: 16; elide: Text.ElideRight }
                Label { width: parent.width; text: line.modelData.subtitle; color: "#BDBDBD"; font.pixelSize: 13; elide: Text.ElideRight }
            }
            RoundButton {
                id: go
                objectName: "goToFixtureButton"
                anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                width: 40; height: 40
                text: "\u270E\uFE0E"
                Material.background: "#1F8CF9"
                Material.elevation: 8
                onClicked: page.pageState.goToFixture(line.modelData.fixtureId)
            }
        }
    }
}
