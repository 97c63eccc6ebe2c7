#include "Providers/views/show_editor_providers.h"

#include "Controllers/Helpers/app_shutdown_hooks.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/show_hydration_helpers.h"
#include "Models/Data/flat/playback_file_snapshot.h"
#include "Providers/auth_provider.h"
#include "Providers/repos/database_provider.h"
#include "Providers/snapshots/playback_file_snapshot_provider.h"
#include "Providers/snapshots/show_snapshot_provider.h"

#include <QPromise>
#include <algorithm>
#include <stdexcept>

namespace kl {

namespace {

std::optional<QString> signedInUser(Ref& ref) {
    const QString id = ref.read(currentUserIdProvider)->userId();
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

// A member of an editor family: built from the store once the holder before it (of the same
// key) has drained, and drained itself when the container drops it.
template <class Editor>
std::shared_ptr<Editor> makeEditor(Ref& ref, const std::string& key, int id) {
    auto drains = ref.read(editorDrainsProvider);
    const ShowStore store = ShowStore::of(*ref.read(databaseProvider));
    auto editor = std::make_shared<Editor>(store, id, signedInUser(ref));
    std::weak_ptr<Editor> weak = editor;
    drains->afterDrained(key, [weak] {
        if (auto e = weak.lock()) e->build();
    });
    ref.onDispose([drains, key, weak] {
        if (auto e = weak.lock()) drains->keepUntil(key, e, e->flushQueue());
    });
    return editor;
}

// The stored record a holder follows, watched for as long as the holder's entry lives.
template <class T>
std::shared_ptr<SnapshotStreamNotifier> followed(Ref& ref, const Provider<T>& stream) {
    auto watch = std::make_shared<Watch<T>>(ref.container().watch(stream));
    ref.onDispose([watch] { watch->reset(); });
    return watch->shared();
}

} // namespace

// ---- drains ----

EditorDrains::EditorDrains(ProviderContainer* container) : _container(container) {
    AppShutdownHooks::registerHook(this, [this] { return drainAll(); });
}

EditorDrains::~EditorDrains() {
    AppShutdownHooks::unregisterHook(this);
}

QFuture<void> EditorDrains::drainAll() {
    QList<QFuture<void>> all;
    if (_container) {
        timelineEditorProvider.forEachMember([&](int, const auto& p) {
            if (auto e = _container->peek(p)) all << e->flushQueue();
        });
        showQueueEditorProvider.forEachMember([&](int, const auto& p) {
            if (auto e = _container->peek(p)) all << e->flushQueue();
        });
    }
    std::vector<std::string> keys;
    for (const auto& [key, k] : _keys)
        keys.push_back(key);
    for (const auto& key : keys)
        all << drained(key);
    if (all.isEmpty()) return readyFuture();
    struct All {
        QPromise<void> done;
        qsizetype left = 0;
    };
    auto state = std::make_shared<All>();
    state->done.start();
    state->left = all.size();
    for (auto& f : all)
        _guard.on(f).then([state](QFuture<void>) {
            if (--state->left == 0) state->done.finish();
        });
    return state->done.future();
}

QFuture<void> EditorDrains::drained(const std::string& key) {
    auto it = _keys.find(key);
    if (it == _keys.end()) return readyFuture();
    // A promise for each caller: a QFuture takes one continuation only.
    auto p = std::make_shared<QPromise<void>>();
    p->start();
    it->second.waiting.push_back(p);
    return p->future();
}

void EditorDrains::keepUntil(const std::string& key, std::shared_ptr<QObject> holder,
                             QFuture<void> flushed) {
    QObject* raw = holder.get();
    _keys[key].holders.push_back(std::move(holder));
    _guard.on(flushed).then([this, key, raw](QFuture<void>) {
        // The flush ends inside the holder's own queue: let go of it from the event loop.
        QMetaObject::invokeMethod(
            this, [this, key, raw] { drainedOne(key, raw); }, Qt::QueuedConnection);
    });
}

void EditorDrains::drainedOne(const std::string& key, QObject* holder) {
    auto it = _keys.find(key);
    if (it == _keys.end()) return;
    auto& hs = it->second.holders;
    hs.erase(
        std::remove_if(hs.begin(), hs.end(), [holder](const auto& h) { return h.get() == holder; }),
        hs.end());
    if (!hs.empty()) return;
    auto waiting = std::move(it->second.waiting);
    _keys.erase(it);
    for (auto& w : waiting)
        w->finish();
}

void EditorDrains::afterDrained(const std::string& key, std::function<void()> fn) {
    when(drained(key), std::move(fn));
}

void EditorDrains::when(QFuture<void> done, std::function<void()> fn) {
    if (done.isFinished()) {
        fn();
        return;
    }
    _guard.on(done).then([fn = std::move(fn)](QFuture<void>) { fn(); });
}

int EditorDrains::draining() const {
    int n = 0;
    for (const auto& [key, k] : _keys)
        n += int(k.holders.size());
    return n;
}

// ---- the stored show with its relations ----

ShowWithRelationsNotifier::ShowWithRelationsNotifier(
    ShowStore store, int showId, std::vector<std::shared_ptr<SnapshotStreamNotifier>> records,
    QObject* parent)
    : QObject(parent), _store(std::move(store)), _showId(showId), _records(std::move(records)) {
    for (const auto& r : _records)
        if (r)
            connect(r.get(), &SnapshotStreamNotifier::changed, this,
                    &ShowWithRelationsNotifier::recordChanged);
    recordChanged();
}

void ShowWithRelationsNotifier::recordChanged() {
    // A record's first value is not a change: the show is read once every record has read,
    // so that read already holds whatever they hold, and each later value is a real write.
    for (const auto& r : _records)
        if (r && r->loading()) return;
    reload();
}

void ShowWithRelationsNotifier::reload() {
    const int generation = ++_generation;
    const ShowStore st = _store;
    const int id = _showId;
    _guard.on(st.reading([st, id](SqlSession&) { return loadShowIn(st, id, true); }))
        .then([this, generation](QFuture<ShowPtr> f) {
            if (generation != _generation) return; // a newer load is on its way
            std::exception_ptr failed;
            try {
                _show = f.result();
                _error.clear();
            } catch (const std::exception& e) {
                _show.reset();
                _error = QString::fromUtf8(e.what());
                failed = std::current_exception();
            }
            _loaded = true;
            for (auto& w : std::exchange(_waiting, {})) {
                if (failed)
                    w->setException(failed);
                else
                    w->addResult(_show);
                w->finish();
            }
            emit changed();
        });
}

QFuture<ShowPtr> ShowWithRelationsNotifier::firstLoad() {
    auto p = std::make_shared<QPromise<ShowPtr>>();
    p->start();
    if (_loaded) {
        if (_error.isEmpty())
            p->addResult(_show);
        else
            p->setException(std::make_exception_ptr(std::runtime_error(_error.toStdString())));
        p->finish();
    } else {
        _waiting.push_back(p);
    }
    return p->future();
}

// ---- the stored recording ----

namespace {
using PlaybackFileRecord = SnapshotStream<std::optional<PlaybackFileSnapshot>>;
}

PlaybackFileNotifier::PlaybackFileNotifier(std::shared_ptr<SnapshotStreamNotifier> record,
                                           QObject* parent)
    : QObject(parent), _record(std::move(record)) {
    connect(_record.get(), &SnapshotStreamNotifier::changed, this, &PlaybackFileNotifier::changed);
}

bool PlaybackFileNotifier::loading() const {
    return _record->loading();
}

std::optional<ShowPlaybackFileInfo> PlaybackFileNotifier::file() const {
    const auto& v = static_cast<const PlaybackFileRecord*>(_record.get())->value();
    if (!_record->hasData() || !v || !*v) return std::nullopt;
    return PlaybackFileSnapshotToEntity::toEntity(**v);
}

// ---- providers ----

Provider<EditorDrains> editorDrainsProvider{
    "editorDrainsProvider",
    [](Ref& ref) { return std::make_shared<EditorDrains>(&ref.container()); }};

Family<TimelineEditorNotifier, int> timelineEditorProvider{
    "timelineEditorProvider",
    [](Ref& ref, const int& showId) {
        return makeEditor<TimelineEditorNotifier>(ref, memberName(timelineEditorProvider, showId),
                                                  showId);
    },
    /*autoDispose=*/true};

Family<ShowQueueEditorNotifier, int> showQueueEditorProvider{
    "showQueueEditorProvider",
    [](Ref& ref, const int& queueId) {
        return makeEditor<ShowQueueEditorNotifier>(
            ref, memberName(showQueueEditorProvider, queueId), queueId);
    },
    /*autoDispose=*/true};

Family<ShowWithRelationsNotifier, int> showWithRelationsProvider{
    "showWithRelationsProvider",
    [](Ref& ref, const int& showId) {
        const ShowStore store = ShowStore::of(*ref.read(databaseProvider));
        // The show's record, and its rows, scenes and looks: an open show follows every one,
        // and only its own.
        std::vector<std::shared_ptr<SnapshotStreamNotifier>> records{
            followed(ref, showSnapshotStreamByIdProvider(showId)),
            followed(ref, showContentsStreamProvider(showId))};
        return std::make_shared<ShowWithRelationsNotifier>(store, showId, std::move(records));
    },
    /*autoDispose=*/true};

Family<ShowFormNotifier, std::optional<int>> showFormProvider{
    "showFormProvider",
    [](Ref& ref, const std::optional<int>& showId) -> std::shared_ptr<ShowFormNotifier> {
        if (!showId) return std::make_shared<ShowFormNotifier>();
        // Read once, not followed: a later change of the stored show never replaces the
        // working copy. The form picks rows and never shows a scene, so the show comes
        // without its scenes and looks (a long show's are hundreds of megabytes), and the
        // page costs what its form does whatever the show's length.
        const ShowStore store = ShowStore::of(*ref.read(databaseProvider));
        const int id = *showId;
        return std::make_shared<ShowFormNotifier>(store.reading([store, id](SqlSession&) {
            return loadShowIn(store, id, /*patchRequired=*/true, {.scenes = false});
        }));
    },
    /*autoDispose=*/true};

Family<PlaybackFileNotifier, int> playbackFileProvider{
    "playbackFileProvider",
    [](Ref& ref, const int& id) {
        return std::make_shared<PlaybackFileNotifier>(
            followed(ref, playbackFileSnapshotStreamByIdProvider(id)));
    },
    /*autoDispose=*/true};

Family<PlaybackFileFormNotifier, std::optional<int>> playbackFileFormProvider{
    "playbackFileFormProvider",
    [](Ref& ref, const std::optional<int>& id) -> std::shared_ptr<PlaybackFileFormNotifier> {
        if (!id) return std::make_shared<PlaybackFileFormNotifier>();
        auto file =
            std::make_shared<Watch<PlaybackFileNotifier>>(ref.listen(playbackFileProvider(*id)));
        auto form = std::make_shared<PlaybackFileFormNotifier>((*file)->file());
        if (!(*file)->loading()) return form; // listened to no longer
        // Not loaded yet: the first record that arrives becomes the working copy, so a form
        // opened before its record was read is not left without one.
        std::weak_ptr<PlaybackFileFormNotifier> weak = form;
        auto* raw = file->get();
        QObject::connect(raw, &PlaybackFileNotifier::changed, form.get(), [weak, file] {
            auto f = weak.lock();
            if (!f || !*file || (*file)->loading()) return;
            if (auto info = (*file)->file()) f->adopt(*info);
            QObject::disconnect(file->get(), nullptr, f.get(), nullptr);
            // Let go of the record from the event loop, not from inside its own signal.
            QMetaObject::invokeMethod(
                f.get(), [file] { file->reset(); }, Qt::QueuedConnection);
        });
        ref.onDispose([file] { file->reset(); });
        return form;
    },
    /*autoDispose=*/true};

void reloadTimelineEditors(ProviderContainer& container) {
    auto drains = container.read(editorDrainsProvider);
    timelineEditorProvider.forEachMember([&](int, const Provider<TimelineEditorNotifier>& p) {
        auto editor = container.peek(p);
        if (!editor) return;
        std::weak_ptr<TimelineEditorNotifier> weak = editor;
        // After its own queue: a reload must not drop an edit that is still being stored.
        drains->when(editor->flushQueue(), [weak] {
            if (auto e = weak.lock()) e->refreshFromDb();
        });
    });
}

} // namespace kl
