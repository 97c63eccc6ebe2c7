#include "Pages/Show/Timeline/timeline_item_bottom_sheet.h"

#include "Controllers/Helpers/future_guard.h"
#include "Pages/Show/single_show_page.h"

#include <QPointer>

namespace kl {

namespace {
int indexIn(const TimelineRowData& row, const TimelineFrameData& frame) {
    for (std::size_t i = 0; i < row.frames.size(); ++i)
        if (row.frames[i] && row.frames[i]->sameFields(frame)) return static_cast<int>(i);
    return -1;
}

// The editors that have a page of their own; any other type is edited with the sliders.
bool hasOwnEditor(const QString& type) {
    static const QStringList own{QStringLiteral("sliders"),   QStringLiteral("color"),
                                 QStringLiteral("graph"),     QStringLiteral("fade"),
                                 QStringLiteral("animation"), QStringLiteral("sequence")};
    return own.contains(type);
}

// A split once started runs to its end on its own: the sequence is removed first, so dropping
// the additions when the sheet goes (dismissed while the store is still busy) would lose its
// scenes.
struct SplitRun {
    SceneSheetEditor editor;
    std::vector<EffectPtr> children;
    int rowId = 0;
    std::function<void()> done; // closes the sheet while it is still there
    FutureGuard guard;
};

void splitStep(const std::shared_ptr<SplitRun>& run, std::size_t i, int position) {
    while (i < run->children.size() && !run->children[i])
        ++i;
    if (i >= run->children.size()) {
        run->done();
        return;
    }
    const EffectPtr& child = run->children[i];
    // The child's own ids are not carried: it becomes a scene of its own.
    EffectPtr copy = child->deepCopy();
    copy->clearIds();
    EffectPtr effect = copy->cloneWithUpdate({.id = 0});
    auto frame = std::make_shared<TimelineFrameData>(0, child->name, effect, false, position,
                                                     child->duration);
    frame->rowId = run->rowId;
    frame->updatedOn = DateTime::nowUtc();
    run->guard.on(run->editor.addFrame(frame, position, run->rowId))
        .then([run, i, position] { splitStep(run, i + 1, position + 1); })
        .onFailed([run](const std::exception&) { run->done(); });
}
} // namespace

SceneSheetState::SceneSheetState(Setup setup, SceneSheetEditor editor, SceneSheetServices services,
                                 QObject* parent)
    : QObject(parent), _in(std::move(setup)), _editor(std::move(editor)), _s(std::move(services)) {
    _adding = _in.isPlaceholder;
    _sheetTitle = QStringLiteral("Adding New Scene");
    if (_in.row) {
        if (_in.isPlaceholder) {
            // Right after the row's last scene: in place of its trailing placeholder frame
            // when it has one, else at the end (a new scene must not go before the last one).
            const auto& fs = _in.row->frames;
            _itemIndex = static_cast<int>(fs.size()) -
                         (!fs.empty() && fs.back() && fs.back()->isPlaceholder ? 1 : 0);
        } else if (_in.frame)
            _itemIndex = indexIn(*_in.row, *_in.frame);
    }
    if (_itemIndex < 0) _itemIndex = 0;
}

SceneSheetState::~SceneSheetState() = default;

QString SceneSheetState::title() const {
    if (_adding) return _sheetTitle;
    return _in.frame ? _in.frame->name : QString();
}

QString SceneSheetState::editRoute(const QString& effectType) {
    return QStringLiteral("edit-") + effectType + QStringLiteral("-frame");
}

QString SceneSheetState::editPageRoute(const QString& effectType) {
    return editRoute(hasOwnEditor(effectType) ? effectType : QStringLiteral("sliders"));
}

std::vector<SceneSheetState::Entry> SceneSheetState::buildEntries() const {
    std::vector<Entry> out;
    if (!_adding) {
        const QString type = _in.frame && _in.frame->effect ? _in.frame->effect->type : QString();
        const QString name = _in.frame ? _in.frame->name : QString();
        out.push_back({QStringLiteral("Edit ") + name, QStringLiteral("edit"), editPageRoute(type),
                       &SceneSheetState::edit});
        if (type == QLatin1String("sequence"))
            out.push_back({QStringLiteral("Split Sequence"),
                           QStringLiteral("sequence"),
                           {},
                           &SceneSheetState::split});
        out.push_back({QStringLiteral("Add Scene Before"),
                       QStringLiteral("add-before"),
                       {},
                       &SceneSheetState::addBefore});
        out.push_back({QStringLiteral("Add Scene After"),
                       QStringLiteral("add-after"),
                       {},
                       &SceneSheetState::addAfter});
        if (!_in.insideSequence)
            out.push_back({QStringLiteral("Select Multiple"),
                           QStringLiteral("checkbox"),
                           {},
                           &SceneSheetState::selectMultiple});
        out.push_back(
            {QStringLiteral("Delete"), QStringLiteral("delete"), {}, &SceneSheetState::remove});
        return out;
    }
    const auto adder = [](const char* kind) {
        return [k = QString::fromLatin1(kind)](SceneSheetState& s) { s.add(k); };
    };
    out.push_back({QStringLiteral("Add Custom Scene"), QStringLiteral("sliders"),
                   QStringLiteral("create-custom-frame"), adder("sliders")});
    out.push_back({QStringLiteral("Add Fade"), QStringLiteral("fade"),
                   QStringLiteral("create-fade-frame"), adder("fade")});
    out.push_back({QStringLiteral("Add Color Scene"), QStringLiteral("color"),
                   QStringLiteral("create-color-frame"), adder("color")});
    out.push_back({QStringLiteral("Add Pan/Tilt Scene"), QStringLiteral("graph"),
                   QStringLiteral("create-pt-frame"), adder("graph")});
    out.push_back({QStringLiteral("Add Animation"), QStringLiteral("animation"),
                   QStringLiteral("create-animation-frame"), adder("animation")});
    if (!_in.insideSequence)
        out.push_back({QStringLiteral("Add Sequence (Scene Group)"), QStringLiteral("sequence"),
                       QStringLiteral("create-sequence-frame"), adder("sequence")});
    return out;
}

bool SceneSheetState::available(const Entry& e) const {
    return e.route.isEmpty() || (_s.routeExists && _s.routeExists(e.route));
}

QVariantList SceneSheetState::entries() const {
    QVariantList out;
    for (const auto& e : buildEntries())
        out.append(QVariantMap{{QStringLiteral("label"), e.label},
                               {QStringLiteral("icon"), timelineIconGlyph(e.icon)},
                               {QStringLiteral("available"), available(e)},
                               {QStringLiteral("turned"), e.icon == QLatin1String("fade")}});
    return out;
}

void SceneSheetState::tap(int index) {
    if (_closed || _splitting) return;
    const auto list = buildEntries();
    if (index < 0 || index >= static_cast<int>(list.size())) return;
    const Entry& e = list[index];
    if (!available(e)) {
        if (_s.toast) _s.toast(e.label + QStringLiteral(" is not available in this version yet."));
        return;
    }
    e.action(*this);
}

void SceneSheetState::close() {
    if (_closed) return;
    _closed = true;
    if (_s.close) _s.close();
}

FrameEditorRequest* SceneSheetState::makeRequest() const {
    auto* r = new FrameEditorRequest;
    r->showId = _in.showId;
    r->row = _in.row;
    if (_in.row) r->fixtures = _in.row->fixtures();
    r->settings = _in.settings;
    r->insertIndex = _itemIndex;
    r->inSequence = _in.insideSequence;
    return r;
}

void SceneSheetState::add(const QString& kind) {
    if (_closed) return;
    static const std::map<QString, QString> routes{
        {QStringLiteral("sliders"), QStringLiteral("create-custom-frame")},
        {QStringLiteral("fade"), QStringLiteral("create-fade-frame")},
        {QStringLiteral("color"), QStringLiteral("create-color-frame")},
        {QStringLiteral("graph"), QStringLiteral("create-pt-frame")},
        {QStringLiteral("animation"), QStringLiteral("create-animation-frame")},
        {QStringLiteral("sequence"), QStringLiteral("create-sequence-frame")},
    };
    const auto it = routes.find(kind);
    if (it == routes.end() || !_s.openEditor) return;
    if (_s.killSwitch) _s.killSwitch();
    // What the answer is inserted with is fixed now, before the page opens.
    const int position = _itemIndex;
    const int rowId = _in.row ? _in.row->id : 0;
    auto* request = makeRequest();
    request->fromPlaceholder = _in.frame && _in.frame->isPlaceholder;
    QPointer<SceneSheetState> self(this);
    const auto addFrame = _editor.addFrame;
    request->onResult = [self, addFrame, position, rowId](std::optional<TimelineFrameData> saved) {
        if (!saved) return; // the sheet stays as it was
        if (self) self->close();
        auto frame = std::make_shared<TimelineFrameData>(*saved);
        frame->layoutIndex = position;
        frame->rowId = rowId;
        if (addFrame) addFrame(frame, position, rowId);
    };
    _s.openEditor(it->second, it->second, request);
}

void SceneSheetState::edit() {
    if (_closed || !_in.frame || !_s.openEditor) return;
    if (_s.killSwitch) _s.killSwitch();
    const QString type = _in.frame->effect ? _in.frame->effect->type : QString();
    const int layoutIndex = _in.frame->layoutIndex;
    auto* request = makeRequest();
    request->frame = _in.frame;
    QPointer<SceneSheetState> self(this);
    const auto updateFrame = _editor.updateFrame;
    request->onResult = [self, updateFrame, layoutIndex](std::optional<TimelineFrameData> saved) {
        if (!saved) return;
        auto frame = std::make_shared<TimelineFrameData>(*saved);
        frame->layoutIndex = layoutIndex;
        if (updateFrame) updateFrame(frame);
        if (self) self->close();
    };
    _s.openEditor(editRoute(type), editPageRoute(type), request);
}

void SceneSheetState::split() {
    if (_closed || _splitting || !_in.frame || !_editor.removeFrame || !_editor.addFrame) return;
    _splitting = true; // a second tap must not add the children twice
    auto run = std::make_shared<SplitRun>();
    run->editor = _editor;
    if (const EffectPtr& effect = _in.frame->effect; effect && effect->sequenceList)
        run->children = *effect->sequenceList;
    run->rowId = _in.row ? _in.row->id : 0;
    QPointer<SceneSheetState> self(this);
    run->done = [self] {
        if (self) self->close();
    };
    const int position = _in.frame->layoutIndex;
    // The removal, then each child in turn, are stored in that order.
    run->guard.on(_editor.removeFrame(_in.frame->id, run->rowId))
        .then([run, position] { splitStep(run, 0, position); })
        .onFailed([run](const std::exception&) { run->done(); });
}

void SceneSheetState::addBefore() {
    _adding = true;
    _sheetTitle = QStringLiteral("Add Scene Before ") + (_in.frame ? _in.frame->name : QString());
    emit changed();
}

void SceneSheetState::addAfter() {
    _adding = true;
    _itemIndex += 1;
    _sheetTitle = QStringLiteral("Add Scene After ") + (_in.frame ? _in.frame->name : QString());
    emit changed();
}

void SceneSheetState::selectMultiple() {
    if (_s.killSwitch) _s.killSwitch();
    if (_s.selectMultiple && _in.frame) _s.selectMultiple(_in.frame);
    close();
}

void SceneSheetState::remove() {
    if (_in.frame && _editor.removeFrame)
        _editor.removeFrame(_in.frame->id, _in.row ? _in.row->id : 0);
    close();
}

} // namespace kl
