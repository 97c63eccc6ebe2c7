// One home card: a large tile with curved corners; its texts shrink to fit rather than wrap.
import QtQuick
import QtQuick.Controls
import Kelvora 1.0

Rectangle {
    id: tile
    property var card: ({})
    signal tapped(var card)
    readonly property string kind: card.kind || ""
    height: 150
    radius: 18
    opacity: (card.reason || "") !== "" ? 0.6 : 1
    clip: true
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop {
            position: 0
            color: tile.startColor()
        }
        GradientStop {
            position: 1
            color: tile.endColor()
        }
    }
    function startColor() {
        switch (kind) {
        case "panel": return KLColors.darkOrange;
        case "show": return KLColors.darkRed;
        case "device": return KLColors.creatorGreen;
        case "whatsNew": return "#0578CE";
        case "offline": return KLColors.greyListItem;
        default: return KLColors.darkPurple;
        }
    }
    function endColor() {
        switch (kind) {
        case "panel": return KLColors.orange;
        case "show": return KLColors.red;
        case "device": return "#1F6F66";
        case "whatsNew": return "#574DE6";
        case "offline": return "#3A434A";
        default: return KLColors.purple;
        }
    }

    Column {
        anchors.fill: parent
        anchors.margins: 18
        anchors.topMargin: 16 + (tile.card.lowered || 0)
        spacing: 4
        visible: tile.kind !== "loading"
        Text {
            width: parent.width
            visible: text.length > 0
            text: tile.card.heading || ""
            textFormat: Text.PlainText
            color: "#DDFFFFFF"
            font.pixelSize: 15
            font.weight: Font.DemiBold
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 1
        }
        Row {
            spacing: 10
            width: parent.width
            Image {
                visible: (tile.card.icon || "") !== ""
                width: 36
                height: 36
                anchors.verticalCenter: parent.verticalCenter
                sourceSize: Qt.size(72, 72)
                source: tile.card.icon === "+" ? "icons/plus.svg" : tile.card.icon === "i" ? "icons/info.svg" : ""
            }
            Text {
                objectName: "cardTitle"
                width: parent.width - ((tile.card.icon || "") !== "" ? 46 : 0)
                height: 48
                text: tile.card.title || ""
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 34
                font.weight: Font.Bold
                fontSizeMode: Text.Fit
                minimumPixelSize: 12
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
        }
        Text {
            objectName: "cardSubtitle"
            width: parent.width
            height: 30
            visible: text.length > 0
            // A card whose page is missing says why in place of its subtitle.
            text: tile.card.reason || tile.card.subtitle || ""
            textFormat: Text.PlainText
            color: "#E6FFFFFF"
            font.pixelSize: 20
            fontSizeMode: Text.Fit
            minimumPixelSize: 10
            elide: Text.ElideRight
        }
    }
    BusyIndicator {
        anchors.centerIn: parent
        visible: tile.kind === "loading"
        running: visible
    }
    MouseArea {
        id: area
        objectName: "homeCardArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: tile.card.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: tile.tapped(tile.card)
    }
    ToolTip.visible: area.containsMouse && (card.reason || card.tooltip || "") !== ""
    ToolTip.text: card.reason || card.tooltip || ""
    ToolTip.delay: 600
}
