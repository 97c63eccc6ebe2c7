// The device's clock as read, in three read-only fields that each open their editor. The
// button is "Sync" (this computer's time) until a field was edited, then a save icon.
import QtQuick
import QtQuick.Controls
import Kelvora 1.0
import "../../../Views"

RdmCardFrame {
    id: card
    objectName: "rdmRealTimeClockCard"
    saveMode: "none"
    // Wider than tall: one row; otherwise the fields stack beside the button.
    readonly property bool landscape: card.Window.window ? card.Window.window.width > card.Window.window.height : true
    readonly property real buttonWidth: 90

    component ClockField: KLWhiteFormField {
        id: fieldItem
        required property int index
        objectName: "clockField-" + index
        label: card.cardState.fields[index].label
        placeholderText: ""
        text: card.cardState.fields[index].text
        readOnly: true
        borderWidth: 0.5
        font: KLTextStyles.timelineBold.font
        Text {
            anchors.bottom: parent.top
            text: fieldItem.label
            color: KLColors.lightGrey
            font.pixelSize: 11
        }
        MouseArea { anchors.fill: parent; onClicked: card.cardState.openField(fieldItem.index, card) }
    }

    component SaveOrSyncButton: RdmCardButton {
        objectName: "clockSaveOrSync"
        width: card.buttonWidth
        height: 44
        active: true
        enabled: !card.cardState.busy
        label: card.cardState.edited ? "" : "Sync"
        onClicked: card.cardState.save()
        KLIcon {
            objectName: "clockSaveIcon"
            visible: card.cardState.edited
            anchors.centerIn: parent
            width: 24; height: 24
            name: "save"
            color: "white"
        }
    }

    Item {
        width: parent.width
        implicitHeight: card.landscape ? rowLayout.implicitHeight : columnLayout.implicitHeight

        // Landscape: date (2), time (2), seconds (1), button.
        Row {
            id: rowLayout
            objectName: "clockRow"
            visible: card.landscape
            width: parent.width
            topPadding: 14
            spacing: 12
            readonly property real share: (width - card.buttonWidth - 3 * spacing) / 5
            ClockField { index: 0; width: rowLayout.share * 2; anchors.verticalCenter: parent.verticalCenter }
            ClockField { index: 1; width: rowLayout.share * 2; anchors.verticalCenter: parent.verticalCenter }
            ClockField { index: 2; width: rowLayout.share; anchors.verticalCenter: parent.verticalCenter }
            SaveOrSyncButton { anchors.verticalCenter: parent.verticalCenter }
        }

        // Portrait: the date above the time (2) and seconds (1), the button beside them.
        Row {
            id: columnLayout
            objectName: "clockColumn"
            visible: !card.landscape
            width: parent.width
            topPadding: 14
            spacing: 12
            Column {
                id: stacked
                width: columnLayout.width - card.buttonWidth - columnLayout.spacing
                spacing: 22
                ClockField { index: 0; width: stacked.width }
                Row {
                    id: timeRow
                    spacing: 12
                    readonly property real share: (stacked.width - spacing) / 3
                    ClockField { index: 1; width: timeRow.share * 2 }
                    ClockField { index: 2; width: timeRow.share }
                }
            }
            SaveOrSyncButton { anchors.verticalCenter: stacked.verticalCenter }
        }
    }
}
