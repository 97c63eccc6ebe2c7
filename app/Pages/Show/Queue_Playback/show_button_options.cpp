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
    const QString m = _button.iconData.playMode;
    if (m == QLatin1String("loop") || m == QLatin1String("bounce") || m == QLatin1String("step"))
        return m;
    return QStringLiteral("once");
}

QString ShowButtonOptionsState::stepText() const {
    return _button.iconData.stepMs ? QString::number(*_button.iconData.stepMs) : QString();
}

QString ShowButtonOptionsState::playbackSubtitle() const {
    const QString m = playMode();
    if (m == QLatin1String("loop")) return QStringLiteral("Restarts when it finishes");
    if (m == QLatin1String("bounce"))
        return QStringLiteral("Plays forward, then backward, and repeats");
    if (m == QLatin1String("step")) return QStringLiteral("Each press advances the show one step");
    return QStringLiteral("Plays through once");
}

QString ShowButtonOptionsState::endSubtitle() const {
    return endHold() ? QStringLiteral("Holds the last look until you tap the button")
                     : QStringLiteral("Blacks out");
}

QString ShowButtonOptionsState::stepSubtitle() const {
    return stepJump() ? QStringLiteral("Jumps straight to the new position")
                      : QStringLiteral("Plays the show's own fades up to it");
}

QString ShowButtonOptionsState::lengthSubtitle() const {
    return QStringLiteral(
               "Milliseconds of show per press. Blank uses the show's frame time (%1 ms).")
        .arg(_frameTimeMs);
}

QStringList ShowButtonOptionsState::categories() const {
    QStringList out;
    if (_page)
        for (const auto& c : _page->displayCategoryNames())
            out << c;
    return out;
}

void ShowButtonOptionsState::save(const ShowItemUpdate& update) {
    if (!_page) return;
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
    bool ok = false;
    const int ms = text.trimmed().toInt(&ok);
    ShowItemUpdate u{.stepMsSet = true};
    if (ok && ms >= 1) u.stepMs = ms;
    save(u);
}

void ShowButtonOptionsState::changeShow() {
    const int id = _button.id;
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
    emit changed();
}

void ShowButtonOptionsState::saveStyle() {
    if (!_style) return;
    const EffectsPanelUIData look = _style->result();
    cancelStyle();
    save(ShowItemUpdate{.iconData = look});
}

void ShowButtonOptionsState::deleteButton() {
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
