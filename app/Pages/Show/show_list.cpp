/*
 * Turns the previews held by a watched provider into sorted list rows, and turns row actions into
 * calls on the callbacks the page supplied. Each provider change runs takePreviews, which rebuilds
 * the rows, hands them to the model and emits changed. Actions carry only a show id, which find
 * looks up in the provider's current previews, so an id that has since left the list opens,
 * chooses and deletes nothing. Deletion runs asynchronously through the actions holder and is
 * counted while it is pending.
 */
#include "Pages/Show/show_list.h"

#include "Controllers/Helpers/text_helpers.h"
#include "Providers/actions/show_action_providers.h"
#include "Providers/views/show_providers.h"

#include <algorithm>

namespace kl {

namespace {
const QColor kRed(0xF4, 0x43, 0x36);
QString unavailable(const QString& what) {
    return what + QStringLiteral(" is not available in this version yet.");
}
} // namespace

QString showListSubtitle(int totalTimeMs) {
    // The helper's "None!" is matched literally, so rewording it there would let that text through
    // to the rows in place of "New!".
    const QString text = zazezevuMillisecondsToNiceString(totalTimeMs);
    return text == QLatin1String("None!") ? QStringLiteral("New!") : text;
}

std::vector<ShowPreviewData> sortedShowPreviews(std::vector<ShowPreviewData> shows) {
    // Names that differ only in case compare equal, and the stable sort keeps them in the
    // provider's order, so such rows do not swap places between rebuilds.
    std::stable_sort(shows.begin(), shows.end(),
                     [](const ShowPreviewData& a, const ShowPreviewData& b) {
                         return a.name.toLower() < b.name.toLower();
                     });
    return shows;
}

QVariantMap showPreviewToMap(const ShowPreviewData& s) {
    return {{QStringLiteral("id"), s.id},
            {QStringLiteral("name"), s.name},
            {QStringLiteral("totalTime"), s.totalTime},
            {QStringLiteral("updatedOn"), s.updatedOn.toQDateTime()}};
}

ShowListState::ShowListState(ProviderContainer& container, int patchId, Mode mode,
                             ShowListServices services, QObject* parent)
    : QObject(parent), _container(container), _mode(mode), _s(std::move(services)),
      _previews(container.watch(showPreviewsForPatchProvider(patchId))) {
    connect(_previews.get(), &ShowPreviewsNotifier::changed, this, &ShowListState::takePreviews);
    // The signal reports only later changes, so previews already loaded are taken once here.
    takePreviews();
}

ShowListState::~ShowListState() = default;

bool ShowListState::loading() const {
    return _previews->loading();
}

bool ShowListState::failed() const {
    return _previews->hasError();
}

QString ShowListState::emptyText() const {
    return QStringLiteral("It doesn't look like you don't have any shows yet. \n\n"
                          "Hit the (+) button to get started!");
}

void ShowListState::takePreviews() {
    QVariantList now;
    for (const auto& s : sortedShowPreviews(_previews->previews())) {
        QVariantMap m = showPreviewToMap(s);
        m.insert(QStringLiteral("subtitle"), showListSubtitle(s.totalTime));
        now << m;
    }
    _model->set(now);
    emit changed();
}

std::optional<ShowPreviewData> ShowListState::find(int showId) const {
    for (const auto& s : _previews->previews())
        if (s.id == showId) return s;
    return std::nullopt;
}

void ShowListState::open(const QString& route, int showId, QVariantMap extra) {
    const auto show = find(showId);
    // An unknown id or an unset push callback ends the call silently, before the route is checked,
    // so no toast appears.
    if (!show || !_s.push) return;
    // Without a routeExists callback every route counts as present and is pushed.
    if (_s.routeExists && !_s.routeExists(route)) {
        if (_s.toast) _s.toast(unavailable(QStringLiteral("This page")), kRed);
        return;
    }
    // Inserted last, so the looked-up show replaces a "show" entry in extra.
    extra.insert(QStringLiteral("show"), showPreviewToMap(*show));
    _s.push(route, extra);
}

void ShowListState::tapRow(int showId) {
    if (selection())
        choose(showId);
    else
        openTimeline(showId);
}

void ShowListState::openTimeline(int showId) {
    open(QStringLiteral("single-show"), showId);
}

void ShowListState::play(int showId) {
    open(QStringLiteral("play-show"), showId);
}

void ShowListState::edit(int showId) {
    // Patch id 0: the page takes the patch from the show.
    open(QStringLiteral("edit-show"), showId, {{QStringLiteral("patchId"), 0}});
}

void ShowListState::choose(int showId) {
    const auto show = find(showId);
    if (show && _s.choose) _s.choose(showPreviewToMap(*show));
}

QString ShowListState::deleteBody(int showId) const {
    const auto show = find(showId);
    return (show ? show->name : QString()) + QStringLiteral(" will be gone forever.");
}

void ShowListState::deleteShow(int showId) {
    const auto show = find(showId);
    if (!show) return;
    auto actions = _container.read(showActionsProvider);
    // Copied now because the show may have left the previews by the time the message is built.
    const QString name = show->name;
    // A count rather than a flag: with two deletions running, the first to finish lowers it from 2
    // to 1 and deleting() stays true until the second ends.
    ++_deleting;
    emit changed();
    auto toast = _s.toast;
    // The holder lives for the whole run: the deletion ends even when the list is closed, and
    // its message is shown only while the list still is.
    _guard.on(actions->deleteShow(showId)).then([this, actions, name, toast](QFuture<void>) {
        // Lowered before the toast check, so the busy state also ends when no toast callback is
        // set.
        --_deleting;
        emit changed();
        if (!toast) return;
        // The outcome is read from the holder's status; the finished future itself is not
        // examined.
        if (actions->status() == ActionHolder::Status::failed)
            toast(QStringLiteral("Could not delete ") + name + QStringLiteral(": ") +
                      actions->error(),
                  kRed);
        else
            toast(QStringLiteral("Goodbye ") + name, QColor(Qt::black));
    });
}

} // namespace kl
