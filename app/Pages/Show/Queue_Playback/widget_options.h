#pragma once
// WidgetOptionsState: the options sheet of a colour wheel ("Color Wheel": its name, what it
// "Paints", "Remove from panel") or of a DMX map ("DMX Map": its name, its "Universe",
// "Remove from panel"). Each choice is stored through the page at once; the sheet follows the
// stored item, so a choice the store refuses leaves the sheet as it was (the page says so).
// The sheet's QML binds to it.
//
//   WidgetOptionsState sheet(page, item, close);
//   sheet.chooseTarget("g-3");  sheet.chooseUniverse(2);  sheet.closing(nameText);
//
// UI thread only.
#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/queue_playback_data.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <functional>

namespace kl {

class QueuePlaybackState;

class WidgetOptionsState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool wheel READ wheel CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    // The colour wheel's "Paints": [{label, value}], the chosen value, its subtitle and whether
    // the subtitle warns (nothing paintable).
    Q_PROPERTY(QVariantList targetChoices READ targetChoices NOTIFY changed)
    Q_PROPERTY(QString targetValue READ targetValue NOTIFY changed)
    Q_PROPERTY(QString targetSubtitle READ targetSubtitle NOTIFY changed)
    Q_PROPERTY(bool targetWarns READ targetWarns NOTIFY changed)
    // The DMX map's "Universe": [{label, value}] and the shown universe.
    Q_PROPERTY(QVariantList universeChoices READ universeChoices NOTIFY changed)
    Q_PROPERTY(int universe READ universe NOTIFY changed)

public:
    WidgetOptionsState(QueuePlaybackState* page, QueuePlaybackPanelItem item,
                       std::function<void()> close, QObject* parent = nullptr);
    ~WidgetOptionsState() override;

    const QueuePlaybackPanelItem& item() const { return _item; }
    bool wheel() const { return _item.type == QLatin1String("ColorWheel"); }
    QString title() const;
    QString name() const { return _item.name; }
    QVariantList targetChoices() const;
    // "all", "g-" and a group id, "f-" and a fixture id.
    QString targetValue() const;
    QString targetSubtitle() const;
    bool targetWarns() const;
    QVariantList universeChoices() const;
    int universe() const;

    // A trimmed, non-empty name is saved, changed or not.
    Q_INVOKABLE void submitName(const QString& text);
    Q_INVOKABLE void chooseTarget(const QString& value);
    Q_INVOKABLE void chooseUniverse(int universe);
    // Closes the sheet and removes the item; nothing is saved afterwards.
    Q_INVOKABLE void remove();
    // The sheet closes: a trimmed, non-empty name that differs from the item's is saved.
    Q_INVOKABLE void closing(const QString& nameText);

    // The subtitle of n targets of which p are paintable.
    static QString paintsSubtitle(int targets, int paintable);

signals:
    void changed();

private:
    void save(const QueuePlaybackPanelItem& next);

    QPointer<QueuePlaybackState> _page;
    QueuePlaybackPanelItem _item;
    std::function<void()> _close;
    bool _deleted = false;
    FutureGuard _guard;
};

} // namespace kl
