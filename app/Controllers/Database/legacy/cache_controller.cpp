/*
 * Opens the typed boxes and then the untyped one through one store, and turns any failure on the
 * way into one logged, fixed-text exception. The work up to the call of databaseReady runs
 * synchronously inside init; the rest is a continuation on the future that call gives. Both halves
 * report through the same helper, so a caller sees a failed future and not a thrown exception. The
 * size log depends on the boxes being open already.
 */
#include "Controllers/Database/legacy/cache_controller.h"

#include "Controllers/Database/legacy/legacy_records.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/kl_exception.h"

namespace kl::legacy {

namespace {

const QString kCache = QStringLiteral("CacheController");

// The order the older versions opened their boxes in: a record's children before it.
constexpr int kOpenOrder[] = {brandType,
                              effectType,
                              profileType,
                              fixtureType,
                              fixtureGroupType,
                              patchType,
                              timelineFrameType,
                              timelineRowType,
                              showType,
                              mutationType,
                              channelNameType,
                              playbackFileType,
                              effectPresetType,
                              effectsPanelType,
                              effectsPanelItemType,
                              queuePlaybackPanelType,
                              queuePlaybackPanelItemType};

// The label carries its own colon and space, since logSizes appends the number directly to it.
struct SizeLine {
    const char* label;
    int type;
};
// The effects panel items, queue playback panels and their items are opened but have no line here.
constexpr SizeLine kSizeLines[] = {
    {"patchBox: ", patchType},
    {"effectBox: ", effectType},
    {"profileBox: ", profileType},
    {"fixtureBox: ", fixtureType},
    {"fixtureGroupBox: ", fixtureGroupType},
    {"timelineFrameBox: ", timelineFrameType},
    {"timelineRowBox: ", timelineRowType},
    {"showBox: ", showType},
    {"offlineMutationBox: ", mutationType},
    {"channelNameBox: ", channelNameType},
    {"effectPresetBox: ", effectPresetType},
    {"effectsPanelBox: ", effectsPanelType},
    {"brandBox: ", brandType},
    {"playbackFileBox: ", playbackFileType},
};

// An exception_ptr gives no access to its text, so it is rethrown and caught by type. Anything not
// derived from std::exception gets the fixed text.
QString causeOf(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

// The cause goes to the log alone; the caller's exception carries only the fixed message.
QFuture<void> soured(std::exception_ptr cause) {
    Logs::error.print("Failed to initialize Hive boxes",
                      LogArgs{.error = causeOf(cause), .name = kCache});
    return failedFuture<void>(KLException(QStringLiteral("The Hive has gone sour.")));
}

} // namespace

CacheController::CacheController(QString folder, CacheBoxStore::Mode mode)
    : _store(std::move(folder)), _mode(mode) {}

const QString& CacheController::untypedBoxName() {
    static const QString name = QStringLiteral("legacyValues");
    return name;
}

QFuture<void> CacheController::init(std::function<QFuture<void>()> databaseReady) {
    QFuture<void> ready;
    try {
        // Opening a box reads its records into memory, so the codec must be registered before the
        // first openBox.
        registerRecordCodec();
        for (int type : kOpenOrder)
            _store.openBox(boxNameOf(type), _mode);
        // The readers index each record's fields by the box's own layout.
        for (const QString& d : setAsideForeignRecords(_store))
            Logs::warn.print(QStringLiteral("Damaged legacy record passed over — ") + d,
                             LogArgs{.name = kCache});
        logSizes();
        auto untyped = _store.openBox(untypedBoxName(), _mode);
        Logs::debug.print(untyped->length() == 0
                              ? QStringLiteral("The untyped box is empty")
                              : QStringLiteral("The untyped box holds ") +
                                    QString::number(untyped->length()) + QStringLiteral(" items"),
                          LogArgs{.name = kCache});
        // A throw from databaseReady itself lands in the catch below; a failure of the future it
        // returns is handled in the continuation.
        ready = databaseReady ? databaseReady() : QtFuture::makeReadyFuture();
    } catch (...) {
        return soured(std::current_exception());
    }
    // Taking the future rather than its result makes the continuation run after a failure too. It
    // returns a future itself, which unwrap flattens.
    return ready
        .then([this](QFuture<void> done) -> QFuture<void> {
            try {
                // The future has already finished, so this does not block; it rethrows a stored
                // exception.
                done.waitForFinished();
            } catch (...) {
                return soured(std::current_exception());
            }
            _initialized = true;
            Logs::debug.print("Done opening boxes", LogArgs{.name = kCache});
            return QtFuture::makeReadyFuture();
        })
        .unwrap();
}

// Needs the listed boxes open, as box() fails for one that is not.
void CacheController::logSizes() const {
    for (const SizeLine& line : kSizeLines)
        Logs::debug.print(QLatin1String(line.label) +
                              QString::number(_store.box(boxNameOf(line.type))->length()),
                          LogArgs{.name = kCache});
}

} // namespace kl::legacy
