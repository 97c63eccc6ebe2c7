#pragma once
// ShowListState: the shows of one patch as a list, in two modes. In management mode (the Shows
// tab of the patch page) a row opens the show's timeline and its buttons delete, edit, play
// and open it; in selection mode (the page "Select A Show", route "add-show-to-panel") a row
// hands the show back to the page that asked for it.
//
// The rows follow showPreviewsForPatchProvider, sorted by name ignoring case. A deletion is
// confirmed by the page first; "Goodbye <name>" is shown only once the show is deleted, and a
// failed deletion says so in red. Pages that this build lacks are not opened: their button
// says why instead. UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Controllers/Helpers/keyed_list_model.h"
#include "Models/Data/show.h"
#include "Providers/core/state_container.h"

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <functional>

namespace kl {

class ShowPreviewsNotifier;
class ShowActionsNotifier;

// "New!" for 0 ms, else the duration as short text (1500 ms: "2 seconds").
QString showListSubtitle(int totalTimeMs);
// By name converted to lower case, in plain code-unit order.
std::vector<ShowPreviewData> sortedShowPreviews(std::vector<ShowPreviewData> shows);

struct ShowListServices {
    std::function<bool(const QString& route)> routeExists;
    // Pushes a page: the route's name and the page's properties ("show", "patchId").
    std::function<void(const QString& route, const QVariantMap& properties)> push;
    std::function<void(const QString& text, const QColor& color)> toast;
    // Selection mode: closes the page with the chosen show.
    std::function<void(const QVariantMap& show)> choose;
};

class ShowListState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool selection READ selection CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    // The rows as a model that changes a row in place: the list keeps its place.
    Q_PROPERTY(QObject* rowsModel READ rowsModel CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(bool deleting READ deleting NOTIFY changed)
public:
    enum class Mode { management, selection };

    ShowListState(ProviderContainer& container, int patchId, Mode mode, ShowListServices services,
                  QObject* parent = nullptr);
    ~ShowListState() override;

    bool selection() const { return _mode == Mode::selection; }
    bool loading() const;
    bool failed() const;
    // {id, name, subtitle, totalTime}, sorted.
    const QVariantList& rows() const { return _model->items(); }
    QObject* rowsModel() const { return _model; }
    QString emptyText() const;
    bool deleting() const { return _deleting > 0; }

    // A tap on the row: the timeline (management) or the choice (selection).
    Q_INVOKABLE void tapRow(int showId);
    Q_INVOKABLE void openTimeline(int showId);
    Q_INVOKABLE void play(int showId);
    Q_INVOKABLE void edit(int showId);
    Q_INVOKABLE void choose(int showId);
    // The confirmation dialog's body for a show.
    Q_INVOKABLE QString deleteBody(int showId) const;
    // After "Delete" in the confirmation dialog.
    Q_INVOKABLE void deleteShow(int showId);

signals:
    void changed();

private:
    void takePreviews();
    std::optional<ShowPreviewData> find(int showId) const;
    void open(const QString& route, int showId, QVariantMap extra = {});

    ProviderContainer& _container;
    Mode _mode;
    ShowListServices _s;
    Watch<ShowPreviewsNotifier> _previews;
    KeyedListModel* _model = new KeyedListModel(QStringLiteral("id"), this);
    int _deleting = 0;
    FutureGuard _guard;
};

QVariantMap showPreviewToMap(const ShowPreviewData& s);

} // namespace kl
