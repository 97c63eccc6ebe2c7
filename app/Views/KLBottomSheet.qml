import QtQuick
import QtQuick.Controls
import Kelvora 1.0

// A modal bottom sheet. Its content view is made with the caller's properties plus `sheet`
// (this sheet's controller; content calls sheet.close(result)) and `contentState` (the content's
// state object, when the caller gave one), each set only where the view declares it.
Popup {
    id: sheet
    objectName: "klBottomSheet"
    font.capitalization: Font.MixedCase
    required property KLDialogController controller
    readonly property real hostWidth: parent ? parent.width : 800
    readonly property real hostHeight: parent ? parent.height : 600
    readonly property real limitWidth: controller.maxSheetWidth > 0 ? controller.maxSheetWidth : hostWidth
    readonly property real limitHeight: controller.maxSheetHeight > 0
                                        ? controller.maxSheetHeight
                                        : (controller.scrollControlled ? hostHeight : hostHeight * 9 / 16)

    modal: true
    focus: true
    enter: Transition {}
    exit: Transition {}
    // Tapping outside or pressing Escape removes a sheet, as a system back would.
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    visible: true
    padding: 0
    width: limitWidth
    height: Math.min(limitHeight, holder.implicitHeight)
    x: (hostWidth - width) / 2
    y: hostHeight - height

    Overlay.modal: Rectangle { color: KLColors.modalVeil }
    background: Rectangle {
        color: sheet.controller.hasSheetBackground ? sheet.controller.sheetBackground : "transparent"
    }
    onClosed: controller.close()

    // Content taller than the sheet may be (a short window) scrolls, so that its lower buttons
    // stay reachable; content that fits does not move.
    contentItem: Flickable {
        id: scroller
        objectName: "sheet-scroller"
        focus: true
        clip: true
        contentWidth: width
        contentHeight: holder.height
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height + 0.5
        Item {
            id: holder
            focus: true
            width: scroller.width
            implicitHeight: holder.children.length > 0 ? holder.children[0].implicitHeight : 0
            height: Math.max(scroller.height, implicitHeight)
            Component.onCompleted: {
                const item = sheet.controller.createContent(holder)
                if (item) {
                    item.width = Qt.binding(() => holder.width)
                    item.height = Qt.binding(() => holder.height)
                    item.focus = true
                }
            }
        }
    }
}
