#pragma once
// ShowButtonOptionsState: the "Show Button" options sheet of one show button: its name, how it
// plays (mode, end, step press and step length), "Change Show", "Change Category" with its
// dialog, "Edit Style" and "Delete". Each choice is saved at once through the page and the sheet
// follows the saved button. The sheet's QML binds to it.
//
//   ShowButtonOptionsState sheet(page, button, frameTimeMs, services);
//   sheet.setPlayMode("step");  sheet.submitStepLength("250");
//
// UI thread only.
#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/queue_playback_data.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

namespace kl {

class QueuePlaybackState;
class TileStylePickerState;

struct ShowButtonOptionsServices {
    std::function<void()> close;
    // "Change Show": the show picker relinking this button (after the sheet has closed).
    std::function<void(int buttonId)> changeShow;
};

class ShowButtonOptionsState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString category READ category NOTIFY changed)
    Q_PROPERTY(QString playMode READ playMode NOTIFY changed)
    Q_PROPERTY(bool endHold READ endHold NOTIFY changed)
    Q_PROPERTY(bool stepJump READ stepJump NOTIFY changed)
    Q_PROPERTY(QString stepText READ stepText NOTIFY changed)
    Q_PROPERTY(int frameTimeMs READ frameTimeMs CONSTANT)
    Q_PROPERTY(QString playbackSubtitle READ playbackSubtitle NOTIFY changed)
    Q_PROPERTY(QString endSubtitle READ endSubtitle NOTIFY changed)
    Q_PROPERTY(QString stepSubtitle READ stepSubtitle NOTIFY changed)
    Q_PROPERTY(QString lengthSubtitle READ lengthSubtitle CONSTANT)
    Q_PROPERTY(QStringList categories READ categories NOTIFY changed)
    Q_PROPERTY(bool categoryOpen READ categoryOpen NOTIFY changed)
    Q_PROPERTY(kl::TileStylePickerState* style READ style NOTIFY changed)

public:
    ShowButtonOptionsState(QueuePlaybackState* page, QueuePlaybackPanelItem button, int frameTimeMs,
                           ShowButtonOptionsServices services, QObject* parent = nullptr);
    ~ShowButtonOptionsState() override;

    const QueuePlaybackPanelItem& button() const { return _button; }
    QString name() const { return _button.name; }
    QString category() const { return _button.category; }
    QString playMode() const;
    bool endHold() const { return _button.iconData.endHold; }
    bool stepJump() const { return _button.iconData.stepJump; }
    QString stepText() const;
    int frameTimeMs() const { return _frameTimeMs; }
    QString playbackSubtitle() const;
    QString endSubtitle() const;
    QString stepSubtitle() const;
    QString lengthSubtitle() const;
    QStringList categories() const;
    bool categoryOpen() const { return _categoryOpen; }
    TileStylePickerState* style() const { return _style.get(); }

    // A trimmed, non-empty name that differs from the button's is saved.
    Q_INVOKABLE void submitName(const QString& text);
    Q_INVOKABLE void setPlayMode(const QString& mode);
    Q_INVOKABLE void setEndHold(bool hold);
    Q_INVOKABLE void setStepJump(bool jump);
    // A whole number of at least 1 is the step length; anything else clears it.
    Q_INVOKABLE void submitStepLength(const QString& text);
    Q_INVOKABLE void changeShow();
    Q_INVOKABLE void openCategory();
    Q_INVOKABLE void cancelCategory();
    // Closes the dialog; a trimmed, non-empty category that differs is saved.
    Q_INVOKABLE void saveCategory(const QString& text);
    Q_INVOKABLE void openStyle();
    Q_INVOKABLE void cancelStyle();
    Q_INVOKABLE void saveStyle();
    Q_INVOKABLE void deleteButton();
    // The sheet closes: the name field's text is saved as by submitName.
    Q_INVOKABLE void closing(const QString& nameText);

signals:
    void changed();

private:
    void save(const struct ShowItemUpdate& update);

    QPointer<QueuePlaybackState> _page;
    QueuePlaybackPanelItem _button;
    int _frameTimeMs;
    ShowButtonOptionsServices _s;
    bool _categoryOpen = false;
    bool _deleted = false;
    std::unique_ptr<TileStylePickerState> _style;
    FutureGuard _guard;
};

} // namespace kl
