#pragma once
// What a page that opens a scene editor, or the preset page in its create mode, hands the page
// it opens, and how that page answers. The opener makes the request, sets its fields and its
// answer callback, and pushes the route with the request as the page property "request":
//
//   auto* request = new FrameEditorRequest;
//   request->row = row;  request->settings = settings;  request->insertIndex = 3;
//   request->onResult = [](std::optional<TimelineFrameData> saved) { ... };
//   AppNavigator::instance()->push("create-color-frame", Kelvora::pageUrl(...),
//                                  RouteKind::slideUp, {{"request",
//                                  QVariant::fromValue(request)}});
//
// The opened page adopts the request (it parents it to its own state) and calls finish() once,
// with the saved value or with nothing. A request that goes away unanswered (the page was closed
// by a swipe, or never adopted it) answers nothing then, so an opener always hears back exactly
// once.

#include "Models/Data/effect_preset.h"
#include "Models/Data/show.h"
#include "Models/Data/timeline_item.h"
#include "Models/Data/timeline_row.h"

#include <QObject>
#include <functional>
#include <optional>
#include <utility>

namespace kl {

template <typename T> class EditorAnswer {
public:
    std::function<void(std::optional<T>)> onResult;

    void finish(std::optional<T> value) {
        if (_answered) return;
        _answered = true;
        if (auto f = std::exchange(onResult, nullptr)) f(std::move(value));
    }
    bool answered() const { return _answered; }

protected:
    void finishUnanswered() { finish(std::nullopt); }

private:
    bool _answered = false;
};

// A scene editor's page ("create-…-frame", "edit-<effect type>-frame", "edit-preset").
class FrameEditorRequest : public QObject, public EditorAnswer<TimelineFrameData> {
    Q_OBJECT
public:
    explicit FrameEditorRequest(QObject* parent = nullptr) : QObject(parent) {}
    ~FrameEditorRequest() override { finishUnanswered(); }

    int showId = 0;
    // The row the scene belongs to (its fixtures are the ones the editor drives); none in
    // preset mode, where `fixtures` holds the fixtures of the show's patch.
    RowPtr row;
    std::vector<FixturePtr> fixtures;
    ShowConfig settings;
    // Where a created frame goes in the row (the frame sheet inserts it there).
    int insertIndex = 0;
    // The frame being edited; none for a new frame and in preset mode.
    FramePtr frame;
    // The preset being edited (preset mode, route "edit-preset"); the answer is not used.
    EffectPresetPtr existingBlock;
    // The fade editor: whether the sheet's frame was a placeholder.
    bool fromPlaceholder = false;
    // The sheet belongs to a sequence being edited (the sequence editor's own rows).
    bool inSequence = false;
};

// The preset category page in its create mode ("create-preset"): the answer is the stored
// preset, its id set to the new local id, or nothing when the user cancelled.
class PresetCreateRequest : public QObject, public EditorAnswer<EffectPresetPtr> {
    Q_OBJECT
public:
    explicit PresetCreateRequest(QObject* parent = nullptr) : QObject(parent) {}
    ~PresetCreateRequest() override { finishUnanswered(); }

    QString nameText;
    QString holdTimeText;
    QString defaultName;
    std::optional<int> sourceFrameId;
    // Builds the preset from the editor's current values: (category, name, hold time in ms,
    // 0 when the page's "Set Frame Time?" switch is off).
    std::function<EffectPresetPtr(const QString& category, const QString& name, int holdMs)>
        createPreset;
};

} // namespace kl
