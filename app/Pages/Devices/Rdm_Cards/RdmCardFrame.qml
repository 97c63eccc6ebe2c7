// The frame every RDM card stands in: a header strip with the title and an info button (the
// card's description), the card's body, an optional Save / Edit button beside it, and one
// line under the body with why the device refused or did not answer the last change.
import QtQuick
import QtQuick.Controls
import Kelvora 1.0

Rectangle {
    id: frame
    objectName: "rdmCardFrame"
    property var cardState
    // "none", "save" (always Save) or "edit" (Edit while not editing, Save while editing).
    property string saveMode: "none"
    property bool editing: false
    property string saveLabel: "Save"
    signal saveClicked()
    signal editClicked()
    default property alias body: bodyColumn.data

    width: parent ? parent.width : 600
    implicitHeight: header.height + content.implicitHeight + 16
    radius: 10
    color: KLColors.darkerBlackBackground
    border.color: KLColors.greyListItem
    border.width: 1
    clip: true

    Rectangle {
        id: header
        width: parent.width
        height: 40
        radius: 10
        color: KLColors.darkBlue
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 10; color: parent.color }
        Text {
            objectName: "cardTitle"
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.right: infoButton.left
            anchors.verticalCenter: parent.verticalCenter
            text: frame.cardState ? frame.cardState.title : ""
            color: "white"
            font: KLTextStyles.listTitle.font
            elide: Text.ElideRight
        }
        Rectangle {
            id: infoButton
            objectName: "cardInfo"
            width: 24; height: 24; radius: 12
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            color: "transparent"
            border.color: "white"
            border.width: 2
            Text { anchors.centerIn: parent; text: "i"; color: "white"; font.bold: true; font.pixelSize: 14 }
            MouseArea {
                anchors.fill: parent
                onClicked: KLDialogs.showInfo(frame, frame.cardState.description, frame.cardState.title)
            }
        }
        Text {
            objectName: "testModeBadge"
            visible: frame.cardState ? frame.cardState.testMode : false
            anchors.right: infoButton.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: "TEST"
            color: KLColors.neonYellow
            font: KLTextStyles.timelineBold.font
        }
    }

    Item {
        id: content
        anchors.top: header.bottom
        anchors.topMargin: 8
        width: parent.width
        implicitHeight: Math.max(inner.implicitHeight, actionButton.visible ? actionButton.height : 0)

        Column {
            id: inner
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.right: actionButton.visible ? actionButton.left : parent.right
            anchors.rightMargin: 12
            spacing: 4
            Column {
                id: bodyColumn
                width: parent.width
                spacing: 8
            }
            Text {
                id: messageText
                objectName: "cardMessage"
                width: parent.width
                visible: text.length > 0
                text: frame.cardState ? frame.cardState.message : ""
                color: KLColors.textRed
                font: KLTextStyles.timeline.font
                wrapMode: Text.Wrap
            }
        }
        BusyIndicator {
            objectName: "cardBusy"
            running: frame.cardState ? frame.cardState.busy : false
            visible: running
            width: 28; height: 28
            anchors.right: actionButton.visible ? actionButton.left : parent.right
            anchors.rightMargin: 8
            anchors.top: parent.top
        }
        RdmCardButton {
            id: actionButton
            objectName: "cardSaveEdit"
            visible: frame.saveMode !== "none"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.top: parent.top
            width: Math.max(80, implicitWidth)
            height: 44
            readonly property bool isSave: frame.saveMode === "save" || frame.editing
            label: isSave ? frame.saveLabel : "Edit"
            active: isSave
            onClicked: isSave ? frame.saveClicked() : frame.editClicked()
        }
    }
}
