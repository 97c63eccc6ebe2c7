// One RDM device's configuration cards, slot by slot: a placeholder while a slot loads, its
// card once read, a failed card with "Retry". "Disconnected" once the node is gone.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../Views"
import "Rdm_Cards"

Rectangle {
    id: page
    objectName: "rdmDevicePage"
    required property RdmDevicePageState pageState
    color: KLColors.darkerBlackBackground
    Material.theme: Material.Dark
    Material.accent: KLColors.orange

    Rectangle {
        id: bar
        width: parent.width
        height: 56
        color: KLColors.darkerBlackBackground
        ToolButton {
            objectName: "rdmDeviceBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "\u2190"
            font.pixelSize: 22
            onClicked: page.pageState.back()
        }
        Label {
            objectName: "rdmDeviceTitle"
            anchors.centerIn: parent
            text: page.pageState.disconnected ? "Disconnected" : "Commands"
            color: "white"
            font.pixelSize: 20
            font.bold: true
            TapHandler { onDoubleTapped: page.pageState.toggleRdmTools() }
        }
        RowLayout {
            visible: !page.pageState.disconnected
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            Button {
                objectName: "rdmToolsButton"
                visible: page.pageState.showRdmTools
                text: "RDM Tools"
                flat: true
                onClicked: page.pageState.openRdmTools()
            }
            Button {
                objectName: "advancedButton"
                text: page.pageState.advanced ? "All" : "Basic"
                Material.background: KLColors.blackBackground
                onClicked: page.pageState.toggleAdvanced()
            }
            ToolButton {
                objectName: "reloadButton"
                text: "\u21BB"
                font.pixelSize: 22
                onClicked: page.pageState.reload()
            }
        }
    }

    Label {
        visible: page.pageState.disconnected
        anchors.centerIn: parent
        text: "This device has lost connection"
        color: "white"
        font.bold: true
    }

    Column {
        visible: !page.pageState.disconnected && page.pageState.status !== ""
        anchors.centerIn: parent
        spacing: 20
        Label { objectName: "rdmStatus"; anchors.horizontalCenter: parent.horizontalCenter; text: page.pageState.status; color: "white" }
        ProgressBar {
            visible: page.pageState.loading
            anchors.horizontalCenter: parent.horizontalCenter
            width: 240
            value: page.pageState.loadProgress
        }
    }

    Flickable {
        visible: !page.pageState.disconnected && page.pageState.status === ""
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        contentHeight: column.implicitHeight + 48
        clip: true
        // The cards keep to the desktop content width, centred.
        DesktopConstrained {
            x: 24
            y: 24
            width: parent.width - 48
            height: column.implicitHeight
        ColumnLayout {
            id: column
            width: parent.width
            spacing: 12
            Repeater {
                model: page.pageState.cards
                Loader {
                    id: slot
                    required property var modelData
                    Layout.fillWidth: true
                    sourceComponent: modelData.kind === "card" ? cardSlot
                                     : modelData.kind === "failed" ? failedSlot
                                     : modelData.kind === "uid" ? uidSlot
                                     : modelData.kind === "note" ? noteSlot : skeletonSlot
                    Component {
                        id: cardSlot
                        Loader {
                            Component.onCompleted: setSource(slot.modelData.component, { cardState: slot.modelData.state })
                        }
                    }
                    Component {
                        id: noteSlot
                        Label { text: slot.modelData.text; color: KLColors.lightGrey; font.pixelSize: 12; padding: 12 }
                    }
                    // The UID card stands in the frame of the other cards: its title and the
                    // information button with the card's description; no edit or save button.
                    Component {
                        id: uidSlot
                        RdmCardFrame {
                            objectName: "rdmUidCard"
                            cardState: ({ title: slot.modelData.title,
                                          description: slot.modelData.description,
                                          testMode: false, message: "", busy: false })
                            TextEdit {
                                objectName: "rdmUidText"
                                width: parent.width
                                topPadding: 8
                                bottomPadding: 8
                                leftPadding: 6
                                rightPadding: 6
                                text: slot.modelData.text
                                readOnly: true
                                selectByMouse: true
                                color: "white"
                                font.family: "monospace"
                                font.pixelSize: KLTextStyles.timeline.font.pixelSize
                                font.letterSpacing: 1.2
                            }
                        }
                    }
                    Component {
                        id: skeletonSlot
                        Rectangle {
                            implicitHeight: 80
                            radius: 8
                            color: KLColors.blackBackground
                            Column {
                                x: 18; y: 8; spacing: 8
                                Label { text: slot.modelData.title; color: "#66FFFFFF" }
                                Rectangle { width: 180; height: 14; radius: 4; color: "#1FFFFFFF" }
                                Rectangle { width: 120; height: 14; radius: 4; color: "#1FFFFFFF" }
                            }
                        }
                    }
                    Component {
                        id: failedSlot
                        Rectangle {
                            implicitHeight: 80
                            radius: 8
                            color: KLColors.blackBackground
                            Label { x: 18; y: 8; text: slot.modelData.title; color: "#66FFFFFF" }
                            RowLayout {
                                x: 18; y: 38
                                width: parent.width - 36
                                Label { text: "Failed to load"; color: "#99E53935"; Layout.fillWidth: true }
                                Button {
                                    objectName: "retry-" + slot.modelData.pid
                                    text: "\u21BB Retry"
                                    onClicked: page.pageState.retry(slot.modelData.pid)
                                }
                            }
                        }
                    }
                }
            }
            ProgressBar {
                visible: page.pageState.loading
                Layout.alignment: Qt.AlignHCenter
                value: page.pageState.loadProgress
            }
        }
        }
    }
}
