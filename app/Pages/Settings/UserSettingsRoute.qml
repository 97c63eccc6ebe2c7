// The route "user-settings": the settings page over the application's services.
import QtQuick
import Kelvora 1.0

UserSettingsPage {
    objectName: "userSettingsRoute"
    pageState: UserSettingsState {}
}
