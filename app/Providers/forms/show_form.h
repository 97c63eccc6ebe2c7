#pragma once
// ShowFormNotifier: the working copy of the configure-show form: name, patch, default frame
// time and which fixtures and groups get a timeline row, until the page saves it through
// ShowActionsNotifier::upsertShowFromDomain. The form never writes anything itself.
// PlaybackFileFormNotifier: the working copy of a recording's title and notes.
// UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/show.h"

#include <QFuture>
#include <QObject>
#include <optional>

namespace kl {

class ShowFormNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasShow READ hasShow NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE updateName NOTIFY changed)
    Q_PROPERTY(
        int defaultFrameTime READ defaultFrameTime WRITE updateDefaultFrameTime NOTIFY changed)

public:
    // A new show: id 0, empty name, the empty patch, 1000 ms frames, no rows.
    explicit ShowFormNotifier(QObject* parent = nullptr);
    // A stored show: the working copy is the first show `stored` delivers (none until then);
    // a later change of the stored show never replaces it.
    explicit ShowFormNotifier(QFuture<ShowPtr> stored, QObject* parent = nullptr);

    ShowPtr show() const { return _show; }
    bool hasShow() const { return bool(_show); }
    QString name() const { return _show ? _show->name : QString(); }
    int defaultFrameTime() const { return _show ? _show->defaultFrameTime : 0; }

    void updateName(const QString& name);
    void updatePatch(const PatchPtr& patch);
    void updateDefaultFrameTime(int ms);
    void updateTimelineRows(std::vector<RowPtr> rows);
    // Adds a row for the fixture at the end, or removes the row it has.
    void toggleFixture(const FixturePtr& fixture);
    void toggleFixtureGroup(const FixtureGroupPtr& group);

signals:
    void changed();

private:
    void replace(const ShowDataChanges& changes);
    ShowPtr _show;
    FutureGuard _guard; // last: goes first
};

} // namespace kl
