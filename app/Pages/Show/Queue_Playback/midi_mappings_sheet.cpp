/*
 * Joins the panel's cue list with the mapper's current state into rows, and sends what the user
 * does on a row back to the mapper. The rows are built anew for each read and each command, so a
 * row id coming from QML is looked up in a fresh list and the closure found there is run. A state
 * change in the mapper is passed on as changed(), which makes the views read again. Learn mode may
 * be switched on by the first learn(), and closed() undoes that only if this object did it.
 */
#include "Pages/Show/Queue_Playback/midi_mappings_sheet.h"

#include "Pages/Show/Queue_Playback/midi_binding_options.h"

#include "Views/Decorations/kl_colors.h"
#include "Views/Widgets/kl_dialogs.h"

#include <QMetaObject>
#include <QPointer>
#include <algorithm>

namespace kl {

namespace {
const QString kNotBound = QStringLiteral("Not bound");

QString actionId(PanelMidiAction a) {
    return QStringLiteral("midi-action-") + (a == PanelMidiAction::blackout
                                                 ? QStringLiteral("blackout")
                                                 : QStringLiteral("tapTempo"));
}

// The key passed in is the one the binding is stored under, since setBehaviour and setUseVelocity
// hand it straight to the mapper.
QVariantMap optionsLine(const QString& prefix, const MidiBinding& b, const QString& key,
                        const QString& kind, bool isArm, bool flashCallback, int cueId) {
    QVariantMap o = midiBindingOptions(b, kind, isArm, flashCallback);
    o.insert(QVariantMap{{"prefix", prefix}, {"key", key}, {"cueId", cueId}});
    return o;
}
} // namespace

MidiMappingsSheetState::MidiMappingsSheetState(std::shared_ptr<PanelMidiMapper> mapper,
                                               std::vector<QueuePlaybackPanelItem> items,
                                               SetFlash onSetFlash, QObject* parent)
    : QObject(parent), _mapper(std::move(mapper)), _onSetFlash(std::move(onSetFlash)) {
    setItems(std::move(items));
    // The mapper may be null: the sheet then has no rows and its commands do nothing, apart from
    // setFlash, which does not use it.
    if (_mapper)
        connect(_mapper.get(), &PanelMidiMapper::stateChanged, this,
                &MidiMappingsSheetState::changed);
}

MidiMappingsSheetState::~MidiMappingsSheetState() = default;

void MidiMappingsSheetState::setItems(std::vector<QueuePlaybackPanelItem> items) {
    std::erase_if(items, [](const auto& i) { return i.type == QLatin1String("DmxMap"); });
    // Categories compare without case, so "Wash" and "wash" form one group ordered by orderIndex.
    // Cues equal in both keep the order they came in.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        const QString ca = a.category.toLower(), cb = b.category.toLower();
        if (ca != cb) return ca < cb;
        return a.orderIndex < b.orderIndex;
    });
    _items = std::move(items);
    emit changed();
}

QString MidiMappingsSheetState::typeLabel(const QString& kind) {
    if (kind == QLatin1String("Fader") || kind == QLatin1String("Flash") ||
        kind == QLatin1String("Show"))
        return kind;
    if (kind == QLatin1String("ColorWheel")) return QStringLiteral("Color wheel");
    return QStringLiteral("Button");
}

bool MidiMappingsSheetState::isLatchType(const QString& kind) {
    return midiBindingIsLatchKind(kind);
}

bool MidiMappingsSheetState::canClearAll() const {
    return _mapper && (!_mapper->state().map.isEmpty() || !_mapper->state().actions.empty());
}

// Compares the key without its arm part, so the arm key of a cue named "Wash" gives "Wash arm".
// Both the cue's present key and its local key count, because a binding may be held under either.
// A key of no listed cue, such as that of a dropped DMX map, gives nullopt.
std::optional<QString> MidiMappingsSheetState::nameOf(const QString& key) const {
    if (!_mapper) return std::nullopt;
    const auto& st = _mapper->state();
    const bool arm = midikeys::isArmKey(key);
    const QString base = midikeys::baseKey(key);
    for (const auto& i : _items) {
        const bool match =
            st.keyFor(i.id, i.serverId) == base ||
            (!st.installId.isEmpty() && midikeys::localKeyFor(st.installId, i.id) == base);
        if (match) return i.name + (arm ? QStringLiteral(" arm") : QString());
    }
    return std::nullopt;
}

QString MidiMappingsSheetState::conflictText() const {
    if (!_mapper || !_mapper->state().lastLearnConflict) return {};
    return learnConflictMessage(*_mapper->state().lastLearnConflict,
                                [this](const QString& k) { return nameOf(k); }) +
           QStringLiteral(". Both fire on that press.");
}

// The two action rows come first, then each cue with its arm row, if it has one, directly after
// it. The closures hold the mapper by shared pointer and not this object, so they stay valid on
// their own. A row without a clear closure has nothing to clear.
std::vector<MidiMappingsSheetState::Row> MidiMappingsSheetState::buildRows() const {
    std::vector<Row> out;
    if (!_mapper) return out;
    const auto& st = _mapper->state();
    auto mapper = _mapper;
    for (PanelMidiAction a : {PanelMidiAction::blackout, PanelMidiAction::tapTempo}) {
        const auto it = st.actions.find(a);
        Row r{.id = actionId(a),
              .kind = QStringLiteral("action"),
              .title = panelMidiActionTitle(a),
              .subtitle = it == st.actions.end() ? kNotBound : it->second.trigger.label(),
              .armed = st.armedAction == a,
              .bound = it != st.actions.end()};
        r.learn = [mapper, a] { mapper->armAction(a); };
        r.clear = [mapper, a] { mapper->clearAction(a); };
        out.push_back(std::move(r));
    }
    for (const auto& i : _items) {
        const QString key = st.keyFor(i.id, i.serverId);
        const QString localKey = midikeys::localKeyFor(st.installId, i.id);
        const auto binding = st.bindingFor(i.id, i.serverId);
        // The key that really holds the binding. If the map has only the local key, Learn still
        // arms the present key, while Clear and the options work on the local one; using the
        // present key there would miss the stored binding.
        const std::optional<QString> holder =
            !binding ? std::nullopt : std::optional<QString>(st.map.contains(key) ? key : localKey);
        const QString rowId = QStringLiteral("midi-item-") + key;
        Row r{.id = rowId,
              .kind = QStringLiteral("cue"),
              .title = i.name,
              .subtitle = typeLabel(i.type) + QStringLiteral(" in ") + i.category +
                          QStringLiteral("  |  ") +
                          (binding ? binding->trigger.label() : kNotBound),
              .armed = st.armedItemKey == key,
              .bound = binding.has_value()};
        r.learn = [mapper, key] { mapper->arm(key); };
        if (holder) r.clear = [mapper, k = *holder] { mapper->clearBinding(k); };
        // A Show, or a Fader bound to something other than a note, gets no options line. Without a
        // flash callback a latch or Flash cue still gets one, but with a help sentence in place of
        // the switch.
        const bool options =
            binding && holder &&
            (isLatchType(i.type) || i.type == QLatin1String("Flash") ||
             (i.type == QLatin1String("Fader") && binding->trigger.type == MidiTriggerType::note));
        if (options)
            r.options =
                optionsLine(rowId, *binding, *holder, i.type, false, bool(_onSetFlash), i.id);
        out.push_back(std::move(r));

        // The cue's own row is already in the list here, so this skips the arm row alone.
        if (!i.inhibitor && i.type != QLatin1String("ColorWheel")) continue;
        const QString arm = midikeys::armKey(key);
        const auto armBinding = st.armBindingFor(i.id, i.serverId);
        // Same rule as for the cue's binding: the present arm key if the map has it, otherwise the
        // arm key made from the local key.
        const std::optional<QString> armHolder =
            !armBinding
                ? std::nullopt
                : std::optional<QString>(st.map.contains(arm) ? arm : midikeys::armKey(localKey));
        Row a{.id = rowId + QStringLiteral("-arm"),
              .kind = QStringLiteral("arm"),
              .title = i.type == QLatin1String("ColorWheel") ? QStringLiteral("Power button")
                                                             : QStringLiteral("Arm toggle"),
              .subtitle = armBinding ? armBinding->trigger.label() : kNotBound,
              .armed = st.armedItemKey == arm,
              .bound = armBinding.has_value()};
        a.learn = [mapper, arm] { mapper->arm(arm); };
        if (armHolder) {
            a.clear = [mapper, k = *armHolder] { mapper->clearBinding(k); };
            a.options = optionsLine(a.id, *armBinding, *armHolder, i.type, true, false, i.id);
        }
        out.push_back(std::move(a));
    }
    return out;
}

// The closures stay behind, as QML gets plain values only; learn() and clear() find them again by
// id.
QVariantList MidiMappingsSheetState::rows() const {
    QVariantList out;
    for (const auto& r : buildRows())
        out.push_back(QVariantMap{{"id", r.id},
                                  {"kind", r.kind},
                                  {"title", r.title},
                                  {"subtitle", r.subtitle},
                                  {"armed", r.armed},
                                  {"bound", r.bound},
                                  {"options", r.options}});
    return out;
}

// If learn mode is already on, the flag is left as it is, so closed() does not end a mode that
// something else started.
void MidiMappingsSheetState::ensureLearning() {
    if (!_mapper || _mapper->state().learning) return;
    _enabledLearning = true;
    _mapper->setLearning(true);
}

void MidiMappingsSheetState::learn(const QString& rowId) {
    // The loop runs over its own temporary list, so a rebuild of the rows set off by the mapper's
    // signals cannot disturb it. An id that no longer exists is ignored.
    for (const auto& r : buildRows())
        if (r.id == rowId && r.learn) {
            ensureLearning();
            r.learn();
            return;
        }
}

void MidiMappingsSheetState::clear(const QString& rowId) {
    for (const auto& r : buildRows())
        if (r.id == rowId && r.clear) {
            r.clear();
            return;
        }
}

void MidiMappingsSheetState::askClearAll(QObject* context) {
    // The dialog's answer comes later, when the sheet may be gone; the guarded pointer then turns
    // the action into nothing.
    QPointer<MidiMappingsSheetState> self(this);
    KLDialogs::showActionDialog(
        context, QStringLiteral("Clear all"), KLColors::red,
        QStringLiteral(
            "Every cue binding on this panel and the panel action bindings will be removed."),
        QStringLiteral("Clear all MIDI mappings?"), {.action = [self] {
            if (self) self->clearAll();
        }});
}

void MidiMappingsSheetState::clearAll() {
    if (!_mapper) return;
    _mapper->clearAll();
    emit changed();
}

void MidiMappingsSheetState::setBehaviour(const QString& key, bool toggle) {
    if (_mapper)
        _mapper->setBehaviour(key, toggle ? MidiBindingBehaviour::toggleOnPress
                                          : MidiBindingBehaviour::followPedal);
}

void MidiMappingsSheetState::setUseVelocity(const QString& key, bool on) {
    if (_mapper) _mapper->setUseVelocity(key, on);
}

// The mapper is not involved. The callback's owner changes the cue, and the row shows the new kind
// only after setItems() brings the updated cues.
void MidiMappingsSheetState::setFlash(int cueId, bool flash) {
    if (_onSetFlash) _onSetFlash(cueId, flash);
}

void MidiMappingsSheetState::closed() {
    // After the sheet's teardown: the mapper outlives it (it is the panel's).
    std::shared_ptr<PanelMidiMapper> mapper = _mapper;
    // Resetting the flag here means a second call does not switch learn mode off again.
    const bool switchOff = std::exchange(_enabledLearning, false);
    if (!mapper) return;
    // Queued, so the mapper's signals are not raised in the middle of the teardown. The lambda
    // captures the mapper and not this object, so it can run after the sheet is destroyed.
    // Disarming happens even when learn mode was on before the sheet and stays on.
    QMetaObject::invokeMethod(
        mapper.get(),
        [mapper, switchOff] {
            mapper->disarm();
            if (switchOff) mapper->setLearning(false);
        },
        Qt::QueuedConnection);
}

} // namespace kl
