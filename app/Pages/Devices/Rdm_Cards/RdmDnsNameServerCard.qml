// The name servers the device reported, one row each with "Edit"; the edited server's four
// octets are entered on the number pad and sent with "SUBMIT".
import QtQuick
import QtQuick.Controls
import Kelvora 1.0

RdmCardFrame {
    id: card
    objectName: "rdmDnsNameServerCard"
    Column {
        width: parent.width
        spacing: 6
        topPadding: 6
        bottomPadding: 6
        Text {
            visible: card.cardState.servers.length === 0
            text: "The device reported no name servers."
            color: KLColors.lightGrey
            font: KLTextStyles.timeline.font
        }
        Repeater {
            model: card.cardState.servers
            delegate: Item {
                required property var modelData
                width: parent ? parent.width : 0
                height: 50
                Text {
                    objectName: "server-" + modelData.index
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Server " + (modelData.index + 1) + ": " + modelData.text
                    color: "white"
                    font: KLTextStyles.timeline.font
                }
                RdmCardButton {
                    objectName: "editServer-" + modelData.index
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    height: 44
                    label: "Edit"
                    onClicked: card.cardState.edit(modelData.index)
                }
            }
        }
        Column {
            visible: card.cardState.editingIndex >= 0
            width: parent.width
            spacing: 8
            Text {
                text: "Configure Server " + (card.cardState.editingIndex + 1)
                color: "white"
                font: KLTextStyles.boldWhite.font
            }
            Row {
                spacing: 6
                Repeater {
                    model: 4
                    delegate: Row {
                        required property int index
                        spacing: 6
                        Rectangle {
                            objectName: "octet-" + index
                            width: 48; height: 36; radius: 4
                            color: KLColors.greyListItem
                            Text {
                                anchors.centerIn: parent
                                text: card.cardState.octets[index] !== undefined ? card.cardState.octets[index] : ""
                                color: "white"
                                font: KLTextStyles.timeline.font
                            }
                            MouseArea { anchors.fill: parent; onClicked: card.cardState.openOctetPad(index, card) }
                        }
                        Text {
                            visible: index < 3
                            anchors.verticalCenter: parent.verticalCenter
                            text: ":"
                            color: "white"
                        }
                    }
                }
                RdmCardButton {
                    objectName: "submitServer"
                    height: 36
                    label: "SUBMIT"
                    enabled: !card.cardState.busy
                    onClicked: card.cardState.submit()
                }
                RdmCardButton {
                    height: 36
                    label: "Cancel"
                    onClicked: card.cardState.cancelEdit()
                }
            }
        }
    }
}
