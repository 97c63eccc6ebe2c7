// The RDM tools of one device: the conformance audit, a manual request of any parameter, and
// the description of a parameter by its number. "Disconnected" while the node is gone; the page stays open.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../Views"

Rectangle {
    id: page
    objectName: "rdmToolsPage"
    required property RdmToolsPageState pageState
    color: KLColors.blackBackground
    Material.theme: Material.Dark
    Material.accent: KLColors.orange

    Rectangle {
        id: bar
        width: parent.width
        height: page.pageState.disconnected ? 56 : 100
        color: KLColors.orange
        ToolButton {
            objectName: "rdmToolsBack"
            anchors.left: parent.left
            y: 8
            text: "\u2190"
            font.pixelSize: 22
            onClicked: page.pageState.back()
        }
        Label {
            objectName: "rdmToolsTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 14
            text: page.pageState.disconnected ? "Disconnected" : "RDM Tools"
            color: "white"
            font.pixelSize: 20
            font.bold: true
        }
        TabBar {
            id: tabs
            visible: !page.pageState.disconnected
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            currentIndex: page.pageState.currentTab
            Material.background: KLColors.orange
            Material.accent: "white"
            TabButton {
                id: tabAudit
                background: KLLineBackground { control: tabAudit }
                objectName: "tabAudit"
                text: "Audit"
                onClicked: page.pageState.selectTab(0)
            }
            TabButton {
                id: tabManual
                background: KLLineBackground { control: tabManual }
                objectName: "tabManual"
                text: "Manual Request"
                onClicked: page.pageState.selectTab(1)
            }
            TabButton {
                id: tabParams
                background: KLLineBackground { control: tabParams }
                objectName: "tabParams"
                text: "Params"
                onClicked: page.pageState.selectTab(2)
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

    Flickable {
        visible: !page.pageState.disconnected && page.pageState.currentTab === 0
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        contentHeight: audit.implicitHeight + 48
        clip: true
        ColumnLayout {
            id: audit
            x: Math.max(24, (parent.width - width) / 2)
            y: 24
            width: Math.min(page.width - 48, 900)
            spacing: 8
            Label {
                visible: !page.pageState.auditStarted
                text: "Tests whether an RDM device responds to GET commands within the bounds of ESTA specifications."
                color: "white"
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Button {
                objectName: "runAudit"
                visible: !page.pageState.auditStarted
                text: "RUN TEST"
                onClicked: page.pageState.runAudit()
            }
            BusyIndicator { visible: page.pageState.auditRunning; running: visible; Layout.alignment: Qt.AlignHCenter }
            Label {
                visible: page.pageState.auditRunning
                text: "Testing: " + page.pageState.auditTesting
                color: "white"
                Layout.alignment: Qt.AlignHCenter
            }
            Label { visible: page.pageState.auditStarted && !page.pageState.auditRunning; text: "RDM Audit"; color: "white"; font.bold: true; font.pixelSize: 18 }
            ColumnLayout {
                objectName: "auditSummary"
                readonly property var s: page.pageState.auditSummary
                visible: s.line !== undefined
                Layout.fillWidth: true
                Label { text: "Summary:"; color: "white"; font.bold: true }
                Label {
                    objectName: "auditSummaryLine"
                    text: parent.s.line || ""
                    color: parent.s.color === "red" ? KLColors.red : parent.s.color === "amber" ? "#FFC107" : KLColors.creatorGreen
                }
                Label { visible: (parent.s.note || "") !== ""; text: parent.s.note || ""; color: "#FFC107"; wrapMode: Text.Wrap; Layout.fillWidth: true }
                Repeater {
                    model: parent.s.findings || []
                    Label {
                        required property var modelData
                        text: (modelData.severity === "pass" ? "\u2714 " : modelData.severity === "fail" ? "\u2716 " : modelData.severity === "warning" ? "\u26A0 " : "\u2139 ") + modelData.message
                        color: "white"
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
            }
            Label { visible: page.pageState.auditResults.length > 0; text: "All Data:"; color: "white"; font.bold: true }
            Repeater {
                model: page.pageState.auditResults
                ColumnLayout {
                    id: panel
                    required property var modelData
                    property bool open: false
                    Layout.fillWidth: true
                    Button {
                        objectName: "auditPanel-" + panel.modelData.number
                        Layout.fillWidth: true
                        flat: true
                        text: panel.modelData.name + "   " + (panel.modelData.icon === "fail" ? "\u2716" : panel.modelData.icon === "warning" ? "\u26A0" : panel.modelData.icon === "info" ? "\u2139" : "\u2714")
                        onClicked: panel.open = !panel.open
                    }
                    ColumnLayout {
                        visible: panel.open
                        Layout.leftMargin: 16
                        Label { text: panel.modelData.pid; color: "white" }
                        Repeater {
                            model: panel.modelData.items
                            RowLayout {
                                required property var modelData
                                Label { text: modelData.name + ": "; color: "white" }
                                Label { text: modelData.value; color: modelData.success ? "white" : KLColors.red; wrapMode: Text.Wrap; Layout.fillWidth: true }
                                Label { text: modelData.warning; color: "#FFC107" }
                            }
                        }
                        Label { visible: (panel.modelData.dumpTitle || "") !== ""; text: panel.modelData.dumpTitle || ""; color: "#B3FFFFFF" }
                        Label { text: panel.modelData.dump || ""; color: "#99FFFFFF"; font.family: "monospace"; font.pixelSize: 13 }
                        Repeater {
                            model: panel.modelData.notes
                            Label {
                                required property var modelData
                                text: modelData
                                color: panel.modelData.informational ? "#64B5F6" : "#FFC107"
                                horizontalAlignment: Text.AlignRight
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                        }
                    }
                }
            }
            Label {
                visible: page.pageState.auditStarted && !page.pageState.auditRunning
                text: "Skipped PIDs:"
                color: "white"
                font.bold: true
            }
            Label {
                visible: page.pageState.auditStarted && !page.pageState.auditRunning
                text: page.pageState.auditSkipped
                color: KLColors.lightGrey
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "rerunAudit"
                visible: page.pageState.auditStarted && !page.pageState.auditRunning
                text: "\u21BB"
                font.pixelSize: 22
                onClicked: page.pageState.runAudit()
            }
        }
    }

    Flickable {
        visible: !page.pageState.disconnected && page.pageState.currentTab === 1
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        contentHeight: manual.implicitHeight + 48
        clip: true
        ColumnLayout {
            id: manual
            x: Math.max(24, (parent.width - width) / 2)
            y: 24
            width: Math.min(page.width - 48, 800)
            spacing: 12
            Label { text: page.pageState.deviceTitle; color: KLColors.lightGrey }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Label { text: "Send a custom"; color: "white" }
                Button {
                    objectName: "modeButton"
                    text: page.pageState.getMode ? "GET" : "SET"
                    flat: true
                    Material.foreground: KLColors.orange
                    onClicked: page.pageState.switchMode()
                }
                Label { text: "request."; color: "white" }
            }
            ComboBox {
                objectName: "pidChoice"
                Layout.fillWidth: true
                model: page.pageState.pidChoices
                currentIndex: page.pageState.selectedPid
                displayText: currentIndex < 0 ? "Select a PID" : currentText
                onActivated: (index) => page.pageState.choosePid(index)
            }
            Repeater {
                model: page.pageState.fields
                TextField {
                    required property var modelData
                    required property int index
                    objectName: "field" + index
                    Layout.fillWidth: true
                    placeholderText: modelData.label
                    text: modelData.text
                    inputMethodHints: modelData.numeric ? Qt.ImhDigitsOnly : Qt.ImhNone
                    onTextEdited: page.pageState.setField(index, text)
                }
            }
            Button {
                objectName: "sendRequest"
                text: (page.pageState.getMode ? "GET" : "SET") + "  \u27A4"
                enabled: page.pageState.selectedPid >= 0 && !page.pageState.sending
                onClicked: page.pageState.sendRequest()
            }
            BusyIndicator { visible: page.pageState.sending; running: visible }
            Rectangle {
                objectName: "manualResult"
                readonly property var r: page.pageState.manualResult
                visible: (r.kind || "") !== ""
                Layout.fillWidth: true
                implicitHeight: resultColumn.implicitHeight + 24
                radius: 8
                color: KLColors.darkerBlackBackground
                ColumnLayout {
                    id: resultColumn
                    x: 12; y: 12
                    width: parent.width - 24
                    spacing: 4
                    Label {
                        visible: parent.parent.r.kind === "noAnswer" || parent.parent.r.kind === "refused"
                        text: parent.parent.r.message || ""
                        color: KLColors.red
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Label { visible: parent.parent.r.kind === "nack"; text: "NACK"; color: KLColors.red; font.bold: true }
                    Label { visible: parent.parent.r.kind === "nack"; text: parent.parent.r.reason || ""; color: KLColors.red }
                    Label { visible: (parent.parent.r.items || []).length > 0; text: "Response"; color: "white"; font.bold: true }
                    Repeater {
                        model: parent.parent.r.items || []
                        RowLayout {
                            required property var modelData
                            Layout.fillWidth: true
                            Label { text: modelData.name + ": "; color: "white" }
                            Label { text: modelData.value; color: modelData.success ? "white" : KLColors.red; Layout.fillWidth: true }
                            Label { text: modelData.warning; color: "#FFC107" }
                        }
                    }
                    Label { visible: (parent.parent.r.dumpTitle || "") !== ""; text: parent.parent.r.dumpTitle || ""; color: "#B3FFFFFF" }
                    Label { visible: (parent.parent.r.dumpWarning || "") !== ""; text: parent.parent.r.dumpWarning || ""; color: KLColors.red }
                    Label {
                        objectName: "manualDump"
                        text: parent.parent.r.dump || ""
                        color: "#99FFFFFF"
                        font.family: "monospace"
                        font.pixelSize: 13
                    }
                }
            }
        }
    }

    Flickable {
        visible: !page.pageState.disconnected && page.pageState.currentTab === 2
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        contentHeight: params.implicitHeight + 48
        clip: true
        ColumnLayout {
            id: params
            x: Math.max(24, (parent.width - width) / 2)
            y: 24
            width: Math.min(page.width - 48, 700)
            spacing: 12
            Label {
                visible: page.pageState.paramView === "splash"
                text: "Enter a manufacturer PID to see the parameter description."
                color: "white"
            }
            TextField {
                id: pidField
                objectName: "pidField"
                visible: page.pageState.paramView === "splash"
                Layout.fillWidth: true
                placeholderText: "PID"
                onActiveFocusChanged: if (activeFocus) selectAll()
            }
            Button {
                objectName: "getParams"
                visible: page.pageState.paramView === "splash"
                text: "GET PARAMS"
                onClicked: page.pageState.getParams(pidField.text)
            }
            BusyIndicator { visible: page.pageState.paramView === "loading"; running: visible; Layout.alignment: Qt.AlignHCenter }
            Label { visible: page.pageState.paramView === "loading"; text: "Getting PID Parameters"; color: "white"; Layout.alignment: Qt.AlignHCenter }
            Rectangle {
                visible: page.pageState.paramView === "results"
                Layout.fillWidth: true
                implicitHeight: lines.implicitHeight + 24
                radius: 8
                color: KLColors.greyListItem
                ColumnLayout {
                    id: lines
                    x: 12; y: 12
                    width: parent.width - 24
                    Label {
                        objectName: "paramMessage"
                        visible: page.pageState.paramMessage !== ""
                        text: page.pageState.paramMessage
                        color: KLColors.red
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Repeater {
                        model: page.pageState.paramLines
                        Label { required property string modelData; text: modelData; color: "white"; wrapMode: Text.Wrap; Layout.fillWidth: true }
                    }
                    Button { objectName: "clearParams"; text: "CLEAR"; onClicked: page.pageState.clearParams() }
                }
            }
        }
    }

    // Swiping the body moves to the neighbouring tab. The layer lies under the tabs' content:
    // the content takes taps and vertical scrolls first, and the layer's handler still sees
    // the press and takes over once the drag runs sideways.
    Item {
        objectName: "rdmToolsSwipe"
        visible: !page.pageState.disconnected
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        z: -1
        DragHandler {
            id: swipe
            target: null
            yAxis.enabled: false
            onActiveChanged: {
                if (active) return
                const dx = swipe.centroid.position.x - swipe.centroid.pressPosition.x
                if (dx < -80 && page.pageState.currentTab < 2) page.pageState.selectTab(page.pageState.currentTab + 1)
                else if (dx > 80 && page.pageState.currentTab > 0) page.pageState.selectTab(page.pageState.currentTab - 1)
            }
        }
    }
}
