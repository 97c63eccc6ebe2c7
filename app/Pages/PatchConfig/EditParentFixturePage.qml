// The library fixture's own page (route "edit-parent-fixture"): its name, its manufacturer
// with suggestions from the stored brands, its profiles, "Update!" and the delete button that
// retires it from the library. Everything comes from its EditParentFixtureState; pushed by
// route name alone, the page builds that state from fixtureId.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../Profiles"
import "../../Views"

Rectangle {
    id: page
    objectName: "editParentFixturePage"
    property var pageState: null
    property int fixtureId: 0
    property QtObject resultTarget: null
    color: KLColors.darkerBlackBackground
    Material.theme: Material.Dark
    Material.accent: KLColors.purple

    Component.onCompleted: {
        if (!pageState)
            pageState = PatchConfigPages.editParentState(fixtureId, resultTarget);
        pageState.attachTo(page);
        Qt.callLater(() => page.pageState.start());
    }

    Loader {
        anchors.fill: parent
        active: page.pageState !== null
        sourceComponent: content
    }

    Component {
        id: content
        ColumnLayout {
            id: column
            readonly property var st: page.pageState
            readonly property bool ready: st.status === "loaded"
            spacing: 0
            ToolBar {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.max(56, title.implicitHeight + 12)
                background: Rectangle {
                    color: KLColors.purple
                }
                RowLayout {
                    anchors.fill: parent
                    ToolButton {
                        objectName: "backButton"
                        text: "\u2190"
                        font.pixelSize: 24
                        enabled: !column.st.saving
                        onClicked: column.st.leave()
                    }
                    Label {
                        id: title
                        objectName: "title"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: column.st.title
                        font.pixelSize: 20
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    ToolButton {
                        objectName: "deleteButton"
                        text: "Delete"
                        font.capitalization: Font.MixedCase
                        visible: column.ready
                        enabled: !column.st.saving
                        onClicked: column.st.requestDelete()
                    }
                    Item {
                        visible: !column.ready
                        width: 48
                    }
                }
            }

            // Loading, a failed read or a missing fixture.
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: !column.ready
                BusyIndicator {
                    anchors.centerIn: parent
                    visible: column.st.status === "loading"
                    running: visible
                }
                Label {
                    objectName: "message"
                    anchors.centerIn: parent
                    width: parent.width - 40
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    visible: text.length > 0
                    text: column.st.message
                    font.pixelSize: 18
                }
            }

            Flickable {
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: column.ready
                contentHeight: body.implicitHeight + 40
                clip: true
                MouseArea {
                    // A tap outside the fields takes the keyboard focus away.
                    anchors.fill: parent
                    onClicked: {
                        column.st.closeSuggestions();
                        page.forceActiveFocus();
                    }
                }
                ColumnLayout {
                    id: body
                    width: Math.min(parent.width, 900)
                    x: (parent.width - width) / 2
                    spacing: 0
                    FormCard {
                        id: card
                        Layout.fillWidth: true
                        title: "General Info"
                        infoText: column.st.infoText
                        Label {
                            text: "Name"
                            color: "#555"
                            font.pixelSize: 13
                        }
                        TextField {
                            objectName: "nameField"
                            background: FieldBackground {}
                            leftPadding: 12
                            Layout.fillWidth: true
                            placeholderText: "Name"
                            color: "black"
                            text: column.st.name
                            onTextEdited: column.st.setName(text)
                            onAccepted: brandField.forceActiveFocus()
                        }
                        Label {
                            objectName: "nameError"
                            visible: text.length > 0
                            text: column.st.nameError
                            color: KLColors.red
                        }
                        Label {
                            text: "Manufacturer"
                            color: "#555"
                            font.pixelSize: 13
                        }
                        TextField {
                            id: brandField
                            objectName: "brandField"
                            background: FieldBackground {}
                            leftPadding: 12
                            Layout.fillWidth: true
                            placeholderText: "Manufacturer"
                            color: "black"
                            text: column.st.brand
                            onTextEdited: column.st.setBrand(text)
                            onActiveFocusChanged: if (activeFocus) column.st.brandFocused()
                            onAccepted: {
                                column.st.closeSuggestions();
                                page.forceActiveFocus();
                            }
                        }
                        // The suggestions open under the field, in the card's flow.
                        Rectangle {
                            objectName: "brandSuggestions"
                            Layout.fillWidth: true
                            Layout.preferredHeight: column.st.suggestionsShown
                                                    ? Math.min(suggestionList.contentHeight, 240) : 0
                            visible: Layout.preferredHeight > 0
                            clip: true
                            color: "#fafafa"
                            border.color: "#e0e0e0"
                            Behavior on Layout.preferredHeight {
                                NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
                            }
                            ListView {
                                id: suggestionList
                                anchors.fill: parent
                                model: column.st.suggestions
                                delegate: ItemDelegate {
                                    background: KLLineBackground { control: suggestion; onLight: true }
                                    id: suggestion
                                    required property string modelData
                                    required property int index
                                    objectName: "brandSuggestion"
                                    width: ListView.view.width
                                    height: 44
                                    contentItem: Label {
                                        text: suggestion.modelData
                                        color: "black"
                                        verticalAlignment: Text.AlignVCenter
                                        elide: Text.ElideRight
                                    }
                                    Rectangle {
                                        anchors.top: parent.top
                                        width: parent.width
                                        height: 1
                                        color: "#bdbdbd"
                                    }
                                    onClicked: column.st.chooseSuggestion(index)
                                }
                            }
                        }
                    }
                    Label {
                        objectName: "profileCount"
                        Layout.leftMargin: 20
                        Layout.topMargin: 4
                        text: column.st.profileCountText
                        color: "white"
                        font.pixelSize: 18
                    }
                    PrimaryButton {
                        objectName: "profilesButton"
                        Layout.margins: 20
                        Layout.preferredWidth: 260
                        text: "Add/Delete Profiles"
                        enabled: !column.st.saving
                        onClicked: column.st.editProfiles()
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 84
                visible: column.ready
                color: KLColors.blackBackground
                PrimaryButton {
                    objectName: "updateButton"
                    anchors.fill: parent
                    anchors.margins: 14
                    text: "Update!"
                    busy: column.st.saving
                    enabled: !column.st.saving
                    onClicked: column.st.save()
                }
            }
        }
    }
}
