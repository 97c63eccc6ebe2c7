import QtQuick
import Kelvora 1.0

// A show's waveform with a moving playhead: the waveform layer is drawn once (rebuilt only for
// a new samples list or colour), the playhead layer is redrawn as playback advances.
Item {
    id: root
    // [{intensity, color}]
    property var samples: []
    property real progress: 0
    property color waveformColor: KLColors.lightGrey
    property color playheadColor: "white"
    property color remainingColor: KLColors.withOpacity(KLColors.blackBackground, 0.55)

    ShowWaveformLayer {
        objectName: "waveform-layer"
        anchors.fill: parent
        samples: root.samples
        color: root.waveformColor
    }
    ShowPlayheadPainter {
        objectName: "waveform-playhead"
        anchors.fill: parent
        progress: root.progress
        playheadColor: root.playheadColor
        remainingColor: root.remainingColor
    }
}
