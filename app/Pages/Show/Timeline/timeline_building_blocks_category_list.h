#pragma once
// TimelinePresetsCategoryList: the page "All Categories", a searchable list of the preset
// categories. In selection mode (route "select-preset-category", a PresetCategoryRequest)
// choosing a category records its last use and answers with it. In save mode (route
// "create-preset", a scene editor's PresetCreateRequest) the form "New Preset" below the list
// stores the editor's look as a new preset and answers with it; choosing a category fills the
// form's category field.
//
// The page adopts its request (answered once, with nothing when the page closes without a
// result). The form is checked only when saving. UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Providers/core/state_container.h"
#include "Providers/views/effect_preset_category_providers.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <functional>

namespace kl {

class PresetCreateRequest;
class PresetCategoryRequest;

class TimelinePresetsCategoryListState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool saveMode READ saveMode CONSTANT)
    // {name, subtitle}
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // The spinner while the categories load; once they have, an empty list says why it is
    // empty (emptyText).
    Q_PROPERTY(bool showProgress READ showProgress NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    Q_PROPERTY(QString presetName READ presetName WRITE setPresetName NOTIFY changed)
    Q_PROPERTY(QString frameTime READ frameTime WRITE setFrameTime NOTIFY changed)
    Q_PROPERTY(QString categoryName READ categoryName WRITE setCategoryName NOTIFY changed)
    Q_PROPERTY(bool setFrameTimeOn READ setFrameTimeOn WRITE setSetFrameTimeOn NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString categoryError READ categoryError NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
public:
    // `request`: a PresetCreateRequest (save mode) or a PresetCategoryRequest (selection
    // mode); the state adopts it. `close` removes the page.
    TimelinePresetsCategoryListState(ProviderContainer& container, QObject* request,
                                     std::function<void()> close, QObject* parent = nullptr);
    ~TimelinePresetsCategoryListState() override;

    bool saveMode() const { return _create != nullptr; }
    QVariantList rows() const;
    bool showProgress() const;
    // "No presets yet", that nothing matches the search, or that the presets could not be read.
    QString emptyText() const;
    QString searchText() const { return _search; }
    void setSearchText(const QString& text);
    QString presetName() const { return _presetName; }
    void setPresetName(const QString& t);
    QString frameTime() const { return _frameTime; }
    void setFrameTime(const QString& t);
    QString categoryName() const { return _category; }
    void setCategoryName(const QString& t);
    bool setFrameTimeOn() const { return _setFrameTime; }
    void setSetFrameTimeOn(bool on);
    QString nameError() const { return _nameError; }
    QString categoryError() const { return _categoryError; }
    bool saving() const { return _saving; }

    Q_INVOKABLE void selectCategory(const QString& name);
    // Checks the form and stores the preset; the page closes with it once stored.
    Q_INVOKABLE void save();
    // The close button: no result.
    Q_INVOKABLE void cancel();

    // Categories whose name, or one of whose presets' names, holds the text (ignoring case).
    static std::vector<PresetCategoryPtr> search(const std::vector<PresetCategoryPtr>& all,
                                                 const QString& text);

signals:
    void changed();

private:
    void takeCategories();
    bool validate();

    ProviderContainer& _container;
    QPointer<PresetCreateRequest> _create;
    QPointer<PresetCategoryRequest> _select;
    std::function<void()> _close;
    Watch<EffectPresetCategoryListNotifier> _list;
    std::vector<PresetCategoryPtr> _categories;
    std::vector<PresetCategoryPtr> _filtered;
    bool _loaded = false; // the categories have been read once
    QString _search, _presetName, _frameTime, _category;
    bool _setFrameTime = false;
    QString _nameError, _categoryError;
    bool _saving = false;
    FutureGuard _guard;
};

} // namespace kl
