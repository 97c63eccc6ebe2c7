// A white icon of the home area's set (Pages/Home/icons), drawn at `size` pixels.
import QtQuick

Image {
    property string name: ""
    property real size: 24
    width: size
    height: size
    sourceSize: Qt.size(size * 2, size * 2)
    source: name.length > 0 ? Qt.resolvedUrl("icons/" + name + ".svg") : ""
    fillMode: Image.PreserveAspectFit
    smooth: true
}
