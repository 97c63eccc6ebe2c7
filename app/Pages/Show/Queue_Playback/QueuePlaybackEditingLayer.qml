// The panel page's editing tools, loaded over the page when this build has them: the
// "Add to Panel" sheet, the show picker, the preset sheet, the MIDI mappings sheet and the
// background picker.
// It lays out what QueuePlaybackEditing holds.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import Kelvora 1.0

Item {
    id: layer
    objectName: "queuePlaybackEditingLayer"

    property QueuePlaybackState pageState: null
    readonly property bool hasMidi: tools.hasMidi

    function openAdd() { tools.openAdd() }
    function openMidi() { tools.openMidi() }
    function pickBackground() { picker.open() }
    function clearBackground() { tools.clearBackground() }

    QueuePlaybackEditing {
        id: tools
        page: layer.pageState
    }

    // The popups follow the tools' state; they are opened and closed here rather than bound,
    // since a popup that closes itself drops a binding on its visibility. Opened until it has
    // fully opened, closed while it is still visible at all: a close that lands while a sheet
    // still opens, or an open while it still closes, is then never lost.
    function follow(popup, want) {
        if (want && !popup.opened) popup.open()
        else if (!want && popup.visible) popup.close()
    }
    function sync() {
        follow(addPopup, tools.addOpen)
        follow(presetPopup, tools.presetSheet !== null)
        follow(showPopup, tools.showPicker !== null)
        follow(optionsPopup, tools.showOptions !== null)
        follow(widgetPopup, tools.widgetOptions !== null)
        follow(midiPopup, tools.midiSheet !== null)
    }
    Connections {
        target: tools
        function onSheetsChanged() { layer.sync() }
    }

    FileDialog {
        id: picker
        title: "Background image"
        nameFilters: ["Images (*.jpg *.jpeg *.png *.webp *.heic *.gif *.bmp)"]
        onAccepted: tools.pickBackground(selectedFile)
    }

    component Sheet: Popup {
        font.capitalization: Font.MixedCase
        parent: Overlay.overlay
        modal: true
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
        anchors.centerIn: parent
        padding: 0
        Material.theme: Material.Dark
        background: Item {}
    }

    Sheet {
        id: addPopup
        onClosed: tools.closeAdd()
        contentItem: Loader {
            active: tools.addSheet !== null
            sourceComponent: PanelAddSheet {
                sheetState: tools.addSheet
            }
        }
    }

    Sheet {
        id: presetPopup
        onClosed: tools.closePresets()
        contentItem: Loader {
            active: tools.presetSheet !== null
            sourceComponent: PanelItemPresetSheet {
                sheetState: tools.presetSheet
            }
        }
    }

    Sheet {
        id: showPopup
        onClosed: tools.closeShowPicker()
        contentItem: Loader {
            active: tools.showPicker !== null
            sourceComponent: ShowPickerSheet {
                sheetState: tools.showPicker
                maxHeight: (Overlay.overlay ? Overlay.overlay.height : 720) * 0.6
            }
        }
    }

    Sheet {
        id: optionsPopup
        // A name typed but not submitted is saved as the sheet closes.
        onAboutToHide: if (tools.showOptions && optionsLoader.item)
                           tools.showOptions.closing(optionsLoader.item.nameText)
        onClosed: tools.closeShowOptions()
        contentItem: Loader {
            id: optionsLoader
            active: tools.showOptions !== null
            sourceComponent: ShowButtonOptionsSheet {
                sheetState: tools.showOptions
                maxHeight: (Overlay.overlay ? Overlay.overlay.height : 720) * 0.9
            }
        }
    }

    Sheet {
        id: widgetPopup
        // A name typed but not submitted is saved as the sheet closes.
        onAboutToHide: if (tools.widgetOptions && widgetLoader.item)
                           tools.widgetOptions.closing(widgetLoader.item.nameText)
        onClosed: tools.closeWidgetOptions()
        contentItem: Loader {
            id: widgetLoader
            active: tools.widgetOptions !== null
            sourceComponent: WidgetOptionsSheet {
                sheetState: tools.widgetOptions
            }
        }
    }

    Sheet {
        id: midiPopup
        onClosed: tools.closeMidi()
        contentItem: Loader {
            active: tools.midiSheet !== null
            sourceComponent: MidiMappingsSheet {
                sheetState: tools.midiSheet
                onCloseRequested: tools.closeMidi()
            }
        }
    }
}
