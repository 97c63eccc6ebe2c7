#pragma once
// The admin page ("Admin Panel", DriftDebugPage.qml) and the state of its database tabs:
// DriftDebugPageState (menu: export to the clipboard, wipe; the snack bar), OverviewTabState,
// BrowseTabState, MutationsTabState and SqlTabState. The node-side tabs are in
// admin_node_tabs.h. The page opens only through openAdminPage (admin_access.h), which checks
// the account's claims first.
//
// Each tab's state is made afresh when its tab comes into view (pageState.makeTab("sql")) and
// loads at once; results that arrive after a tab went are dropped (FutureGuard). UI thread
// only; every database read runs on the database worker, and the SQL tab's statement on a
// read-only connection of its own on the thread pool (read_only_query.h).

#include "Controllers/Database/sql/read_only_query.h"
#include "Controllers/Database/sql/sql_cache.h"
#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/common/json_util.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>

namespace kl {

struct AdminServices {
    const SqlCache* cache = nullptr;
    std::function<void(const QString&)> setClipboard;
    // Asks "Wipe Database?" and calls `confirmed` on "Wipe".
    std::function<void(QObject* context, std::function<void()> confirmed)> confirmWipe;
    // The snack bar of the page (4 s).
    std::function<void(const QString&)> snack;
    // The database file's size; none when it does not exist.
    std::function<std::optional<qint64>()> databaseFileSize;
};
AdminServices defaultAdminServices();

class DriftDebugPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString snackText READ snackText NOTIFY snackChanged)
    Q_PROPERTY(QStringList tabTitles READ tabTitles CONSTANT)
public:
    static constexpr Millis snackTime{4000};

    explicit DriftDebugPageState(QObject* parent = nullptr);
    DriftDebugPageState(AdminServices services, QObject* parent = nullptr);

    QString snackText() const { return _snack; }
    QStringList tabTitles() const;

    Q_INVOKABLE void handleMenuAction(const QString& value);
    Q_INVOKABLE void exportDatabase();
    Q_INVOKABLE void confirmWipeDatabase();
    // The dialog's "Wipe": one transaction; its error is shown.
    Q_INVOKABLE void wipeDatabase();
    // A fresh state for the tab ("overview", "browse", "mutations", "sql", "firmware",
    // "server", "ble"); owned by the caller (QML).
    Q_INVOKABLE QObject* makeTab(const QString& key);
    // The page takes the state: it goes with the page.
    Q_INVOKABLE void attachTo(QObject* page) { setParent(page); }

    void showSnack(const QString& text);
    const AdminServices& services() const { return _s; }

signals:
    void snackChanged();

private:
    AdminServices _s;
    QString _snack;
    Timer _snackTimer;
    FutureGuard _guard;
};

class OverviewTabState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)
public:
    explicit OverviewTabState(AdminServices services, QObject* parent = nullptr);
    bool loading() const { return _loading; }
    // {kind: "section"|"tile", label, value}
    QVariantList lines() const { return _lines; }
    Q_INVOKABLE void load();

signals:
    void changed();

private:
    void afterCounts(std::vector<std::pair<QString, qint64>> counts);
    AdminServices _s;
    bool _loading = true;
    QVariantList _lines;
    FutureGuard _guard;
};

class BrowseTabState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList tables READ tables CONSTANT)
    Q_PROPERTY(QString selectedTable READ selectedTable WRITE setSelectedTable NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool myRowsOnly READ myRowsOnly WRITE setMyRowsOnly NOTIFY changed)
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
public:
    explicit BrowseTabState(AdminServices services, QObject* parent = nullptr);
    QStringList tables() const;
    QString selectedTable() const { return _selected; }
    void setSelectedTable(const QString& t);
    bool loading() const { return _loading; }
    bool myRowsOnly() const { return _mine; }
    void setMyRowsOnly(bool on);
    bool hasUser() const { return _userId.has_value(); }
    QString countText() const;
    // {summary, json}
    QVariantList rows() const { return _rows; }
    Q_INVOKABLE void loadTable();
    Q_INVOKABLE void copyRow(int index);

signals:
    void changed();

private:
    void applyFilter();
    AdminServices _s;
    QString _selected;
    bool _loading = false;
    bool _mine = false;
    std::optional<QString> _userId;
    Json _all = Json::array();
    std::vector<Json> _visible;
    QVariantList _rows;
    FutureGuard _guard;
};

class MutationsTabState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString statusFilter READ statusFilter NOTIFY changed)
    Q_PROPERTY(QStringList entityTypes READ entityTypes NOTIFY changed)
    Q_PROPERTY(QString entityType READ entityType WRITE setEntityType NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
public:
    explicit MutationsTabState(AdminServices services, QObject* parent = nullptr);
    QString statusFilter() const { return _status; }
    QStringList entityTypes() const;
    // Empty: every type.
    QString entityType() const { return _type; }
    void setEntityType(const QString& t);
    bool loading() const { return _loading; }
    QString countText() const;
    // {title, subtitle, badges: [{text, color}], details: [text], error, payload}
    QVariantList rows() const { return _rows; }
    Q_INVOKABLE void setFilter(const QString& status);
    Q_INVOKABLE void load();
    Q_INVOKABLE void clearSynced();

    static QVariantMap card(const Json& row);

signals:
    void changed();

private:
    void applyEntityFilter();
    AdminServices _s;
    QString _status = QStringLiteral("pending");
    QString _type;
    bool _loading = true;
    std::vector<Json> _all;
    QVariantList _rows;
    FutureGuard _guard;
};

class SqlTabState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QStringList columns READ columns NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString timingText READ timingText NOTIFY changed)
    Q_PROPERTY(bool noResults READ noResults NOTIFY changed)
    Q_PROPERTY(QStringList presetLabels READ presetLabels CONSTANT)
public:
    static inline const QString refusedText =
        QStringLiteral("Only SELECT and PRAGMA queries are allowed.");
    struct Preset {
        QString label;
        QString statement;
    };
    static const std::vector<Preset>& presets();

    explicit SqlTabState(AdminServices services, QObject* parent = nullptr);
    ~SqlTabState() override;

    QString query() const { return _query; }
    void setQuery(const QString& q);
    bool running() const { return _running; }
    QString error() const { return _error; }
    QStringList columns() const { return _result.columns; }
    // Each row a list of cell texts ("null" for a null value).
    QVariantList rows() const;
    QString timingText() const;
    bool noResults() const;
    QStringList presetLabels() const;

    Q_INVOKABLE void runQuery();
    Q_INVOKABLE void choosePreset(int index);
    Q_INVOKABLE void copyResults();
    // The result rows as a JSON list of objects, two-space indentation.
    QString resultsJson() const;

signals:
    void changed();

private:
    AdminServices _s;
    QString _query;
    bool _running = false;
    QString _error;
    sql::ReadOnlyResult _result;
    std::optional<qint64> _elapsedUs;
    std::shared_ptr<std::atomic<bool>> _cancel = std::make_shared<std::atomic<bool>>(false);
    FutureGuard _guard;
};

} // namespace kl
