#pragma once
// The outbox upload run and its state.
//
// MutationUploadNotifier (behind mutationUploadProvider) sends the pending outbox rows to the
// cloud in up to 5 passes: a row whose parent has no server
// id yet is deferred to the next pass (sorted by sync priority, then creation time); a pass
// without progress ends the run and records one failed attempt on each deferred row; rows
// with 5 failed attempts are dead letters, left out until resetDeadLetters. The repairs:
// a create of a row that already has a server id is sent as an update, an update whose server
// row is gone is re-created with a new client UUID, and a stale foreign key goes to
// FkViolationHandler. uploadAll is single flight: callers that arrive during a run share it.
//
// Up to kWindow consecutive rows of one kind (no two of one entity, no link rows) are on the
// wire together, so the run's own work on one row overlaps the server's on another. Each row
// lands (counted, repaired, deferred, marked) in outbox order after the rows before it. A row
// sent early that met a missing or stale reference is sent again once those rows have landed
// (such an answer leaves nothing on the server), so it ends as it would have in its turn.
//
// What the state promises to its readers (the upload status page, the menu, the sync):
// - every row is counted once per handling: uploaded, skipped (its local row is gone, or it
//   has no table to re-create in), failed, or deferred;
// - an entity type no route knows is a failed attempt, never "uploaded";
// - rows still deferred after the last pass are counted in `stillDeferred`: they are not on
//   the server, and a download must not run over them;
// - a failure outside one mutation (no database, the outbox unreadable) ends the run with
//   isRunning false and the error in lastError; the caller's future fails with it.
//
// UI thread only.

#include "Controllers/Database/sql/repos/mutation_repo.h"
#include "Controllers/Database/sql/sql_cache.h"
#include "Models/Data/common/graphql_request.h"
#include "Providers/core/state_container.h"

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kl {

class MutationUploadService;
class StaleForeignKeyException;

struct EntityUploadProgress {
    int total = 0;
    int uploaded = 0;
    int failed = 0;
    int skipped = 0;
    int deferred = 0;
    QStringList errors;
};

struct MutationUploadResult {
    int uploaded = 0;
    int failed = 0;
    int skipped = 0;
    int deferred = 0;
    // Rows still deferred when the passes ended (left pending for the next run).
    int stillDeferred = 0;
    QStringList errors;

    // "MutationUploadResult(uploaded: U, failed: F, skipped: S, deferred: D)"
    QString toString() const;
    // Every row taken into the run reached the server (or was settled without it).
    bool complete() const { return failed == 0 && stillDeferred == 0; }
};

struct MutationUploadState {
    std::map<QString, EntityUploadProgress> entityProgress;
    bool isRunning = false;
    int totalMutations = 0;
    int processedMutations = 0;
    std::optional<MutationUploadResult> lastResult;
    std::vector<MutationEntity> deadLetterMutations;
    std::optional<QString> lastError;
    QString currentType; // the entity type being sent now, empty between runs

    EntityUploadProgress progressOf(const QString& type) const;
};

class MutationUploadNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY stateChanged)
    Q_PROPERTY(int done READ done NOTIFY stateChanged)
    Q_PROPERTY(int total READ total NOTIFY stateChanged)
    Q_PROPERTY(QString phase READ phase NOTIFY stateChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY stateChanged)
public:
    static constexpr int kMaxPasses = 5;
    // Rows of one kind sent before the answers of the rows ahead of them are in.
    static constexpr int kWindow = 4;

    struct Services {
        // The signed-in user's client, none while there is none.
        std::function<QFuture<std::shared_ptr<GraphqlClient>>()> client;
        std::function<const SqlCache*()> cache;
        std::function<std::optional<QString>()> userId;
    };
    explicit MutationUploadNotifier(Services services, QObject* parent = nullptr);
    ~MutationUploadNotifier() override;

    QFuture<MutationUploadResult> uploadAll();
    QFuture<int> resetDeadLetters();

    const MutationUploadState& state() const { return _state; }
    bool running() const { return _state.isRunning; }
    int done() const { return _state.processedMutations; }
    int total() const { return _state.totalMutations; }
    QString phase() const { return _state.currentType; }
    QString lastErrorText() const { return _state.lastError.value_or(QString()); }

    // The normalised routing key of an outbox entity type, none for a type no upload knows.
    static std::optional<QString> routeOf(const QString& entityType);
    // The local table of an entity type (for re-creating), none for the link rows.
    static std::optional<QString> driftTableFor(const QString& entityType);

signals:
    void stateChanged();

private:
    QFuture<MutationUploadResult> uploadAllInner();
    QFuture<MutationUploadResult>
    runPasses(std::function<std::shared_ptr<MutationUploadService>()> makeService,
              const SqlCache* cache);
    // A row on the wire: its first attempt, the service sending it, and whether rows before
    // it were still unanswered when it went.
    struct InFlight {
        MutationEntity m;
        QFuture<std::exception_ptr> sent;
        std::shared_ptr<MutationUploadService> service;
        bool readAhead = false;
    };
    // By route, the local rows that each local row of that kind names among its own kind.
    using SelfReferences = std::map<QString, std::multimap<std::int64_t, std::int64_t>>;
    static QFuture<SelfReferences> readSelfReferences(const std::vector<MutationEntity>& pass,
                                                      const SqlCache* cache);
    // Whether m may go while the rows of window are unanswered.
    static bool mayJoin(const std::deque<InFlight>& window, const MutationEntity& m,
                        const SelfReferences& selfRefs);
    // A failure that depends on what the rows before it set (a missing or stale reference).
    static bool orderSensitive(const std::exception_ptr& error);
    // Acts on the outcome of m's first attempt (error: what it raised, null when it went).
    QFuture<void> processMutation(std::vector<MutationEntity>& deferred, MutationEntity m,
                                  std::exception_ptr error, MutationUploadResult& result,
                                  MutationUploadService& service, const SqlCache& cache);
    QFuture<void> routeMutation(MutationEntity m, MutationUploadService& service);
    enum class Outcome { uploaded, skipped, failed };
    QFuture<std::exception_ptr> attempt(MutationEntity m, std::optional<QString> uuid,
                                        MutationUploadService* service);
    QFuture<void> settle(std::optional<qint64> rowId, QString type, Outcome outcome, QString line,
                         QString error, MutationUploadResult* result, const SqlCache* cache);
    QFuture<void> retryAs(std::vector<MutationEntity>& deferred, MutationEntity changed,
                          std::optional<QString> uuid, QString operation, QString failureLine,
                          MutationUploadResult& result, MutationUploadService& service,
                          const SqlCache& cache);
    QFuture<void> recoverStaleForeignKey(std::vector<MutationEntity>& deferred, MutationEntity m,
                                         StaleForeignKeyException stale,
                                         MutationUploadResult& result, const SqlCache& cache);
    void updateEntityProgress(const QString& entityType,
                              const std::function<void(EntityUploadProgress&)>& change);
    void publish();

    Services _services;
    MutationUploadState _state;
    std::optional<QFuture<MutationUploadResult>> _running;
    bool _requeuedThisPass = false;
    // Rows sent or settled, marked synced together (every kSyncedBatch rows and at the end of
    // each pass): one commit for many. A run cut off before a flush sends those rows again
    // next time, which their client UUIDs make harmless.
    static constexpr size_t kSyncedBatch = 64;
    std::vector<qint64> _syncedBatch;
    QFuture<void> flushSynced(const SqlCache* cache);
};

extern Provider<MutationUploadNotifier> mutationUploadProvider;

// The number of pending outbox rows (neither synced nor superseded, dead letters included),
// followed live; the shell's bubble, the patch pages and the status pages watch it.
class PendingMutationCountNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    int count() const { return _count; }
    void setCount(int c) {
        if (c == _count) return;
        _count = c;
        emit countChanged();
    }
signals:
    void countChanged();

private:
    int _count = 0;
};

// Opens the database when it is not open yet, then follows the outbox.
extern Provider<PendingMutationCountNotifier> pendingMutationCountProvider;

} // namespace kl
