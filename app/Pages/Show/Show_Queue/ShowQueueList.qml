// A patch's show queues: a row per queue with its count of effects and its rename, delete
// and open buttons; the invitation text when there is none. Its ShowQueueListState decides.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0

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
        visible: !list.listState.loading && !list.listState.failed && rows.count === 0
        text: list.listState.emptyText
        color: "#BDBDBD"
        font.pixelSize: 16
    }

    ListView {
        id: rows
        anchors.fill: parent
        clip: true
        spacing: 6
        model: list.listState.rowsModel
        delegate: Rectangle {
            id: row
            required property var modelData
            objectName: "showQueueRow_" + modelData.id
            width: rows.width
            height: 64
            radius: 6
            color: "#2C2C2C"
            MouseArea {
                anchors.fill: parent
                onClicked: list.listState.open(row.modelData.id)
            }
            Column {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                Label {
                    text: row.modelData.name
                    color: "white"
                    font.pixelSize: 17
                }
                Label {
                    text: row.modelData.subtitle
                    color: "#9E9E9E"
                    font.pixelSize: 13
                }
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                ToolButton {
                    objectName: "showQueueRename_" + row.modelData.id
                    text: "\u270E"
                    onClicked: {
                        list.editing = row.modelData.id
                        nameField.text = row.modelData.name
                        nameError.text = ""
                        renameDialog.open()
                    }
                }
                ToolButton {
                    objectName: "showQueueDelete_" + row.modelData.id
                    text: "\u2716"
                    onClicked: {
                        list.editing = row.modelData.id
                        deleteDialog.open()
                    }
                }
                ToolButton {
                    objectName: "showQueueOpen_" + row.modelData.id
                    text: "\u25BA"
                    onClicked: list.listState.open(row.modelData.id)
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
