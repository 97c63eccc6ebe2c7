/*
 * Turns the state of the shared mutation upload into texts, numbers and row lists for the page,
 * and starts uploads and dead letter resets on request. Progress, entity rows and dead letters are
 * worked out on each read from the notifier's current state, and its stateChanged is passed on as
 * changed, so the view knows to read them again. The summary comes from _result instead, which is
 * filled when a run begun by startUpload ends. With no notifier the readers fall back to empty,
 * zero or "none" values and the two actions do nothing.
 */
#include "Pages/Settings/upload_status_page.h"

#include "Controllers/Database/sync/remote_change_check_service.h"
#include "Controllers/Helpers/toast.h"
#include "Providers/core/state_container.h"

namespace kl {

UploadStatusServices defaultUploadStatusServices(ProviderContainer& container) {
    UploadStatusServices s;
    // The notifier lands in a QPointer: the page does not own it, and the pointer reads null once
    // the notifier is destroyed.
    s.upload = container.read(mutationUploadProvider).get();
    s.showMessage = [](const QString& text) {
        toast(text, ToastOptions{.duration = Millis(4000)});
    };
    return s;
}

UploadStatusPageState::UploadStatusPageState(UploadStatusServices services, QObject* parent)
    : QObject(parent), _s(std::move(services)) {
    if (_s.upload)
        connect(_s.upload, &MutationUploadNotifier::stateChanged, this,
                &UploadStatusPageState::changed);
}

// The first text of each pair is the key rows() looks up in entityProgress, so it must match the
// notifier's spelling exactly; the second is only shown. A type missing here gets no row.
const std::vector<std::pair<QString, QString>>& UploadStatusPageState::entityTable() {
    static const std::vector<std::pair<QString, QString>> table{
        {QStringLiteral("patch"), QStringLiteral("Patches")},
        {QStringLiteral("fixture_profile"), QStringLiteral("Fixture Profiles")},
        {QStringLiteral("fixture"), QStringLiteral("Fixtures")},
        {QStringLiteral("fixture_group"), QStringLiteral("Fixture Groups")},
        {QStringLiteral("fixture_group_fixture"), QStringLiteral("Group Fixtures")},
        {QStringLiteral("effect"), QStringLiteral("Effects")},
        {QStringLiteral("effect_preset"), QStringLiteral("Effect Presets")},
        {QStringLiteral("panel_item_preset"), QStringLiteral("Panel Item Presets")},
        {QStringLiteral("show"), QStringLiteral("Shows")},
        {QStringLiteral("timeline_row"), QStringLiteral("Timeline Rows")},
        {QStringLiteral("timeline_frame"), QStringLiteral("Timeline Frames")},
        {QStringLiteral("effects_panel"), QStringLiteral("Effects Panels")},
        {QStringLiteral("effects_panel_item"), QStringLiteral("Panel Items")},
        {QStringLiteral("effects_panel_show"), QStringLiteral("Panel-Show Links")},
        {QStringLiteral("queue_playback_panel"), QStringLiteral("QP Panels")},
        {QStringLiteral("queue_playback_panel_item"), QStringLiteral("QP Panel Items")},
        {QStringLiteral("playback_file"), QStringLiteral("Playback Files")},
    };
    return table;
}

QString UploadStatusPageState::progressText() const {
    if (!_s.upload) return {};
    return QStringLiteral("%1/%2 mutations processed")
        .arg(_s.upload->done())
        .arg(_s.upload->total());
}

double UploadStatusPageState::progress() const {
    // A total of zero returns here, before the division below.
    if (!_s.upload || _s.upload->total() < 1) return 0;
    // The cast keeps the fraction: 3 of 4 gives 0.75, where integer division would give 0.
    return std::min(1.0, double(_s.upload->done()) / _s.upload->total());
}

QVariantList UploadStatusPageState::rows() const {
    QVariantList out;
    for (const auto& [type, label] : entityTable()) {
        QString status = QStringLiteral("none");
        QString text = QStringLiteral("—");
        // Null covers both no notifier and a type with no entry yet; either way the row keeps
        // "none" and the dash.
        const auto* progress = [&]() -> const EntityUploadProgress* {
            if (!_s.upload) return nullptr;
            const auto& m = _s.upload->state().entityProgress;
            auto it = m.find(type);
            return it == m.end() ? nullptr : &it->second;
        }();
        if (progress) {
            const EntityUploadProgress& p = *progress;
            // Failed and skipped mutations count as handled, or a run with failures would stay
            // "running" for good. With 3 uploaded, 1 failed and 1 skipped of 8 the text is "5/8".
            const int done = p.uploaded + p.failed + p.skipped;
            if (done < p.total) {
                status = QStringLiteral("running");
                text = QStringLiteral("%1/%2").arg(done).arg(p.total);
            } else {
                QStringList notes;
                if (p.failed > 0) notes << QStringLiteral("%1 failed").arg(p.failed);
                if (p.skipped > 0) notes << QStringLiteral("%1 skipped").arg(p.skipped);
                // Only failures make a warning; skips alone still end as "done". From here the
                // text counts uploads only: 7 uploaded, 1 failed and 2 skipped of 10 reads "7/10
                // (1 failed, 2 skipped)".
                status = p.failed >= 1 ? QStringLiteral("warning") : QStringLiteral("done");
                text = QStringLiteral("%1/%2").arg(p.uploaded).arg(p.total);
                if (!notes.isEmpty())
                    text +=
                        QStringLiteral(" (") + notes.join(QStringLiteral(", ")) + QLatin1Char(')');
            }
        }
        out << QVariantMap{{QStringLiteral("type"), type},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("status"), status},
                           {QStringLiteral("text"), text}};
    }
    return out;
}

QVariantList UploadStatusPageState::summaryRows() const {
    QVariantList out;
    if (!_result) return out;
    auto row = [&](const char* label, int count, const char* kind) {
        out << QVariantMap{{QStringLiteral("label"), QString::fromLatin1(label)},
                           {QStringLiteral("count"), count},
                           {QStringLiteral("kind"), QString::fromLatin1(kind)}};
    };
    // Added even at zero, so a finished run has at least one row; the other kinds appear only when
    // they occurred.
    row("Uploaded", _result->uploaded, "ok");
    if (_result->failed >= 1) row("Failed", _result->failed, "failed");
    if (_result->skipped > 0) row("Skipped", _result->skipped, "skipped");
    if (_result->deferred > 0) row("Deferred", _result->deferred, "deferred");
    return out;
}

bool UploadStatusPageState::deadLettersVisible() const {
    return _s.upload && !running() && !_s.upload->state().deadLetterMutations.empty();
}

QString UploadStatusPageState::deadLetterTitle() const {
    const int n = _s.upload ? int(_s.upload->state().deadLetterMutations.size()) : 0;
    return QStringLiteral("%1 Dead Letter Mutations").arg(n);
}

QVariantList UploadStatusPageState::deadLetters() const {
    QVariantList out;
    if (!_s.upload) return out;
    for (const MutationEntity& m : _s.upload->state().deadLetterMutations)
        out << QVariantMap{
            {QStringLiteral("what"), RemoteChangeCheckService::normalizeMutationType(m.entityType) +
                                         QLatin1Char('/') + m.operation},
            {QStringLiteral("id"), QStringLiteral("id=%1").arg(m.entityLocalId)},
            {QStringLiteral("attempts"), QStringLiteral("%1 attempts").arg(m.syncAttempts)},
            {QStringLiteral("error"), m.lastSyncError.value_or(QString())}};
    return out;
}

void UploadStatusPageState::startUpload() {
    // running() asks the shared notifier, so an upload started elsewhere blocks this one too.
    if (!_s.upload || running()) return;
    _guard.on(_s.upload->uploadAll()).then([this](QFuture<MutationUploadResult> f) {
        try {
            // result() rethrows what the run threw, which is why it is read inside the try.
            _result = f.result();
        } catch (const std::exception& e) {
            // A run that failed outside one mutation: shown as a result with its error.
            MutationUploadResult r;
            r.errors << QString::fromUtf8(e.what());
            _result = r;
        }
        // _result belongs to this page, so the notifier's own signals do not cover its change.
        emit changed();
    });
}

void UploadStatusPageState::resetDeadLetters() {
    if (!_s.upload) return;
    // The future carries the number of mutations reset. Success and failure both end in one
    // message, and changed is emitted either way.
    _guard.on(_s.upload->resetDeadLetters()).then([this](QFuture<int> f) {
        QString text;
        try {
            text = QStringLiteral("%1 mutations reset for retry").arg(f.result());
        } catch (const std::exception& e) {
            text = QStringLiteral("Reset failed: ") + QString::fromUtf8(e.what());
        }
        if (_s.showMessage) _s.showMessage(text);
        emit changed();
    });
}

} // namespace kl
