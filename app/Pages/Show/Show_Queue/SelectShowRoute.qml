// The route "add-show-to-panel" ({patchId, request}): "Select A Show", the patch's shows; a tap
// hands the show back to the show-queue page, which closes this page.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0
import "../../../Views"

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

    // The shows in the shared list, over the model that changes a row in place; a row and its
    // add button hand back the same show. The page's own texts below stand for "No Results".
    ModifiedList {
        id: list
        objectName: "selectShowList"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        visible: items.length > 0
        model: session.listState ? session.listState.rowsModel : null
        items: session.listState ? session.listState.rowsModel.items : []
        listItemColor: "#1E1E1E"
        titleOf: function(row) { return row.name }
        subtitleOf: function(row) { return row.subtitle }
        onItemTapped: (row) => session.listState.tapRow(row.id)
        trailingOf: Component {
            ToolButton {
                readonly property var show: parent ? parent.rowItem : ({})
                objectName: "selectShowAdd_" + show.id
                width: 40
                height: 80
                text: "+"
                font.pixelSize: 24
                onClicked: session.listState.choose(show.id)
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
                 && list.items.length === 0
        text: session.listState ? session.listState.emptyText : ""
        color: "#BDBDBD"
    }
}
