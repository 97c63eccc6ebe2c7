#pragma once
// The two dialogs of the lock-out, as state holders (Pages/Common/LockoutSetupDialog.qml and
// LockoutUnlockDialog.qml draw them; one form per opening, so every mark starts cleared):
//
// - LockoutSetupForm: the code typed so far, the lock-all switch, and the lock step, enabled
//   only while the code is valid and no step runs; `engaged` tells the dialog to close.
// - LockoutUnlockForm: the hidden code typed so far, the wrong-code mark (cleared by the next
//   keystroke), the back-off's message, and closing once, when the code is right or the lock
//   goes off by other means; `closeRequested` tells the dialog to close.
//
// The field keeps only the digits '0' to '9' and at most 4 of them. UI thread only.

#include "Controllers/ShowPlayback/playback_lockout.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace kl {

// The code field's rule: ASCII digits only, cut after the fourth.
QString lockoutFieldText(const QString& typed);

class LockoutSetupForm : public QObject {
    Q_OBJECT
    Q_PROPERTY(kl::PlaybackLockout* lockout READ lockout WRITE setLockout NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool lockAll READ lockAll WRITE setLockAll NOTIFY changed)
    Q_PROPERTY(bool canLock READ canLock NOTIFY changed)
    Q_PROPERTY(QString lockAllSubtitle READ lockAllSubtitle NOTIFY changed)
public:
    explicit LockoutSetupForm(QObject* parent = nullptr);
    PlaybackLockout* lockout() const { return _lockout; }
    void setLockout(PlaybackLockout* l);
    QString text() const { return _text; }
    bool lockAll() const { return _lockAll; }
    void setLockAll(bool on);
    bool canLock() const;
    QString lockAllSubtitle() const;

    // The field's new text; answers the text the field keeps.
    Q_INVOKABLE QString edit(const QString& typed);
    // The lock steps (the Lock button, or submitting from the keyboard).
    Q_INVOKABLE void submit();

signals:
    void changed();
    void engaged(bool lockAll);

private:
    QPointer<PlaybackLockout> _lockout;
    QString _text;
    bool _lockAll = false;
    bool _running = false;
};

class LockoutUnlockForm : public QObject {
    Q_OBJECT
    Q_PROPERTY(kl::PlaybackLockout* lockout READ lockout WRITE setLockout NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool wrongCode READ wrongCode NOTIFY changed)
    Q_PROPERTY(bool closing READ closing NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
public:
    explicit LockoutUnlockForm(QObject* parent = nullptr);
    PlaybackLockout* lockout() const { return _lockout; }
    void setLockout(PlaybackLockout* l);
    QString text() const { return _text; }
    bool wrongCode() const { return _wrongCode; }
    bool closing() const { return _closing; }
    // "Wrong code", the back-off's "Too many wrong codes. Try again in N s", or nothing.
    QString message() const;

    Q_INVOKABLE QString edit(const QString& typed);
    Q_INVOKABLE void attempt();

signals:
    void changed();
    void closeRequested();
    // The field was emptied after a wrong code: it takes focus again.
    void refocus();

private:
    void close();
    void onLockout();

    QPointer<PlaybackLockout> _lockout;
    QString _text;
    bool _wrongCode = false;
    bool _closing = false;
};

} // namespace kl
