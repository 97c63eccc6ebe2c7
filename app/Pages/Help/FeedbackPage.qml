// Sends a free-text message to the makers (FeedbackPageState stores it in the cloud).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0
import "../Home"

Rectangle {
    id: page
    objectName: "feedbackPage"
    color: KLColors.darkerBlackBackground
    Material.theme: Material.Dark
    Material.accent: "white"

    property FeedbackPageState pageState: FeedbackPageState {}

    PageHeader {
        id: header
        width: parent.width
        title: "Feedback"
        onBack: KLNavigation.pop()
    }
    Flickable {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: form.height + 48
        clip: true
        Column {
            id: form
            x: 24
            y: 24
            width: Math.min(page.width - 48, 720)
            spacing: 16
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: "Have a feature idea? Running into an issue? We really appreciate any and all feedback!"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 18
            }
            TextArea {
                id: field
                objectName: "feedbackField"
                width: parent.width
                height: 6 * 26 + 24
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                placeholderText: "Type your feedback here..."
                color: "white"
                font.pixelSize: 17
                text: page.pageState.message
                onTextChanged: page.pageState.message = text
                background: Rectangle {
                    color: KLColors.blackBackground
                    radius: 8
                }
            }
            Text {
                objectName: "feedbackError"
                visible: text.length > 0
                text: page.pageState.error
                textFormat: Text.PlainText
                color: KLColors.red
                font.pixelSize: 14
            }
            Row {
                anchors.right: parent.right
                spacing: 12
                Button {
                    objectName: "feedbackCancel"
                    text: "Cancel"
                    flat: true
                    enabled: !page.pageState.sending
                    onClicked: KLNavigation.pop()
                }
                Button {
                    objectName: "feedbackSend"
                    enabled: !page.pageState.sending
                    width: 120
                    height: 48
                    background: Rectangle {
                        radius: 6
                        color: parent.enabled ? KLColors.orange : KLColors.darkGrey
                    }
                    contentItem: Item {
                        Row {
                            anchors.centerIn: parent
                            spacing: 8
                            visible: !page.pageState.sending
                            Text {
                                text: "Send"
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: 17
                                font.weight: Font.DemiBold
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            HomeIcon {
                                name: "send"
                                size: 20
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        BusyIndicator {
                            anchors.centerIn: parent
                            visible: page.pageState.sending
                            running: visible
                            width: 28
                            height: 28
                            Material.accent: "white"
                        }
                    }
                    onClicked: page.pageState.submit()
                }
            }
        }
    }
}
