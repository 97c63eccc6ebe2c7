// The device's network interfaces: one panel per interface (tap the header to open it) with
// its settings, DHCP renew / release and "EDIT CONFIGURATION", which opens the form below the
// panels: DHCP and zeroconf switches, the static address octets, the four netmask buttons (0, 8,
// 16 and 32) and "SUBMIT", which sends what changed at once.
import QtQuick
import QtQuick.Controls
import Kelvora 1.0

RdmCardFrame {
    id: card
    objectName: "rdmNetworkInterfaceCard"
    Column {
        width: parent.width
        spacing: 6
        topPadding: 6
        bottomPadding: 6
        Text {
            visible: card.cardState.interfaces.length === 0
            text: "The device reported no network interfaces."
            color: KLColors.lightGrey
            font: KLTextStyles.timeline.font
        }
        Repeater {
            model: card.cardState.interfaces
            delegate: Column {
                id: panel
                required property var modelData
                required property int index
                width: parent ? parent.width : 0
                spacing: 4
                Rectangle {
                    objectName: "interfaceHeader-" + panel.index
                    width: parent.width
                    height: 48
                    radius: 6
                    color: KLColors.greyListItem
                    Column {
                        anchors.left: parent.left
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        Text { text: panel.modelData.id; color: "white"; font: KLTextStyles.listTitle.font }
                        Text { text: panel.modelData.label; color: KLColors.lightGrey; font: KLTextStyles.timeline.font }
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: panel.modelData.open ? "▲" : "▼"
                        color: "white"
                    }
                    MouseArea { anchors.fill: parent; onClicked: card.cardState.toggleOpen(panel.index) }
                }
                Column {
                    visible: panel.modelData.open
                    width: parent.width
                    spacing: 2
                    leftPadding: 10
                    Repeater {
                        model: panel.modelData.rows
                        delegate: Text {
                            required property string modelData
                            text: modelData
                            color: "white"
                            font: KLTextStyles.timeline.font
                        }
                    }
                    Row {
                        spacing: 10
                        topPadding: 6
                        RdmCardButton {
                            height: 44
                            label: "RENEW DHCP"
                            enabled: panel.modelData.dhcpEnabled && !card.cardState.busy
                            onClicked: card.cardState.renewDhcp(panel.index)
                        }
                        RdmCardButton {
                            height: 44
                            label: "RELEASE DHCP"
                            enabled: panel.modelData.dhcpEnabled && !card.cardState.busy
                            onClicked: card.cardState.releaseDhcp(panel.index)
                        }
                        RdmCardButton {
                            objectName: "editInterface-" + panel.index
                            height: 44
                            label: "EDIT CONFIGURATION"
                            onClicked: card.cardState.edit(panel.index)
                        }
                    }
                }
            }
        }
        Column {
            objectName: "interfaceForm"
            visible: card.cardState.editingIndex >= 0
            width: parent.width
            spacing: 8
            Text {
                text: card.cardState.editingIndex >= 0
                      ? "Configure Interface " + card.cardState.interfaces[card.cardState.editingIndex].id : ""
                color: "white"
                font: KLTextStyles.boldWhite.font
            }
            Row {
                spacing: 24
                Row {
                    spacing: 6
                    Text { anchors.verticalCenter: parent.verticalCenter; text: "DHCP Mode"; color: "white"; font: KLTextStyles.timeline.font }
                    Switch { checked: card.cardState.dhcpOn; onToggled: card.cardState.toggleDhcp() }
                }
                Row {
                    spacing: 6
                    Text { anchors.verticalCenter: parent.verticalCenter; text: "Zeroconf Mode"; color: "white"; font: KLTextStyles.timeline.font }
                    Switch { checked: card.cardState.zeroconfOn; onToggled: card.cardState.toggleZeroconf() }
                }
            }
            Row {
                spacing: 6
                Text { anchors.verticalCenter: parent.verticalCenter; text: "Static IPv4 Address"; color: "white"; font: KLTextStyles.timeline.font }
                Repeater {
                    model: 4
                    delegate: Row {
                        required property int index
                        spacing: 6
                        Rectangle {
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
                        Text { visible: index < 3; anchors.verticalCenter: parent.verticalCenter; text: ":"; color: "white" }
                    }
                }
            }
            Text { text: "Netmask"; color: "white"; font: KLTextStyles.timeline.font }
            Row {
                // Four narrow buttons: one centred line on any card.
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                Repeater {
                    model: card.cardState.netmaskChoices
                    delegate: RdmCardButton {
                        required property int modelData
                        objectName: "netmask-" + modelData
                        height: 44
                        implicitWidth: 64
                        label: modelData
                        active: card.cardState.netmask === modelData
                        onClicked: card.cardState.setNetmask(modelData)
                    }
                }
            }
            Row {
                spacing: 10
                RdmCardButton {
                    objectName: "submitInterface"
                    height: 44
                    label: "SUBMIT"
                    enabled: !card.cardState.busy
                    onClicked: card.cardState.submit()
                }
                RdmCardButton { height: 44; label: "Cancel"; onClicked: card.cardState.cancelEdit() }
            }
        }
    }
}
