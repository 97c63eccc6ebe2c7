#pragma once
// NamedRowListState: a list of named rows that the user opens, renames and deletes (a patch's
// show queues, a patch's queue playback panels). The rows, and where a rename or a delete goes,
// are a NamedRowStore's; the list sorts the rows by name ignoring case and keeps the state of
// the writes: a row is busy from its rename or delete until the store answers (a second write
// on a busy row is not started), and a write the store did not take is toasted with the list's
// text for it (none: the store's holder reports it), the row left as it was.
//
//   class Queues : public NamedRowStore { ... };             // rows, rename, remove
//   NamedRowListState list(std::make_unique<Queues>(...), {.empty = "..."}, {.open = open});
//   list.rename(id, "Encore");   // "" when accepted, else the field's message
//
// UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Controllers/Helpers/keyed_list_model.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace kl {

// Where the rows of a NamedRowListState come from and where its writes go. `changed` tells
// that rows(), loading() or failed() may read otherwise.
class NamedRowStore : public QObject {
    Q_OBJECT
public:
    struct Row {
        int id = 0;
        QString name;
        int count = 0;
        QString subtitle;
    };

    virtual bool loading() const = 0;
    virtual bool failed() const = 0;
    // In any order.
    virtual std::vector<Row> rows() const = 0;
    // Each completes with whether the store took the write; a failed future counts as not.
    virtual QFuture<bool> rename(int id, const QString& name) = 0;
    virtual QFuture<bool> remove(int id) = 0;

signals:
    void changed();
};

struct NamedRowListTexts {
    QString empty;        // the invitation when there is no row
    QString renameFailed; // toasted when a rename was not taken; none: not toasted
    QString deleteFailed; // the same for a delete
};

struct NamedRowListServices {
    std::function<void(int id)> open;
    std::function<void(const QString& text)> toast;
};

class NamedRowListState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    // The rows as a model that changes a row in place (a rename, a count, busy): the list keeps
    // its place through every change.
    Q_PROPERTY(QObject* rowsModel READ rowsModel CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
public:
    NamedRowListState(std::unique_ptr<NamedRowStore> store, NamedRowListTexts texts,
                      NamedRowListServices services, QObject* parent = nullptr);
    ~NamedRowListState() override;

    bool loading() const { return _store->loading(); }
    bool failed() const { return _store->failed(); }
    // {id, name, count, subtitle, busy}, by name ignoring case.
    const QVariantList& rows() const { return _model->items(); }
    QObject* rowsModel() const { return _model; }
    QString emptyText() const { return _texts.empty; }

    Q_INVOKABLE void open(int id);
    // The rename dialog's "Update": "Please enter a name" for an empty text (the dialog stays
    // open), else "" and the rename is on its way (the text is stored as typed).
    Q_INVOKABLE QString rename(int id, const QString& name);
    Q_INVOKABLE QString nameOf(int id) const;
    Q_INVOKABLE QString deleteBody(int id) const;
    Q_INVOKABLE void remove(int id);

    // For tests: writes waiting for the store.
    int pending() const { return int(_busy.size()); }

signals:
    void changed();

private:
    bool has(int id) const;
    void rebuild();
    void write(int id, QFuture<bool> write, const QString& failedText);

    std::unique_ptr<NamedRowStore> _store;
    NamedRowListTexts _texts;
    NamedRowListServices _s;
    std::set<int> _busy;
    KeyedListModel* _model = new KeyedListModel(QStringLiteral("id"), this);
    bool _rebuildQueued = false;
    FutureGuard _guard; // last: its continuations go first
};

} // namespace kl
