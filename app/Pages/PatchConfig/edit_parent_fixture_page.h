#pragma once
// EditParentFixtureState: the page on which the user edits a library fixture (the template
// that patched fixtures are made from): its name, its manufacturer and its profiles, and on
// which the user retires it from the library. Retiring marks the row deprecated: fixtures
// patched from it keep it as their library fixture.
//
//   EditParentFixtureState page(container, libraryId, services);
//   page.start();                  // after the first frame: reads the fixture
//   page.setName("Spot"); page.setBrand("Bla"); page.save();
//
// The manufacturer field offers the stored brands whose names contain its text (letter case
// ignored) once the text has rested for 200 ms on the application's clock; a name that matches
// no brand is stored as a new brand when the fixture is saved. Saving writes the fixture's own
// row only (its profiles are written by the profile pages). UI thread only.

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/show_store.h"
#include "Pages/PatchConfig/patch_config_page.h"
#include "Providers/forms/form_watch.h"
#include "Providers/snapshots/brand_snapshot_provider.h"

#include <QStringList>
#include <memory>

namespace kl {

class ProviderContainer;
class FixtureActionsNotifier;
class FixtureFormNotifier;

struct EditParentFixtureServices : PatchPageServices {
    // The profile list page in library mode; `done` gets the list it hands back, if any.
    std::function<void(std::vector<FixtureProfile> profiles, const Fixture& fixture,
                       std::function<void(std::optional<std::vector<FixtureProfile>>)> done)>
        editProfiles;
};

class EditParentFixtureState : public PatchConfigPageState {
    Q_OBJECT
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString brand READ brand NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString profileCountText READ profileCountText NOTIFY changed)
    Q_PROPERTY(QStringList suggestions READ suggestions NOTIFY changed)
    Q_PROPERTY(bool suggestionsShown READ suggestionsShown NOTIFY changed)
    Q_PROPERTY(QString infoText READ infoText CONSTANT)
public:
    static constexpr const char* kLogger = "EditParentFixture";

    EditParentFixtureState(ProviderContainer& container, int fixtureId,
                           EditParentFixtureServices services, QObject* parent = nullptr);
    ~EditParentFixtureState() override;

    // "loading", "error", "missing" or "loaded".
    QString status() const;
    QString title() const;
    // The text of the error and not-found pages.
    QString message() const;
    QString name() const { return _name; }
    QString brand() const { return _brand; }
    QString nameError() const { return _nameError; }
    QString profileCountText() const;
    QStringList suggestions() const { return _suggestions; }
    // The list under the manufacturer field: open while it has entries and is not being
    // computed.
    bool suggestionsShown() const { return _suggestionsOpen && !_pending && !_suggestions.empty(); }
    QString infoText() const;

    // The fixture shown: the working copy, else the stored fixture (none before it loaded).
    const std::optional<Fixture>& shown() const;
    // The brand names that the text would offer, in stored order.
    QStringList brandsMatching(const QString& text) const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void setName(const QString& name);
    // The manufacturer field's text; its suggestions follow 200 ms after the last change.
    Q_INVOKABLE void setBrand(const QString& text);
    // The field took the focus: its suggestions for the current text.
    Q_INVOKABLE void brandFocused();
    Q_INVOKABLE void chooseSuggestion(int index);
    Q_INVOKABLE void closeSuggestions();
    Q_INVOKABLE void showInfo();
    Q_INVOKABLE void editProfiles();
    Q_INVOKABLE bool validate();
    Q_INVOKABLE void save();
    Q_INVOKABLE void requestDelete();
    Q_INVOKABLE void leave() { closeWith({}); }

signals:
    void changed();

private:
    enum class Load { loading, error, missing, loaded };
    void loaded(std::optional<Fixture> fixture, bool hasBrand);
    void askSuggestions();
    void computeSuggestions();
    void storeRow(FixtureSnapshot row, Fixture shown);
    void saveFailed(const QString& error);

    int _fixtureId;
    EditParentFixtureServices _s;
    ShowStore _store;
    std::shared_ptr<FixtureActionsNotifier> _actions;
    FormWatch<SnapshotStream<std::vector<BrandSnapshot>>> _brands;
    std::unique_ptr<FixtureFormNotifier> _form;
    std::optional<Fixture> _stored;
    Load _load = Load::loading;
    QString _loadError;
    bool _started = false;
    QString _name, _brand, _nameError;
    QStringList _suggestions;
    bool _suggestionsOpen = false;
    bool _pending = false;
    Timer _debounce;
    // Last: its continuations go before anything they touch.
    FutureGuard _guard;
};

} // namespace kl
