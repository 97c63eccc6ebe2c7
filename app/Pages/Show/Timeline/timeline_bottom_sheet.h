#pragma once
// TimelineBottomSheet and TimelineRowBottomSheet: the two option sheets of the timeline page.
// The show sheet's button in the header tells whether the nodes on the network cover the
// universes of the show's patch (the coverage rule below); its sheet "Show Options" leads to
// the device sync list, switches drag-and-drop mode, tells the online state, blacks out the
// show's fixtures and turns the show into a recording for the legacy node. The row sheet
// clears a row's scenes, blacks out its fixtures or deletes the row (the page asks first).
//
// One state serves both sheets of a page; the QML sheets bind to it and call its operations.
// A failed recording says so in red and leaves the sheet open. UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/fixture_group.h"
#include "Models/Data/show.h"
#include "Models/Data/universe_route.h"
#include "Providers/core/state_container.h"

#include <QColor>
#include <QFuture>
#include <QObject>
#include <functional>
#include <vector>

namespace kl {

class TimelineEditorNotifier;
class TimelineFlagNotifier;
class UniverseRoutesNotifier;

// The coverage of a list of fixtures by the routed universes of the discovered nodes: a
// fixture without a universe, or an unpaired one on an unrouted universe, is an error (the
// walk stops there); a paired one on an unrouted universe a warning; an empty list is ok.
enum class FixtureCoverage { ok, warn, error };
FixtureCoverage fixturesCoverage(const std::vector<FixturePtr>& fixtures,
                                 const std::vector<UniverseRouteInfo>& routes);
QString coverageName(FixtureCoverage c);

struct TimelineSheetServices {
    std::function<void(const QString& text, const QColor& color)> toast;
    std::function<bool()> online;
    // Opens the device sync list for the show.
    std::function<void(int showId)> openDeviceSync;
    std::function<void(int universe)> blackoutUniverse;
    // Builds, writes, uploads and stores the show's recording; answers its file name.
    std::function<QFuture<QString>(const ShowData& show)> convertToRecording;
};

class TimelineSheetsState : public QObject {
    Q_OBJECT
    // The show sheet's button: shown once the show has loaded.
    Q_PROPERTY(bool buttonShown READ buttonShown NOTIFY changed)
    // "ok", "warn" or "error" for the fixtures of the show's patch.
    Q_PROPERTY(QString coverage READ coverage NOTIFY changed)
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(bool dragMode READ dragMode NOTIFY changed)
    Q_PROPERTY(bool converting READ converting NOTIFY changed)
public:
    TimelineSheetsState(ProviderContainer& container, int showId, TimelineSheetServices services,
                        QObject* parent = nullptr);
    ~TimelineSheetsState() override;

    bool buttonShown() const;
    QString coverage() const;
    bool online() const { return _online; }
    bool dragMode() const;
    bool converting() const { return _converting; }

    // Before the show sheet opens: the online flag of now.
    Q_INVOKABLE void sheetOpening();
    Q_INVOKABLE void openDeviceSync();
    Q_INVOKABLE void toggleDragMode();
    Q_INVOKABLE void blackoutAll();
    // Starts the conversion; `recordingFinished(ok)` tells the sheet when it has ended.
    Q_INVOKABLE void generateRecording();

    Q_INVOKABLE QString rowName(int rowId) const;
    Q_INVOKABLE void clearRow(int rowId);
    Q_INVOKABLE void deleteRow(int rowId);
    Q_INVOKABLE void blackoutRow(int rowId);

signals:
    void changed();
    void recordingFinished(bool ok);

private:
    RowPtr findRow(int rowId) const;
    void blackout(const std::vector<FixturePtr>& fixtures);

    int _showId;
    TimelineSheetServices _s;
    Watch<TimelineEditorNotifier> _editor;
    Watch<UniverseRoutesNotifier> _routes;
    Watch<TimelineFlagNotifier> _dragMode;
    bool _online = false;
    bool _converting = false;
    FutureGuard _guard;
};

} // namespace kl
