#include "Pages/Show/Building_Block_Forms/fade_timeline_form.h"

#include <algorithm>

namespace kl {

namespace {

const QString kAll = QStringLiteral("all");

std::vector<FramePtr> framesInOrder(const RowPtr& row) {
    std::vector<FramePtr> frames;
    if (!row) return frames;
    for (const auto& f : row->frames)
        if (f) frames.push_back(f);
    std::stable_sort(frames.begin(), frames.end(), [](const FramePtr& a, const FramePtr& b) {
        return a->layoutIndex < b->layoutIndex;
    });
    return frames;
}

// The look a neighbour gives the fade's end: the last (start side) or first (end side) child
// of a sequence, the facing end of a fade (or the fade itself), else its effect.
EffectPtr endOf(const FramePtr& neighbour, bool start) {
    if (!neighbour || !neighbour->effect) return nullptr;
    const EffectPtr& e = neighbour->effect;
    if (e->type == QLatin1String("sequence") && e->sequenceList && !e->sequenceList->empty())
        return start ? e->sequenceList->back() : e->sequenceList->front();
    if (e->type == QLatin1String("fade")) {
        const EffectPtr& inner = start ? e->fadeTo : e->fadeFrom;
        return inner ? inner : e;
    }
    return e;
}

} // namespace

FadeTimelineFormState::FadeTimelineFormState(RowPtr row, ShowConfig showConfig, int position,
                                             FramePtr frame, bool replacesPlaceholder,
                                             QObject* parent)
    : QObject(parent), _row(std::move(row)), _config(std::move(showConfig)), _position(position),
      _frame(std::move(frame)) {
    const auto frames = framesInOrder(_row);
    const int p = _position;
    const bool occupies = _frame || replacesPlaceholder;
    const int n = int(frames.size());
    _previous = p < 1 || p - 1 >= n
                    ? TimelineFrameData::generateEmptyCustomFrame(_config.defaultFrameTime, 0)
                    : frames[p - 1]->cleanCopy();
    const int nextIndex = occupies ? p + 1 : p;
    _next = nextIndex >= 0 && nextIndex < n
                ? frames[nextIndex]->cleanCopy()
                : TimelineFrameData::generateEmptyCustomFrame(_config.defaultFrameTime, p);

    if (_frame && _frame->effect) {
        _start = _frame->effect->fadeFrom;
        _end = _frame->effect->fadeTo;
    }
    if (!_start) _start = endOf(_previous, true);
    if (!_end) _end = endOf(_next, false);

    if (_frame && _frame->effect)
        for (const auto& u : _frame->effect->channelUpdates)
            _selection << u.channelName;
    else
        _selection << kAll;
    buildPairs();
}

void FadeTimelineFormState::buildPairs() {
    _pairs.clear();
    if (_start)
        for (const auto& u : _start->channelUpdates)
            _pairs.push_back({u.channelName, u.value, 0});
    if (_end)
        for (const auto& u : _end->channelUpdates) {
            const auto it = std::find_if(_pairs.begin(), _pairs.end(), [&](const auto& p) {
                return p.channelName == u.channelName;
            });
            if (it != _pairs.end())
                it->toValue = u.value;
            else
                _pairs.push_back({u.channelName, 0, u.value});
        }
    emit channelsChanged();
}

QVariantList FadeTimelineFormState::channels() const {
    QVariantList out;
    const bool all = _selection.contains(kAll);
    for (const auto& p : _pairs) {
        QString title = p.channelName;
        if (!title.isEmpty()) title[0] = title[0].toUpper();
        if (title == QLatin1String("Color")) title = QStringLiteral("Color - Hue");
        if (title == QLatin1String("Brightness")) title = QStringLiteral("Color - Brightness");
        out << QVariantMap{
            {"name", p.channelName},
            {"title", title},
            {"subtitle",
             QStringLiteral("Fade DMX value %1 \u2192 %2").arg(p.fromValue).arg(p.toValue)},
            {"on", all || _selection.contains(p.channelName)}};
    }
    return out;
}

void FadeTimelineFormState::toggleChannel(const QString& name) {
    if (_selection.contains(kAll)) {
        QStringList others;
        for (const auto& p : _pairs)
            if (p.channelName != name) others << p.channelName;
        _selection = others;
    } else if (_selection.contains(name)) {
        _selection.removeAll(name);
    } else if (int(_pairs.size()) == _selection.size() + 1) {
        _selection = QStringList{kAll};
    } else {
        _selection << name;
    }
    emit channelsChanged();
}

QVariantMap FadeTimelineFormState::tile(bool start) const {
    const EffectPtr& e = start ? _start : _end;
    const FramePtr& neighbour = start ? _previous : _next;
    QVariantMap m{
        {"title", start ? QStringLiteral("Fade From") : QStringLiteral("Fade To")},
        {"neighbourOption", (neighbour ? neighbour->name : QString()) + QStringLiteral(" ( ") +
                                (start ? QStringLiteral("Previous") : QStringLiteral("Next")) +
                                QStringLiteral(" Frame)")}};
    if (!e) {
        m.insert("name", QStringLiteral("(Blackout)"));
        m.insert("label", QString());
        return m;
    }
    m.insert("name", e->name);
    const bool own = neighbour && neighbour->effect == e;
    m.insert("label", own ? QStringLiteral("(") +
                                (start ? QStringLiteral("Previous") : QStringLiteral("Next")) +
                                QStringLiteral(" Frame)")
                          : QStringLiteral("(Custom Values)"));
    return m;
}

void FadeTimelineFormState::useNeighbour(bool start) {
    setEnd(start, start ? _previous : _next);
}

void FadeTimelineFormState::setEnd(bool start, const FramePtr& frame) {
    if (!frame) return;
    (start ? _start : _end) = frame->effect;
    _edited = true;
    buildPairs();
    emit endsChanged();
}

FramePtr FadeTimelineFormState::customFrameFor(bool start, bool color) const {
    const EffectPtr& e = start ? _start : _end;
    FramePtr f;
    const bool fresh = !e || (!color && e->type == QLatin1String("color"));
    if (fresh)
        f = TimelineFrameData::generateEmptyCustomFrame(_config.defaultFrameTime, 0);
    else
        f = e->deepCopy()->createFrameFromEffect(); // the editor works on its own copy
    f->id = 0;
    f->effect->id = e ? e->id : 0;
    f->name = e ? e->name : (start ? QStringLiteral("Custom From") : QStringLiteral("Custom To"));
    return f;
}

EffectPtr FadeTimelineFormState::buildEffect(const QString& name, int durationMs) const {
    ChannelUpdates updates;
    for (const auto& s : _selection)
        updates.emplace_back(s, 0);
    const auto stored = [](const EffectPtr& e, const FramePtr& neighbour) -> EffectPtr {
        if (!e || (neighbour && neighbour->effect == e) || e->channelUpdates.empty())
            return nullptr;
        return e;
    };
    return Effect::make(_frame && _frame->effect ? _frame->effect->id : 0, name,
                        QStringLiteral("fade"), std::move(updates), durationMs, std::nullopt,
                        std::nullopt, stored(_start, _previous), stored(_end, _next));
}

FramePtr FadeTimelineFormState::createTimelineItem(const QString& name, int durationMs) const {
    auto f = std::make_shared<TimelineFrameData>(
        _frame ? _frame->id : 0, name, buildEffect(name, durationMs), false, -1, durationMs);
    f->rowId = _frame ? _frame->rowId : (_row ? _row->id : 0);
    return f;
}

EffectPresetPtr FadeTimelineFormState::createPreset(const QString& category, const QString& name,
                                                    int durationMs) const {
    return std::make_shared<EffectPreset>(0, name, category, buildEffect(name, durationMs),
                                          QString(), durationMs);
}

} // namespace kl
