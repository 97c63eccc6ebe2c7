#pragma once
// TimelinePresets: the strip of the timeline page that offers the user's presets as cards to
// drag onto the rows, while drag-and-drop mode is on. Its bar holds the search button (the
// category page, route "select-preset-category") and one chip per category, most recently
// chosen first; below lie the cards of the selected category. A tap on a card opens the
// preset's sheet (Edit, Clone, Delete) unless the preset is a "System" one.
//
// The selected category is held by name (every rebuild of the categories makes new objects).
// Dropping a card on a row inserts a scene built from the preset (see TimelinePageState).
//
// Also PresetCategoryRequest: what the strip hands the category page in selection mode, and
// how the page answers (the chosen category's name). UI thread only.

#include "Models/Data/effect_preset.h"
#include "Models/Data/show.h"
#include "Pages/Show/editor_requests.h"
#include "Providers/core/state_container.h"

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <functional>

namespace kl {

class EffectPresetCategoryListNotifier;
class EffectPresetActionsNotifier;
class TimelineEditorNotifier;
class TimelineFlagNotifier;

// The category page in selection mode ("select-preset-category"): the answer is the chosen
// category's name, or nothing when the page was closed.
class PresetCategoryRequest : public QObject, public EditorAnswer<QString> {
    Q_OBJECT
public:
    explicit PresetCategoryRequest(QObject* parent = nullptr) : QObject(parent) {}
    ~PresetCategoryRequest() override { finishUnanswered(); }
};

struct TimelinePresetsServices {
    std::function<bool(const QString& route)> routeExists;
    // Pushes the route with the request as its "request" property (the page adopts it).
    std::function<void(const QString& route, QObject* request)> pushRequest;
    std::function<void(const QString& text, const QColor& color)> toast;
};

// A card's border: the hue of its "color" update (with "brightness" / 100 as lightness, 0.5
// without) unless the effect is a fade; else `fallback`.
QColor presetBorderColor(const EffectPreset& preset, const QColor& fallback);
// Cards are a fifth of the screen's width, 72 to 150 px.
double presetCardSize(double screenWidth);

class TimelinePresetsState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    // {name, label, count, selected}
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    // {id, name, borderColor, shared, system, canEdit}
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(QString selectedName READ selectedName NOTIFY changed)
    Q_PROPERTY(double cardSize READ cardSize NOTIFY changed)
public:
    // Show id 0: the strip of the sequence editor's timeline, which has no stored show; the
    // preset editor then takes its settings from `show` (the sequence being edited).
    TimelinePresetsState(ProviderContainer& container, int showId, TimelinePresetsServices services,
                         QObject* parent = nullptr, std::function<ShowPtr()> show = {});
    ~TimelinePresetsState() override;

    bool shown() const;
    QVariantList chips() const;
    QVariantList cards() const;
    QString selectedName() const { return _selected; }
    double cardSize() const { return _cardSize; }

    // Once, after the first frame.
    Q_INVOKABLE void setScreenWidth(double width);
    Q_INVOKABLE void selectChip(const QString& name);
    Q_INVOKABLE void openSearch();
    // Whether a tap on the card opens its sheet.
    Q_INVOKABLE bool opensSheet(int presetId) const;
    Q_INVOKABLE QString presetName(int presetId) const;
    Q_INVOKABLE bool canEdit(int presetId) const;
    Q_INVOKABLE void edit(int presetId);
    Q_INVOKABLE void clone(int presetId);
    Q_INVOKABLE void remove(int presetId);

    EffectPresetPtr preset(int presetId) const;
    // The scene a drag of the card carries, with the show's default scene length.
    FramePtr payload(int presetId) const;

signals:
    void changed();

private:
    void onCategories();

    ProviderContainer& _container;
    int _showId;
    TimelinePresetsServices _s;
    Watch<EffectPresetCategoryListNotifier> _categories;
    Watch<TimelineFlagNotifier> _dragMode;
    Watch<TimelineEditorNotifier> _editor; // none for show id 0
    std::function<ShowPtr()> _show;
    QString _selected = QStringLiteral("Loading");
    double _cardSize = 72;
    bool _sized = false;
};

} // namespace kl
