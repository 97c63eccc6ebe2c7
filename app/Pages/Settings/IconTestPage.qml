// Every icon of the application's icon map beside its name, in two columns that scroll on
// their own.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../Views"

Rectangle {
    id: page
    objectName: "iconTestPage"
    color: "black"
    Material.theme: Material.Dark

    readonly property var entries: AdminPages.iconEntries()
    // The left column takes the odd one out, so that every icon shows.
    readonly property int leftCount: Math.ceil(entries.length / 2)

    component IconColumn: ListView {
        id: column
        property int first: 0
        property int rows: 0
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 1
        clip: true
        model: rows
        delegate: Component {
            ItemDelegate {
                background: KLLineBackground { control: tile }
                id: tile
                required property int index
                readonly property var entry: page.entries[column.first + index]
                width: ListView.view.width
                height: 64
                contentItem: RowLayout {
                    spacing: 16
                    Rectangle {
                        Layout.preferredWidth: 44
                        Layout.preferredHeight: 44
                        radius: 22
                        color: KLColors.greyListItem
                        KLIcon {
                            anchors.centerIn: parent
                            width: 26
                            height: 26
                            name: tile.entry.name
                            color: "white"
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        text: tile.entry.name
                        color: "white"
                    }
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            color: KLColors.greyListItem
            ToolButton {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: "\u2190"
                font.pixelSize: 24
                onClicked: KLNavigation.pop()
            }
            Label {
                anchors.centerIn: parent
                text: "Icon Testing"
                color: "white"
                font.pixelSize: 20
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            IconColumn {
                objectName: "iconColumn0"
                first: 0
                rows: page.leftCount
            }
            IconColumn {
                objectName: "iconColumn1"
                first: page.leftCount
                rows: page.entries.length - page.leftCount
            }
        }
    }
}
