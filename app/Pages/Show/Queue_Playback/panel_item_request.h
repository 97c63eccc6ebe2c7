#pragma once
// What the panel page hands the cue editor (route "single-fader-config") and how the
// editor answers. The page makes the request, fills it, sets the answer callback and pushes
// the route with the request as the page property "request":
//
//   auto* request = new PanelItemRequest;
//   request->panelId = 4;  request->patchId = 2;  request->existing = cue;  // none: a new cue
//   request->categories = {"Main", "Wash"};
//   request->onResult = [](std::optional<QueuePlaybackPanelItem> saved) { ... };
//   navigator->push("single-fader-config", Kelvora::pageUrl("single-fader-config"),
//                   RouteKind::slideUp, {{"request", QVariant::fromValue<QObject*>(request)}});
//
// The editor adopts the request (parents it to its own state) and calls finish() once: with
// the built cue (id and order index of the edited cue, 0 for a new one), with a cue whose id
// is kDeleteItemId to ask the page to delete the edited cue, or with nothing (cancelled). A
// request destroyed unanswered answers nothing, so the page always hears back exactly once.
// The editor stores nothing itself; the page stores what comes back. UI thread only.

#include "Models/Data/queue_playback_data.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

namespace kl {

class PanelItemRequest : public QObject {
    Q_OBJECT
public:
    using Result = std::optional<QueuePlaybackPanelItem>;
    using ResultCallback = std::function<void(Result)>;
    // The id of an answer that means "delete the edited cue".
    static constexpr int kDeleteItemId = -1;

    explicit PanelItemRequest(QObject* parent = nullptr) : QObject(parent) {}
    ~PanelItemRequest() override { finish(std::nullopt); }

    int panelId = 0; // the panel's local id
    int patchId = 0; // the patch whose fixtures and groups the editor offers
    // A copy of the cue being edited; none for a new cue.
    std::optional<QueuePlaybackPanelItem> existing;
    // The panel's distinct cue categories, in the order the panel shows them.
    QStringList categories;
    ResultCallback onResult;

    void finish(Result value) {
        if (_answered) return;
        _answered = true;
        if (auto f = std::exchange(onResult, nullptr)) f(std::move(value));
    }
    bool answered() const { return _answered; }

private:
    bool _answered = false;
};

} // namespace kl
