// The upload button beside a recording: bright while the player's node can take the show,
// dimmed otherwise; a press goes to the upload state (which then shows its dialog).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0
import "../../Views"

ToolButton {
    id: button
    // Laid across the player's bar beside its other buttons: a flat tint, not the ripple.
    background: KLLineBackground { control: button }
    property PlaybackFileUploadState upload: null
    signal pressedUpload
    text: RecordingStyle.uploadGlyph
    font.pixelSize: 22
    Material.foreground: upload && upload.capable ? "white" : RecordingStyle.dimmed
    ToolTip.visible: hovered
    ToolTip.text: "Upload to Dravo"
    onClicked: button.pressedUpload()
}
