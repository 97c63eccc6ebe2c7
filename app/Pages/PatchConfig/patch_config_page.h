#pragma once
// What the configure, multi-configure and RDM auto-patch pages share: the services every one
// of them is given (dialogs, number pad, toast, closing) and the base of their states. A page's
// QML root adopts its state (attachTo), so the state goes with the page and dialogs open over
// that page.
//
// Results, as the openers read them: the saved fixtures, "deleted" (the opener removes them)
// or "changed" (the database was written directly; the opener reads it again). QML openers get
// the same as a variant: a list of fixture ids, 0 or true; nothing when the user left.

#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/fixture.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <optional>

namespace kl {

struct PatchPageResult {
    enum class Kind { none, fixtures, deleted, changed };
    Kind kind = Kind::none;
    std::vector<Fixture> fixtures;
    QVariant toVariant() const;
};

struct PatchPageServices {
    std::function<void(const QString& text, const QColor& color)> toast;
    // Closes the page (pops its route) with the result.
    std::function<void(const PatchPageResult& result)> close;
    // A confirmation with "Delete" and "Cancel"; `confirmed` runs on "Delete" only.
    std::function<void(QObject* context, const QString& title, const QString& text,
                       std::function<void()> confirmed)>
        confirmDelete;
    std::function<void(QObject* context, const QString& title, const QString& text)> showInfo;
    // The number pad for whole numbers min..max starting at value; `apply` gets the value.
    std::function<void(QObject* context, const QString& title, int value, int min, int max,
                       std::function<void(int)> apply)>
        editNumber;
};

class PatchConfigPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
public:
    explicit PatchConfigPageState(PatchPageServices services, QObject* parent = nullptr)
        : QObject(parent), _base(std::move(services)) {}
    // The page's QML root makes itself the state's owner when it is built.
    Q_INVOKABLE void attachTo(QObject* page) {
        setParent(page);
        _page = page;
    }
    bool saving() const { return _saving; }

signals:
    void savingChanged();

protected:
    void setSaving(bool s) {
        if (s == _saving) return;
        _saving = s;
        emit savingChanged();
    }
    QObject* page() const { return _page; }
    void toast(const QString& text, const QColor& color = QColor(Qt::black)) const {
        if (_base.toast) _base.toast(text, color);
    }
    void closeWith(const PatchPageResult& r) const {
        if (_base.close) _base.close(r);
    }
    const PatchPageServices& base() const { return _base; }
    // The universe's number pad (0 to 32767) from the field's text; apply runs only while this
    // state lives.
    void askUniverse(const QString& current, std::function<void(int)> apply);
    // What a DMX universe is, for the universe field's info button.
    void showUniverseHelp();

private:
    PatchPageServices _base;
    QPointer<QObject> _page;
    bool _saving = false;
};

} // namespace kl
