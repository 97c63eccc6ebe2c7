// A patch's show queues: a row per queue with its count of effects and its rename, delete
// and open buttons; the invitation text when there is none. Its ShowQueueListState decides.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0
import "../../../Views"

Item {
    id: list
    objectName: "showQueueList"
    required property ShowQueueListState listState
    property int editing: 0

    Material.theme: Material.Dark
    Material.accent: "#1F8CF9"

    Rectangle {
        anchors.fill: parent
        color: "#121212"
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: list.listState.loading
        visible: running
    }
    Label {
        anchors.centerIn: parent
        visible: list.listState.failed
        text: "Error loading panels"
        color: "white"
    }
    Label {
        objectName: "showQueueListEmpty"
        anchors.centerIn: parent
        width: parent.width * 0.8
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        visible: !list.listState.loading && !list.listState.failed && rows.items.length === 0
        text: list.listState.emptyText
        color: "#BDBDBD"
        font.pixelSize: 16
    }

    // The queues in the shared list, over the model that changes a row in place (a rename, a
    // count): the list keeps its place. The page's invitation above replaces "No Results".
    ModifiedList {
        id: rows
        anchors.fill: parent
        clip: true
        visible: items.length > 0
        model: list.listState.rowsModel
        items: list.listState.rowsModel.items
        listItemColor: "#2C2C2C"
        titleOf: function(row) { return row.name }
        subtitleOf: function(row) { return row.subtitle }
        onItemTapped: (row) => list.listState.open(row.id)
        trailingOf: Component {
            Row {
                id: actions
                readonly property var queue: parent ? parent.rowItem : ({})
                ToolButton {
                    objectName: "showQueueRename_" + actions.queue.id
                    text: "\u270E"
                    onClicked: {
                        list.editing = actions.queue.id
                        nameField.text = actions.queue.name
                        nameError.text = ""
                        renameDialog.open()
                    }
                }
                ToolButton {
                    objectName: "showQueueDelete_" + actions.queue.id
                    text: "\u2716"
                    onClicked: {
                        list.editing = actions.queue.id
                        deleteDialog.open()
                    }
                }
                ToolButton {
                    objectName: "showQueueOpen_" + actions.queue.id
                    text: "\u25BA"
                    onClicked: list.listState.open(actions.queue.id)
                }
            }
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "showQueueDeleteDialog"
        font.capitalization: Font.MixedCase
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
        title: "Destroy this panel?"
        width: 480
        Label {
            width: parent.width
            wrapMode: Text.WordWrap
            text: list.listState.deleteBody(list.editing)
            color: "white"
        }
        footer: DialogButtonBox {
            Button {
                text: "Cancel"
                flat: true
                onClicked: deleteDialog.close()
            }
            Button {
                objectName: "showQueueDeleteConfirm"
                text: "Delete"
                flat: true
                onClicked: {
                    list.listState.deleteQueue(list.editing)
                    deleteDialog.close()
                }
            }
        }
    }

    Dialog {
        id: renameDialog
        objectName: "showQueueRenameDialog"
        font.capitalization: Font.MixedCase
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(800, list.width)
        modal: true
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
        title: "Update Panel Name"
        function confirm() {
            var message = list.listState.rename(list.editing, nameField.text)
            nameError.text = message
            if (message === "") renameDialog.close()
        }
        Column {
            width: parent.width
            spacing: 12
            Label {
                width: parent.width
                wrapMode: Text.WordWrap
                text: "A panel is for taking your sweet timelines and using them in unique new ways, such as syncing them up to the beat of a song."
                color: "#BDBDBD"
            }
            TextField {
                id: nameField
                objectName: "showQueueNameField"
                width: parent.width
                placeholderText: "Panel Name"
                inputMethodHints: Qt.ImhNoPredictiveText
                onAccepted: renameDialog.confirm()
            }
            Label {
                id: nameError
                objectName: "showQueueNameError"
                visible: text !== ""
                color: "#EF9A9A"
            }
        }
        footer: DialogButtonBox {
            Button {
                text: "Cancel"
                flat: true
                onClicked: renameDialog.close()
            }
            Button {
                objectName: "showQueueRenameConfirm"
                text: "Update"
                flat: true
                onClicked: renameDialog.confirm()
            }
        }
    }
}
