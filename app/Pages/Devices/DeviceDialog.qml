// The confirmation asked by a device page's state: its `dialog` map ({title, body, action,
// close, color, loading}); empty closes it. The action and the close button answer the state.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvora 1.0

Popup {
    id: dlg
    font.capitalization: Font.MixedCase
    required property var request
    signal accepted
    signal dismissed
    modal: true
    Overlay.modal: Rectangle { color: KLColors.modalVeil }
    closePolicy: Popup.NoAutoClose
    visible: dlg.request !== undefined && dlg.request.title !== undefined
    anchors.centerIn: parent
    width: 460
    padding: 24
    background: Rectangle {
        color: dlg.request.color || "#F95D1F"
        radius: 12
    }
    contentItem: ColumnLayout {
        spacing: 16
        Label {
            objectName: "dialogTitle"
            Layout.fillWidth: true
            text: dlg.request.title || ""
            color: "white"
            font.pixelSize: 20
            font.bold: true
            elide: Text.ElideRight
        }
        BusyIndicator {
            visible: dlg.request.loading === true
            running: visible
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "dialogBody"
            Layout.fillWidth: true
            text: dlg.request.body || ""
            color: "white"
            wrapMode: Text.Wrap
            lineHeight: 1.3
        }
        RowLayout {
            visible: dlg.request.loading !== true
            Layout.alignment: Qt.AlignRight
            spacing: 12
            Button {
                objectName: "dialogClose"
                text: dlg.request.close || "Cancel"
                flat: true
                onClicked: dlg.dismissed()
            }
            Button {
                objectName: "dialogAction"
                visible: (dlg.request.action || "") !== ""
                text: dlg.request.action || ""
                onClicked: dlg.accepted()
                contentItem: Label {
                    text: parent.text
                    color: dlg.request.color || "#F95D1F"
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
                background: Rectangle {
                    color: "white"
                    radius: 6
                }
            }
        }
    }
}
