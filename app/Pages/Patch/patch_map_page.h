#pragma once
// PatchMapState: one universe of a patch as a grid of its 512 channels, for PatchMapPage.qml.
// The grid, the colours, the bars and the labels come from patch_map_model.h; the QML only
// places them. Tapping a used channel gives channelInfo(); its buttons call configure() and
// interact(), which the services turn into routes.

#include "Controllers/Patch/patch_map_model.h"

#include <QObject>
#include <QVariantList>
#include <functional>

namespace kl {

struct PatchMapServices {
    // "edit-fixture": the configure page for a stored fixture of the patch, titled by its name.
    std::function<void(int fixtureId, int patchId, const QString& name)> openConfigure;
    // "patch-interaction": live control of a one-fixture group.
    std::function<void(const FixtureGroup&)> openInteraction;
    // Closes the page (the header's back button).
    std::function<void()> close;
};

class PatchMapState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QVariantList universes READ universes NOTIFY changed)
    Q_PROPERTY(int selectedUniverse READ selectedUniverse NOTIFY changed)
    Q_PROPERTY(int columns READ columns NOTIFY changed)
    Q_PROPERTY(QVariantList cells READ cells NOTIFY changed)
    Q_PROPERTY(QVariantList labels READ labels NOTIFY changed)
public:
    PatchMapState(int patchId, std::optional<int> universe, PatchMapServices services = {},
                  QObject* parent = nullptr);

    // The patch's fixtures (none: the patch is not stored).
    void setFixtures(std::vector<FixturePtr> fixtures);
    void setError(const QString& error);

    QString title() const { return QStringLiteral("Patch Map"); }
    bool loading() const { return _loading; }
    QString errorText() const { return _error; }
    QVariantList universes() const;
    int selectedUniverse() const { return _universe; }
    int columns() const { return _columns; }
    QVariantList cells() const;
    QVariantList labels() const;

    Q_INVOKABLE void selectUniverse(int universe);
    Q_INVOKABLE void setShortSide(double logicalPixels);
    // {heading, conflict, rows: [{fixtureId, name, subtitle, color}]}; empty for a free channel.
    Q_INVOKABLE QVariantMap channelInfo(int channel) const;
    Q_INVOKABLE void configure(int fixtureId);
    Q_INVOKABLE void back() {
        if (_s.close) _s.close();
    }
    Q_INVOKABLE void interact(int fixtureId);

signals:
    void changed();

private:
    void rebuild();
    int _patchId;
    int _universe;
    PatchMapServices _s;
    bool _loading = true;
    QString _error;
    int _columns = 16;
    std::vector<FixturePtr> _fixtures;
    std::vector<PatchMapChannel> _channels;
};

} // namespace kl
