// The body of the fade editor: the channels that fade (one switch each, "all" by default) over
// the two end tiles "Fade From" and "Fade To" with the fade arrow between them. A tile opens
// the options of its end (the page's `endTapped`); everything else goes to the page's
// FadeTimelineFormState.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../../Views"

ColumnLayout {
    id: body
    objectName: "fadeBody"

    required property FadeTimelineFormState pageState
    signal endTapped(bool start)

    spacing: 12

    ListView {
        objectName: "fadeChannelList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: body.pageState.channels
        delegate: SwitchDelegate {
            id: channelLine
            background: KLLineBackground { control: channelLine }
            required property var modelData
            objectName: "fadeChannel-" + modelData.name
            width: ListView.view.width
            text: modelData.title
            checked: modelData.on
            contentItem: ColumnLayout {
                spacing: 0
                Label { text: modelData.title; color: "white"; font.pixelSize: 16 }
                Label { text: modelData.subtitle; color: "#B3FFFFFF"; font.pixelSize: 12 }
            }
            onClicked: body.pageState.toggleChannel(modelData.name)
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.fillHeight: false
        Layout.preferredHeight: 160
        spacing: 16
        EndTile { objectName: "fadeFromTile"; start: true; tile: body.pageState.fromTile }
        Label { text: "\u2192"; color: "white"; font.pixelSize: 32 }
        EndTile { objectName: "fadeToTile"; start: false; tile: body.pageState.toTile }
    }

    component EndTile: Rectangle {
        id: endTile
        property bool start: true
        property var tile: ({})
        Layout.fillWidth: true
        Layout.preferredHeight: 160
        radius: 8
        color: "#2B3136"
        ColumnLayout {
            anchors.centerIn: parent
            spacing: 2
            Label { Layout.alignment: Qt.AlignHCenter; text: endTile.tile.title || ""; color: "white"; font.pixelSize: 18; font.bold: true }
            Label { Layout.alignment: Qt.AlignHCenter; text: endTile.tile.name || ""; color: "white" }
            Label { Layout.alignment: Qt.AlignHCenter; text: endTile.tile.label || ""; color: "#B3FFFFFF"; font.pixelSize: 12 }
        }
        TapHandler { onTapped: body.endTapped(endTile.start) }
    }
}
