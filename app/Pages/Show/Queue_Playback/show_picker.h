#pragma once
// ShowPickerState: the "Pick a Show" sheet of a queue playback panel, listing the shows of the
// panel's patch as the show table changes. Picking a row closes the sheet and hands the show on:
// the panel makes a new show button from it, or links an existing button to it.
//
//   ShowPickerState picker(container, patchId, [](const ShowPreviewData& s) { ... }, close);
//   picker.pick(showId);
//
// UI thread only.
#include "Models/Data/effects_panel_ui_data.h"
#include "Models/Data/queue_playback_data.h"
#include "Models/Data/show.h"
#include "Providers/core/state_container.h"
#include "Providers/views/show_providers.h"

#include <QObject>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

namespace kl {

// A new show button for `show` on a panel: the first of the display categories (or "Main"),
// one order index past the panel's highest, once through, no end hold, jumping steps.
QueuePlaybackPanelItem newShowButton(const ShowPreviewData& show,
                                     const std::vector<QueuePlaybackPanelItemPtr>& panelItems,
                                     const std::vector<QString>& displayCategories);
// `button` linked to `show`: the show's id and name, everything else kept.
QueuePlaybackPanelItem relinkedShowButton(const QueuePlaybackPanelItem& button,
                                          const ShowPreviewData& show);

class ShowPickerState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    // [{id, name}] sorted by name, ignoring case.
    Q_PROPERTY(QVariantList shows READ shows NOTIFY changed)
    // Whether a button is being relinked rather than made.
    Q_PROPERTY(bool relinking READ relinking CONSTANT)
public:
    using Picked = std::function<void(const ShowPreviewData&)>;
    ShowPickerState(ProviderContainer& container, int patchId, bool relinking, Picked picked,
                    std::function<void()> close, QObject* parent = nullptr);

    bool loading() const { return _previews->loading(); }
    bool hasError() const { return _previews->hasError(); }
    QVariantList shows() const;
    bool relinking() const { return _relinking; }
    // Closes the sheet first, then hands the show on; an id that is not listed does nothing.
    Q_INVOKABLE void pick(int showId);

signals:
    void changed();

private:
    Watch<ShowPreviewsNotifier> _previews;
    bool _relinking;
    Picked _picked;
    std::function<void()> _close;
};

} // namespace kl
