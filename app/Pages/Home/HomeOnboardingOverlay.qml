// The first-run tour of the main menu, drawn above every page (HomeOnboardingOverlayState).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0

Item {
    id: overlay
    objectName: "homeOnboarding"
    anchors.fill: parent
    signal dismissed

    property HomeOnboardingOverlayState tour: HomeOnboardingOverlayState {
        onDismissed: overlay.dismissed()
    }
    // The menu item's frame, read again whenever the step changes.
    property rect frameRect: Qt.rect(0, 0, 0, 0)
    function refreshFrame() {
        frameRect = tour.isHighlight ? MenuItemKeys.highlightRect(tour.highlightItem) : Qt.rect(0, 0, 0, 0);
    }
    Connections {
        target: overlay.tour
        function onChanged() {
            overlay.refreshFrame();
        }
    }

    visible: !tour.hidden

    // A highlight step's dialog stands at the bottom, 16 from the left, right and bottom edges.
    // Where that would cover the very item the step frames (the lower menu items of a window
    // of 720 rows), it stands clear of the frame: at the top, or when that covers it too, just
    // above it, or else just below it.
    function highlightDialogY(dialogHeight) {
        const bottom = overlay.height - dialogHeight - 16;
        if (overlay.frameRect.width <= 0)
            return bottom;
        const frameTop = overlay.frameRect.y - overlay.y;
        const frameBottom = frameTop + overlay.frameRect.height;
        if (frameBottom + 8 <= bottom)
            return bottom;
        if (16 + dialogHeight + 8 <= frameTop)
            return 16;
        if (frameTop - dialogHeight - 8 >= 0)
            return frameTop - dialogHeight - 8;
        return Math.min(bottom, frameBottom + 8);
    }

    // The surface: dimmed for text steps, clear for highlight steps; taps go nowhere, and the
    // pointer's hover stops here too, so no card beneath shows its tooltip over the dialog.
    Rectangle {
        anchors.fill: parent
        color: overlay.tour.isHighlight ? "transparent" : Qt.rgba(0, 0, 0, 0.5)
        Behavior on color {
            ColorAnimation {
                duration: 200
            }
        }
        MouseArea {
            objectName: "onboardingSurface"
            anchors.fill: parent
            hoverEnabled: true
        }
    }

    Rectangle {
        objectName: "onboardingFrame"
        visible: overlay.tour.isHighlight && overlay.frameRect.width > 0
        x: overlay.frameRect.x - overlay.x
        y: overlay.frameRect.y - overlay.y
        width: overlay.frameRect.width
        height: overlay.frameRect.height
        color: "transparent"
        border.color: "white"
        border.width: 2
        radius: 8
    }

    Rectangle {
        id: dialog
        objectName: "onboardingDialog"
        // A text step's stands in the middle of the window.
        width: overlay.tour.isHighlight ? overlay.width - 32 : Math.min(overlay.width - 32, 520)
        height: content.height + 32
        x: overlay.tour.isHighlight ? 16 : (overlay.width - width) / 2
        y: overlay.tour.isHighlight ? overlay.highlightDialogY(height) : (overlay.height - height) / 2
        radius: 16
        color: overlay.tour.color

        Column {
            id: content
            x: 20
            y: 16
            width: parent.width - 40
            spacing: 12
            Item {
                width: parent.width
                height: 32
                Rectangle {
                    objectName: "onboardingClose"
                    anchors.right: parent.right
                    width: 32
                    height: 32
                    radius: 12
                    color: Qt.rgba(1, 1, 1, 0.2)
                    Image {
                        anchors.centerIn: parent
                        source: "qrc:/Views/assets/icons/close.svg"
                        sourceSize: Qt.size(36, 36)
                        width: 18
                        height: 18
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: overlay.tour.dismiss()
                    }
                }
            }
            Text {
                objectName: "onboardingTitle"
                width: parent.width
                text: overlay.tour.title
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 26
                font.weight: Font.Bold
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 12
            }
            Rectangle {
                width: parent.width
                height: 1
                color: "white"
            }
            Text {
                width: parent.width
                text: overlay.tour.body
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 17
                wrapMode: Text.Wrap
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.5
            }
            // The arrows, and on the last step "Got it!" beside them where the width allows
            // (below them where it does not), so the arrows keep their place on the last step.
            Item {
                id: actions
                readonly property bool gotItBeside: width >= progressRow.width + 2 * (gotIt.implicitWidth + 8)
                width: parent.width
                height: !gotIt.visible || gotItBeside ? progressRow.height : progressRow.height + 12 + gotIt.height
                Row {
                    id: progressRow
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 16
                    ToolButton {
                        objectName: "onboardingBack"
                        enabled: overlay.tour.currentIndex > 0
                        opacity: enabled ? 1 : 0.35
                        contentItem: HomeIcon {
                            name: "back"
                        }
                        onClicked: overlay.tour.navigateTo(overlay.tour.currentIndex - 1)
                    }
                    Text {
                        objectName: "onboardingProgress"
                        anchors.verticalCenter: parent.verticalCenter
                        text: overlay.tour.progressText
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 16
                    }
                    ToolButton {
                        objectName: "onboardingForward"
                        enabled: !overlay.tour.isLast
                        opacity: enabled ? 1 : 0.35
                        contentItem: HomeIcon {
                            name: "chevron_right"
                        }
                        onClicked: overlay.tour.navigateTo(overlay.tour.currentIndex + 1)
                    }
                }
                Button {
                    id: gotIt
                    objectName: "onboardingGotIt"
                    visible: overlay.tour.isLast
                    anchors.right: parent.right
                    y: actions.gotItBeside ? (progressRow.height - height) / 2 : progressRow.height + 12
                    text: "Got it!"
                    flat: true
                    Material.foreground: "white"
                    onClicked: overlay.tour.dismiss()
                }
            }
        }
    }
}
