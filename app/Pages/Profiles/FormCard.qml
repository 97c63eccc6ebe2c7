// A titled white card that groups a page's fields; its info icon explains them in a dialog.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

Item {
    id: root
    property string title
    property string infoText
    property color accent: KLColors.purple
    property real margin: 20
    default property alias fields: column.data

    implicitHeight: card.implicitHeight + 2 * margin
    Rectangle {
        id: card
        x: root.margin
        y: root.margin
        width: root.width - 2 * root.margin
        implicitHeight: inner.implicitHeight + 30
        radius: 6
        color: "white"
        // Fields on the white card draw in the light theme, or their lines and hints vanish.
        Material.theme: Material.Light
        ColumnLayout {
            id: inner
            x: 15
            y: 15
            width: parent.width - 30
            spacing: 3
            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.preferredWidth: inner.width * 0.9
                    text: root.title
                    color: root.accent
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Item {
                    Layout.fillWidth: true
                }
                // Drawn rather than a glyph: the bundled fonts have no circled letters.
                Rectangle {
                    objectName: "formCardInfo"
                    implicitWidth: 22
                    implicitHeight: 22
                    radius: 11
                    color: "transparent"
                    border.color: root.accent
                    border.width: 2
                    Label {
                        anchors.centerIn: parent
                        text: "i"
                        color: root.accent
                        font.pixelSize: 14
                        font.weight: Font.Bold
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: KLDialogs.showInfo(root, root.infoText, root.title, {
                            "color": root.accent
                        })
                    }
                }
            }
            ColumnLayout {
                id: column
                Layout.fillWidth: true
                Layout.topMargin: 3
                Layout.bottomMargin: 3
                spacing: 8
            }
        }
    }
}
