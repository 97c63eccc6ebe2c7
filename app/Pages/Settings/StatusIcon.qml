// The small round status mark of the status pages' rows and summaries: "none" (a grey
// outline), "running" (blue), "done"/"ok" (green check), "failed" (red), "warning" (orange),
// "deferred" (orange hourglass), "skipped" (orange).
import QtQuick

Rectangle {
    id: mark
    property string kind: "none"
    property int size: 20
    readonly property color tint: {
        switch (kind) {
        case "running": return "#1F8CF9";
        case "done": case "ok": return "#2ECC71";
        case "failed": return "#F92A1F";
        case "warning": case "deferred": case "skipped": return "#F9A01F";
        default: return "#8A96A0";
        }
    }
    width: size
    height: size
    radius: size / 2
    color: kind === "none" ? "transparent" : tint
    border.width: kind === "none" ? 1.5 : 0
    border.color: tint
    Text {
        anchors.centerIn: parent
        color: "black"
        font.pixelSize: mark.size * 0.62
        font.bold: true
        text: {
            switch (mark.kind) {
            case "running": return "\u21BB";
            case "done": case "ok": return "\u2713";
            case "failed": case "warning": return "!";
            case "deferred": return "\u231B";
            case "skipped": return "\u00BB";
            default: return "";
            }
        }
    }
}
