import QtQuick
import QtQuick.Controls
import Kelvora 1.0

// The one-time migration modal: never closed by its barrier or by back navigation; it closes
// itself 800 ms after the migration completed. Rules in MigrationModalState.
Popup {
    id: root
    objectName: "migrationModal"
    font.capitalization: Font.MixedCase
    required property KLDialogController controller
    readonly property MigrationModalState migration: controller.contentState

    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    visible: true
    enter: Transition {}
    exit: Transition {}
    x: 32
    y: 48
    width: (parent ? parent.width : 800) - 64
    height: Math.min(implicitHeight, (parent ? parent.height : 600) - 96)
    padding: 24

    Overlay.modal: Rectangle { color: "#DD000000" }
    background: Rectangle { color: KLColors.blackBackground; radius: 16 }

    Component.onCompleted: Qt.callLater(() => root.migration.firstShown())

    contentItem: Column {
        spacing: 0
        Text {
            objectName: "migration-title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Data Sync"
            color: "white"
            font: KLTextStyles.font(22, 700)
        }
        Item { width: 1; height: 16 }
        Text {
            objectName: "migration-explanation"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.5
            color: Qt.rgba(1, 1, 1, 0.85)
            font: KLTextStyles.font(15, 400)
            text: "Kelvora needs to migrate your data to the new storage format. This is a one-time process and should only take a moment.\n\nMake sure your device stays connected to the internet during migration to ensure all data is properly synced. Please keep the app open until migration completes."
        }
        Item { width: 1; height: 24 }

        // running: the progress bar, the message and the warning
        Column {
            width: parent.width
            visible: root.migration.showsProgress
            ProgressBar {
                id: bar
                objectName: "migration-progress"
                width: parent.width
                height: 8
                from: 0
                to: 1
                value: root.migration.progressFraction
                indeterminate: root.migration.progressIndeterminate
                background: Rectangle { radius: 6; color: Qt.rgba(1, 1, 1, 0.15); implicitHeight: 8 }
                contentItem: Item {
                    implicitHeight: 8
                    clip: true
                    Rectangle {
                        id: fill
                        radius: 6
                        height: parent.height
                        color: KLColors.deepOrange
                        width: bar.indeterminate ? parent.width * 0.3 : bar.visualPosition * parent.width
                        SequentialAnimation on x {
                            running: bar.indeterminate && bar.visible
                            loops: Animation.Infinite
                            NumberAnimation { from: -fill.width; to: bar.width; duration: 1200 }
                        }
                    }
                }
            }
            Item { width: 1; height: 12 }
            Text {
                objectName: "migration-message"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.migration.progressMessage
                color: Qt.rgba(1, 1, 1, 0.7)
                font: KLTextStyles.font(13, 400)
            }
            Item { width: 1; height: 8 }
            Text {
                objectName: "migration-warning"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Do not close the app"
                color: "#FFAB40"
                font: KLTextStyles.font(12, 500)
            }
        }

        // complete
        Column {
            width: parent.width
            visible: root.migration.showsComplete
            spacing: 8
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40; height: 40; radius: 20
                color: "#4CAF50"
                KLIcon { anchors.centerIn: parent; width: 36; height: 36; name: "check_circle"; color: "white" }
            }
            Text {
                objectName: "migration-complete"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Migration complete!"
                color: "white"
                font: KLTextStyles.font(15, 600)
            }
            Item { width: 1; height: 1 }
        }

        // pendingUserAction: the choice
        Column {
            width: parent.width
            visible: root.migration.showsButtons
            Rectangle {
                objectName: "migration-migrate"
                width: parent.width
                height: migrateText.implicitHeight + 28
                radius: 10
                color: KLColors.deepOrange
                Text {
                    id: migrateText
                    anchors.centerIn: parent
                    text: "Migrate Data"
                    color: "white"
                    font: KLTextStyles.font(16, 600)
                }
                MouseArea { anchors.fill: parent; onClicked: root.migration.migrateData() }
            }
            Item { width: 1; height: 10 }
            Item {
                objectName: "migration-skip"
                width: parent.width
                height: skipText.implicitHeight + 24
                Text {
                    id: skipText
                    anchors.centerIn: parent
                    text: "Skip"
                    color: Qt.rgba(1, 1, 1, 0.54)
                    font: KLTextStyles.font(14, 400)
                }
                MouseArea { anchors.fill: parent; onClicked: root.migration.skip() }
            }
        }

        // the snack bar
        Rectangle {
            objectName: "migration-snack"
            visible: root.migration.snackText.length > 0
            width: parent.width
            height: visible ? snack.implicitHeight + 20 : 0
            radius: 4
            color: "#323232"
            Text {
                id: snack
                anchors.centerIn: parent
                width: parent.width - 24
                wrapMode: Text.Wrap
                text: root.migration.snackText
                color: "white"
                font: KLTextStyles.font(14, 400)
            }
        }
    }

    // "Skip Migration?"
    Popup {
        id: confirm
        objectName: "migration-confirm"
        font.capitalization: Font.MixedCase
        parent: Overlay.overlay
        modal: true
        closePolicy: Popup.NoAutoClose
        visible: root.migration.confirmingSkip
        enter: Transition {}
        exit: Transition {}
        anchors.centerIn: parent
        width: Math.min(480, (parent ? parent.width : 600) - 80)
        padding: 24
        background: Rectangle { color: KLColors.blackBackground; radius: 16 }
        contentItem: Column {
            spacing: 16
            Text {
                text: "Skip Migration?"
                color: "white"
                font: KLTextStyles.font(20, 700)
            }
            Text {
                objectName: "migration-confirm-text"
                width: parent.width
                wrapMode: Text.Wrap
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.5
                color: Qt.rgba(1, 1, 1, 0.7)
                font: KLTextStyles.font(14, 400)
                text: "Any changes you made while offline that were never synced to the cloud will be permanently lost.\n\nYour cloud data will still be downloaded normally."
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                KLDialogButton {
                    objectName: "migration-go-back"
                    text: "Go Back"
                    contentItem: Text { text: "Go Back"; color: Qt.rgba(1, 1, 1, 0.7); font: KLTextStyles.genericButton.font
                        horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                    onClicked: root.migration.goBack()
                }
                KLDialogButton {
                    objectName: "migration-confirm-skip"
                    text: "Skip"
                    contentItem: Text { text: "Skip"; color: "#FF5252"; font: KLTextStyles.genericButton.font
                        horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                    onClicked: root.migration.confirmSkip()
                }
            }
        }
    }
}
