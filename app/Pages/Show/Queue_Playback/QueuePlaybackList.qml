// A patch's queue playback panels (the patch page's "Panels" tab): a row per panel with its
// count of cues and its rename, delete and open buttons; the invitation text when there is
// none. Its QueuePlaybackListState (made by the session for `patchId`) decides.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0
import "../../../Views"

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
        visible: list.listState !== null && !list.listState.loading && !list.listState.failed && rows.items.length === 0
        text: list.listState ? list.listState.emptyText : ""
        color: "#BDBDBD"
        font.pixelSize: 16
    }

    // The panels in the shared list, over the model that changes a row in place (a rename, a
    // count, busy): the list keeps its place. The invitation above replaces "No Results".
    ModifiedList {
        id: rows
        anchors.fill: parent
        clip: true
        visible: items.length > 0
        model: list.listState ? list.listState.rowsModel : null
        items: list.listState ? list.listState.rowsModel.items : []
        listItemColor: "#2C2C2C"
        titleOf: function(row) { return row.name }
        subtitleOf: function(row) { return row.subtitle }
        onItemTapped: (row) => list.listState.open(row.id)
        trailingOf: Component {
            Row {
                id: actions
                readonly property var panel: parent ? parent.rowItem : ({})
                BusyIndicator {
                    visible: actions.panel.busy === true
                    running: visible
                    width: 32
                    height: 32
                }
                ToolButton {
                    objectName: "panelRename_" + actions.panel.id
                    enabled: !actions.panel.busy
                    text: "\u270E"
                    onClicked: {
                        list.editing = actions.panel.id
                        nameField.text = actions.panel.name
                        nameError.text = ""
                        renameDialog.open()
                    }
                }
                ToolButton {
                    objectName: "panelDelete_" + actions.panel.id
                    enabled: !actions.panel.busy
                    text: "\u2716"
                    onClicked: {
                        list.editing = actions.panel.id
                        deleteDialog.open()
                    }
                }
                ToolButton {
                    objectName: "panelOpen_" + actions.panel.id
                    text: "\u25BA"
                    onClicked: list.listState.open(actions.panel.id)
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
