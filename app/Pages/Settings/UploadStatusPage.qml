// The upload status page ("Cloud Upload"; also the admin page's "Upload" tab without its
// header): the Upload All button, the upload's progress, one row per entity type, the summary
// of the page's own last upload and the dead letters with "Reset & Retry".
// UploadStatusPageState decides everything.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../Help"

Rectangle {
    id: page
    objectName: "uploadStatusPage"
    required property UploadStatusPageState pageState
    property bool showHeader: true
    color: "#192732"
    Material.theme: Material.Dark
    Material.accent: "#1F8CF9"

    PageHeader {
        id: header
        visible: page.showHeader
        height: page.showHeader ? 56 : 0
        width: parent.width
        title: "Cloud Upload"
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
                objectName: "uploadAllButton"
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
                        text: (page.pageState.running ? "" : "\u2601\u21E7  ") + page.pageState.buttonText
                        font.bold: true
                        color: "white"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                background: Rectangle { radius: 10; color: page.pageState.running ? "#5F6B75" : "#1F8CF9" }
                onClicked: page.pageState.startUpload()
            }
            ColumnLayout {
                Layout.fillWidth: true
                visible: page.pageState.running
                spacing: 6
                ProgressBar {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 6
                    value: page.pageState.progress
                }
                Label {
                    objectName: "uploadProgressText"
                    text: page.pageState.progressText
                    font.pixelSize: 12
                    color: "#CBD3DA"
                }
            }
            StatusSection {
                objectName: "uploadEntities"
                Repeater {
                    model: page.pageState.rows
                    RowLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.preferredHeight: 32
                        spacing: 12
                        StatusIcon { kind: modelData.status }
                        Label { text: modelData.label; color: "white"; Layout.fillWidth: true }
                        Label {
                            objectName: "uploadRowText-" + modelData.type
                            text: modelData.text
                            color: modelData.status === "warning" ? "#F9A01F" : "#CBD3DA"
                            elide: Text.ElideRight
                            Layout.maximumWidth: column.width * 0.5
                        }
                    }
                }
            }
            StatusSection {
                objectName: "uploadSummary"
                visible: page.pageState.summaryVisible
                title: "Upload Complete"
                Repeater {
                    model: page.pageState.summaryRows
                    Row {
                        required property var modelData
                        spacing: 8
                        StatusIcon { kind: modelData.kind; size: 18 }
                        Label {
                            objectName: "uploadSummary-" + modelData.label
                            text: modelData.label + ": " + modelData.count
                            color: "white"
                        }
                    }
                }
            }
            StatusSection {
                objectName: "errorDetails"
                visible: page.pageState.summaryVisible && page.pageState.errors.length > 0
                title: "Error Details"
                titleColor: "#F92A1F"
                expandable: true
                Repeater {
                    model: page.pageState.errors
                    Label {
                        required property string modelData
                        Layout.fillWidth: true
                        text: modelData
                        font.pixelSize: 11
                        color: "#9AA5AE"
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                    }
                }
            }
            StatusSection {
                id: dead
                objectName: "deadLetters"
                visible: page.pageState.deadLettersVisible
                title: page.pageState.deadLetterTitle
                titleColor: "#F92A1F"
                expandable: true
                Repeater {
                    model: page.pageState.deadLetters
                    RowLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 8
                        Label { text: modelData.what; color: "white"; Layout.preferredWidth: 120; elide: Text.ElideRight }
                        Label { text: modelData.id; color: "white"; Layout.preferredWidth: 60; elide: Text.ElideRight }
                        Column {
                            Layout.fillWidth: true
                            Label { text: modelData.attempts; color: "#F92A1F" }
                            Label {
                                width: parent.width
                                visible: modelData.error !== ""
                                text: modelData.error
                                color: "#9AA5AE"
                                font.pixelSize: 12
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
                Item { Layout.preferredHeight: 8 }
                Button {
                    objectName: "resetDeadLetters"
                    Layout.fillWidth: true
                    contentItem: Label {
                        text: "\u21BB  Reset & Retry"
                        color: "#F9A01F"
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle { implicitHeight: 40; radius: 10; color: "transparent"; border.width: 1; border.color: "#F9A01F" }
                    onClicked: page.pageState.resetDeadLetters()
                }
            }
        }
    }
}
