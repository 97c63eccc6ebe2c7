// The device's status messages: one tab per kind (fetched when pressed) and a refresh icon;
// the queued-message tab with "Clear Status ID" and "Refresh".
import QtQuick
import QtQuick.Controls
import Kelvora 1.0

RdmCardFrame {
    id: card
    objectName: "rdmStatusMessagesCard"
    Flow {
        width: parent.width
        spacing: 8
        topPadding: 6
        Repeater {
            model: [{ key: -1, label: "Queued Message" }, { key: 1, label: "Last Message" },
                    { key: 2, label: "Advisory" }, { key: 3, label: "Warning" }, { key: 4, label: "Error" }]
            delegate: RdmCardButton {
                required property var modelData
                height: 44
                label: modelData.label
                active: card.cardState.tab === modelData.key
                enabled: !card.cardState.busy
                onClicked: card.cardState.selectTab(modelData.key)
            }
        }
        RdmCardButton {
            objectName: "statusRefresh"
            height: 44
            label: "↻"
            enabled: !card.cardState.busy
            onClicked: card.cardState.refresh()
        }
    }
    Rectangle {
        width: parent.width
        height: 160
        radius: 6
        color: KLColors.blackBackground
        Column {
            visible: card.cardState.tab === -1
            anchors.centerIn: parent
            spacing: 10
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: card.cardState.queuedText
                color: "white"
                font: KLTextStyles.timeline.font
            }
            Row {
                spacing: 10
                RdmCardButton { height: 44; label: "Clear Status ID"; enabled: !card.cardState.busy; onClicked: card.cardState.clearStatusId() }
                RdmCardButton { height: 44; label: "Refresh"; enabled: !card.cardState.busy; onClicked: card.cardState.refreshQueuedMessage() }
            }
        }
        Text {
            visible: card.cardState.tab !== -1 && card.cardState.messages.length === 0
            anchors.centerIn: parent
            text: "No Messages"
            color: KLColors.lightGrey
            font: KLTextStyles.timeline.font
        }
        ListView {
            visible: card.cardState.tab !== -1
            anchors.fill: parent
            anchors.margins: 8
            clip: true
            model: card.cardState.messages
            delegate: Text {
                required property string modelData
                width: ListView.view ? ListView.view.width : 0
                text: modelData
                color: "white"
                wrapMode: Text.Wrap
                font: KLTextStyles.timeline.font
            }
        }
    }
}
