#pragma once
// What the profile pages share: the base of their states (a page QML adopts its state so the
// state goes with the page) and the services every profile page is given.

#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/fixture_profile.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace kl {

class ProviderContainer;
struct ProfileEditorServices;

class ProfilePageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
public:
    using QObject::QObject;
    // The page's QML root makes itself the state's owner when it is built.
    Q_INVOKABLE void attachTo(QObject* page) { setParent(page); }
    bool saving() const { return _saving; }

signals:
    void savingChanged();
    // The channel list should scroll so that its content offset is at most `offset`.
    void scrollRequested(double offset, double base);

protected:
    void setSaving(bool s) {
        if (s == _saving) return;
        _saving = s;
        emit savingChanged();
    }

    // Stores `profile` (new or over itself) and closes the page with it and its stored id; a
    // failed store keeps the page open with "Error saving profile: " and the error.
    void storeAndClose(ProviderContainer& container, const ProfileEditorServices& services,
                       FixtureProfile profile);

private:
    bool _saving = false;
    // Last: its continuations go before anything they touch.
    FutureGuard _guard;
};

// The services of a page that edits one profile and closes with the stored profile.
struct ProfileEditorServices {
    std::function<void(const QString& text)> toast;
    // Closes the page; none when nothing was stored.
    std::function<void(std::optional<FixtureProfile> result)> close;
};

} // namespace kl
