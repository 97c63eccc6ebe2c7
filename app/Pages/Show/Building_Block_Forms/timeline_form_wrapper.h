#pragma once
// TimelineFormWrapperState: the frame that every scene editor puts around its body (the name,
// the hold time, "Save Frame", "Save Preset", the "Detach from preset?" and "Save?" questions).
// The body builds what is saved through two pure builders; the frame decides when to call them
// and what to do with the answer. It stores no frame: a saved frame is the page's answer, which
// the opener inserts or updates. A preset being edited (preset mode) is stored here, and the
// page stays open until the store has answered.
//
//   TimelineFormConfig cfg;
//   cfg.createTimelineItem = [this](const QString& n, int ms) { return buildFrame(n, ms); };
//   cfg.createPreset = [this](const QString& c, const QString& n, int ms) { ... };
//   cfg.frame = request->frame;  cfg.defaultFrameTimeMs = request->settings.defaultFrameTime;
//   auto* frame = new TimelineFormWrapperState(std::move(cfg), services, this);
//
// Every outside effect (toasts, dialogs, the number pad, the preset page, the store, closing
// the page) goes through TimelineFormServices, so tests answer the dialogs themselves.
// UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/effect_preset.h"
#include "Models/Data/timeline_item.h"
#include "Pages/Show/editor_requests.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace kl {

class ProviderContainer;

struct TimelineFormConfig {
    // Builds the frame to save from the body's values (name, hold time in ms).
    std::function<FramePtr(const QString& name, int holdMs)> createTimelineItem;
    // Builds a preset from the body's values (category, name, hold time in ms).
    std::function<EffectPresetPtr(const QString& category, const QString& name, int holdMs)>
        createPreset;
    FramePtr frame;
    int defaultFrameTimeMs = 1000;
    QString defaultName = QStringLiteral("New Scene");
    // The preset being edited (preset mode).
    EffectPresetPtr existingBlock;
    // A hold time the body imposes (ms); shown instead of the computed one.
    std::optional<int> holdTimeMs;
    std::function<void(int ms)> onHoldTimeChanged;
};

// A question with two answers. `onYes` returns whether the dialog may close (a "Yep" on an
// invalid form keeps it open); `onNo` runs after the dialog has closed.
struct FormQuestion {
    QString title;
    QString message;
    QString yesLabel;
    QString noLabel;
    std::function<bool()> onYes;
    std::function<void()> onNo;
};

struct TimelineFormServices {
    std::function<void(const QString& text)> toast;
    // Closes the page with its answer (none: left without saving).
    std::function<void(std::optional<TimelineFrameData> frame)> close;
    std::function<void(FormQuestion question)> ask;
    // The number pad "Set Frame Time" starting at `seconds`; `apply` gets the value.
    std::function<void(double seconds, std::function<void(double)> apply)> openHoldPad;
    // Pushes the preset category page in its create mode; false when this build has none.
    std::function<bool(PresetCreateRequest* request)> openCreatePreset;
    // Whether this build has that page (its buttons are dimmed otherwise); none: it has.
    std::function<bool()> createPresetAvailable;
    // Stores an edited preset; the future fails when the store does.
    std::function<QFuture<void>(const EffectPreset& preset)> upsertPreset;
};

// The services of a scene editor page opened on `request`: the application's toasts, dialogs
// and number pad, the navigator (closing answers the request) and the preset store of
// `container`.
TimelineFormServices defaultTimelineFormServices(ProviderContainer& container,
                                                 FrameEditorRequest* request);

// Seconds as the hold field shows them: the shortest decimal that reads back as the same
// number, with at least one digit after the point (1000 ms "1.0", 1234 ms "1.234").
QString holdSecondsText(double seconds);
// The field's seconds as whole ms, truncated toward zero (1.005 s is 1004 ms).
int holdMsFromSeconds(double seconds);

class TimelineFormWrapperState : public QObject {
    Q_OBJECT
    // "new", "frame" or "preset".
    Q_PROPERTY(QString mode READ mode CONSTANT)
    Q_PROPERTY(QString nameText READ nameText WRITE setNameText NOTIFY changed)
    Q_PROPERTY(QString holdText READ holdText NOTIFY changed)
    // "No" under an invalid field after a save was tried, else empty.
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString holdError READ holdError NOTIFY changed)
    // The icon key of the "Save as preset" actions: "preset" or "preset-selected".
    Q_PROPERTY(QString presetIcon READ presetIcon NOTIFY changed)
    Q_PROPERTY(QString presetGlyph READ presetGlyph NOTIFY changed)
    // The edited preset is being stored: its save button waits.
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool edited READ edited NOTIFY changed)
    Q_PROPERTY(bool presetsAvailable READ presetsAvailable CONSTANT)
public:
    TimelineFormWrapperState(TimelineFormConfig config, TimelineFormServices services,
                             QObject* parent = nullptr);
    ~TimelineFormWrapperState() override;

    QString mode() const;
    bool presetMode() const { return _config.existingBlock != nullptr; }
    QString nameText() const { return _name; }
    void setNameText(const QString& text);
    QString holdText() const { return _hold; }
    QString nameError() const { return _nameError; }
    QString holdError() const { return _holdError; }
    QString presetIcon() const;
    QString presetGlyph() const;
    bool saving() const { return _saving; }
    bool presetsAvailable() const {
        return !_s.createPresetAvailable || _s.createPresetAvailable();
    }
    // The body's changes or the user's own (the name field tapped, a hold time applied).
    bool edited() const { return _bodyEdited || _edited; }
    std::optional<int> createdPresetId() const { return _createdPresetId; }

    // The body reports whether it has unsaved changes.
    void setBodyEdited(bool edited);
    // The body's imposed hold time changed (animation and sequence editors).
    void setHoldTimeMs(std::optional<int> ms);

    Q_INVOKABLE void nameTapped();
    Q_INVOKABLE void holdTapped();
    // A value applied on the hold time's number pad (seconds).
    Q_INVOKABLE void applyHold(double seconds);
    // The keyboard's "done" on the name field.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void saveFrame();
    // "Save as preset" and "Save Preset" outside preset mode.
    Q_INVOKABLE void saveAsPreset();
    // "Save Preset" in preset mode.
    Q_INVOKABLE void updatePreset();
    // The header's back button.
    Q_INVOKABLE void back();

signals:
    void changed();

private:
    bool validate();
    int holdMs(double fallbackSeconds = 0) const;
    // Builds the frame and checks it; none (after a toast) when it carries an error.
    FramePtr buildFrame();
    void linkNewFrameToCreatedPreset(TimelineFrameData& frame) const;
    bool needsDetachQuestion() const;
    // Asks "Detach from preset?" when needed, then runs `then`.
    void confirmDetach(std::function<void()> then);
    void finishWith(const FramePtr& frame);
    // Stores the edited preset; `then(true)` once it is stored.
    void storePreset(std::function<void(bool stored)> then);
    void setHoldFromMs(int ms);

    TimelineFormConfig _config;
    TimelineFormServices _s;
    QString _name;
    QString _hold;
    QString _nameError;
    QString _holdError;
    bool _edited = false;
    bool _bodyEdited = false;
    bool _savedAsPreset = false;
    bool _saving = false;
    bool _closed = false;
    std::optional<int> _createdPresetId;
    FutureGuard _guard;
};

} // namespace kl
