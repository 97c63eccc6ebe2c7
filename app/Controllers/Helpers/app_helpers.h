#pragma once
// AppHelpers: the QML-facing helpers of the application shell (singleton "AppHelpers" of
// Kelvora 1.0): loading bar, keyboard focus traversal, idle state of the legacy node, the text
// helpers and toast. The pieces it fronts live in files of their own; this header brings them
// all for the callers that use several.

#include "Controllers/Helpers/animated_list_model.h"
#include "Controllers/Helpers/keyboard_focus.h"
#include "Controllers/Helpers/legacy_node_state.h"
#include "Controllers/Helpers/toast.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>

class QQuickItem;

namespace kl {

class AppHelpers : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUrl loadingBar READ loadingBarUrl CONSTANT)
public:
    explicit AppHelpers(QObject* parent = nullptr) : QObject(parent) {}

    // The centred indeterminate progress indicator (Pages/Common/LoadingBar.qml).
    static QUrl loadingBarUrl() { return QUrl(QStringLiteral("qrc:/Pages/Common/LoadingBar.qml")); }

    Q_INVOKABLE bool checkIdleUIState(int code) const { return kl::checkIdleUIState(code); }
    Q_INVOKABLE void nextEditableTextFocus(QQuickItem* context) const {
        kl::nextEditableTextFocus(context);
    }
    Q_INVOKABLE QString millisecondsToNiceString(qint64 ms) const;
    Q_INVOKABLE QString removeZeros(const QString& text) const;
    Q_INVOKABLE void toast(const QString& text, const QColor& color = QColor(Qt::black),
                           int durationMs = 3000, bool override = false) const;
    // Show-player check of the legacy node (see StoreHelpers).
    Q_INVOKABLE bool isShowFileIsPlaying(QObject* context, const QString& mac) const;
    Q_INVOKABLE bool checkIfShowFileIsPlaying(QObject* context, const QString& mac,
                                              const QColor& color) const;
};

} // namespace kl
