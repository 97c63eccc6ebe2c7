#pragma once
// SceneSheetState: the scene sheet of one slot of a timeline row. On a scene it offers "Edit"
// (in the scene's editor), "Split Sequence", "Add Scene Before" / "After", "Select Multiple"
// and "Delete"; on a placeholder slot, and after "Add Scene Before" / "After", the add list,
// one entry per kind of scene. An editor page is opened on its route with a
// FrameEditorRequest; the scene it answers with is inserted (or replaces the edited one)
// through the sheet's editor state: the show's TimelineEditorNotifier, or the sequence being
// edited. An editor this build does not have is offered dimmed and says so when tapped.
//
// The sheet outlives the editor page it opens: left without a result, the page drops back to
// the sheet as it was. UI thread only.

#include "Models/Data/show.h"
#include "Models/Data/timeline_item.h"
#include "Models/Data/timeline_row.h"
#include "Pages/Show/editor_requests.h"

#include <QFuture>
#include <QObject>
#include <QVariantList>
#include <functional>

namespace kl {

// The editor state the sheet's edits go to.
struct SceneSheetEditor {
    std::function<QFuture<void>(const FramePtr& frame, int position, int rowId)> addFrame;
    std::function<QFuture<void>(int frameId, int rowId)> removeFrame;
    std::function<QFuture<void>(const FramePtr& frame)> updateFrame;
};

struct SceneSheetServices {
    // Whether this build has the page of a route.
    std::function<bool(const QString& route)> routeExists;
    // Pushes the editor page of `pageRoute` under the name `route` with the request (which
    // the page adopts).
    std::function<void(const QString& route, const QString& pageRoute, FrameEditorRequest* request)>
        openEditor;
    std::function<void()> close;
    std::function<void(const QString& text)> toast;
    // Raises the kill switch of the live preview.
    std::function<void()> killSwitch;
    // Turns multiple selection on with the scene selected.
    std::function<void(const FramePtr& frame)> selectMultiple;
};

class SceneSheetState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool adding READ adding NOTIFY changed)
    // {label, icon, available, turned} per entry.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
public:
    struct Setup {
        FramePtr frame; // on a placeholder slot, a placeholder frame of the slot
        RowPtr row;
        bool isPlaceholder = false;
        int showId = 0;
        ShowConfig settings;
        bool insideSequence = false;
    };
    SceneSheetState(Setup setup, SceneSheetEditor editor, SceneSheetServices services,
                    QObject* parent = nullptr);
    ~SceneSheetState() override;

    QString title() const;
    bool adding() const { return _adding; }
    QVariantList entries() const;
    int itemIndex() const { return _itemIndex; }

    Q_INVOKABLE void tap(int index);
    Q_INVOKABLE void close();

    // The entry actions, by name (tests and the entries).
    void edit();
    void split();
    void addBefore();
    void addAfter();
    void selectMultiple();
    void remove();
    // kind: "sliders", "fade", "color", "graph", "animation", "sequence".
    void add(const QString& kind);

    // The route of the editor of an effect type, and the page that serves it.
    static QString editRoute(const QString& effectType);
    static QString editPageRoute(const QString& effectType);

signals:
    void changed();

private:
    struct Entry {
        QString label;
        QString icon;
        QString route; // the page that must exist; empty: always available
        std::function<void(SceneSheetState&)> action;
    };
    std::vector<Entry> buildEntries() const;
    FrameEditorRequest* makeRequest() const;
    bool available(const Entry& e) const;

    Setup _in;
    SceneSheetEditor _editor;
    SceneSheetServices _s;
    bool _adding = false;
    QString _sheetTitle;
    int _itemIndex = 0;
    bool _closed = false;
    bool _splitting = false;
};

} // namespace kl
