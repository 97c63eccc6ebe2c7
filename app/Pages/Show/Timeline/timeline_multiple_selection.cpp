#include "Pages/Show/Timeline/timeline_multiple_selection.h"

#include "Providers/views/show_editor_providers.h"
#include "Providers/views/timeline_ui_providers.h"
#include "Views/Widgets/number_pad.h"

#include <QPointer>

#include <cmath>

namespace kl {

TimelineMultipleSelectionState::TimelineMultipleSelectionState(ProviderContainer& container,
                                                               int showId, QObject* parent)
    : QObject(parent), _container(container), _showId(showId),
      _editor(container.watch(timelineEditorProvider(showId))),
      _selections(container.watch(timelineSelectionsProvider)),
      _multiSelect(container.watch(timelineMultiSelectProvider)),
      _killSwitch(container.watch(timelineKillSwitchProvider)),
      _zoom(container.watch(timelineZoomProvider)) {
    connect(_selections.get(), &TimelineSelectionsNotifier::changed, this,
            &TimelineMultipleSelectionState::changed);
    connect(_multiSelect.get(), &TimelineFlagNotifier::changed, this,
            &TimelineMultipleSelectionState::changed);
    connect(_editor.get(), &TimelineEditorNotifier::stateChanged, this,
            &TimelineMultipleSelectionState::changed);
}

TimelineMultipleSelectionState::~TimelineMultipleSelectionState() = default;

bool TimelineMultipleSelectionState::shown() const {
    return _multiSelect->value();
}

int TimelineMultipleSelectionState::count() const {
    return _selections->count();
}

QString TimelineMultipleSelectionState::title() const {
    if (_mode == QLatin1String("copy")) return QStringLiteral("Copy Frames");
    if (_mode == QLatin1String("duration")) return QStringLiteral("Edit Frame Duration");
    return QStringLiteral("Edit ") + QString::number(count()) + QStringLiteral(" Frames");
}

bool TimelineMultipleSelectionState::copyAllowed() const {
    const auto& frames = _selections->frames();
    if (frames.empty()) return false;
    const int row = frames.front()->rowId;
    for (const auto& f : frames)
        if (f->rowId != row) return false;
    return true;
}

bool TimelineMultipleSelectionState::durationAllowed() const {
    for (const auto& f : _selections->frames())
        if (f->effect && f->effect->type == QLatin1String("sequence")) return false;
    return true;
}

QVariantList TimelineMultipleSelectionState::rowChoices() const {
    QVariantList out;
    if (const ShowPtr s = _editor->show())
        for (const auto& r : s->timelineRows)
            out << QVariantMap{{"id", r->id}, {"name", r->name}};
    return out;
}

bool TimelineMultipleSelectionState::openOptions() {
    if (_selections->frames().empty()) return false;
    if (copyAllowed()) _copyTarget = _selections->frames().front()->rowId;
    _selections->sort();
    _killSwitch->set(true);
    emit changed();
    return true;
}

void TimelineMultipleSelectionState::sheetClosed() {
    if (_selections->frames().empty()) _multiSelect->set(false);
    _mode = QStringLiteral("default");
    emit changed();
}

void TimelineMultipleSelectionState::clear() {
    _selections->clear();
    _multiSelect->set(false);
}

void TimelineMultipleSelectionState::closeSheet() {
    _mode = QStringLiteral("default");
    emit changed();
    emit closeRequested();
}

void TimelineMultipleSelectionState::chooseCopy() {
    _selections->sort();
    _mode = QStringLiteral("copy");
    emit changed();
}

void TimelineMultipleSelectionState::chooseDuration() {
    _mode = QStringLiteral("duration");
    emit changed();
}

void TimelineMultipleSelectionState::finish() {
    _selections->clear();
    _multiSelect->set(false);
    emit closeRequested();
}

void TimelineMultipleSelectionState::groupIntoSequence() {
    _editor->createSequence(_selections->frames());
    finish();
}

void TimelineMultipleSelectionState::deleteSelected() {
    QList<int> ids;
    for (const auto& f : _selections->frames())
        ids << f->id;
    _editor->deleteFrames(ids);
    finish();
}

void TimelineMultipleSelectionState::setCopyTarget(int rowId) {
    _copyTarget = rowId;
    emit changed();
}

void TimelineMultipleSelectionState::applyCopy() {
    const auto& frames = _selections->frames();
    if (frames.empty()) return;
    const int target = _copyTarget > 0 ? _copyTarget : frames.front()->rowId;
    _editor->copyFrames(frames, target);
    _selections->clear();
    _multiSelect->set(false);
    _zoom->setZoom(1.0);
    emit closeRequested();
}

QString TimelineMultipleSelectionState::secondsText(double seconds) {
    QString t = QString::number(seconds, 'g', 17);
    // The shortest text that reads back as the same number.
    for (int p = 1; p <= 17; ++p) {
        const QString c = QString::number(seconds, 'g', p);
        if (c.toDouble() == seconds) {
            t = c;
            break;
        }
    }
    if (t.contains(QLatin1Char('e'))) t = QString::number(seconds, 'f', 6);
    if (!t.contains(QLatin1Char('.'))) t += QStringLiteral(".0");
    return t;
}

void TimelineMultipleSelectionState::applyDurationSeconds(double seconds) {
    _durationText = secondsText(seconds);
    emit changed();
}

double TimelineMultipleSelectionState::durationSeconds() const {
    bool ok = false;
    const double v = _durationText.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 1.0;
}

void TimelineMultipleSelectionState::openNumberPad(QObject* context) {
    QPointer<TimelineMultipleSelectionState> self(this);
    NumberPadBottomDrawer pad(
        [self](double v) {
            if (self) self->applyDurationSeconds(v);
        },
        QStringLiteral("Set Frame Time"), durationSeconds());
    pad.isDouble = true;
    showNumberPad(context, std::move(pad));
}

int TimelineMultipleSelectionState::holdMsForText(const QString& text) {
    bool ok = false;
    double seconds = text.toDouble(&ok);
    if (!ok || !std::isfinite(seconds)) seconds = 1.0;
    const double ms = std::trunc(seconds * 1000);
    if (ms < kShortestHoldMs) return kShortestHoldMs;
    return ms > 1e9 ? 1000000000 : int(ms);
}

void TimelineMultipleSelectionState::saveDuration() {
    QList<int> ids;
    for (const auto& f : _selections->frames())
        ids << f->id;
    _editor->updateFrameDurations(ids, holdMsForText(_durationText));
    _durationText = QStringLiteral("1.0");
    finish();
}

} // namespace kl
