// The group page (route "create-fixture-group"): the group's name, a tick box for every fixture
// of the patch, "Save!" and, for a stored group, delete. Everything comes from its
// ConfigureFixtureGroupPageState.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../Views"

Page {
    id: page
    // Labels read as they are worded: the style would draw button texts in capitals.
    font.capitalization: Font.MixedCase
    objectName: "fixtureGroupPage"
    property var pageState
    Material.theme: Material.Dark
    Material.accent: Material.Purple

    background: Rectangle {
        color: "#1B1325"
    }

    header: ToolBar {
        background: Rectangle {
            color: "#4A148C"
        }
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "closeButton"
                text: "✕"
                font.pixelSize: 24
                onClicked: page.pageState.cancel()
            }
            Label {
                objectName: "groupTitle"
                text: page.pageState.title
                font.pixelSize: 20
                elide: Text.ElideRight
                Layout.fillWidth: true
                Layout.leftMargin: 56 // past the floating menu bubble
                horizontalAlignment: Text.AlignHCenter
            }
            ToolButton {
                objectName: "renameButton"
                text: "✎"
                font.pixelSize: 20
                enabled: page.pageState.hasForm && page.pageState.canEdit
                onClicked: {
                    nameField.text = page.pageState.nameText;
                    nameDialog.open();
                }
            }
            ToolButton {
                objectName: "deleteButton"
                text: "Delete"
                visible: page.pageState.showDelete
                onClicked: deleteDialog.open()
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: !page.pageState.hasForm
        visible: running
    }

    ListView {
        objectName: "memberList"
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: bottomBar.top; margins: 12 }
        clip: true
        visible: page.pageState.hasForm
        model: page.pageState.rows
        delegate: CheckDelegate {
            background: KLLineBackground { control: row }
            id: row
            required property var modelData
            width: ListView.view.width
            enabled: page.pageState.canEdit
            text: modelData.name + (modelData.subtitle !== "" ? "\n" + modelData.subtitle : "")
            checked: modelData.ticked
            onClicked: page.pageState.toggle(modelData.id, checked)
        }
    }

    Rectangle {
        id: bottomBar
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 100
        color: "#120C1A"
        PatchButton {
            objectName: "saveButton"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 600)
            height: 56
            visible: page.pageState.hasForm
            enabled: page.pageState.canEdit && !page.pageState.saving
            font.pixelSize: 18
            text: page.pageState.saving ? "Saving..." : "Save!"
            onClicked: page.pageState.save()
        }
    }

    Dialog {
        id: nameDialog
        font.capitalization: Font.MixedCase
        // The dark scrim of every dialog (the style's own is light in the dark theme).
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
        objectName: "nameDialog"
        title: "Fixture Group Name"
        modal: true
        anchors.centerIn: parent
        width: Math.min(page.width, 600)
        background: Rectangle {
            color: "#311B92"
            radius: 4
        }
        TextField {
            id: nameField
            width: nameDialog.availableWidth
            onAccepted: {
                page.pageState.confirmName(text);
                nameDialog.close();
            }
        }
        footer: DialogButtonBox {
            Button {
                text: "Cancel"
                flat: true
                onClicked: nameDialog.close()
            }
            Button {
                text: "Done"
                flat: true
                onClicked: {
                    page.pageState.confirmName(nameField.text);
                    nameDialog.close();
                }
            }
        }
    }

    Dialog {
        id: deleteDialog
        font.capitalization: Font.MixedCase
        // The dark scrim of every dialog (the style's own is light in the dark theme).
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
        objectName: "deleteDialog"
        title: "Disband the group?"
        modal: true
        anchors.centerIn: parent
        width: Math.min(page.width, 600)
        background: Rectangle {
            color: "#4A148C"
            radius: 4
        }
        Label {
            width: Math.min(page.width, 600) - 48
            wrapMode: Text.Wrap
            text: "Not every group works out. Are you sure you want to call it for this one?"
        }
        footer: DialogButtonBox {
            Button {
                text: "Cancel"
                flat: true
                onClicked: deleteDialog.close()
            }
            Button {
                text: "Delete"
                flat: true
                onClicked: {
                    deleteDialog.close();
                    page.pageState.deleteGroup();
                }
            }
        }
    }
}
