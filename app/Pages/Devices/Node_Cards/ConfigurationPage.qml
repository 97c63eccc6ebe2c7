// A page of node cards: the cards in order in a vertical list at most 1100 wide, centred, a
// 35-pixel spacer after the last, on the node pages' primary colour; the loading and
// information dialogs of the cards' requests over it. `cards` is the list the node card
// registry gives (nodeCardsToQml); `dialogs` the NodeCardDialogs the cards report to.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

Rectangle {
    id: page
    property var cards: []
    property var dialogs
    color: "#1d2029"

    ListView {
        id: list
        objectName: "cardList"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(1100, page.width)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        spacing: 0
        model: page.cards
        delegate: Loader {
            required property var modelData
            width: ListView.view.width
            source: modelData.qml
            onLoaded: item.cardState = modelData.state
            height: item ? item.implicitHeight + (item.implicitHeight > 0 ? 10 : 0) : 0
        }
        footer: Item { width: 1; height: 35 }
    }

    Dialog {
        objectName: "loadingDialog"
        font.capitalization: Font.MixedCase
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: "#99000000" }
        closePolicy: Popup.NoAutoClose
        visible: page.dialogs ? page.dialogs.loading : false
        title: page.dialogs ? page.dialogs.loadingTitle : ""
        Material.theme: Material.Dark
        ColumnLayout {
            BusyIndicator { Layout.alignment: Qt.AlignHCenter; running: true }
            Label { text: page.dialogs ? page.dialogs.loadingMessage : "" }
        }
    }

    Dialog {
        objectName: "infoResultDialog"
        font.capitalization: Font.MixedCase
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: "#99000000" }
        closePolicy: Popup.NoAutoClose
        width: Math.min(560, page.width - 40)
        visible: page.dialogs ? page.dialogs.info : false
        title: page.dialogs ? page.dialogs.infoTitle : ""
        Material.theme: Material.Dark
        Label {
            id: infoText
            width: Math.min(520, page.width - 80)
            text: page.dialogs ? page.dialogs.infoMessage : ""
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "infoContinue"
                text: qsTr("Continue")
                onClicked: page.dialogs.closeInfo()
            }
        }
    }
}
