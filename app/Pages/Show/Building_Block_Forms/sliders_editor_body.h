#pragma once
// SlidersEditorBody: the custom scene's faders, one per channel of the target fixtures. It
// keeps which channels belong to the scene (in the order they were included) and their
// values, and drives every move live on the target fixtures through an EditorPreview. It is
// a body of its own: the sliders scene editor puts it in the scene editor frame, and the
// show-queue override editor in its own frame, each making it from a list of fixtures and the
// scene's starting values.
//
//   SlidersEditorBody body(std::move(preview));
//   body.openFrame(fixtures, frame->effect);  // or openPreset, openNew, selectTargets
//   body.firstShown();                        // starts the preview
//   Effect e = ...; e.channelUpdates = body.sceneUpdates();
//
// Channel keys are names trimmed and lower-cased; faders of equal keys are one fader.
// UI thread only.

#include "Controllers/LiveControl/fader_rows_model.h"
#include "Models/Data/effect.h"
#include "Models/Data/fixture.h"
#include "Models/Data/fixture_group.h"
#include "Models/Data/fixture_profile.h"
#include "Pages/Show/Building_Block_Forms/editor_preview.h"

#include <QObject>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kl {

QString sliderChannelKey(const QString& name);
// "RED  and level" shows as "Red And Level".
QString sliderDisplayName(const QString& name);

class SlidersEditorBody : public QObject {
    Q_OBJECT
    // Rows: key, name, value, included, segmentName, segments.
    Q_PROPERTY(QAbstractItemModel* channels READ channels CONSTANT)
    Q_PROPERTY(bool hasChannels READ hasChannels NOTIFY changed)
    Q_PROPERTY(bool percent READ percent NOTIFY changed)
    Q_PROPERTY(bool edited READ edited NOTIFY changed)
public:
    explicit SlidersEditorBody(std::unique_ptr<EditorPreview> preview, QObject* parent = nullptr);
    ~SlidersEditorBody() override;

    // An existing frame (or a fade's end): its updates are included; the fixtures' channels,
    // then the scene's channels the fixtures lack. The preview starts with the scene.
    void openFrame(const std::vector<FixturePtr>& fixtures, const Effect& effect);
    // A preset: its channels first, then the fixtures'; nothing is previewed.
    void openPreset(const std::vector<FixturePtr>& fixtures, const Effect& effect);
    // A new scene: every fader at 0, nothing included.
    void openNew(const std::vector<FixturePtr>& fixtures);
    // New targets (the override editor's pick): the preview starts again on them; what is
    // included stays included.
    void selectTargets(const std::vector<FixturePtr>& targets,
                       std::vector<FixtureProfileChannel> channels);
    // After the page's first frame: the preview starts and the percent preference is read.
    Q_INVOKABLE void firstShown();

    QAbstractItemModel* channels() const { return _rows.get(); }
    bool hasChannels() const { return !_channels.empty(); }
    bool percent() const { return _percent; }
    bool edited() const { return _edited; }
    // The channels of the scene in inclusion order, with their values.
    ChannelUpdates sceneUpdates() const;
    const std::vector<FixturePtr>& targets() const { return _targets; }

    Q_INVOKABLE void moveFader(int index, double value);
    Q_INVOKABLE void setIncluded(int index, bool on);
    Q_INVOKABLE void whiteOut();
    Q_INVOKABLE void blackOut();

signals:
    void changed();

private:
    void include(const QString& key);
    void rebuildRows();
    void allChannels(int value);
    QString segmentName(const FixtureProfileChannel& c, double value) const;

    std::unique_ptr<EditorPreview> _preview;
    std::unique_ptr<FaderRowsModel> _rows;
    std::vector<FixtureProfileChannel> _channels;
    std::vector<QString> _included;
    std::map<QString, double> _faders;
    std::map<QString, int> _values;
    std::vector<FixturePtr> _targets;
    // The scene written into the editor layer when the preview starts.
    std::optional<Effect> _startEffect;
    bool _startPreview = false;
    bool _shown = false;
    bool _percent = false;
    bool _edited = false;
};

} // namespace kl
