// The route "add-show-to-panel" ({patchId, request}): "Select A Show", the patch's shows; a tap
// hands the show back to the show-queue page, which closes this page.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0

Item {
    id: route
    objectName: "selectShowRoute"

    property int patchId: 0
    property var request: null

    Material.theme: Material.Dark
    Material.accent: "#1F8CF9"

    SelectShowSession {
        id: session
        patchId: route.patchId
        request: route.request
    }

    Rectangle {
        anchors.fill: parent
        color: "#121212"
    }

    Rectangle {
        id: bar
        width: parent.width
        height: 56
        color: "#1F8CF9"
        ToolButton {
            objectName: "selectShowBack"
            anchors.verticalCenter: parent.verticalCenter
            text: "\u2039"
            font.pixelSize: 28
            onClicked: KLNavigation.pop()
        }
        Label {
            anchors.centerIn: parent
            text: "Select A Show"
            font.pixelSize: 20
            font.bold: true
            color: "white"
        }
    }

    ListView {
        id: list
        objectName: "selectShowList"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        model: session.listState ? session.listState.rowsModel : null
        delegate: ItemDelegate {
            id: showRow
            required property var modelData
            objectName: "selectShowRow_" + modelData.id
            width: list.width
            height: 80
            rightPadding: 56 // the add button
            contentItem: Item {
                Column {
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
                    spacing: 2
                    Label {
                        text: showRow.modelData.name
                        color: "white"
                        font.pixelSize: 17
                    }
                    Label {
                        text: showRow.modelData.subtitle
                        color: "#9E9E9E"
                        font.pixelSize: 13
                    }
                }
            }
            onClicked: session.listState.tapRow(showRow.modelData.id)
            // The row's own button hands the same show back.
            ToolButton {
                id: addButton
                objectName: "selectShowAdd_" + showRow.modelData.id
                anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                width: 40
                height: 80
                text: "+"
                font.pixelSize: 24
                onClicked: session.listState.choose(showRow.modelData.id)
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: session.listState !== null && session.listState.loading
        visible: running
    }
    Label {
        objectName: "showListError"
        anchors.centerIn: parent
        visible: session.listState !== null && session.listState.failed
        text: "Error loading shows"
        color: "#BDBDBD"
    }
    Label {
        anchors.centerIn: parent
        visible: session.listState !== null && !session.listState.loading && !session.listState.failed
                 && list.count === 0
        text: session.listState ? session.listState.emptyText : ""
        color: "#BDBDBD"
    }
}
