/*
 * Matches the RDM devices found on a node's ports to library fixtures and patches the chosen ones.
 * scanNode runs discovery, reads library and profiles from the store, lets
 * matchRdmDevicesToFixtures pair them and keeps the outcome in _results. patchSelected takes its
 * work from those results, so it needs a finished scan, and then creates the fixtures one after
 * another through the actions notifier. Continuations that touch the notifier run through _guard,
 * which ties them to its lifetime.
 */
#include "Controllers/Patch/rdm_patch.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/show_store.h"
#include "Controllers/Patch/patch_rules.h"
#include "Providers/actions/patch_actions.h"

#include <QPromise>
#include <algorithm>
#include <memory>

namespace kl {

namespace {

const QString kLogger = QStringLiteral("RdmPatch");

// Pads to four hexadecimal digits, so 26 becomes 0x001A.
QString modelText(int id) {
    return QStringLiteral("0x") +
           QString::number(id, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

QString num(const std::optional<int>& v) {
    return v ? QString::number(*v) : QStringLiteral("null");
}

} // namespace

std::vector<RdmPatchResult> matchRdmDevicesToFixtures(const std::vector<FixtureSnapshot>& library,
                                                      const std::map<int, RdmPortState>& ports,
                                                      const ProfilesOf& profilesOf,
                                                      const RdmLog& log) {
    auto say = [&](const QString& m) {
        if (log) log(m);
    };
    // Points into `library`, which must stay unchanged while matching runs. Fixtures without a
    // device model are left out and can never be a parent.
    std::map<int, const FixtureSnapshot*> byModel;
    for (const auto& f : library)
        if (f.rdmDeviceModel) byModel[*f.rdmDeviceModel] = &f; // a later one replaces
    std::vector<RdmPatchResult> out;
    for (const auto& [index, port] : ports) {
        for (const auto& d : port.devices) {
            const QString uid = d.uid.toString();
            // A device without a summary gets no result at all, unlike the failures below, which
            // are listed unmatched.
            if (!d.summary) {
                say(QStringLiteral("Device %1: no summary available, skipping").arg(uid));
                continue;
            }
            const auto& s = *d.summary;
            const QString label = s.label.value_or(QStringLiteral("no label"));
            // Filled by position, so the order must follow the fields of RdmPatchResult; swapping
            // two of the ints would still compile. A missing address or footprint shows as 0 in
            // the result, while the checks below still look at the optionals.
            RdmPatchResult r{d.uid,
                             s.label,
                             s.deviceModelId,
                             s.address.value_or(0),
                             s.footprint.value_or(0),
                             port.universe,
                             port.port,
                             {},
                             {}};
            if (!s.address || !s.footprint) {
                say(QStringLiteral("Device %1 (%2): missing dmxAddress=%3 or dmxFootprint=%4, "
                                   "skipping match")
                        .arg(uid, label, num(s.address), num(s.footprint)));
                out.push_back(std::move(r));
                continue;
            }
            // The footprint is tested separately because fitsInUniverse accepts 0 and treats it as
            // one channel.
            if (*s.footprint < 1 || !fitsInUniverse(*s.address, *s.footprint)) {
                say(QStringLiteral("Device %1 (%2): dmxAddress=%3 with dmxFootprint=%4 does not "
                                   "fit in a universe, not recognised")
                        .arg(uid, label, num(s.address), num(s.footprint)));
                out.push_back(std::move(r));
                continue;
            }
            const FixtureSnapshot* parent = nullptr;
            if (!s.deviceModelId) {
                say(QStringLiteral("Device %1 (%2): no deviceModelId reported, cannot match to "
                                   "parent")
                        .arg(uid, label));
            } else if (auto it = byModel.find(*s.deviceModelId); it == byModel.end()) {
                say(QStringLiteral("Device %1 (%2): no parent fixture with rdmDeviceModel %3")
                        .arg(uid, label, modelText(*s.deviceModelId)));
            } else {
                parent = it->second;
            }
            if (parent) {
                std::optional<FixtureProfileSnapshot> taken;
                // Each profile with the right channel count replaces the one before, and the
                // parent's active profile ends the search. For a footprint of 8 and profiles of 8,
                // 6 and 8 channels the third is taken, unless the first is the active one.
                for (const auto& p : profilesOf(parent->localId)) {
                    if (int(p.toChannels().size()) != *s.footprint) continue;
                    taken = p;
                    if (parent->activeProfileId && p.localId == *parent->activeProfileId) break;
                }
                if (taken) {
                    say(QStringLiteral(
                            "Device %1 (%2): matched to \"%3\" profile %4 (footprint %5)")
                            .arg(uid, label, parent->name)
                            .arg(taken->localId)
                            .arg(*s.footprint));
                    // Fixture and profile are set together or not at all, so a parent without a
                    // fitting profile leaves the result unmatched and with no fixture.
                    r.fixture = *parent;
                    r.profile = std::move(taken);
                } else {
                    say(QStringLiteral("Parent \"%1\" found for device model %2 but no profile "
                                       "matches footprint %3")
                            .arg(parent->name, modelText(*s.deviceModelId))
                            .arg(*s.footprint));
                }
            }
            out.push_back(std::move(r));
        }
    }
    // Ordered by universe, then address; devices sharing both keep the order of ports and
    // discovery. Devices without an address carry 0 and so come first in their universe.
    // patchSelected creates fixtures in this same order.
    std::stable_sort(out.begin(), out.end(), [](const RdmPatchResult& a, const RdmPatchResult& b) {
        return std::pair(a.universe, a.address) < std::pair(b.universe, b.address);
    });
    return out;
}

RdmPatchNotifier::RdmPatchNotifier(const ShowStore& store, FixtureActionsNotifier& actions,
                                   std::int64_t patchId, QObject* parent)
    : QObject(parent), _store(std::make_unique<ShowStore>(store)), _actions(actions),
      _patchId(patchId) {}

// Defined here because the header only declares ShowStore, and the unique_ptr needs the complete
// type to delete it.
RdmPatchNotifier::~RdmPatchNotifier() = default;

// Leaving out the error clears the previous one. changed() is emitted on every call, so whatever
// listeners will read must be stored before calling this.
void RdmPatchNotifier::setStatus(Status s, const QString& error) {
    _status = s;
    _error = error;
    emit changed();
}

// `controller` is held by reference and read again after discovery, so it must outlive the scan.
// The previous results stay readable while loading or after an error, but patchSelected ignores
// them until the status is data again.
QFuture<void> RdmPatchNotifier::scanNode(RdmScanSource& controller) {
    setStatus(Status::loading);
    auto fail = [this](const QString& e) {
        Logs::error.print(QStringLiteral("scanNode failed: ") + e, {.name = kLogger});
        setStatus(Status::error, e);
    };
    // Copied so that the lambdas below own their store and need not reach through `this`.
    const ShowStore st = *_store;
    // Through the guard: a scan that outlives the page's notifier is dropped, not run.
    auto found = _guard.on(controller.discoverAll())
                     .then([st, &controller] {
                         // Taken by value once discovery has ended, so the reading works on a
                         // fixed copy and does not touch the controller.
                         const auto ports = controller.ports();
                         return st.reading([st, ports](SqlSession&) {
                             std::vector<FixtureSnapshot> library;
                             // Only library originals can be parents: rows with a parent or a
                             // patch are placed copies, and deprecated ones are passed over.
                             for (const auto& f : onWorker(st.fixtures->getAll()))
                                 if (!f.parentFixtureId && !f.patchId && !f.isDeprecated)
                                     library.push_back(f);
                             // Loaded once and filtered per parent in memory, instead of a query
                             // for each device. Capturing it by reference below works because the
                             // matcher calls the lambda before it returns.
                             const auto all = onWorker(st.profiles->getAll());
                             return matchRdmDevicesToFixtures(
                                 library, ports,
                                 [&all](std::int64_t id) {
                                     std::vector<FixtureProfileSnapshot> out;
                                     for (const auto& p : all)
                                         if (p.fixtureLocalId == id) out.push_back(p);
                                     return out;
                                 },
                                 [](const QString& m) { Logs::debug.print(m, {.name = kLogger}); });
                         });
                     })
                     .future()
                     .unwrap();
    // The chain above is unwrapped, so this waits for the reading as well as the discovery. Of the
    // two failure handlers, the first passes on the text of a std::exception and the second takes
    // whatever else was thrown.
    return _guard.on(found)
        .then([this](std::vector<RdmPatchResult> results) {
            const auto matched = std::count_if(results.begin(), results.end(),
                                               [](const auto& r) { return r.matched(); });
            Logs::info.print(QStringLiteral("Scan complete: %1 devices found, %2 matched")
                                 .arg(results.size())
                                 .arg(matched),
                             {.name = kLogger});
            // Stored before the status changes, because setStatus emits changed() and listeners
            // may read results() at once.
            _results = std::move(results);
            setStatus(Status::data);
        })
        .onFailed([fail](const std::exception& e) { fail(QString::fromUtf8(e.what())); })
        .onFailed([fail] { fail(QStringLiteral("unknown error")); });
}

// Selected devices that are unmatched or absent from the last scan are left out without an error,
// and any status but data yields an empty list.
QFuture<std::vector<FixtureSnapshot>>
RdmPatchNotifier::patchSelected(const std::set<RDMUid>& selected) {
    std::vector<RdmPatchResult> kept;
    if (_status == Status::data)
        for (const auto& r : _results)
            if (r.matched() && selected.count(r.uid)) kept.push_back(r);
    // Shared because several continuations hold the promise and a QPromise cannot be copied.
    auto promise = std::make_shared<QPromise<std::vector<FixtureSnapshot>>>();
    promise->start();
    auto future = promise->future();
    if (kept.empty()) {
        promise->addResult(std::vector<FixtureSnapshot>{});
        promise->finish();
        return future;
    }
    // The chain works on copies, `kept` included, since a new scan may replace _results while
    // fixtures are still being stored.
    const ShowStore st = *_store;
    const auto patchId = _patchId;
    const QString user = _actions.currentUser();
    // The existing count and the brand names, read once.
    _guard
        .on(st.reading([st, patchId, kept](SqlSession&) {
            std::pair<int, std::vector<std::optional<QString>>> out;
            out.first = int(onWorker(st.patches->getFixtureIdsForPatch(patchId)).size());
            for (const auto& r : kept) {
                std::optional<QString> brand;
                if (r.fixture->brandId)
                    if (const auto b = onWorker(st.brands->getById(*r.fixture->brandId)))
                        brand = b->name;
                // Pushed even when empty, so that brand i belongs to kept[i]; the step below
                // indexes both with the same i.
                out.second.push_back(brand);
            }
            return out;
        }))
        .then([this, promise, kept, patchId,
               user](std::pair<int, std::vector<std::optional<QString>>> pre) {
            auto made = std::make_shared<std::vector<FixtureSnapshot>>();
            // One call handles one fixture and the continuation of its copy calls the next, so
            // fixtures are stored strictly in the order of `kept`.
            auto step = std::make_shared<std::function<void(std::size_t)>>();
            // The step holds itself only weakly; the pending copy's continuation holds it. When
            // the notifier goes mid-way, the guard drops that continuation, and the step and its
            // promise go with it: the future handed out ends cancelled instead of never.
            std::weak_ptr<std::function<void(std::size_t)>> self = step;
            *step = [this, promise, kept, patchId, user, pre, made, self](std::size_t i) {
                if (i == kept.size()) {
                    Logs::info.print(
                        QStringLiteral("Patched %1 fixtures from RDM scan").arg(made->size()),
                        {.name = kLogger});
                    promise->addResult(*made);
                    promise->finish();
                    return;
                }
                const auto& r = kept[i];
                FixtureSnapshot s = *r.fixture;
                // The new row starts as a copy of the library fixture, drops its ids and names it
                // as parent. Having a parent and a patch also keeps such a row out of the library
                // that scanNode matches against.
                s.localId = 0;
                s.serverId = std::nullopt;
                s.parentFixtureId = r.fixture->localId;
                s.createdById = user.isEmpty() ? std::nullopt : std::optional<QString>(user);
                s.startingDmxAddress = r.address;
                s.patchId = patchId;
                s.universe = r.universe;
                // The count was read before the first copy, so i supplies the step: in a patch
                // that had 4 fixtures the new ones get "5", "6" and so on.
                s.uniqueDmxId = QString::number(pre.first + 1 + int(i));
                // self.lock() finds the step alive, because the first call is made by its owner
                // and each later one by the continuation holding it.
                _guard
                    .on(_actions.patchFixtureCopies(s, 1, pre.second[i],
                                                    int(r.profile->toChannels().size()), r.profile))
                    .then([made, step = self.lock(), i](CopiesResult c) {
                        made->insert(made->end(), c.copies.begin(), c.copies.end());
                        (*step)(i + 1);
                    })
                    .onFailed([promise, made](const std::exception&) {
                        // The copies stored before the failure are real: they are the result.
                        promise->addResult(*made);
                        // The chain ends here: later fixtures are not tried, and the caller sees a
                        // shorter list instead of an error.
                        promise->finish();
                    });
            };
            (*step)(0);
        })
        .onFailed([promise](const std::exception&) {
            // When the reading fails nothing has been stored yet, so the result is empty.
            promise->addResult(std::vector<FixtureSnapshot>{});
            promise->finish();
        });
    return future;
}

} // namespace kl
