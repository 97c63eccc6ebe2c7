// The RDM auto-patch page (route "rdm-patch"): choose a node, scan its ports, keep the
// recognised fixtures and patch them. Pushed by route name alone, it builds its
// RdmPatchPageState from patchId.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

Rectangle {
    id: page
    objectName: "rdmPatchPage"
    property var pageState: null
    property int patchId: 0
    property QtObject resultTarget: null
    color: KLColors.darkerBlackBackground
    Material.theme: Material.Dark
    Material.accent: KLColors.purple

    Component.onCompleted: {
        if (!pageState)
            pageState = PatchConfigPages.rdmPatchState(patchId, resultTarget);
        pageState.attachTo(page);
    }

    Loader {
        anchors.fill: parent
        active: page.pageState !== null
        sourceComponent: content
    }

    Component {
        id: content
        ColumnLayout {
            id: column
            readonly property var st: page.pageState
            spacing: 0
            ToolBar {
                Layout.fillWidth: true
                background: Rectangle {
                    color: KLColors.purple
                }
                RowLayout {
                    anchors.fill: parent
                    ToolButton {
                        text: "\u2190"
                        font.pixelSize: 24
                        onClicked: column.st.leave()
                    }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: column.st.title
                        font.pixelSize: 20
                        elide: Text.ElideRight
                    }
                    ToolButton {
                        objectName: "infoButton"
                        text: "Help"
                        font.capitalization: Font.MixedCase
                        onClicked: column.st.showInfo()
                    }
                }
            }
            StackLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: ["selector", "scanning", "error", "empty", "results"].indexOf(column.st.view)

                // Node selector
                Item {
                    ColumnLayout {
                        anchors.centerIn: parent
                        width: page.width > page.height ? 550 : page.width - 40
                        spacing: 16
                        Label {
                            text: "Select a device to scan for RDM fixtures:"
                            color: "white"
                            font.pixelSize: 17
                        }
                        ComboBox {
                            objectName: "nodeBox"
                            Layout.fillWidth: true
                            model: column.st.nodeNames
                            currentIndex: column.st.selectedNodeIndex
                            displayText: currentIndex < 0 ? "Choose a device..." : currentText
                            onActivated: index => column.st.selectNode(index)
                        }
                        PrimaryButton {
                            objectName: "findButton"
                            Layout.fillWidth: true
                            text: "Find RDM Devices"
                            enabled: column.st.selectedNodeIndex >= 0
                            onClicked: column.st.scan()
                        }
                    }
                }
                // Scanning
                Item {
                    ColumnLayout {
                        anchors.centerIn: parent
                        spacing: 16
                        BusyIndicator {
                            Layout.alignment: Qt.AlignHCenter
                            running: column.st.view === "scanning"
                        }
                        Label {
                            text: "Scanning for RDM devices..."
                            color: "white"
                        }
                    }
                }
                // Error
                Item {
                    ColumnLayout {
                        anchors.centerIn: parent
                        spacing: 16
                        Label {
                            Layout.alignment: Qt.AlignHCenter
                            text: "\u26A0"
                            color: KLColors.red
                            font.pixelSize: 48
                        }
                        Label {
                            text: "Scan failed. Check the device connection and try again."
                            color: "white"
                        }
                        PrimaryButton {
                            objectName: "tryAgainButton"
                            Layout.alignment: Qt.AlignHCenter
                            Layout.preferredWidth: 200
                            text: "Try Again"
                            onClicked: column.st.scan()
                        }
                    }
                }
                // No results
                Item {
                    ColumnLayout {
                        anchors.centerIn: parent
                        spacing: 16
                        Label {
                            Layout.alignment: Qt.AlignHCenter
                            text: "\u2205"
                            color: "#9e9e9e"
                            font.pixelSize: 48
                        }
                        Label {
                            Layout.alignment: Qt.AlignHCenter
                            text: "No RDM devices found."
                            color: "white"
                        }
                        RowLayout {
                            spacing: 12
                            PrimaryButton {
                                Layout.preferredWidth: 200
                                fill: "#3a3a3a"
                                text: "Switch Device"
                                onClicked: column.st.switchDevice()
                            }
                            PrimaryButton {
                                Layout.preferredWidth: 200
                                text: "Scan Again"
                                onClicked: column.st.scan()
                            }
                        }
                    }
                }
                // Results
                ColumnLayout {
                    spacing: 0
                    ListView {
                        objectName: "resultList"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        model: (column.st.recognized.length > 0 ? [{ "heading": column.st.recognizedHeading }] : []).concat(column.st.recognized).concat(column.st.unrecognized.length > 0 ? [{ "heading": column.st.unrecognizedHeading }] : []).concat(column.st.unrecognized.map(r => Object.assign({ "other": true }, r)))
                        delegate: Loader {
                            required property var modelData
                            width: ListView.view.width
                            sourceComponent: modelData.heading !== undefined ? heading : modelData.other ? other : matched
                            Component {
                                id: heading
                                Label {
                                    text: modelData.heading
                                    color: KLColors.purple
                                    font.pixelSize: 16
                                    font.weight: Font.DemiBold
                                    topPadding: 14
                                    leftPadding: 16
                                    bottomPadding: 6
                                }
                            }
                            Component {
                                id: matched
                                ResultRow {
                                    mark: "\u2714"
                                    markColor: KLColors.creatorGreen
                                    title: modelData.title
                                    lines: [modelData.line1, modelData.line2]
                                    checkable: true
                                    checked: modelData.checked
                                    onToggled: column.st.toggle(modelData.uid)
                                }
                            }
                            Component {
                                id: other
                                ResultRow {
                                    mark: "?"
                                    markColor: KLColors.orange
                                    title: modelData.title
                                    lines: [modelData.line]
                                    opacity: 0.75
                                }
                            }
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 80
                        color: KLColors.blackBackground
                        RowLayout {
                            anchors.fill: parent
                            anchors.margins: 14
                            spacing: 14
                            PrimaryButton {
                                objectName: "scanAgainButton"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                fill: "#3a3a3a"
                                text: "Scan Again"
                                onClicked: column.st.scan()
                            }
                            PrimaryButton {
                                objectName: "patchButton"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 2
                                enabled: column.st.patchEnabled
                                busy: column.st.patching
                                text: column.st.patchText
                                onClicked: column.st.patch()
                            }
                        }
                    }
                }
            }
        }
    }
}
