// The FAQ: fixed questions that expand to their answers; the protocol's attribution below.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0
import "../Home"
import "../../Views"

Rectangle {
    id: page
    objectName: "faqPage"
    color: KLColors.darkerBlackBackground
    Material.theme: Material.Dark

    // The questions and answers are data (Pages/Help/faq.json), read by FaqContent.
    readonly property var entries: FaqContent.entries

    PageHeader {
        id: header
        width: parent.width
        title: "FAQ"
        onBack: KLNavigation.pop()
    }

    ListView {
        id: list
        objectName: "faqList"
        anchors.top: header.bottom
        anchors.bottom: footer.top
        width: parent.width
        clip: true
        model: page.entries
        ScrollBar.vertical: ScrollBar {}
        delegate: Column {
            id: row
            required property var modelData
            property bool expanded: false
            width: list.width
            ItemDelegate {
                id: faqLine
                background: KLLineBackground { control: faqLine }
                width: parent.width
                height: 76
                onClicked: row.expanded = !row.expanded
                contentItem: Item {
                    Column {
                        anchors.left: parent.left
                        anchors.leftMargin: 8
                        anchors.right: arrow.left
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Text {
                            width: parent.width
                            text: row.modelData.question
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 17
                            elide: Text.ElideRight
                        }
                        Text {
                            width: parent.width
                            text: row.modelData.answer
                            textFormat: Text.PlainText
                            color: "#CCFFFFFF"
                            font.pixelSize: 15
                            font.weight: Font.Bold
                            elide: Text.ElideRight
                        }
                    }
                    HomeIcon {
                        id: arrow
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        name: "expand"
                        rotation: row.expanded ? 180 : 0
                        opacity: row.expanded ? 1 : 0.5
                    }
                }
            }
            Text {
                visible: row.expanded
                x: 24
                width: parent.width - 48
                text: row.modelData.details
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 15
                wrapMode: Text.Wrap
                bottomPadding: 16
            }
            Rectangle {
                width: parent.width
                height: 1
                color: KLColors.greyListItem
            }
        }
    }

    // The attribution stands in a footer of its own below the list, set off by a rule and a
    // margin: a row cut by the list's end then reads as going on under the list's edge, not
    // as text the footer's line lies over.
    Rectangle {
        id: footer
        objectName: "faqFooter"
        anchors.bottom: parent.bottom
        width: parent.width
        height: 36
        color: KLColors.darkerBlackBackground
        Rectangle {
            width: parent.width
            height: 1
            color: KLColors.greyListItem
        }
        Text {
            id: attribution
            objectName: "faqAttribution"
            anchors.centerIn: parent
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Art-Net\u2122 is a trademark of its owner; the protocol is used under its published licence."
            textFormat: Text.PlainText
            color: "#88FFFFFF"
            font.pixelSize: 11
            elide: Text.ElideRight
        }
    }
}
