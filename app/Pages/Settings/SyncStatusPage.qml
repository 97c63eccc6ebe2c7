// The sync status page ("Cloud Sync"; also the admin page's "Sync" tab without its header):
// the Full Sync button, the download's progress, one row per entity, and the summary of the
// page's own last run with its deferred rows. SyncStatusPageState decides everything.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../Help"

Rectangle {
    id: page
    objectName: "syncStatusPage"
    required property SyncStatusPageState pageState
    property bool showHeader: true
    color: "#192732"
    Material.theme: Material.Dark
    Material.accent: "#1F8CF9"

    PageHeader {
        id: header
        visible: page.showHeader
        height: page.showHeader ? 56 : 0
        width: parent.width
        title: "Cloud Sync"
        onBack: page.pageState.back()
    }
    Flickable {
        id: scroller
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
        contentHeight: column.implicitHeight + 48
        clip: true
        ColumnLayout {
            id: column
            x: Math.max(24, (scroller.width - width) / 2)
            y: 24
            width: Math.min(scroller.width - 48, 820)
            spacing: 12

            Button {
                objectName: "fullSyncButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                enabled: !page.pageState.running
                contentItem: Row {
                    spacing: 10
                    anchors.centerIn: parent
                    BusyIndicator {
                        visible: page.pageState.running
                        running: visible
                        width: 18
                        height: 18
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        text: (page.pageState.running ? "" : "\u2601\u21E9  ") + page.pageState.buttonText
                        font.bold: true
                        color: "white"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                background: Rectangle { radius: 10; color: page.pageState.running ? "#5F6B75" : "#1F8CF9" }
                onClicked: page.pageState.startSync()
            }
            ColumnLayout {
                Layout.fillWidth: true
                visible: page.pageState.running
                spacing: 6
                ProgressBar {
                    objectName: "syncProgress"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 6
                    indeterminate: page.pageState.indeterminate
                    value: page.pageState.progress
                }
                Label {
                    objectName: "syncProgressText"
                    text: page.pageState.progressText
                    font.pixelSize: 12
                    color: "#CBD3DA"
                }
            }
            StatusSection {
                objectName: "syncEntities"
                Repeater {
                    model: page.pageState.rows
                    RowLayout {
                        objectName: "syncRow-" + modelData.key
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.preferredHeight: 32
                        spacing: 12
                        StatusIcon {
                            kind: ({ none: "none", idle: "none", inProgress: "running", completed: "done", failed: "failed" })[modelData.status]
                        }
                        Label { text: modelData.label; color: "white"; Layout.fillWidth: true }
                        Label {
                            objectName: "syncRowText-" + modelData.key
                            text: modelData.text
                            color: modelData.status === "failed" ? "#F92A1F" : "#CBD3DA"
                            elide: Text.ElideRight
                            Layout.maximumWidth: column.width * 0.5
                        }
                    }
                }
            }
            StatusSection {
                objectName: "syncSummary"
                visible: page.pageState.summaryVisible
                title: "Sync Complete"
                Repeater {
                    model: page.pageState.summaryRows
                    Row {
                        required property var modelData
                        spacing: 8
                        StatusIcon { kind: modelData.kind; size: 18 }
                        Label {
                            objectName: "syncSummary-" + modelData.label
                            text: modelData.label + ": " + modelData.count
                            color: "white"
                        }
                    }
                }
            }
            StatusSection {
                objectName: "deferredDetails"
                visible: page.pageState.summaryVisible && page.pageState.deferredItems.length > 0
                title: "Deferred Details"
                titleColor: "#F9A01F"
                expandable: true
                Repeater {
                    model: page.pageState.deferredItems
                    RowLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 8
                        Label { text: modelData.kind; color: "white"; Layout.preferredWidth: 100; elide: Text.ElideRight }
                        Label { text: modelData.id; color: "white"; Layout.preferredWidth: 80; elide: Text.ElideRight }
                        Label {
                            Layout.fillWidth: true
                            text: modelData.refs
                            color: "#9AA5AE"
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }
    }
}
