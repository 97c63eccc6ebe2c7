// The fade editor's page: the channels that fade and the two end tiles inside the scene editor
// frame. A tile opens the options of its end: its neighbour, custom values or a custom colour.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../../Views"

TimelineFormWrapper {
    id: page
    objectName: "fadeTimelineForm"

    required property FadeEditorPage pageState

    formState: pageState.formState

    FadeChannelList {
        anchors.fill: parent
        anchors.margins: 12
        pageState: page.pageState.form
        onEndTapped: (start) => {
            options.start = start
            options.open()
        }
    }

    Drawer {
        id: options
        objectName: "fadeEndOptions"
        font.capitalization: Font.MixedCase
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
        property bool start: true
        readonly property var tile: start ? page.pageState.form.fromTile : page.pageState.form.toTile
        edge: Qt.BottomEdge
        width: page.width
        height: column.implicitHeight + 24
        Material.theme: Material.Dark
        ColumnLayout {
            id: column
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
            RowLayout {
                Label { text: options.tile.title || ""; font.pixelSize: 20; font.bold: true; Layout.fillWidth: true }
                ToolButton { text: "\u2715"; onClicked: options.close() }
            }
            ItemDelegate {
                id: neighbourOption
                background: KLLineBackground { control: neighbourOption }
                objectName: "neighbourOption"
                Layout.fillWidth: true
                text: (options.start ? "\u23EE " : "\u23ED ") + (options.tile.neighbourOption || "")
                onClicked: {
                    page.pageState.useNeighbour(options.start)
                    options.close()
                }
            }
            ItemDelegate {
                id: customValuesOption
                background: KLLineBackground { control: customValuesOption }
                objectName: "customValuesOption"
                Layout.fillWidth: true
                text: "Use Custom Values"
                onClicked: {
                    page.pageState.useCustomValues(options.start)
                    options.close()
                }
            }
            ItemDelegate {
                id: customColorOption
                background: KLLineBackground { control: customColorOption }
                objectName: "customColorOption"
                Layout.fillWidth: true
                text: "Use Custom Color"
                onClicked: {
                    page.pageState.useCustomColor(options.start)
                    options.close()
                }
            }
        }
    }
}
