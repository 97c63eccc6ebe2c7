#pragma once
// Page-tracking globals of the shell and the navigator observer that keeps them.
//   appCurrentPage(): the route name of the page on top ("" at start).
//   appOverlayNotifier(): an optional QML item or component shown above the page.
// Both live for the whole run and are also QML singletons ("AppCurrentPage", "AppOverlay").

#include "Controllers/Helpers/route_info.h"

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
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
    // The value as a component to instantiate, or as an item to show (null otherwise).
    Q_PROPERTY(QQmlComponent* component READ component NOTIFY valueChanged)
    Q_PROPERTY(QQuickItem* item READ item NOTIFY valueChanged)
public:
    explicit AppOverlayNotifier(QObject* parent = nullptr) : QObject(parent) {}
    QObject* value() const { return _value.data(); }
    bool hasValue() const { return !_value.isNull(); }
    QQmlComponent* component() const { return qobject_cast<QQmlComponent*>(_value.data()); }
    QQuickItem* item() const { return qobject_cast<QQuickItem*>(_value.data()); }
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
// are not page routes) do not count; a page route that replaces the top route counts.
class PageTracker final : public NavigatorObserver {
public:
    explicit PageTracker(AppCurrentPage& currentPage = appCurrentPage())
        : _currentPage(currentPage) {}
    void didPush(const RouteInfo& route, const RouteInfo* previous) override;
    void didPop(const RouteInfo& route, const RouteInfo* previous) override;
    void didReplace(const RouteInfo& route, const RouteInfo* old) override;
    AppCurrentPage& currentPage() { return _currentPage; }

private:
    AppCurrentPage& _currentPage;
};

} // namespace kl
