// The legacy node's recording cards on a page of their own (the Tools tab hosts them too): a
// node picker, then the recordings card and the show player card of the node, or the broadcast
// card on the page of every node.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

Rectangle {
    id: page
    objectName: "dravoRecordingCardsPage"
    required property RecordingNodeCardsState pageState
    color: RecordingStyle.pageColor
    Material.theme: Material.Dark
    Material.accent: RecordingStyle.textColor

    RecordingHeader {
        id: header
        width: parent.width
        title: "Dravo Recordings"
        onBack: page.pageState.back()
    }
    Flickable {
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
        contentHeight: column.implicitHeight + 48
        clip: true
        ColumnLayout {
            id: column
            x: Math.max(24, (parent.width - width) / 2)
            y: 24
            width: Math.min(page.width - 48, 1100)
            spacing: 16
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: page.pageState.devices
                    Button {
                        required property var modelData
                        text: modelData.name
                        highlighted: modelData.mac === page.pageState.mac
                        onClicked: page.pageState.openNode(modelData.mac)
                    }
                }
            }
            DravoRecordingsCard {
                visible: !page.pageState.broadcast
                Layout.fillWidth: true
                onViewRecordings: page.pageState.viewRecordings()
            }
            ShowPlayerCard {
                visible: !page.pageState.broadcast
                Layout.fillWidth: true
                cardState: page.pageState.player
            }
            BroadcastShowPlayerCard {
                visible: page.pageState.broadcast
                Layout.fillWidth: true
                cardState: page.pageState.broadcastPlayer
            }
        }
    }
}
