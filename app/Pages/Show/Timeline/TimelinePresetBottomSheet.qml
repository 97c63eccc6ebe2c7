// What a preset card does under the pointer: a drag carries the preset to the rows; a tap opens
// the preset's sheet (Edit, Clone, Delete), except for "System" presets.
import QtQuick
import QtQuick.Controls
import Kelvora 1.0

MouseArea {
    id: area
    objectName: "presetTrigger"
    required property TimelinePresetsState presets
    required property int presetId
    required property Item dragTarget
    required property Item dragLayer

    drag.target: dragTarget
    drag.threshold: 8
    drag.smoothed: false
    property Item homeParent: null
    onPressed: (mouse) => {
        if (!homeParent) homeParent = dragTarget.parent
        const p = mapToItem(dragLayer, mouse.x, mouse.y)
        dragTarget.parent = dragLayer
        dragTarget.x = p.x
        dragTarget.y = p.y
    }
    onReleased: {
        if (dragTarget.Drag.active) dragTarget.Drag.drop()
        dragTarget.parent = homeParent
        dragTarget.x = 0
        dragTarget.y = 0
    }
    drag.onActiveChanged: dragTarget.Drag.active = drag.active
    onClicked: {
        if (!area.presets.opensSheet(area.presetId)) return
        KLDialogs.showSafeBottomSheet(area, presetSheet,
                                      { backgroundColor: "#0673E0", isScrollControlled: true,
                                        properties: { presets: area.presets, presetId: area.presetId } })
    }

    Component {
        id: presetSheet
        Item {
            id: content
            objectName: "presetSheet"
            // The sheet's controller, the strip's state and the card's preset.
            property QtObject sheet: null
            property TimelinePresetsState presets: null
            property int presetId: 0
            implicitHeight: lines.implicitHeight
            function close() { if (sheet) sheet.close() }
            Column {
                id: lines
                width: parent.width
                TimelineSheetHeader {
                    title: content.presets.presetName(content.presetId)
                    onCloseClicked: content.close()
                }
                TimelineSheetLine {
                    objectName: "editPresetLine"
                    visible: content.presets.canEdit(content.presetId)
                    icon: "\u270E\uFE0E"; label: "Edit"
                    onClicked: { const p = content.presets, id = content.presetId; content.close(); p.edit(id) }
                }
                TimelineSheetLine {
                    objectName: "clonePresetLine"
                    icon: "\u2750"; label: "Clone"
                    onClicked: { content.presets.clone(content.presetId); content.close() }
                }
                TimelineSheetLine {
                    objectName: "deletePresetLine"
                    icon: "\u2716\uFE0E"; label: "Delete"
                    onClicked: { content.presets.remove(content.presetId); content.close() }
                }
            }
        }
    }
}
