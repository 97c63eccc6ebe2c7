#pragma once
// Page-tracking globals of the shell and the navigator observer that keeps them.
//   appCurrentPage(): the route name of the page on top ("" at start).
//   appOverlayNotifier(): an optional QML item or component shown above the page.
// Both live for the whole run and are also QML singletons ("AppCurrentPage", "AppOverlay").

#include "Controllers/Helpers/route_info.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace kl {

class AppCurrentPage : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY valueChanged)
public:
    explicit AppCurrentPage(QObject* parent = nullptr) : QObject(parent) {}
    QString value() const { return _value; }
    void setValue(const QString& value);

signals:
    void valueChanged(const QString& value);

private:
    QString _value;
};

class AppOverlayNotifier : public QObject {
    Q_OBJECT
    // A QQuickItem or a QQmlComponent, or null for none.
    Q_PROPERTY(QObject* value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY valueChanged)
public:
    explicit AppOverlayNotifier(QObject* parent = nullptr) : QObject(parent) {}
    QObject* value() const { return _value.data(); }
    bool hasValue() const { return !_value.isNull(); }
    void setValue(QObject* value);
    Q_INVOKABLE void clear() { setValue(nullptr); }

signals:
    void valueChanged();

private:
    QPointer<QObject> _value;
};

AppCurrentPage& appCurrentPage();
AppOverlayNotifier& appOverlayNotifier();

// Writes the name of the page route on top into its AppCurrentPage. Dialogs (routes that
// are not page routes) do not count; replacing or removing routes changes nothing.
class PageTracker final : public NavigatorObserver {
public:
    explicit PageTracker(AppCurrentPage& currentPage = appCurrentPage())
        : _currentPage(currentPage) {}
    void didPush(const RouteInfo& route, const RouteInfo* previous) override;
    void didPop(const RouteInfo& route, const RouteInfo* previous) override;
    AppCurrentPage& currentPage() { return _currentPage; }

private:
    AppCurrentPage& _currentPage;
};

} // namespace kl
