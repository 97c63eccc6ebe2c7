#pragma once
// The override editor (route "create-custom-override"): the frame EffectsPanelFormWrapperState
// around a hosted editor body that sets the channel values. The frame adds what makes the
// values a tile: its name, its target ("Apply to": one fixture group or one fixture), its kind
// ("Fader" or "Button"), its style and the inhibitor flag; it saves by answering the request
// with the built override, and stores the current look as a panel-item preset.
//
//   auto* request = new OverrideEditorRequest;     // the show-queue page's add-override flow
//   request->setTargetsFrom(queue);                // groups (0: "All Fixtures"), fixtures
//   request->onResult = [](std::optional<EffectsPanelItemPtr> item) { ... };
//   pushStatePage("create-custom-override", qml, new OverrideEditorSession(request), slideUp);
//
// The body is a part of its own (OverrideEditorBody): the frame asks it to build the override
// from the frame's choices and tells it each new target. SlidersOverrideBody hosts the sliders
// scene editor's body. UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/effects_panel_data.h"
#include "Models/Data/flat/panel_item_preset_snapshot.h"
#include "Models/Data/queue_playback_data.h"
#include "Pages/Show/Building_Block_Forms/editor_preview.h"
#include "Pages/Show/Building_Block_Forms/sliders_editor_body.h"
#include "Pages/Show/Show_Queue/style_picker.h"
#include "Pages/Show/editor_requests.h"

#include <QObject>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

namespace kl {

// What the "Apply to" list offers. Groups by id in display order, "All Fixtures" (the patch
// as a group) under 0 first; fixtures by id, the placeholder "None" under 0 first. The names:
// a queue's override names in override mode, the panel's categories in cue mode.
struct TileEditorTargets {
    std::vector<std::pair<int, FixtureGroupPtr>> groups;
    std::vector<std::pair<int, FixturePtr>> fixtures;
    QStringList existingNames;
    void setTargetsFrom(const PatchPtr& patch);
};

class OverrideEditorRequest : public QObject,
                              public EditorAnswer<EffectsPanelItemPtr>,
                              public TileEditorTargets {
    Q_OBJECT
public:
    explicit OverrideEditorRequest(QObject* parent = nullptr) : QObject(parent) {}
    ~OverrideEditorRequest() override { finishUnanswered(); }
    void setTargetsFrom(const EffectsPanelPtr& queue);
};

// The frame in cue mode: what it offers, the cue being edited (none for a new cue) with the
// body's target key for it, and where the answer goes: a cue, the delete marker (a cue of
// id -1) or nothing.
struct CueEditorSetup : TileEditorTargets {
    QueuePlaybackPanelItemPtr existingItem;
    QString existingTarget;
    std::function<void(std::optional<QueuePlaybackPanelItemPtr>)> answer;
};

// The frame's choices the cue builder turns into a cue (fade times in ms).
struct CueChoices {
    QString name;
    bool fader = true;
    bool flash = false;
    EffectsPanelUIData style;
    QString category;
    bool soloMode = false;
    bool soloByCategory = false;
    int fadeInTime = 0;
    int fadeOutTime = 0;
};

// What the frame needs of the editor body it hosts.
class OverrideEditorBody : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool edited READ edited NOTIFY changed)
public:
    using QObject::QObject;
    virtual bool edited() const = 0;
    // The frame's pick in "Apply to": exactly one of the two is set.
    virtual void selectTarget(FixtureGroupPtr group, FixturePtr fixture) = 0;
    // The override from the frame's choices, or none when nothing is set.
    virtual EffectsPanelItemPtr buildOverrideItem(const QString& name, bool fader, bool flash,
                                                  FixtureGroupPtr group, FixturePtr fixture,
                                                  const EffectsPanelUIData& style) = 0;
    // Cue mode: the body builds cues (and then no overrides).
    virtual bool buildsCues() const { return false; }
    // The cue from the frame's choices, or none without a fixture or a value.
    virtual QueuePlaybackPanelItemPtr buildFaderQueueItem(const CueChoices&) { return nullptr; }
signals:
    void changed();
};

// The sliders scene editor's body in the override editor: one fader per channel of the
// target's fixtures, previewed live on them through the editor layer. Channels stay included
// across targets.
class SlidersOverrideBody : public OverrideEditorBody {
    Q_OBJECT
    Q_PROPERTY(kl::SlidersEditorBody* sliders READ sliders CONSTANT)
public:
    // The new override's layout index: the number of the queue's overrides.
    SlidersOverrideBody(std::unique_ptr<EditorPreview> preview, int layoutIndex,
                        QObject* parent = nullptr);
    ~SlidersOverrideBody() override;
    SlidersEditorBody* sliders() const { return _sliders.get(); }
    bool edited() const override { return _sliders->edited(); }
    void selectTarget(FixtureGroupPtr group, FixturePtr fixture) override;
    EffectsPanelItemPtr buildOverrideItem(const QString& name, bool fader, bool flash,
                                          FixtureGroupPtr group, FixturePtr fixture,
                                          const EffectsPanelUIData& style) override;

private:
    std::unique_ptr<SlidersEditorBody> _sliders;
    int _layoutIndex;
};

struct OverrideEditorServices {
    std::function<void(const QString& text)> toast;
    // Closes the page (after the request was answered or not).
    std::function<void()> close;
    // Stores a panel-item preset; the future fails when it could not.
    std::function<QFuture<PanelItemPresetSnapshot>(const PanelItemPresetSnapshot&)> savePreset;
};

class EffectsPanelFormWrapperState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString targetKey READ targetKey NOTIFY changed)
    Q_PROPERTY(QVariantList targets READ targets CONSTANT)
    Q_PROPERTY(bool isFader READ isFader NOTIFY changed)
    Q_PROPERTY(bool inhibit READ inhibit NOTIFY changed)
    Q_PROPERTY(QColor styleColor READ styleColor NOTIFY changed)
    Q_PROPERTY(QString styleIcon READ styleIcon NOTIFY changed)
    Q_PROPERTY(QString saveLabel READ saveLabel CONSTANT)
    Q_PROPERTY(QString helpName READ helpName CONSTANT)
    Q_PROPERTY(bool cueMode READ cueMode CONSTANT)
    Q_PROPERTY(bool canDelete READ canDelete CONSTANT)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY changed)
    Q_PROPERTY(QStringList categorySuggestions READ categorySuggestions NOTIFY changed)
    Q_PROPERTY(bool soloMode READ soloMode WRITE setSoloMode NOTIFY changed)
    Q_PROPERTY(bool categorySolo READ categorySolo WRITE setCategorySolo NOTIFY changed)
    Q_PROPERTY(bool isFlash READ isFlash WRITE setFlash NOTIFY changed)
    Q_PROPERTY(QString fadeInText READ fadeInText NOTIFY changed)
    Q_PROPERTY(QString fadeOutText READ fadeOutText NOTIFY changed)
    Q_PROPERTY(kl::OverrideEditorBody* body READ body CONSTANT)
    Q_PROPERTY(kl::TileStylePickerState* stylePicker READ stylePicker NOTIFY stylePickerChanged)
public:
    EffectsPanelFormWrapperState(OverrideEditorRequest* request, OverrideEditorBody* body,
                                 OverrideEditorServices services, QObject* parent = nullptr);
    // Cue mode: the body builds cues; it has chosen its first target already.
    EffectsPanelFormWrapperState(CueEditorSetup setup, OverrideEditorBody* body,
                                 OverrideEditorServices services, QObject* parent = nullptr);
    ~EffectsPanelFormWrapperState() override;

    QString name() const { return _name; }
    void setName(const QString& name);
    QString nameError() const { return _nameError; }
    QString targetKey() const { return _targetKey; }
    // {key, label, group}: the groups, then the fixtures, in map order.
    QVariantList targets() const;
    bool isFader() const { return _isFader; }
    bool inhibit() const { return _style.inhibit; }
    QColor styleColor() const { return _style.color; }
    QString styleIcon() const { return tileGlyph(_style.iconName); }
    QString saveLabel() const {
        return canDelete() ? QStringLiteral("Save Update") : QStringLiteral("Add To Panel");
    }
    QString helpName() const {
        return cueMode() ? QStringLiteral("queue-playback-fader-help")
                         : QStringLiteral("show-queue-override-help");
    }
    bool cueMode() const { return _cue.has_value(); }
    bool canDelete() const { return _cue && _cue->existingItem; }
    QString category() const { return _category; }
    void setCategory(const QString& text);
    // Every name when the text is empty or "Main", else those holding it (case ignored).
    QStringList categorySuggestions() const;
    bool soloMode() const { return _soloMode; }
    void setSoloMode(bool on);
    bool categorySolo() const { return _categorySolo; }
    void setCategorySolo(bool on);
    bool isFlash() const { return _isFlash; }
    void setFlash(bool on);
    QString fadeInText() const { return _fadeIn; }
    QString fadeOutText() const { return _fadeOut; }
    // The number pad's answer (seconds) for a fade field.
    Q_INVOKABLE void setFadeIn(double seconds);
    // Opens the number pad over `context` for the fade-in (true) or fade-out field.
    Q_INVOKABLE void openFadePad(QObject* context, bool fadeIn);
    Q_INVOKABLE void setFadeOut(double seconds);
    Q_INVOKABLE void categoryTapped();
    Q_INVOKABLE void pickCategory(const QString& suggestion);
    // The "Delete?" dialog's "Yep": the page closes with the delete marker. Its "Nope" only
    // closes the dialog, which the page does itself.
    Q_INVOKABLE void deleteYep();
    // Seconds as the fade fields show them ("0.0", "1.5") and back to whole ms.
    static QString secondsText(double seconds);
    static int textToMillis(const QString& text);
    OverrideEditorBody* body() const { return _body; }
    TileStylePickerState* stylePicker() const { return _picker.get(); }
    const EffectsPanelUIData& style() const { return _style; }
    bool changedByUser() const { return _changed; }

    Q_INVOKABLE void nameTapped();
    Q_INVOKABLE void pickTarget(const QString& key);
    Q_INVOKABLE void setKind(bool fader);
    Q_INVOKABLE void setInhibit(bool on);
    // The "Style" dialog: open makes the working copy, save takes it, cancel drops it.
    Q_INVOKABLE void openStylePicker();
    Q_INVOKABLE void saveStyle();
    Q_INVOKABLE void cancelStyle();
    Q_INVOKABLE void save();
    Q_INVOKABLE void saveAsPreset();
    // True: ask "Save?" first; false: the page was closed.
    Q_INVOKABLE bool back();
    // The "Save?" dialog's buttons; true when the dialog may close.
    Q_INVOKABLE bool saveDialogYep();
    Q_INVOKABLE void saveDialogNope();

signals:
    void changed();
    void stylePickerChanged();

private:
    bool nameValid();
    bool duplicateName() const;
    const TileEditorTargets* targetsOf() const;
    EffectsPanelItemPtr build();
    QueuePlaybackPanelItemPtr buildCue();
    // Builds in the page's mode; false (and the toast) when nothing was built.
    bool buildAndFinish();
    void finish(EffectsPanelItemPtr item);
    void finishCue(std::optional<QueuePlaybackPanelItemPtr> cue);
    void saveCuePreset();
    void storePreset(const PanelItemPresetSnapshot& snap);
    void toast(const QString& t) const {
        if (_s.toast) _s.toast(t);
    }

    QPointer<OverrideEditorRequest> _request;
    OverrideEditorBody* _body;
    OverrideEditorServices _s;
    QString _name, _nameError;
    QString _targetKey = QStringLiteral("f-0");
    FixtureGroupPtr _selectedGroup;
    FixturePtr _selectedFixture;
    bool _isFader = true;
    bool _isFlash = false;
    bool _changed = false;
    bool _closed = false;
    EffectsPanelUIData _style = EffectsPanelUIData::defaultUI();
    std::optional<CueEditorSetup> _cue;
    QString _category;
    bool _soloMode = false;
    bool _categorySolo = false;
    QString _fadeIn = QStringLiteral("0.0");
    QString _fadeOut = QStringLiteral("0.0");
    std::unique_ptr<TileStylePickerState> _picker;
    FutureGuard _guard; // last: its continuations go first
};

// What the route's QML declares: adopts the request from the navigator's page properties and
// makes the frame over the plain body.
class OverrideEditorSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* request READ request WRITE setRequest NOTIFY opened)
    Q_PROPERTY(kl::EffectsPanelFormWrapperState* pageState READ pageState NOTIFY opened)
public:
    explicit OverrideEditorSession(QObject* parent = nullptr);
    ~OverrideEditorSession() override;
    QObject* request() const { return _request; }
    void setRequest(QObject* request);
    EffectsPanelFormWrapperState* pageState() const { return _state.get(); }

    // Tests: the services the sessions hand the frame (none: the application's).
    static void useServices(std::function<OverrideEditorServices()> make);

signals:
    void opened();

private:
    QPointer<OverrideEditorRequest> _request;
    std::unique_ptr<SlidersOverrideBody> _body;
    std::unique_ptr<EffectsPanelFormWrapperState> _state;
};

} // namespace kl
