// A tab of the admin page drawn as lines: section headings, label/value tiles, hints,
// error boxes, monospace text and switches. Pulling down past the top refreshes the tab.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0

Item {
    id: root
    property var tabState
    readonly property bool loading: tabState && tabState.loading === true

    function refresh() {
        if (!tabState)
            return;
        if (typeof tabState.load === "function")
            tabState.load();
        else if (typeof tabState.refresh === "function")
            tabState.refresh();
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: root.loading
        visible: root.loading
    }
    ListView {
        id: list
        objectName: "adminLines"
        anchors.fill: parent
        anchors.margins: 12
        visible: !root.loading
        clip: true
        spacing: 2
        model: root.tabState ? root.tabState.lines : []
        onDragEnded: if (contentY < -60)
            root.refresh()
        delegate: Loader {
            id: row
            required property var modelData
            width: ListView.view.width
            sourceComponent: {
                switch (modelData.kind) {
                case "section":
                    return section;
                case "heading":
                    return heading;
                case "hint":
                    return hint;
                case "error":
                    return errorBox;
                case "mono":
                    return mono;
                case "note":
                    return note;
                case "switch":
                    return toggle;
                default:
                    return tile;
                }
            }
            Component {
                id: section
                Label {
                    topPadding: 14
                    bottomPadding: 4
                    text: row.modelData.label
                    color: "white"
                    font.bold: true
                    font.pixelSize: 16
                }
            }
            Component {
                id: heading
                Label {
                    topPadding: 8
                    text: row.modelData.label
                    color: "#FFC107"
                    font.bold: true
                }
            }
            Component {
                id: hint
                Label {
                    wrapMode: Text.Wrap
                    text: row.modelData.label
                    color: "grey"
                    font.italic: true
                    font.pixelSize: 11
                }
            }
            Component {
                id: errorBox
                Rectangle {
                    height: errText.implicitHeight + 16
                    color: "#2a1010"
                    radius: 4
                    Label {
                        id: errText
                        anchors.fill: parent
                        anchors.margins: 8
                        wrapMode: Text.Wrap
                        text: row.modelData.label
                        color: KLColors.red
                    }
                }
            }
            Component {
                id: mono
                TextEdit {
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    text: row.modelData.label
                    color: row.modelData.key === "amber" ? "#FFC107" : "white"
                    font.family: "monospace"
                    font.pixelSize: 12
                }
            }
            Component {
                id: note
                Label {
                    wrapMode: Text.Wrap
                    text: row.modelData.label
                    color: "grey"
                }
            }
            Component {
                id: toggle
                Item {
                    height: 56
                    Column {
                        anchors.left: parent.left
                        anchors.right: sw.left
                        anchors.verticalCenter: parent.verticalCenter
                        Label {
                            text: row.modelData.label
                            color: "white"
                        }
                        Label {
                            width: parent.width
                            elide: Text.ElideRight
                            text: row.modelData.value
                            color: "grey"
                            font.pixelSize: 12
                        }
                    }
                    Switch {
                        id: sw
                        objectName: "switch-" + row.modelData.key
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        checked: row.modelData.checked === true
                        onToggled: root.tabState.toggle(row.modelData.key, checked)
                    }
                }
            }
            Component {
                id: tile
                Item {
                    implicitHeight: Math.max(32, valueText.implicitHeight + 10)
                    Label {
                        id: labelText
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width * 0.4
                        elide: Text.ElideRight
                        text: row.modelData.label
                        color: KLColors.lightGrey
                    }
                    Label {
                        id: valueText
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width * 0.58
                        horizontalAlignment: Text.AlignRight
                        wrapMode: Text.Wrap
                        text: row.modelData.value
                        color: "white"
                    }
                }
            }
        }
    }
}
