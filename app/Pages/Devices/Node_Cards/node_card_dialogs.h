#pragma once
// The dialogs of the node cards as QML draws them (ConfigurationPage.qml shows them over its
// cards): a loading dialog the user cannot dismiss, and an information dialog with one
// "Continue" button. Cards reach it as their ConfigRequestDialogs. UI thread only.

#include "Controllers/Network/requests/artnet_config_request_helper.h"

#include <QObject>

namespace kl {

class NodeCardDialogs : public QObject, public ConfigRequestDialogs {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString loadingTitle READ loadingTitle NOTIFY changed)
    Q_PROPERTY(QString loadingMessage READ loadingMessage NOTIFY changed)
    Q_PROPERTY(bool info READ info NOTIFY changed)
    Q_PROPERTY(QString infoTitle READ infoTitle NOTIFY changed)
    Q_PROPERTY(QString infoMessage READ infoMessage NOTIFY changed)
public:
    using QObject::QObject;

    void showLoading(const QString& title, const QString& message, const QColor&) override {
        _loading = true;
        _loadingTitle = title;
        _loadingMessage = message;
        emit changed();
    }
    void closeLoading() override {
        _loading = false;
        emit changed();
    }
    void showInfo(const QString& message, const QString& title, const QColor&) override {
        _info = true;
        _infoTitle = title;
        _infoMessage = message;
        emit changed();
    }
    Q_INVOKABLE void closeInfo() {
        _info = false;
        emit changed();
    }

    bool loading() const { return _loading; }
    QString loadingTitle() const { return _loadingTitle; }
    QString loadingMessage() const { return _loadingMessage; }
    bool info() const { return _info; }
    QString infoTitle() const { return _infoTitle; }
    QString infoMessage() const { return _infoMessage; }

signals:
    void changed();

private:
    bool _loading = false;
    QString _loadingTitle, _loadingMessage;
    bool _info = false;
    QString _infoTitle, _infoMessage;
};

// The heading above one port's cards on the Protocols tab.
class PortHeadingState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(bool divider READ divider CONSTANT)
public:
    PortHeadingState(QString text, bool divider, QObject* parent)
        : QObject(parent), _text(std::move(text)), _divider(divider) {}
    QString text() const { return _text; }
    bool divider() const { return _divider; }

private:
    QString _text;
    bool _divider;
};

} // namespace kl
