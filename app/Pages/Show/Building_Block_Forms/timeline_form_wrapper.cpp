#include "Pages/Show/Building_Block_Forms/timeline_form_wrapper.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/toast.h"
#include "Pages/Root/kelvora_app.h"
#include "Pages/Show/single_show_page.h"
#include "Providers/actions/effect_preset_actions.h"
#include "Providers/actions/show_action_providers.h"
#include "Providers/core/state_container.h"
#include "Views/Decorations/kl_colors.h"
#include "Views/Widgets/kl_dialogs.h"
#include "Views/Widgets/number_pad.h"

#include <QLocale>
#include <QPointer>
#include <cmath>

namespace kl {

QString holdSecondsText(double seconds) {
    QString text = QString::number(seconds, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return text;
}

int holdMsFromSeconds(double seconds) {
    const double ms = seconds * 1000.0;
    if (!std::isfinite(ms)) return 0;
    return static_cast<int>(std::clamp(ms, -2.0e9, 2.0e9));
}

namespace {
const QString kNo = QStringLiteral("No");

// The hold text as seconds; none when it does not read as a number.
std::optional<double> readSeconds(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}
} // namespace

TimelineFormServices defaultTimelineFormServices(ProviderContainer& container,
                                                 FrameEditorRequest* request) {
    TimelineFormServices s;
    s.toast = [](const QString& text) { toast(text, {.color = KLColors::blue}); };
    QPointer<FrameEditorRequest> req(request);
    s.close = [req](std::optional<TimelineFrameData> frame) {
        if (req) req->finish(std::move(frame));
        if (auto* nav = AppNavigator::instance()) nav->pop();
    };
    s.ask = [](FormQuestion q) {
        auto holder = std::make_shared<QPointer<KLDialogController>>();
        ActionDialogOptions o;
        o.closeLabel = q.noLabel;
        o.onCancel = q.onNo;
        o.overrideStoreAction = [holder, yes = q.onYes] {
            QPointer<KLDialogController> c = *holder;
            if (yes && !yes()) return;
            if (c) c->close();
        };
        *holder = KLDialogs::showActionDialog(nullptr, q.yesLabel, KLColors::blue, q.message,
                                              q.title, std::move(o));
    };
    s.openHoldPad = [](double seconds, std::function<void(double)> apply) {
        NumberPadBottomDrawer pad(std::move(apply), QStringLiteral("Set Frame Time"), seconds);
        pad.isDouble = true;
        showNumberPad(nullptr, std::move(pad));
    };
    s.openCreatePreset = [](PresetCreateRequest* r) {
        auto* nav = AppNavigator::instance();
        const QUrl url = Kelvora::pageUrl(QStringLiteral("create-preset"));
        if (!nav || url.isEmpty()) return false;
        r->setParent(nav);
        nav->push(QStringLiteral("create-preset"), url, RouteKind::slideUp,
                  {{QStringLiteral("request"), QVariant::fromValue<QObject*>(r)}});
        return true;
    };
    s.createPresetAvailable = [] {
        return !Kelvora::pageUrl(QStringLiteral("create-preset")).isEmpty();
    };
    ProviderContainer* c = &container;
    s.upsertPreset = [c](const EffectPreset& preset) -> QFuture<void> {
        return c->read(effectPresetActionsProvider)
            ->upsertPresetFromDomain(preset)
            .then([](const EffectPresetSnapshot&) {});
    };
    return s;
}

TimelineFormWrapperState::TimelineFormWrapperState(TimelineFormConfig config,
                                                   TimelineFormServices services, QObject* parent)
    : QObject(parent), _config(std::move(config)), _s(std::move(services)) {
    const auto& f = _config.frame;
    if (f)
        _name = f->name.isEmpty() ? _config.defaultName : f->name;
    else if (_config.existingBlock && !_config.existingBlock->name.isEmpty())
        _name = _config.existingBlock->name;
    else
        _name = _config.defaultName;
    // The preset's own length is not used: a preset is edited at the show's frame time.
    setHoldFromMs(f ? (f->duration > 0 ? f->duration : 1000) : _config.defaultFrameTimeMs);
    if (_config.holdTimeMs) setHoldFromMs(*_config.holdTimeMs);
}

TimelineFormWrapperState::~TimelineFormWrapperState() = default;

QString TimelineFormWrapperState::mode() const {
    if (presetMode()) return QStringLiteral("preset");
    return _config.frame ? QStringLiteral("frame") : QStringLiteral("new");
}

void TimelineFormWrapperState::setNameText(const QString& text) {
    if (text == _name) return;
    _name = text;
    if (!_nameError.isEmpty() && !_name.isEmpty()) _nameError.clear();
    emit changed();
}

QString TimelineFormWrapperState::presetIcon() const {
    return _savedAsPreset ? QStringLiteral("preset-selected") : QStringLiteral("preset");
}

QString TimelineFormWrapperState::presetGlyph() const {
    return timelineIconGlyph(presetIcon());
}

void TimelineFormWrapperState::setBodyEdited(bool edited) {
    if (edited == _bodyEdited) return;
    _bodyEdited = edited;
    emit changed();
}

void TimelineFormWrapperState::setHoldTimeMs(std::optional<int> ms) {
    if (!ms || ms == _config.holdTimeMs) {
        _config.holdTimeMs = ms;
        return;
    }
    _config.holdTimeMs = ms;
    setHoldFromMs(*ms);
    emit changed();
}

void TimelineFormWrapperState::setHoldFromMs(int ms) {
    _hold = holdSecondsText(ms / 1000.0);
}

void TimelineFormWrapperState::nameTapped() {
    if (_edited) return;
    _edited = true;
    emit changed();
}

void TimelineFormWrapperState::holdTapped() {
    if (!_s.openHoldPad) return;
    QPointer<TimelineFormWrapperState> self(this);
    _s.openHoldPad(readSeconds(_hold).value_or(1.0), [self](double v) {
        if (self) self->applyHold(v);
    });
}

void TimelineFormWrapperState::applyHold(double seconds) {
    _hold = holdSecondsText(seconds);
    if (_holdError == kNo && seconds > 0) _holdError.clear();
    if (_config.onHoldTimeChanged) _config.onHoldTimeChanged(holdMsFromSeconds(seconds));
    _edited = true;
    emit changed();
}

bool TimelineFormWrapperState::validate() {
    _nameError = _name.isEmpty() ? kNo : QString();
    const auto s = readSeconds(_hold);
    _holdError = s && *s > 0 ? QString() : kNo;
    emit changed();
    return _nameError.isEmpty() && _holdError.isEmpty();
}

int TimelineFormWrapperState::holdMs(double fallbackSeconds) const {
    return holdMsFromSeconds(readSeconds(_hold).value_or(fallbackSeconds));
}

FramePtr TimelineFormWrapperState::buildFrame() {
    if (!_config.createTimelineItem) return nullptr;
    FramePtr frame = _config.createTimelineItem(_name, holdMs());
    if (!frame) return nullptr;
    if (frame->errorMessage) {
        if (_s.toast) _s.toast(*frame->errorMessage);
        return nullptr;
    }
    linkNewFrameToCreatedPreset(*frame);
    return frame;
}

// A preset made here is linked to the scene it was made from: a new scene is placed with
// the link, and an edited one was linked in the store when the preset was stored, so the
// saved frame carries the link too; without it, saving would undo the link just stored.
void TimelineFormWrapperState::linkNewFrameToCreatedPreset(TimelineFrameData& frame) const {
    if (_createdPresetId && !frame.sourcePresetId) frame.sourcePresetId = _createdPresetId;
}

// Once a preset was made here, the scene is linked to that one, not to the preset it was
// placed from: there is nothing left to detach from.
bool TimelineFormWrapperState::needsDetachQuestion() const {
    return _config.frame && _config.frame->sourcePresetId.has_value() && !_createdPresetId;
}

void TimelineFormWrapperState::confirmDetach(std::function<void()> then) {
    if (!needsDetachQuestion() || !_s.ask) {
        then();
        return;
    }
    QPointer<TimelineFormWrapperState> self(this);
    FormQuestion q;
    q.title = QStringLiteral("Detach from preset?");
    q.message = QStringLiteral(
        "This frame was placed from a preset. Saving your changes detaches it \u2014 future "
        "edits to the preset will no longer update this frame.");
    q.yesLabel = QStringLiteral("Save & Detach");
    q.noLabel = QStringLiteral("Cancel");
    q.onYes = [self, then] {
        // The page may have gone while the dialog was up.
        if (self && !self->_closed) then();
        return true;
    };
    _s.ask(std::move(q));
}

void TimelineFormWrapperState::finishWith(const FramePtr& frame) {
    if (_closed) return;
    _closed = true;
    if (_s.close) _s.close(frame ? std::optional<TimelineFrameData>(*frame) : std::nullopt);
}

void TimelineFormWrapperState::submit() {
    if (presetMode())
        updatePreset();
    else
        saveFrame();
}

void TimelineFormWrapperState::saveFrame() {
    if (_closed || !validate()) return;
    FramePtr frame = buildFrame();
    if (!frame) return;
    QPointer<TimelineFormWrapperState> self(this);
    confirmDetach([self, frame] {
        if (self) self->finishWith(frame);
    });
}

void TimelineFormWrapperState::saveAsPreset() {
    if (_closed || !validate() || !_s.openCreatePreset) return;
    auto* request = new PresetCreateRequest;
    request->nameText = _name;
    request->holdTimeText = _hold;
    request->defaultName = _config.defaultName;
    if (_config.frame && _config.frame->id > 0) request->sourceFrameId = _config.frame->id;
    request->createPreset = _config.createPreset;
    QPointer<TimelineFormWrapperState> self(this);
    request->onResult = [self](std::optional<EffectPresetPtr> result) {
        if (!self || !result || !*result) return;
        self->_savedAsPreset = true;
        if ((*result)->id > 0) self->_createdPresetId = (*result)->id;
        if (self->_s.toast) self->_s.toast(QStringLiteral("Nice! Saved this as a preset."));
        emit self->changed();
    };
    if (!_s.openCreatePreset(request)) {
        request->onResult = nullptr;
        delete request;
        if (_s.toast)
            _s.toast(QStringLiteral("Saving presets is not available in this version yet."));
    }
}

void TimelineFormWrapperState::storePreset(std::function<void(bool)> then) {
    if (!_config.createPreset || !_s.upsertPreset) return;
    const EffectPresetPtr preset =
        _config.createPreset(_config.existingBlock->category, _name, holdMs(1));
    if (!preset) return;
    if (!preset->errorMessage.isEmpty()) {
        if (_s.toast) _s.toast(preset->errorMessage);
        return;
    }
    _saving = true;
    emit changed();
    QPointer<TimelineFormWrapperState> self(this);
    _guard.on(_s.upsertPreset(*preset))
        .then([self, then] {
            if (!self) return;
            self->_saving = false;
            emit self->changed();
            then(true);
        })
        .onFailed([self, then](const std::exception& e) {
            if (!self) return;
            self->_saving = false;
            emit self->changed();
            if (self->_s.toast)
                self->_s.toast(QStringLiteral("The preset could not be saved: ") +
                               QString::fromUtf8(e.what()));
            then(false);
        });
}

void TimelineFormWrapperState::updatePreset() {
    if (_closed || _saving || !presetMode() || !validate()) return;
    QPointer<TimelineFormWrapperState> self(this);
    storePreset([self](bool stored) {
        if (!self || !stored) return;
        if (self->_s.toast) self->_s.toast(QStringLiteral("Preset updated."));
        self->finishWith(nullptr);
    });
}

void TimelineFormWrapperState::back() {
    if (_closed) return;
    if (!edited() || !_s.ask) {
        finishWith(nullptr);
        return;
    }
    QPointer<TimelineFormWrapperState> self(this);
    FormQuestion q;
    q.title = QStringLiteral("Save?");
    q.message = QStringLiteral("Would you like to save this to the timeline?");
    q.yesLabel = QStringLiteral("Yep");
    q.noLabel = QStringLiteral("Nope");
    q.onNo = [self] {
        if (self) self->finishWith(nullptr);
    };
    q.onYes = [self] {
        if (!self || self->_closed) return true;
        if (!self->validate()) return false;
        if (self->presetMode()) {
            // An edited preset is kept by storing it; the page closes once it is stored.
            self->updatePreset();
            return true;
        }
        FramePtr frame = self->buildFrame();
        if (!frame) return false;
        // The same question as "Save Frame": a frame never leaves its preset unasked.
        self->confirmDetach([self, frame] {
            if (self) self->finishWith(frame);
        });
        return true;
    };
    _s.ask(std::move(q));
}

} // namespace kl
