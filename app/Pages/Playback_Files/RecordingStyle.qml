// The recording pages' colours (the red, dark red and text red of the shared palette) and
// the glyphs their buttons draw.
pragma Singleton
import QtQuick

QtObject {
    readonly property color primaryColor: "#C62828"
    readonly property color secondaryColor: "#3A1417"
    readonly property color textColor: "#FF8A80"
    readonly property color pageColor: "#1F0C0E"
    readonly property color dimmed: "#80FFFFFF"
    readonly property string playGlyph: "\u25BA"
    readonly property string stopGlyph: "\u25A0"
    readonly property string previousGlyph: "\u25C4\u25C4"
    readonly property string nextGlyph: "\u25BA\u25BA"
    readonly property string repeatGlyph: "\u21BB"
    readonly property string uploadGlyph: "\u21E7"
    readonly property string moreGlyph: "\u2026"
}
