// The show sheet's button of the timeline's header and its sheet "Show Options". The button's
// icon follows the coverage of the show's fixtures by the nodes on the network.
import QtQuick
import QtQuick.Controls
import Kelvora 1.0

ToolButton {
    id: button
    objectName: "showSheetButton"
    required property TimelineSheetsState sheets

    visible: sheets.buttonShown
    text: sheets.coverage === "ok" ? "\u2699" : "\u26A0\uFE0E"
    font.pixelSize: 24
    contentItem: Text {
        text: button.text
        font: button.font
        color: button.sheets.coverage === "ok" ? "white" : "#FFB74D"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    onClicked: Qt.callLater(() => {
        if (!button.visible) return
        button.sheets.sheetOpening()
        KLDialogs.showSafeBottomSheet(button, showSheet,
                                      { backgroundColor: "#0673E0", isScrollControlled: true,
                                        properties: { sheets: button.sheets, opener: button } })
    })

    Component {
        id: showSheet
        Item {
            id: content
            objectName: "showOptionsSheet"
            // The sheet's controller, the page's sheets state and the button it opened from.
            property QtObject sheet: null
            property TimelineSheetsState sheets: null
            property Item opener: null
            implicitHeight: lines.implicitHeight
            function close() { if (sheet) sheet.close() }
            Connections {
                target: content.sheets
                function onRecordingFinished(ok) { if (ok) content.close() }
            }
            Column {
                id: lines
                width: parent.width
                TimelineSheetHeader {
                    title: "Show Options"
                    onCloseClicked: content.close()
                }
                TimelineSheetLine {
                    objectName: "deviceSyncLine"
                    readonly property string cov: content.sheets.coverage
                    color: cov === "ok" ? "#0673E0" : "#192732"
                    icon: cov === "ok" ? "\u2699" : "\u26A0\uFE0E"
                    iconColor: cov === "ok" ? "white" : (cov === "warn" ? "#FFB74D" : "#F44336")
                    label: cov === "ok" ? "Manage Fixtures"
                                        : (cov === "warn" ? "Paired device offline" : "Missing device on universe!")
                    trailing: "\u203A"
                    onClicked: { content.close(); content.sheets.openDeviceSync() }
                }
                TimelineSheetLine {
                    objectName: "dragModeLine"
                    icon: "\u270E\uFE0E"
                    label: "Enable Drag and Drop"
                    trailing: content.sheets.dragMode ? "\u2611\uFE0E" : "\u2610\uFE0E"
                    onClicked: { content.sheets.toggleDragMode(); content.close() }
                }
                TimelineSheetLine {
                    objectName: "onlineLine"
                    icon: content.sheets.online ? "\u25C9" : "\u2300"
                    label: content.sheets.online ? "Online" : "Offline"
                    onClicked: {
                        const online = content.sheets.online
                        content.close()
                        KLDialogs.showInfo(content.opener,
                            "All of you changes are saved automatically, regardless of connectivity.\n\n"
                            + "If you're online, your changes will be saved to the cloud. This is ideal in case "
                            + "your device decides to clear the app's cache, or if you want to use Kelvora on "
                            + "multiple devices.",
                            online ? "Connected Online" : "Saving Locally", { color: "#1F8CF9" })
                    }
                }
                TimelineSheetLine {
                    objectName: "blackoutAllLine"
                    icon: "\u25CF"
                    label: "Blackout All Fixtures"
                    onClicked: { content.close(); content.sheets.blackoutAll() }
                }
                TimelineSheetLine {
                    objectName: "recordingLine"
                    icon: "\u23FA\uFE0E"
                    label: content.sheets.converting ? "Generating Dravo Recording..." : "Generate Dravo Recording"
                    onClicked: content.sheets.generateRecording()
                }
            }
        }
    }
}
