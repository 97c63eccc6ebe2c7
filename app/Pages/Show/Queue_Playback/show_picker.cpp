/*
 * Builds or relinks show buttons as plain values, and runs the picker that supplies the show for
 * them. The two free functions only return an item; storing it is left to the caller.
 * ShowPickerState watches the show previews of one patch, lists them for the view, and on a pick
 * closes the sheet before passing the chosen preview to the callback.
 */
#include "Pages/Show/Queue_Playback/show_picker.h"

#include <QVariantMap>
#include <algorithm>

namespace kl {

QueuePlaybackPanelItem newShowButton(const ShowPreviewData& show,
                                     const std::vector<QueuePlaybackPanelItemPtr>& panelItems,
                                     const std::vector<QString>& displayCategories) {
    QueuePlaybackPanelItem item;
    item.name = show.name;
    item.type = QStringLiteral("Show");
    item.showId = show.id;
    item.category = displayCategories.empty() ? QStringLiteral("Main") : displayCategories.front();
    // Starting at -1 gives the first button on an empty panel index 0; items at 0 and 4 give 5, so
    // gaps are not filled. Null entries are skipped.
    int highest = -1;
    for (const auto& c : panelItems)
        if (c) highest = std::max(highest, c->orderIndex);
    item.orderIndex = highest + 1;
    // A reference, so the settings below are written straight into the returned item.
    EffectsPanelUIData& s = item.iconData;
    s.colorName = QStringLiteral("cool");
    s.color = EffectsPanelUIData::getColor(s.colorName);
    s.iconName = QStringLiteral("play");
    s.icon = EffectsPanelUIData::getIcon(s.iconName);
    s.inhibit = false;
    s.size = QStringLiteral("large");
    s.playMode = QStringLiteral("once");
    s.loop = false;
    s.endHold = false;
    s.stepJump = true;
    s.stepMs.reset();
    s.universe.reset();
    s.extraKeys = Json::object();
    return item;
}

QueuePlaybackPanelItem relinkedShowButton(const QueuePlaybackPanelItem& button,
                                          const ShowPreviewData& show) {
    QueuePlaybackPanelItem item = button;
    item.name = show.name;
    item.showId = show.id;
    return item;
}

ShowPickerState::ShowPickerState(ProviderContainer& container, int patchId, bool relinking,
                                 Picked picked, std::function<void()> close, QObject* parent)
    : QObject(parent), _previews(container.watch(showPreviewsForPatchProvider(patchId))),
      _relinking(relinking), _picked(std::move(picked)), _close(std::move(close)) {
    // One signal is forwarded for loading, error and list alike, so the view rereads all three on
    // each change.
    connect(_previews.get(), &ShowPreviewsNotifier::changed, this, &ShowPickerState::changed);
}

QVariantList ShowPickerState::shows() const {
    // Sorts a copy, leaving the notifier's own order alone; the stable sort keeps names that
    // differ only in case in that order.
    auto list = _previews->previews();
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    QVariantList out;
    for (const auto& s : list)
        out.push_back(QVariantMap{{"id", s.id}, {"name", s.name}});
    return out;
}

void ShowPickerState::pick(int showId) {
    const auto& list = _previews->previews();
    const auto it = std::find_if(list.begin(), list.end(),
                                 [showId](const ShowPreviewData& s) { return s.id == showId; });
    if (it == list.end()) return;
    // The sheet (and with it this state) may go when it closes.
    const ShowPreviewData show = *it;
    // Calling the member after _close could run a callback already destroyed with this object.
    auto picked = _picked;
    if (_close) _close();
    if (picked) picked(show);
}

} // namespace kl
