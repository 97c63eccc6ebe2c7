// A patch's queue playback panels (the patch page's "Panels" tab): a row per panel with its
// count of cues and its rename, delete and open buttons; the invitation text when there is
// none. Its QueuePlaybackListState (made by the session for `patchId`) decides.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0

Item {
    id: list
    objectName: "queuePlaybackList"
    property int patchId: 0
    readonly property QueuePlaybackListState listState: session.listState
    property int editing: 0

    QueuePlaybackListSession {
        id: session
        patchId: list.patchId
    }

    Material.theme: Material.Dark
    Material.accent: "#1F8CF9"

    Rectangle {
        anchors.fill: parent
        color: "#121212"
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: (list.listState === null || list.listState.loading)
        visible: running
    }
    Label {
        anchors.centerIn: parent
        visible: list.listState !== null && list.listState.failed
        text: "Error loading panels"
        color: "white"
    }
    Label {
        objectName: "panelListEmpty"
        anchors.centerIn: parent
        width: parent.width * 0.8
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        visible: list.listState !== null && !list.listState.loading && !list.listState.failed && rows.count === 0
        text: list.listState ? list.listState.emptyText : ""
        color: "#BDBDBD"
        font.pixelSize: 16
    }

    ListView {
        id: rows
        anchors.fill: parent
        clip: true
        spacing: 6
        model: list.listState ? list.listState.rowsModel : null
        delegate: Rectangle {
            id: row
            required property var modelData
            objectName: "panelRow_" + modelData.id
            width: rows.width
            height: 64
            radius: 6
            color: "#2C2C2C"
            opacity: row.modelData.busy ? 0.6 : 1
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
                BusyIndicator {
                    visible: row.modelData.busy
                    running: visible
                    width: 32
                    height: 32
                }
                ToolButton {
                    objectName: "panelRename_" + row.modelData.id
                    enabled: !row.modelData.busy
                    text: "\u270E"
                    onClicked: {
                        list.editing = row.modelData.id
                        nameField.text = row.modelData.name
                        nameError.text = ""
                        renameDialog.open()
                    }
                }
                ToolButton {
                    objectName: "panelDelete_" + row.modelData.id
                    enabled: !row.modelData.busy
                    text: "\u2716"
                    onClicked: {
                        list.editing = row.modelData.id
                        deleteDialog.open()
                    }
                }
                ToolButton {
                    objectName: "panelOpen_" + row.modelData.id
                    text: "\u25BA"
                    onClicked: list.listState.open(row.modelData.id)
                }
            }
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "panelDeleteDialog"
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
            text: list.listState ? list.listState.deleteBody(list.editing) : ""
            color: "white"
        }
        footer: DialogButtonBox {
            Button {
                text: "Cancel"
                flat: true
                onClicked: deleteDialog.close()
            }
            Button {
                objectName: "panelDeleteConfirm"
                text: "Delete"
                flat: true
                onClicked: {
                    list.listState.deletePanel(list.editing)
                    deleteDialog.close()
                }
            }
        }
    }

    Dialog {
        id: renameDialog
        objectName: "panelRenameDialog"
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
            TextField {
                id: nameField
                objectName: "panelNameField"
                width: parent.width
                placeholderText: "Panel Name"
                inputMethodHints: Qt.ImhNoPredictiveText
                onAccepted: renameDialog.confirm()
            }
            Label {
                id: nameError
                objectName: "panelNameError"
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
                objectName: "panelRenameConfirm"
                text: "Update"
                flat: true
                onClicked: renameDialog.confirm()
            }
        }
    }
}
