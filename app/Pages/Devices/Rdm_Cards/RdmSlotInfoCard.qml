// One panel per DMX channel of the current personality; tap a header to open it.
import QtQuick
import Kelvora 1.0

RdmCardFrame {
    id: card
    objectName: "rdmSlotInfoCard"
    Column {
        width: parent.width
        spacing: 4
        topPadding: 6
        bottomPadding: 6
        Text {
            visible: card.cardState.slotList.length === 0
            text: "The device reported no slots."
            color: KLColors.lightGrey
            font: KLTextStyles.timeline.font
        }
        Repeater {
            model: card.cardState.slotList
            delegate: Column {
                id: panel
                required property var modelData
                required property int index
                width: parent ? parent.width : 0
                Rectangle {
                    width: parent.width
                    height: 44
                    radius: 6
                    color: KLColors.greyListItem
                    Column {
                        anchors.left: parent.left
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        Text { text: panel.modelData.header; color: "white"; font: KLTextStyles.listTitle.font }
                        Text { text: panel.modelData.description; color: KLColors.lightGrey; font: KLTextStyles.timeline.font }
                    }
                    MouseArea { anchors.fill: parent; onClicked: card.cardState.toggle(panel.index) }
                }
                Repeater {
                    model: panel.modelData.open ? panel.modelData.lines : []
                    delegate: Text {
                        required property string modelData
                        leftPadding: 10
                        text: modelData
                        color: "white"
                        font: KLTextStyles.timeline.font
                    }
                }
            }
        }
    }
}
