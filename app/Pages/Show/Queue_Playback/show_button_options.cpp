/*
 * Keeps a copy of one show button for the sheet's getters to read, and replaces it only when a
 * save comes back with the stored button. The setters each wrap one choice in a ShowItemUpdate and
 * go through save, which hands it to the page. Two dialogs hang off this state: _categoryOpen
 * marks one as open, and a non-null _style is the other. Paths that close the sheet first copy
 * what they still need, since the close callback may end this object.
 */
#include "Pages/Show/Queue_Playback/show_button_options.h"

#include "Pages/Show/Queue_Playback/queue_playback.h"
#include "Pages/Show/Show_Queue/style_picker.h"

namespace kl {

ShowButtonOptionsState::ShowButtonOptionsState(QueuePlaybackState* page,
                                               QueuePlaybackPanelItem button, int frameTimeMs,
                                               ShowButtonOptionsServices services, QObject* parent)
    : QObject(parent), _page(page), _button(std::move(button)), _frameTimeMs(frameTimeMs),
      _s(std::move(services)) {}

ShowButtonOptionsState::~ShowButtonOptionsState() = default;

QString ShowButtonOptionsState::playMode() const {
    return showbutton::playModeOf(_button.iconData);
}

// No stored step length gives empty text, not "0"; a stored 250 gives "250".
QString ShowButtonOptionsState::stepText() const {
    return _button.iconData.stepMs ? QString::number(*_button.iconData.stepMs) : QString();
}

QString ShowButtonOptionsState::playbackSubtitle() const {
    return showbutton::playbackSubtitle(playMode());
}

QString ShowButtonOptionsState::endSubtitle() const {
    return showbutton::endSubtitle(endHold());
}

QString ShowButtonOptionsState::stepSubtitle() const {
    return showbutton::stepSubtitle(stepJump());
}

QString ShowButtonOptionsState::lengthSubtitle() const {
    return showbutton::lengthSubtitle(_frameTimeMs);
}

QStringList ShowButtonOptionsState::categories() const {
    QStringList out;
    if (_page)
        for (const auto& c : _page->displayCategoryNames())
            out << c;
    return out;
}

// The write is asynchronous: _button keeps its old values until the result arrives, and an empty
// result changes nothing and emits nothing.
void ShowButtonOptionsState::save(const ShowItemUpdate& update) {
    if (!_page) return;
    // Turns null if this object is destroyed while the write is pending, so the continuation can
    // tell before touching members.
    QPointer<ShowButtonOptionsState> self = this;
    _guard.on(_page->updateShowItem(_button, update))
        .then([self](const std::optional<QueuePlaybackPanelItem>& saved) {
            if (!self || !saved) return;
            self->_button = *saved;
            emit self->changed();
        });
}

void ShowButtonOptionsState::submitName(const QString& text) {
    const QString name = text.trimmed();
    if (name.isEmpty() || name == _button.name) return;
    save(ShowItemUpdate{.name = name});
}

void ShowButtonOptionsState::setPlayMode(const QString& mode) {
    save(ShowItemUpdate{.playMode = mode});
}

void ShowButtonOptionsState::setEndHold(bool hold) {
    save(ShowItemUpdate{.endHold = hold});
}

void ShowButtonOptionsState::setStepJump(bool jump) {
    save(ShowItemUpdate{.stepJump = jump});
}

void ShowButtonOptionsState::submitStepLength(const QString& text) {
    // stepMsSet tells an update that clears the step length (empty stepMs) from one that leaves it
    // alone.
    save(ShowItemUpdate{.stepMs = showbutton::parseStepLength(text), .stepMsSet = true});
}

void ShowButtonOptionsState::changeShow() {
    const int id = _button.id;
    // Copied to a local, like the id, because _s may be gone once close has run.
    auto change = _s.changeShow;
    if (_s.close) _s.close();
    if (change) change(id);
}

void ShowButtonOptionsState::openCategory() {
    if (_categoryOpen) return;
    _categoryOpen = true;
    emit changed();
}

void ShowButtonOptionsState::cancelCategory() {
    if (!_categoryOpen) return;
    _categoryOpen = false;
    emit changed();
}

void ShowButtonOptionsState::saveCategory(const QString& text) {
    // Closing comes first, so the dialog goes away even when the text is blank or unchanged and
    // nothing is saved.
    cancelCategory();
    const QString category = text.trimmed();
    if (category.isEmpty() || category == _button.category) return;
    save(ShowItemUpdate{.category = category});
}

void ShowButtonOptionsState::openStyle() {
    if (_style) return;
    _style = std::make_unique<TileStylePickerState>(_button.iconData, _button.name, true);
    emit changed();
}

void ShowButtonOptionsState::cancelStyle() {
    if (!_style) return;
    // The dialog's view still holds the state until this turn ends.
    _style.release()->deleteLater();
    // release() has already emptied _style, so bindings rereading style() get null before the
    // picker is deleted.
    emit changed();
}

void ShowButtonOptionsState::saveStyle() {
    if (!_style) return;
    // The look is taken before cancelStyle, which gives up the picker it comes from.
    const EffectsPanelUIData look = _style->result();
    cancelStyle();
    save(ShowItemUpdate{.iconData = look});
}

void ShowButtonOptionsState::deleteButton() {
    // Set before closing, so that a closing() call made while the sheet goes down does not save a
    // name for a button about to be removed.
    _deleted = true;
    const int id = _button.id;
    QPointer<QueuePlaybackState> page = _page;
    if (_s.close) _s.close();
    if (page) page->removeItem(id);
}

void ShowButtonOptionsState::closing(const QString& nameText) {
    if (!_deleted) submitName(nameText);
}

} // namespace kl
