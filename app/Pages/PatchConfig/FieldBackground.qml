// The light box behind a text field of the configure pages' white cards.
import QtQuick

Rectangle {
    implicitHeight: 44
    radius: 4
    color: "#f5f5f5"
    border.color: "#bdbdbd"
}
