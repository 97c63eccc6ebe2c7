#pragma once
// Why nearby Bluetooth nodes cannot be discovered, and how loudly the device list shows it
// (a warning banner in orange, any other in blue).

#include <QString>

namespace kl {

enum class DevicePermissionIssueSeverity { info, warning };

enum class DevicePermissionIssue {
    bluetoothPermissionDenied,
    locationServiceDisabled,
    bluetoothRadioOff
};

// A denied permission or disabled location service needs the user to change a system setting;
// a radio that is off is a plain notice.
inline DevicePermissionIssueSeverity severity(DevicePermissionIssue issue) {
    return issue == DevicePermissionIssue::bluetoothRadioOff
               ? DevicePermissionIssueSeverity::info
               : DevicePermissionIssueSeverity::warning;
}

inline QString toString(DevicePermissionIssueSeverity s) {
    return QStringLiteral("DevicePermissionIssueSeverity.") +
           (s == DevicePermissionIssueSeverity::info ? QStringLiteral("info")
                                                     : QStringLiteral("warning"));
}

inline QString toString(DevicePermissionIssue i) {
    switch (i) {
    case DevicePermissionIssue::bluetoothPermissionDenied:
        return QStringLiteral("DevicePermissionIssue.bluetoothPermissionDenied");
    case DevicePermissionIssue::locationServiceDisabled:
        return QStringLiteral("DevicePermissionIssue.locationServiceDisabled");
    case DevicePermissionIssue::bluetoothRadioOff:
        return QStringLiteral("DevicePermissionIssue.bluetoothRadioOff");
    }
    return {};
}

} // namespace kl
