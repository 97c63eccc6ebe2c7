#pragma once
// ConfigureShowState: the configure-show page (routes "create-show" and "edit-show"): a show's
// name, its default scene length and the fixtures and groups that get a timeline row, edited
// on the draft of showFormProvider and saved through showActionsProvider; once saved, the page
// is replaced by the show's timeline.
//
// The default scene length is kept as given in whole milliseconds, but for 0, which is kept at
// 1 ms (see kShortestSceneLengthMs). "Save & Continue" is disabled while a save runs, and a failed
// save says so and leaves the page as it was. UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/show.h"
#include "Providers/core/state_container.h"

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <functional>
#include <optional>

namespace kl {

class ShowFormNotifier;

// A default scene length of no length is kept at 1 ms: the scenes made with it would be drawn 0
// pixels wide at every zoom and never played. Every other length is kept as given.
inline constexpr int kShortestSceneLengthMs = 1;

// Seconds as the scene-length field shows them: at least one digit after the point.
QString sceneLengthText(double seconds);
// "0 fixture.", "1 fixture.", "2 fixtures."
QString groupFixtureCountText(int count);

struct ConfigureShowServices {
    std::function<void(const QString& text, const QColor& color)> toast;
    std::function<void()> clearToasts;
    // Replaces the page by the show's timeline ("single-show") for the saved show.
    std::function<void(const QVariantMap& show)> openTimeline;
};

class ConfigureShowState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(double titleInset READ titleInset CONSTANT)
    Q_PROPERTY(bool hasDraft READ hasDraft NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString lengthText READ lengthText NOTIFY changed)
    Q_PROPERTY(QString lengthSuffix READ lengthSuffix NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(QString noFixturesText READ noFixturesText NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString helpText READ helpText CONSTANT)
    // Why a stored show cannot be edited (not stored, or its patch is missing); empty else.
    Q_PROPERTY(QString unavailableText READ unavailableText NOTIFY changed)
public:
    // `show`: the show being edited (none for a new one); `patchId`: the patch when the draft
    // names none.
    ConfigureShowState(ProviderContainer& container, std::optional<ShowPreviewData> show,
                       int patchId, ConfigureShowServices services, QObject* parent = nullptr);
    ~ConfigureShowState() override;

    QString title() const;
    double titleInset() const;
    bool hasDraft() const;
    QString name() const { return _name; }
    QString lengthText() const { return _lengthText; }
    QString lengthSuffix() const;
    QString nameError() const { return _nameError; }
    QVariantList sections() const;
    QString noFixturesText() const;
    bool saving() const { return _saving; }
    QString helpText() const;
    QString unavailableText() const { return _unavailable; }
    ShowPtr draft() const;

    // Once the page's first frame is drawn: the patch is loaded into the draft.
    Q_INVOKABLE void firstFrameShown();
    Q_INVOKABLE void setName(const QString& name);
    // The number pad's first value: the field read as seconds, 1 when it does not read.
    Q_INVOKABLE double numberPadValue() const;
    // The number pad's value in seconds, stored in whole milliseconds (0 as 1 ms).
    Q_INVOKABLE void applySceneLength(double seconds);
    Q_INVOKABLE void toggleFixture(int fixtureId);
    Q_INVOKABLE void toggleFixtureGroup(int groupId);
    // "Save & Continue" and the name field's "done".
    Q_INVOKABLE void submit();

    // Tests: completes when the patch load has been taken in.
    QFuture<void> patchLoaded() const { return _patchLoaded; }

signals:
    void changed();

private:
    void initFromDraft();

    ProviderContainer& _container;
    std::optional<ShowPreviewData> _show;
    int _patchId;
    ConfigureShowServices _s;
    Watch<ShowFormNotifier> _form;
    QString _name;
    QString _lengthText = QStringLiteral("1");
    QString _nameError;
    QString _unavailable;
    bool _filled = false;
    bool _saving = false;
    bool _loadStarted = false;
    QFuture<void> _patchLoaded;
    FutureGuard _guard;
};

} // namespace kl
