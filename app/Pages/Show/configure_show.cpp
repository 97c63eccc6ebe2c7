#include "Pages/Show/configure_show.h"

#include "Controllers/Helpers/show_hydration_helpers.h"
#include "Controllers/Helpers/show_store.h"
#include "Pages/Show/show_list.h"
#include "Providers/actions/show_action_providers.h"
#include "Providers/repos/database_provider.h"
#include "Providers/views/show_editor_providers.h"
#include "Providers/views/show_providers.h"

#include <QPromise>
#include <cmath>

namespace kl {

namespace {
const QColor kRed(0xF4, 0x43, 0x36);
const QColor kOrange(0xFF, 0x98, 0x00);

std::optional<int> formId(const std::optional<ShowPreviewData>& show) {
    return show ? std::optional<int>(show->id) : std::nullopt;
}
} // namespace

QString sceneLengthText(double seconds) {
    QString t = QString::number(seconds, 'f', 3);
    while (t.endsWith(QLatin1Char('0')) && !t.endsWith(QLatin1String(".0")))
        t.chop(1);
    return t;
}

QString groupFixtureCountText(int count) {
    return QString::number(count) +
           (count < 2 ? QStringLiteral(" fixture.") : QStringLiteral(" fixtures."));
}

ConfigureShowState::ConfigureShowState(ProviderContainer& container,
                                       std::optional<ShowPreviewData> show, int patchId,
                                       ConfigureShowServices services, QObject* parent)
    : QObject(parent), _container(container), _show(std::move(show)), _patchId(patchId),
      _s(std::move(services)), _form(container.watch(showFormProvider(formId(_show)))) {
    connect(_form.get(), &ShowFormNotifier::changed, this, [this] {
        initFromDraft();
        emit changed();
    });
    initFromDraft();
    _patchLoaded = QtFuture::makeReadyFuture();
    // A stored show that cannot be loaded would leave the page waiting: it says why instead.
    if (_show) {
        const ShowStore st = ShowStore::of(*_container.read(databaseProvider));
        _guard.on(showUnavailableReason(st, _show->id)).then([this](QFuture<QString> f) {
            try {
                _unavailable = f.result();
            } catch (const std::exception& e) {
                _unavailable = QString::fromUtf8(e.what());
            }
            emit changed();
        });
    }
}

ConfigureShowState::~ConfigureShowState() = default;

ShowPtr ConfigureShowState::draft() const {
    return _form->show();
}

bool ConfigureShowState::hasDraft() const {
    return bool(draft());
}

QString ConfigureShowState::title() const {
    return _show ? _show->name : QStringLiteral("New Show");
}

double ConfigureShowState::titleInset() const {
    return _show && _show->name.size() >= 16 ? 30 : 0;
}

void ConfigureShowState::initFromDraft() {
    const ShowPtr d = draft();
    if (_filled || !d) return;
    _filled = true;
    // Filled once: later changes of the draft (a loaded patch) never overwrite what was typed.
    if (_show) {
        _name = d->name;
        _lengthText = sceneLengthText(d->defaultFrameTime / 1000.0);
    }
}

QString ConfigureShowState::lengthSuffix() const {
    const ShowPtr d = draft();
    return d && d->defaultFrameTime >= 2000 ? QStringLiteral("seconds") : QStringLiteral("second");
}

QString ConfigureShowState::helpText() const {
    return QStringLiteral(
        "Default Scene Length - How long on average should a single frame on the timeline "
        "last?\n\nBPM Mode - Kelvora interprets Seconds and Beats as the same when using the "
        "Tap Tempo feature. This toggle simply changes the labels of some of the fields.");
}

QVariantList ConfigureShowState::sections() const {
    const ShowPtr d = draft();
    QVariantList out;
    if (!d || !d->patch) return out;
    const auto hasFixture = [&](int id) {
        for (const auto& r : d->timelineRows)
            if (r->fixture && r->fixture->id == id) return true;
        return false;
    };
    const auto hasGroup = [&](int id) {
        for (const auto& r : d->timelineRows)
            if (r->fixtureGroup && r->fixtureGroup->id == id) return true;
        return false;
    };
    if (!d->patch->fixtureGroups.empty()) {
        QVariantList items;
        for (const auto& g : d->patch->fixtureGroups)
            items << QVariantMap{{"kind", "group"},
                                 {"id", g.id},
                                 {"name", g.name},
                                 {"subtitle", groupFixtureCountText(int(g.fixtures.size()))},
                                 {"checked", hasGroup(g.id)}};
        out << QVariantMap{{"title", "Fixture Groups"}, {"items", items}};
    }
    if (!d->patch->fixtures.empty()) {
        QVariantList items;
        for (const auto& f : d->patch->fixtures)
            if (f)
                items << QVariantMap{{"kind", "fixture"},
                                     {"id", f->id},
                                     {"name", f->name},
                                     {"subtitle", f->brandName},
                                     {"checked", hasFixture(f->id)}};
        out << QVariantMap{{"title", "Individual Fixtures"}, {"items", items}};
    }
    return out;
}

QString ConfigureShowState::noFixturesText() const {
    const ShowPtr d = draft();
    if (!d || !d->patch || !sections().isEmpty()) return {};
    if (d->patch->name == Patch::emptyPatch().name) return {};
    return QStringLiteral("No fixtures configured in ") + d->patch->name;
}

void ConfigureShowState::firstFrameShown() {
    if (_loadStarted) return;
    _loadStarted = true;
    const ShowPtr d = draft();
    const int id = d && d->patch && d->patch->id != 0 ? d->patch->id : _patchId;
    if (id == 0) return;
    const ShowStore st = ShowStore::of(*_container.read(databaseProvider));
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    _patchLoaded = done->future();
    _guard.on(st.reading([st, id](SqlSession&) { return loadPatchIn(st, id); }))
        .then([this, done](QFuture<PatchPtr> f) {
            PatchPtr patch;
            try {
                patch = f.result();
            } catch (const std::exception&) {
            }
            if (!patch) {
                if (_s.toast)
                    _s.toast(QStringLiteral("Couldn't find the patch you selected. Please resync "
                                            "your online data from the settings page."),
                             kRed);
            } else {
                _form->updatePatch(patch);
            }
            done->finish();
        });
}

void ConfigureShowState::setName(const QString& name) {
    _name = name;
    _form->updateName(name);
    emit changed();
}

double ConfigureShowState::numberPadValue() const {
    bool ok = false;
    const double v = _lengthText.toDouble(&ok);
    return ok ? v : 1;
}

void ConfigureShowState::applySceneLength(double seconds) {
    if (!std::isfinite(seconds)) return;
    int ms = int(std::trunc(seconds * 1000));
    if (ms < kShortestSceneLengthMs) ms = kShortestSceneLengthMs;
    _form->updateDefaultFrameTime(ms);
    _lengthText = sceneLengthText(ms / 1000.0);
    emit changed();
}

void ConfigureShowState::toggleFixture(int fixtureId) {
    const ShowPtr d = draft();
    if (!d || !d->patch) return;
    for (const auto& f : d->patch->fixtures)
        if (f && f->id == fixtureId) return _form->toggleFixture(f);
}

void ConfigureShowState::toggleFixtureGroup(int groupId) {
    const ShowPtr d = draft();
    if (!d || !d->patch) return;
    for (const auto& g : d->patch->fixtureGroups)
        if (g.id == groupId) return _form->toggleFixtureGroup(std::make_shared<FixtureGroup>(g));
}

void ConfigureShowState::submit() {
    if (_saving) return; // one save at a time
    if (_s.clearToasts) _s.clearToasts();
    _nameError = _name.isEmpty() ? QStringLiteral("Please enter a name") : QString();
    emit changed();
    if (!_nameError.isEmpty()) return;
    const ShowPtr d = draft();
    if (!d) return;
    if (d->timelineRows.empty()) {
        if (_s.toast)
            _s.toast(QStringLiteral("At least one fixture is required to make a show."), kOrange);
        return;
    }
    _saving = true;
    emit changed();
    auto actions = _container.read(showActionsProvider);
    _guard.on(actions->upsertShowFromDomain(*d)).then([this](QFuture<ShowSnapshot> f) {
        _saving = false;
        emit changed();
        try {
            const ShowSnapshot saved = f.result();
            if (_s.openTimeline) _s.openTimeline(showPreviewToMap(previewOfSnapshot(saved)));
        } catch (const std::exception& e) {
            if (_s.toast)
                _s.toast(QStringLiteral("Could not save the show. ") + QString::fromUtf8(e.what()),
                         kRed);
        }
    });
}

} // namespace kl
