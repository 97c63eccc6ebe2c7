#pragma once
// Live control of a group of patched fixtures: the holders behind the patch interaction page
// and its three tabs (channel sliders, colour, pan and tilt). Every user change is written
// through the fixture-level DMX output service (dmxOutputServiceProvider, which has no source
// of its own and so writes the manual layer) and followed by a flush, so the changed universes
// go out at once. Nothing here releases the manual layer: values set stay on stage after the
// page closes, until something else overwrites or releases them.
//
// The group and its Fixture objects belong to the page's opener; the holders keep pointers to
// the same fixtures, and the page moves their universe and start address in place when the
// stored rows change (setFixtureRows).
//
//   PatchInteractionState page(container, group);
//   page.setTab(0);
//   page.sliders()->moveFixtureChannel(0, 2, 200.7);   // fixture 0, third channel: writes 200
//
// UI thread only.

#include "Controllers/LiveControl/colour_wheel_maths.h"
#include "Controllers/LiveControl/fader_rows_model.h"
#include "Controllers/LiveControl/pan_tilt_maths.h"
#include "Models/Data/color_palette.h"
#include "Models/Data/fixture_group.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <map>
#include <memory>
#include <optional>

namespace kl {

class ProviderContainer;
class DmxOutputService;
struct FixtureSnapshot;

struct FixtureAddressRecord {
    std::optional<int> startAddr;
    std::optional<int> universe;
    bool operator==(const FixtureAddressRecord&) const = default;
};
using FixtureAddressRecords = std::map<int, FixtureAddressRecord>;

FixtureAddressRecords recordFixtureAddresses(const std::vector<FixturePtr>& fixtures);
// Brings the fixtures' universe and start address in step with the stored rows (row localId =
// fixture id) and readdresses the active profile when the start moved; fixtures without a row
// are left alone. Returns the ids of the fixtures that changed, with their old record.
std::vector<std::pair<int, FixtureAddressRecord>>
followFixtureRows(const std::vector<FixturePtr>& fixtures, const std::vector<FixtureSnapshot>& rows,
                  FixtureAddressRecords& records);

// Faders show DMX units, or percent after the preference "percentage-option-prefs".
QString faderText(double value, bool percent);
bool percentPreference();

// ---- channel sliders ----

// The faders come as list models whose rows change only when the channels do: a value change
// updates the rows in place, so the fader being dragged is not made anew under the finger.
// Section rows: fixtureIndex, title, subtitle, channels (the section's fader rows). Fader rows:
// channelIndex, channelName, level, levelText, segmentName, segmentList.
class ChannelSlidersTab : public QObject {
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel* sections READ sectionsModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel* sharedChannels READ sharedModel CONSTANT)
    Q_PROPERTY(bool showShared READ showShared CONSTANT)
    Q_PROPERTY(bool showPercent READ showPercent NOTIFY changed)
    Q_PROPERTY(bool empty READ empty CONSTANT)
public:
    ChannelSlidersTab(ProviderContainer& container, const FixtureGroup& group,
                      QObject* parent = nullptr);

    // Fader values are DMX units 0..255 (fractions allowed); the integer part is written.
    Q_INVOKABLE void moveFixtureChannel(int fixtureIndex, int channelIndex, double value);
    Q_INVOKABLE void moveSharedChannel(int channelIndex, double value);
    // The fader's up and down buttons: one DMX step, or 2.55 in percent mode.
    Q_INVOKABLE void stepFixtureChannel(int fixtureIndex, int channelIndex, int direction);
    // "White\nOut" (255) and "Black\nOut" (0) of a fixture section, and of the shared one.
    Q_INVOKABLE void fixtureButton(int fixtureIndex, int value);
    Q_INVOKABLE void sharedButton(int value);
    void setShowPercent(bool on);
    // Follows re-addressing: the displayed values move with the fixtures (nothing is written).
    void followRows(const std::vector<FixtureSnapshot>& rows);

    // The rows as maps, as the models hold them after the last change.
    QVariantList sections() const;
    QVariantList sharedChannels() const;
    FaderRowsModel* sectionsModel() const { return _sectionRows; }
    FaderRowsModel* sharedModel() const { return _sharedRows; }
    bool showShared() const;
    bool showPercent() const { return _showPercent; }
    bool empty() const { return _group.fixtures.empty(); }
    double fixtureValue(int fixtureIndex, int channelIndex) const;
    double sharedValue(const QString& name) const;

signals:
    void changed();

private:
    void updateFixtureChannel(const Fixture& f, const FixtureProfileChannel& ch, double value);
    void updateSharedChannel(const QString& name, double value);
    const FixtureProfileChannel* channelOf(int fixtureIndex, int channelIndex) const;
    QList<QVariantMap> channelRows(int fixtureIndex) const;
    QList<QVariantMap> sharedRows() const;
    void refreshRows();
    // The fader rows of every channel at the address show its value again.
    void refreshLevels(int universe, int address);

    std::shared_ptr<DmxOutputService> _service;
    FixtureGroup _group;
    FaderRowsModel* _sectionRows = nullptr;
    FaderRowsModel* _sharedRows = nullptr;
    std::map<int, FaderRowsModel*> _channelRows; // fixture index -> its fader rows
    std::map<QString, double> _sharedValues;
    std::map<int, std::map<int, double>> _channelValues; // universe -> address -> value
    FixtureAddressRecords _records;
    bool _showPercent = false;
};

// ---- colour wheel ----

// The HSL colour wheel's state: hue, saturation and lightness, each change reported through
// onChanged (hue, saturation, lightness) after every set of one component.
class ColourWheelPicker : public QObject {
    Q_OBJECT
    Q_PROPERTY(double hue READ hue NOTIFY changed)
    Q_PROPERTY(double saturation READ saturation NOTIFY changed)
    Q_PROPERTY(double lightness READ lightness NOTIFY changed)
    Q_PROPERTY(QColor colour READ colour NOTIFY changed)
    Q_PROPERTY(QString hexText READ hexText NOTIFY changed)
    Q_PROPERTY(QVariantList palette READ palette CONSTANT)
public:
    explicit ColourWheelPicker(Rgb8 initial, QObject* parent = nullptr);

    std::function<void(double hue, double saturation, double lightness)> onChanged;
    // Runs the steps of a change that sets several components (a swatch, a hex entry); each
    // step still reports through onChanged. An owner that writes DMX holds its output across
    // the steps here, so only the finished colour goes out. Unset, the steps simply run.
    std::function<void(const std::function<void()>& steps)> groupChanges;

    Q_INVOKABLE void touchRing(double x, double y, double width, double height);
    Q_INVOKABLE void touchLightness(double x, double width);
    Q_INVOKABLE void touchSaturation(double x, double width);
    // The hex keypad's entry (normalised to six digits first).
    Q_INVOKABLE void applyHex(const QString& entry);
    Q_INVOKABLE void tapSwatch(int index);
    // An outside hue the wheel follows without reporting it.
    Q_INVOKABLE void setHueInput(double hue);
    void setHue(double h);
    void setSaturation(double s);
    void setLightness(double l);

    double hue() const { return _hsl.hue; }
    double saturation() const { return _hsl.saturation; }
    double lightness() const { return _hsl.lightness; }
    Rgb8 rgb() const { return hslToRgb(_hsl); }
    QColor colour() const;
    QString hexText() const { return QStringLiteral("#") + hexOf(rgb()); }
    QVariantList palette() const;
    // The palettes it offers: the basic palette only. Their swatches one after the other.
    const std::vector<ColorPalette>& palettes() const { return _palettes; }
    std::vector<KLColorSwatch> swatches() const;

signals:
    void changed();

private:
    void notify();
    void grouped(const std::function<void()>& steps);
    Hsl _hsl;
    std::vector<ColorPalette> _palettes{ColorPalette::basicPalette()};
    bool _hueInput = false;
};

class ColourTab : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool wheelOffered READ wheelOffered CONSTANT)
    Q_PROPERTY(bool hasDimmer READ hasDimmer CONSTANT)
    Q_PROPERTY(double dimmer READ dimmer NOTIFY changed)
    Q_PROPERTY(QString dimmerText READ dimmerText NOTIFY changed)
    Q_PROPERTY(bool showPercent READ showPercent NOTIFY changed)
    Q_PROPERTY(ColourWheelPicker* picker READ picker CONSTANT)
    Q_PROPERTY(QString colourMode READ colourMode CONSTANT)
public:
    ColourTab(ProviderContainer& container, const FixtureGroup& group, QObject* parent = nullptr);

    // After the first frame: read the output, set the dimmer and the colour, flush.
    Q_INVOKABLE void open();
    Q_INVOKABLE void moveDimmer(double value);
    void setShowPercent(bool on);

    bool wheelOffered() const { return _mode.contains(QLatin1String("rgb")); }
    bool hasDimmer() const { return !_addresses.at(QStringLiteral("intensity")).empty(); }
    double dimmer() const { return _dimmer; }
    QString dimmerText() const { return faderText(_dimmer, _showPercent); }
    bool showPercent() const { return _showPercent; }
    ColourWheelPicker* picker() const { return _picker; }
    QString colourMode() const { return _mode; }

signals:
    void changed();

private:
    void handleColourChange(double hue, double saturation, double lightness);
    int snapshotAt(const QString& name) const;

    std::shared_ptr<DmxOutputService> _service;
    FixtureGroup _group;
    std::map<QString, std::vector<int>> _addresses;
    QString _mode;
    std::vector<int> _snapshot = std::vector<int>(512, 0);
    double _dimmer = 0;
    bool _showPercent = false;
    bool _opened = false;
    QPointer<ColourWheelPicker> _picker;
};

// ---- pan and tilt ----

// The pad is an 8-bit control: it writes the channels named pan and tilt only; fine channels
// are not matched and keep their output.
class PanTiltTab : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool padOffered READ padOffered CONSTANT)
    Q_PROPERTY(int pan READ pan NOTIFY changed)
    Q_PROPERTY(int tilt READ tilt NOTIFY changed)
    Q_PROPERTY(double dotX READ dotX NOTIFY changed)
    Q_PROPERTY(double dotY READ dotY NOTIFY changed)
    Q_PROPERTY(QString dotText READ dotText NOTIFY changed)
public:
    PanTiltTab(ProviderContainer& container, const FixtureGroup& group, QObject* parent = nullptr);

    // After the first frame: the bytes at the first pan and tilt addresses of the first
    // fixture's universe (0 without any), written as they are to every fixture of the group.
    Q_INVOKABLE void open();
    // A tap or drag at (x, y) on the pad, for a screen `screenWidth` wide.
    Q_INVOKABLE void touch(double x, double y, double screenWidth);
    Q_INVOKABLE void reset();
    Q_INVOKABLE static double padSize(double screenWidth);

    bool padOffered() const { return _offered; }
    // The values last sent.
    int pan() const { return _pan; }
    int tilt() const { return _tilt; }
    // The dot's place, each -1..1 on the pad (horizontal, vertical); a little beyond after an
    // opening at values above 254.
    double dotX() const { return _position.horizontal; }
    double dotY() const { return _position.vertical; }
    // "(tilt,pan)" of the values last sent.
    QString dotText() const;

signals:
    void changed();

private:
    void send(int pan, int tilt);

    std::shared_ptr<DmxOutputService> _service;
    FixtureGroup _group;
    std::vector<int> _panAddresses;
    std::vector<int> _tiltAddresses;
    bool _offered = false;
    int _pan = 128;
    int _tilt = 128;
    PadCoordinates _position;
};

// ---- the page ----

class PatchInteractionState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(bool hasRedChannel READ hasRedChannel CONSTANT)
    Q_PROPERTY(bool hasPanChannel READ hasPanChannel CONSTANT)
    Q_PROPERTY(ChannelSlidersTab* sliders READ sliders NOTIFY tabChanged)
    Q_PROPERTY(ColourTab* colour READ colour NOTIFY tabChanged)
    Q_PROPERTY(PanTiltTab* panTilt READ panTilt NOTIFY tabChanged)
public:
    PatchInteractionState(ProviderContainer& container, FixtureGroup group,
                          QObject* parent = nullptr);

    // After the first frame: the stored-recording check of every bound legacy node.
    Q_INVOKABLE void checkLegacyPlayback();
    // A tab's content opens anew each time it is shown.
    void setTab(int tab);
    void setFixtureRows(const std::vector<FixtureSnapshot>& rows);

    QString title() const { return _group.name; }
    int tab() const { return _tab; }
    bool hasRedChannel() const { return _hasRed; }
    bool hasPanChannel() const { return _hasPan; }
    ChannelSlidersTab* sliders() const { return _sliders; }
    ColourTab* colour() const { return _colour; }
    PanTiltTab* panTilt() const { return _panTilt; }
    const FixtureGroup& group() const { return _group; }

signals:
    void tabChanged();

private:
    ProviderContainer& _container;
    FixtureGroup _group;
    FixtureAddressRecords _records;
    bool _hasRed = false;
    bool _hasPan = false;
    int _tab = -1;
    QPointer<ChannelSlidersTab> _sliders;
    QPointer<ColourTab> _colour;
    QPointer<PanTiltTab> _panTilt;
};

} // namespace kl
