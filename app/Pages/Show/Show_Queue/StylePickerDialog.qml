// The "Style" dialog: a live preview of the tile, then its colour, its icon and, where the
// tile kind has one, its height. It edits the picker state's working copy; "Save" hands it
// back, "Cancel" drops it.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0

Dialog {
    id: dialog
    objectName: "stylePickerDialog"
    font.capitalization: Font.MixedCase
    property TileStylePickerState pickerState: null
    signal saved()
    signal cancelled()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    Overlay.modal: Rectangle { color: KLColors.modalVeil }
    closePolicy: Popup.NoAutoClose
    title: "Style"
    width: 540
    background: Rectangle { color: "#121212"; radius: 12 }

    readonly property var sizes: ({ "small": { glyph: 18, height: 44 },
                                    "medium": { glyph: 22, height: 68 },
                                    "large": { glyph: 30, height: 120 } })
    readonly property var look: pickerState ? (sizes[pickerState.previewSize] || sizes["medium"]) : sizes["medium"]

    contentItem: Flickable {
        implicitHeight: Math.min(500, column.implicitHeight)
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            width: parent.width
            spacing: 8
            Rectangle {
                objectName: "stylePreview"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 110
                height: dialog.look.height
                radius: 20
                color: dialog.pickerState ? dialog.pickerState.previewColor : "grey"
                border.width: 2
                border.color: color
                Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
                Flow {
                    anchors.centerIn: parent
                    width: parent.width - 20
                    spacing: dialog.pickerState && dialog.pickerState.previewSize === "small" ? 5 : 3
                    flow: dialog.pickerState && dialog.pickerState.previewSize === "small" ? Flow.LeftToRight : Flow.TopToBottom
                    Label {
                        text: dialog.pickerState ? dialog.pickerState.previewGlyph : ""
                        font.pixelSize: dialog.look.glyph
                        color: dialog.pickerState && dialog.pickerState.previewDark ? "#121212" : "white"
                    }
                    Label {
                        width: dialog.pickerState && dialog.pickerState.previewSize === "small" ? 60 : parent.width
                        text: dialog.pickerState ? dialog.pickerState.previewText : ""
                        font.pixelSize: 10
                        elide: Text.ElideRight
                        maximumLineCount: dialog.pickerState && dialog.pickerState.previewSize === "small" ? 1 : 2
                        wrapMode: Text.WordWrap
                        color: dialog.pickerState && dialog.pickerState.previewDark ? "#121212" : "#E0E0E0"
                    }
                }
            }
            Label { text: "Color"; font.pixelSize: 13; color: "#BDBDBD"; topPadding: 18; bottomPadding: 8 }
            Flow {
                width: parent.width
                spacing: 10
                Repeater {
                    model: dialog.pickerState ? dialog.pickerState.colors : []
                    delegate: Rectangle {
                        required property string modelData
                        objectName: "styleColor_" + modelData
                        width: 36
                        height: 36
                        radius: 18
                        color: dialog.pickerState.colorOf(modelData)
                        border.width: dialog.pickerState.colorName === modelData ? 2.5 : 0
                        border.color: "white"
                        Label {
                            anchors.centerIn: parent
                            visible: dialog.pickerState.colorName === modelData
                            text: "\u2713"
                            font.pixelSize: 18
                            color: modelData === "white" ? "#DE000000" : "white"
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: dialog.pickerState.chooseColor(modelData)
                        }
                    }
                }
            }
            Label { text: "Icon"; font.pixelSize: 13; color: "#BDBDBD"; topPadding: 18; bottomPadding: 8 }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: dialog.pickerState ? dialog.pickerState.icons : []
                    delegate: Rectangle {
                        required property string modelData
                        readonly property bool chosen: dialog.pickerState.iconName === modelData
                        objectName: "styleIcon_" + modelData
                        width: 44
                        height: 44
                        radius: 10
                        color: chosen ? Qt.rgba(dialog.pickerState.previewColor.r, dialog.pickerState.previewColor.g,
                                                dialog.pickerState.previewColor.b, 50 / 255) : "#2C2C2C"
                        border.width: chosen ? 1.5 : 0
                        border.color: dialog.pickerState.previewColor
                        Label {
                            anchors.centerIn: parent
                            text: dialog.pickerState.glyphOf(modelData)
                            font.pixelSize: 22
                            color: dialog.pickerState.previewColor
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: dialog.pickerState.chooseIcon(modelData)
                        }
                    }
                }
            }
            Label {
                visible: dialog.pickerState && dialog.pickerState.showSize
                text: "Height"; font.pixelSize: 13; color: "#BDBDBD"; topPadding: 18; bottomPadding: 8
            }
            Row {
                visible: dialog.pickerState && dialog.pickerState.showSize
                spacing: 4
                Repeater {
                    model: ["S", "M", "L"]
                    delegate: Button {
                        required property string modelData
                        required property int index
                        text: modelData
                        highlighted: dialog.pickerState && dialog.pickerState.size === ["small", "medium", "large"][index]
                        onClicked: dialog.pickerState.chooseSize(index)
                    }
                }
            }
            Label {
                visible: dialog.pickerState && dialog.pickerState.showSize
                text: "Small items stack to save space"
                color: "#9E9E9E"
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "styleCancel"
            text: "Cancel"
            flat: true
            onClicked: {
                dialog.close()
                dialog.cancelled()
            }
        }
        Button {
            objectName: "styleSave"
            text: "Save"
            flat: true
            onClicked: {
                dialog.close()
                dialog.saved()
            }
        }
    }
}
