// An admin card that runs transfers: the generic card with, over the page, the progress
// dialog of a firmware update or a show upload (the percentage or the outcome, the cancel or
// close button, and after a good transfer a finishing button when the card has one).
// Everything comes from its state (progressShown, progressTitle, progressText, progressAction,
// progressCancel, cancelProgress(), finishProgress()).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

Item {
    id: root
    property var cardState
    implicitHeight: card.implicitHeight
    visible: card.shown

    ConfigurationCard {
        id: card
        width: root.width
        cardState: root.cardState
    }

    Dialog {
        objectName: "transferDialog"
        font.capitalization: Font.MixedCase
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: "#99000000" }
        closePolicy: Popup.NoAutoClose
        width: 420
        visible: root.cardState ? root.cardState.progressShown : false
        title: root.cardState ? root.cardState.progressTitle : ""
        Material.theme: Material.Dark
        ColumnLayout {
            width: parent.width
            spacing: 12
            Label {
                objectName: "transferText"
                text: root.cardState ? root.cardState.progressText : ""
                font.pixelSize: 20
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
            }
            Button {
                objectName: "transferFinish"
                visible: root.cardState ? root.cardState.progressAction !== "" : false
                text: root.cardState ? root.cardState.progressAction : ""
                highlighted: true
                Layout.alignment: Qt.AlignHCenter
                onClicked: root.cardState.finishProgress()
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "transferCancel"
                text: root.cardState ? root.cardState.progressCancel : ""
                visible: text !== ""
                flat: true
                onClicked: root.cardState.cancelProgress()
            }
        }
    }
}
