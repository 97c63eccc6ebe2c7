#pragma once
// FadeTimelineFormState: the fade scene editor ("create-fade-frame", "edit-fade-frame"). Over
// the frame's duration the chosen channels move from a start look ("Fade From") to an end look
// ("Fade To"). By default the ends are the scenes beside the fade in its row; the user may give
// either end its own values or colour (the sliders and colour editors, opened by the page) and
// pick which channels fade: all of them ("all") or some.
//
// An end left on its neighbour is saved as none, so the fade follows whatever scene is beside
// it when the show plays. The neighbours are clean copies, so nothing here reaches the show.
// The editor stores nothing and drives no DMX. UI thread only.

#include "Models/Data/effect_preset.h"
#include "Models/Data/show.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>

namespace kl {

// One row of the fade's channel list.
struct FadeChannelFunctionPair {
    QString channelName;
    int fromValue = 0;
    int toValue = 0;
};

class FadeTimelineFormState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList channels READ channels NOTIFY channelsChanged)
    Q_PROPERTY(QVariantMap fromTile READ fromTile NOTIFY endsChanged)
    Q_PROPERTY(QVariantMap toTile READ toTile NOTIFY endsChanged)
    Q_PROPERTY(bool edited READ edited NOTIFY endsChanged)
    Q_PROPERTY(QString defaultName READ defaultName CONSTANT)
public:
    // `position`: the insert position in the row; `frame` none: a new fade, which replaces the
    // placeholder at `position` when `replacesPlaceholder`.
    FadeTimelineFormState(RowPtr row, ShowConfig showConfig, int position, FramePtr frame,
                          bool replacesPlaceholder, QObject* parent = nullptr);

    QVariantList channels() const;
    QVariantMap fromTile() const { return tile(true); }
    QVariantMap toTile() const { return tile(false); }
    bool edited() const { return _edited; }
    QString defaultName() const { return QStringLiteral("Fade"); }

    const FramePtr& previousFrame() const { return _previous; }
    const FramePtr& nextFrame() const { return _next; }
    const EffectPtr& startEffect() const { return _start; }
    const EffectPtr& endEffect() const { return _end; }
    const std::vector<FadeChannelFunctionPair>& pairs() const { return _pairs; }
    const QStringList& selection() const { return _selection; }

    Q_INVOKABLE void toggleChannel(const QString& name);
    // The first option of a tile's sheet: its neighbour.
    Q_INVOKABLE void useNeighbour(bool start);
    // A frame returned for one end (custom values or colour).
    void setEnd(bool start, const FramePtr& frame);
    // The frame the sliders (colour false) or colour editor opens on for an end.
    FramePtr customFrameFor(bool start, bool color) const;

    FramePtr createTimelineItem(const QString& name, int durationMs) const;
    EffectPresetPtr createPreset(const QString& category, const QString& name,
                                 int durationMs) const;

signals:
    void channelsChanged();
    void endsChanged();

private:
    QVariantMap tile(bool start) const;
    void buildPairs();
    EffectPtr buildEffect(const QString& name, int durationMs) const;

    RowPtr _row;
    ShowConfig _config;
    int _position = 0;
    FramePtr _frame;
    FramePtr _previous;
    FramePtr _next;
    EffectPtr _start;
    EffectPtr _end;
    std::vector<FadeChannelFunctionPair> _pairs;
    QStringList _selection;
    bool _edited = false;
};

} // namespace kl
