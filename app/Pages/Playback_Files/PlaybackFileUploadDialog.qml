// The dialogs of the upload to the node: "Get a Dravo!", the confirmations, and the live
// progress of the transfer with its "Cancel" and, once done, its next step.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

Popup {
    id: dialog
    objectName: "uploadDialog"
    font.capitalization: Font.MixedCase
    property PlaybackFileUploadState upload: null
    readonly property string kind: upload ? upload.dialog : ""
    modal: true
    Overlay.modal: Rectangle { color: KLColors.modalVeil }
    closePolicy: Popup.NoAutoClose
    visible: kind !== ""
    anchors.centerIn: Overlay.overlay
    width: Math.min(520, (parent ? parent.width : 520) - 48)
    padding: 24
    background: Rectangle { radius: 14; color: RecordingStyle.primaryColor }

    contentItem: ColumnLayout {
        spacing: 16
        Label {
            objectName: "uploadDialogTitle"
            text: dialog.kind === "progress" ? (dialog.upload ? dialog.upload.dialogTitle : "")
                                               : (dialog.upload ? dialog.upload.dialogTitle : "")
            color: "white"
            font.pixelSize: 20
            font.bold: true
            Layout.fillWidth: true
        }
        Label {
            objectName: "uploadDialogText"
            text: !dialog.upload ? "" : dialog.kind === "progress" ? dialog.upload.progressText
                                                                  : dialog.upload.dialogText
            color: "white"
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        Button {
            objectName: "uploadProgressAction"
            visible: dialog.kind === "progress" && dialog.upload && dialog.upload.progressButton !== ""
            text: dialog.upload ? dialog.upload.progressButton : ""
            Layout.alignment: Qt.AlignHCenter
            onClicked: dialog.upload.progressAction()
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 12
            Button {
                objectName: "uploadDialogCancel"
                visible: dialog.kind !== "info"
                text: "Cancel"
                flat: true
                onClicked: dialog.upload.cancel()
            }
            Button {
                id: uploadAction
                objectName: "uploadDialogAction"
                visible: dialog.kind === "info" || dialog.kind === "confirm"
                text: dialog.upload ? dialog.upload.actionLabel : ""
                contentItem: Label {
                    text: uploadAction.text
                    color: RecordingStyle.primaryColor
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle { radius: 8; color: "white"; implicitWidth: 88; implicitHeight: 40 }
                onClicked: dialog.upload.confirm()
            }
        }
    }
}
