// The play-show page under the route "play-show": the show's waveform with its playhead, the
// play time, the transport (play or pause, stop, blackout, loop, lock) and the timecode chase
// card, inside the lock-out's shell: while locked, back opens the unlock dialog and the chase
// settings are withheld; in lock-all nothing on the page responds. Everything it shows and
// does comes from its PlayShowPageState.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../Views"
import "../Common"

Item {
    id: page
    objectName: "playShowPage"

    required property PlayShowPageState pageState

    Material.theme: Material.Dark
    Material.accent: "#1F8CF9"

    // A round coloured button with its label under it.
    component TransportButton: Column {
        id: control
        property string name
        property string label
        property string icon
        property color tint
        signal tapped()
        spacing: 6
        Button {
            objectName: control.name + "Button"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64
            height: 64
            text: control.icon
            font.pixelSize: 22
            background: Rectangle {
                radius: 32
                color: control.tint
            }
            onClicked: control.tapped()
        }
        Label {
            objectName: control.name + "Label"
            anchors.horizontalCenter: parent.horizontalCenter
            text: control.label
            color: "white"
        }
    }

    LockoutShell {
        id: lockShell
        anchors.fill: parent
        lockout: page.pageState.lockout

        Rectangle {
            anchors.fill: parent
            color: "#192732"
        }

        // App bar: the lock or the back button, the show's name.
        Rectangle {
            id: bar
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 56
            color: "#081016"
            ToolButton {
                objectName: "leadingButton"
                anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                text: page.pageState.locked ? "" : "\u2190"
                ToolTip.text: page.pageState.locked ? "Locked" : ""
                ToolTip.visible: page.pageState.locked && hovered
                onClicked: page.pageState.back()
                LockoutLockIcon {
                    objectName: "lockout-leading"
                    anchors.centerIn: parent
                    visible: page.pageState.locked
                }
            }
            Label {
                objectName: "showTitle"
                anchors.centerIn: parent
                // Clear of the leading button and the menu bubble on both sides; a long name is cut.
                width: parent.width - 2 * 120
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                text: page.pageState.title
                font.pixelSize: 20
                font.bold: true
                color: "white"
            }
        }

        Item {
            id: content
            anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

            // Preparing.
            Column {
                anchors.centerIn: parent
                spacing: 16
                visible: page.pageState.body === "preparing"
                BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: parent.visible }
                Label { objectName: "preparingText"; text: "Preparing…"; color: "white" }
            }

            // Error with Retry.
            Column {
                anchors.centerIn: parent
                spacing: 16
                visible: page.pageState.body === "error"
                Label { anchors.horizontalCenter: parent.horizontalCenter; text: "\u26A0"; font.pixelSize: 40; color: "#F92A1F" }
                Label {
                    objectName: "errorText"
                    width: Math.min(content.width - 48, 600)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: page.pageState.errorMessage
                    color: "white"
                }
                Button {
                    objectName: "retryButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Retry"
                    onClicked: page.pageState.retry()
                }
            }

            // The player.
            Flickable {
                id: playerView
                objectName: "playerView"
                anchors.fill: parent
                visible: page.pageState.body === "player"
                contentHeight: column.height + 48
                clip: true

                ColumnLayout {
                    id: column
                    x: Math.max(24, (playerView.width - width) / 2)
                    y: 24
                    width: Math.min(playerView.width - 48, 820)
                    spacing: 20

                    // The show plays, but not wholly as stored: which scene could not be read.
                    Label {
                        objectName: "noticeText"
                        Layout.fillWidth: true
                        visible: text !== ""
                        text: page.pageState.notice
                        wrapMode: Text.Wrap
                        color: "#F9A825"
                    }

                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: Math.max(120, Math.min(200, content.height * 0.3))
                        radius: 12
                        color: "#081016"
                        ShowWaveformView {
                            id: waveform
                            objectName: "waveform"
                            anchors.fill: parent
                            anchors.margins: 10
                            samples: page.pageState.waveformSamples
                            progress: page.pageState.progress
                        }
                        // The samples are counted for the width the column gives the waveform.
                        Binding {
                            target: page.pageState
                            property: "waveformWidth"
                            value: waveform.width
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        Label {
                            objectName: "positionText"
                            text: page.pageState.positionText
                            font.bold: true
                            color: "white"
                        }
                        Item { Layout.fillWidth: true }
                        Label {
                            objectName: "completeText"
                            text: page.pageState.complete ? "Show complete" : ""
                            color: "white"
                        }
                        Item { Layout.fillWidth: true }
                        Label {
                            objectName: "totalText"
                            text: page.pageState.totalText
                            color: "#CBD3DA"
                        }
                    }

                    RowLayout {
                        Layout.alignment: Qt.AlignHCenter
                        spacing: 28
                        TransportButton {
                            name: "play"
                            label: page.pageState.playLabel
                            icon: page.pageState.playing ? "\u275A\u275A" : "\u25B6"
                            tint: page.pageState.playing ? "#F95D1F" : "#2ECC71"
                            onTapped: page.pageState.togglePlay()
                        }
                        TransportButton {
                            name: "stop"; label: "Stop"; icon: "\u25A0"; tint: "#5F6B75"
                            onTapped: page.pageState.stop()
                        }
                        TransportButton {
                            name: "blackout"; label: "Blackout"; icon: "\u25CF"; tint: "#F92A1F"
                            onTapped: page.pageState.blackout()
                        }
                        TransportButton {
                            name: "loop"; label: "Loop"; icon: "\u21BB"
                            tint: page.pageState.loopOn ? "#1F8CF9" : "#5F6B75"
                            onTapped: page.pageState.toggleLoop()
                        }
                        TransportButton {
                            name: "lock"
                            label: page.pageState.locked ? "Locked" : "Lock"
                            icon: page.pageState.locked ? "\u25C9" : "\u25CB"
                            tint: page.pageState.locked ? "#1F8CF9" : "#5F6B75"
                            onTapped: lockShell.lockControl()
                        }
                    }

                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: chase.implicitHeight + 32
                        radius: 12
                        color: "#2B3136"
                        ColumnLayout {
                            id: chase
                            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
                            spacing: 8
                            RowLayout {
                                Layout.fillWidth: true
                                Label { text: "\u25F7"; font.pixelSize: 22; color: page.pageState.chaseEnabled ? "#1F8CF9" : "#CBD3DA" }
                                Column {
                                    Layout.fillWidth: true
                                    Label { text: "Chase timecode"; color: "white"; font.bold: true }
                                    Label { text: "Lock the show to the audio player"; color: "#CBD3DA"; font.pixelSize: 12 }
                                }
                                Label { visible: page.pageState.locked; text: "\u25C9"; color: "#CBD3DA" }
                                Switch {
                                    objectName: "chaseSwitch"
                                    visible: !page.pageState.locked
                                    checked: page.pageState.chaseEnabled
                                    onToggled: page.pageState.setChase(checked)
                                }
                            }
                            RowLayout {
                                visible: page.pageState.chaseEnabled
                                Rectangle { width: 10; height: 10; radius: 5; color: page.pageState.lockIndicatorColor }
                                Label { objectName: "lockIndicator"; text: page.pageState.lockIndicatorText; color: page.pageState.lockIndicatorColor }
                            }
                            RowLayout {
                                visible: page.pageState.chaseEnabled && !page.pageState.locked
                                Label { text: "Offset"; color: "white"; Layout.fillWidth: true }
                                RoundButton { text: "\u2212"; onClicked: page.pageState.offsetStep(-1) }
                                Label { objectName: "offsetText"; text: page.pageState.offsetText; color: "white" }
                                RoundButton { text: "+"; onClicked: page.pageState.offsetStep(1) }
                            }
                            Label { visible: page.pageState.chaseEnabled; text: page.pageState.driftLine; color: "#CBD3DA"; font.pixelSize: 12 }
                            Label { visible: page.pageState.chaseEnabled; text: page.pageState.maxLine; color: "#CBD3DA"; font.pixelSize: 12 }
                            Label { visible: page.pageState.chaseEnabled; text: page.pageState.tcLine; color: "#CBD3DA"; font.pixelSize: 12 }
                        }
                    }
                }
            }
        }
    }
}
