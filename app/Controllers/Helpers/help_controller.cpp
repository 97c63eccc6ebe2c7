#include "Controllers/Helpers/help_controller.h"

#include "Pages/Home/home_ports.h"
#include "Views/Decorations/kl_colors.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace kl {

namespace {
QVariant margin(double left, double top, double right, double bottom) {
    return QVariantMap{
        {u"left"_s, left}, {u"top"_s, top}, {u"right"_s, right}, {u"bottom"_s, bottom}};
}
QVariant frame(std::initializer_list<std::pair<const QString, QVariant>> keys) {
    return QVariantMap(keys);
}

QVariantMap buildContent() {
    const std::vector<std::pair<QString, QVariantList>>
        sets =
            {
                {u"patch-list"_s,
                 {
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Your Patches"_s},
                          {u"body"_s,
                           u"A patch is your workspace - it defines which fixtures you're controlling and how they're addressed on the DMX universe.\n\nYou can create multiple patches for different venues or setups."_s}}),
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Creating a Patch"_s},
                          {u"body"_s,
                           u"Tap the + button to create a new patch. Give it a name that describes your setup (e.g. 'Main Stage', 'DJ Booth')."_s}}),
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Inside a Patch"_s},
                          {u"body"_s,
                           u"Tap a patch to open it. Inside you'll find three tabs:\n\n• Fixtures - add and configure your lighting fixtures\n• Shows - create timeline-based shows with your fixtures\n• Panels - build custom cue controls with faders and buttons"_s}}),
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Managing Patches"_s},
                          {u"body"_s,
                           u"Each patch in the list has action buttons:\n\n• Tap the gear icon to open the patch\n• Tap the pencil icon to rename it\n• Tap the trash icon to delete it"_s}}),
                 }},
                {u"device-list"_s,
                 {
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Device List"_s},
                          {u"body"_s,
                           u"This is where your discovered Art-Net and BLE devices appear.\n\nDevices are detected automatically when your phone is on the same network."_s}}),
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Finding Network Devices"_s},
                          {u"body"_s,
                           u"Devices will appear here as they're discovered on your local network. Pull down to refresh the list.\n\nCan't find your device?\n1. Make sure you're on the same WiFi network.\n2. Some devices are slow to respond. It may take up to a minute for them to appear.\n3. Try turning off mobile data.\n4. Restart the app and/or the device."_s}}),
                     frame(
                         {{u"frameType"_s, u"text"_s}, {u"title"_s, u"Finding Bluetooth Devices"_s}, {u"body"_s, u"Supported Bluetooth devices will appear automatically when Bluetooth is enabled on your phone and the device is in pairing mode. \n\nCan't find your device?\n1. Make sure Bluetooth is enabled on your phone.\n2. Ensure the device is in pairing mode.\n3. Restart the app and/or the device."_s}}),
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Device Actions"_s},
                          {u"body"_s,
                           u"When a device appears, tap it to open its configuration page. Each device row also shows:\n\n• Signal strength and battery level (if supported)\n• The device's name and IP address (for Art-Net devices)\n• A pair button for discovered Bluetooth devices\n• A firmware update button when updates are available"_s}}),
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"RDM"_s},
                          {u"body"_s,
                           u"For devices that support RDM (Remote Device Management), an expandable section appears below the device. Tap 'Scan RDM' to discover fixtures connected to each port, then manage their DMX addresses and settings."_s}}),
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Add a Device"_s},
                          {u"body"_s,
                           u"Tap the + button in the bottom right corner to launch the device connection wizard. This walks you through connecting a Zazezevu device to your network for the first time."_s}}),
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Broadcasting DMX"_s},
                          {u"body"_s,
                           u"The broadcast card at the top lets you send to every device on your network at once. Useful for quick testing, but be careful - you might mess with someone else's setup!"_s}}),
                     frame({{u"frameType"_s, u"text"_s}, {u"title"_s, u"Universe Routing"_s}, {u"body"_s, u"The router icon in the top right corner opens the universe routing page. Use this to see where your devices are receiving data."_s}}),
                 }},
                {u"home-onboarding"_s,
                 {
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Welcome to Kelvora!"_s},
                          {u"body"_s,
                           u"Welcome to Kelvora - your pocket sized Art-Net lighting controller.\nLet's take a quick tour of the main menu so you know where everything is."_s}}),
                     frame(
                         {{u"frameType"_s, u"highlight"_s},
                          {u"title"_s, u"Patches & Shows"_s},
                          {u"body"_s,
                           u"This is your creative hub. Add your fixtures, control them and create timeline-based shows."_s},
                          {u"highlightElementIndex"_s, 0},
                          {u"offset"_s, margin(0, 200, 0, 0)}}),
                     frame(
                         {{u"frameType"_s, u"highlight"_s},
                          {u"title"_s, u"Configure"_s},
                          {u"body"_s,
                           u"Connect and configure your Zazezevu Lighting devices or other Art-Net nodes. Set up WiFi, scan for RDM devices and manage device settings."_s},
                          {u"highlightElementIndex"_s, 1},
                          {u"offset"_s, margin(0, 0, 0, 200)}}),
                     frame(
                         {{u"frameType"_s, u"highlight"_s},
                          {u"title"_s, u"Products"_s},
                          {u"body"_s,
                           u"Browse Zazezevu Lighting products and learn more about compatible fixtures and accessories."_s},
                          {u"highlightElementIndex"_s, 2},
                          {u"offset"_s, margin(0, 0, 0, 200)}}),
                     frame(
                         {{u"frameType"_s, u"highlight"_s},
                          {u"title"_s, u"Blackout"_s},
                          {u"body"_s,
                           u"Emergency stop - instantly sets all DMX output to zero. Always one tap away."_s},
                          {u"highlightElementIndex"_s, 3},
                          {u"offset"_s, margin(0, 0, 0, 200)}}),
                     frame(
                         {{u"frameType"_s, u"highlight"_s},
                          {u"title"_s, u"Settings, FAQ & Feedback"_s},
                          {u"body"_s,
                           u"Manage your profile, find answers to common questions, or send us feedback directly from the app."_s},
                          {u"highlightElementIndex"_s, 4},
                          {u"offset"_s, margin(0, 0, 0, 200)}}),
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"You're all set!"_s},
                          {u"body"_s,
                           u"That's the essentials. A good first step is heading to Configure to connect a device, or Patches & Shows to start building.\n\nYour edits are kept on this device and go up to your account when you press the red save button in the menu, and at launch.\n\nYou can revisit help anytime via the help icons throughout the app."_s}}),
                 }},
                {u"show-queue-override-help"_s,
                 {
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Creating an Override"_s},
                          {u"body"_s,
                           u"While your shows are playing in the queue, or even when they're not, you can create overrides which can control your patch's fixtures individually or separately..\n\nStart by selecting which fixtures you'd like to control in your override."_s}}),
                     frame({{u"frameType"_s, u"text"_s}, {u"title"_s, u"Override Type"_s}, {u"body"_s, u"Next, select Fader or Button. Faders will appear as a slider, which will allow you to manually fade your selected channel values in.\n\nButtons on the other hand will jump between 0 and the set channel value."_s}}),
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Style"_s},
                          {u"body"_s,
                           u"The Style picker sets the color and icon of the override on your effects panel.\n\nPurely cosmetic and for organizational purposes."_s}}),
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Inhibitor"_s},
                          {u"body"_s,
                           u"An Inhibitor scales its channels down proportionally instead of setting them — like a master fader for those channels.\n\nIt caps everything on the panel, including playing shows."_s}}),
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Flash Mode"_s},
                          {u"body"_s,
                           u"Buttons are toggles by default: a tap turns the override on and the next tap turns it off.\n\nFlash buttons only apply their override while pressed."_s}}),
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Save as Preset"_s},
                          {u"body"_s,
                           u"'Save Preset' stores this override's channel values and style as a reusable preset without leaving the form.\n\nPresets aren't tied to a fixture or group, so you can apply them to any target when creating new items."_s}}),
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Naming"_s},
                          {u"body"_s,
                           u"Don't forget to name your override! If there any other options you'd like to see here, leave us some feedback via the main menu.\n\nThanks!"_s}}),
                 }},
                {u"queue-playback-fader-help"_s,
                 {
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Creating a Queue"_s},
                          {u"body"_s,
                           u"Queues, aka Looks, Effects, Presets, and Faders. They go by many names, however these items can control multiple fixtures and/or multiple channels at the same time.\n\nStart by selecting which fixture(s) you'd like to control in your queue."_s}}),
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Queue Type"_s},
                          {u"body"_s,
                           u"Next, select Fader or Button. Faders will appear as a slider, which will allow you to manually fade your selected channel values in.\n\nButtons on the other hand will jump between 0 and the set channel value, with optional preset fade in/out times."_s}}),
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Solo Mode"_s},
                          {u"body"_s,
                           u"When using a queue that is in Solo Mode, it will ensure that it is the only queue on the panel that is active with Solo Mode.\n\nThis can be useful for pan/tilt queues that you don't want merging with other pan/tilt queues."_s}}),
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Category Solo"_s},
                          {u"body"_s,
                           u"Category Solo works like Solo Mode, but only among queues in the same category that also have Category Solo on.\n\nPut your color looks in one category and your positions in another, and each category keeps one active queue without the two interfering."_s}}),
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Style"_s},
                          {u"body"_s,
                           u"The Style picker sets the color and icon of the queue on your playback panel, plus its Height: small, medium, or large. Small items stack to save space on the panel.\n\nPurely cosmetic and for organizational purposes."_s}}),
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Inhibitor"_s},
                          {u"body"_s,
                           u"An Inhibitor scales its channels down proportionally instead of setting them — like a master fader for those channels.\n\nIt caps everything on the panel, including playing shows."_s}}),
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Category"_s},
                          {u"body"_s,
                           u"Your playback panel is separated into groups of categories. To make a new grouping, set your queue's category to something new."_s}}),
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Flash Mode"_s},
                          {u"body"_s,
                           u"Buttons are toggles by default: a tap turns the queue on, the next tap turns it off, and a press held for more than half a second lets go when you release it.\n\nFlash buttons only apply their queue while pressed; a quick tap keeps it on for the Minimum hold time in Settings > MIDI Control. A MIDI pad or pedal bound to the button follows the same setting, which you can also change from its MIDI options."_s}}),
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Save as Preset"_s},
                          {u"body"_s,
                           u"'Save Preset' stores this queue's channel values and style as a reusable preset without leaving the form.\n\nPresets aren't tied to a fixture or group, so you can apply them to any target when creating new items."_s}}),
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Naming"_s},
                          {u"body"_s,
                           u"Don't forget to name your queue! If there are any other options you'd like to see here, leave us some feedback via the main menu.\n\nThanks!"_s}}),
                 }},
                {u"show-file-list"_s,
                 {
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"It's showtime!"_s},
                          {u"body"_s, u"Here you can view and play all the shows you've made."_s}}),
                     frame(
                         {{u"frameType"_s, u"highlight"_s},
                          {u"title"_s, u"Choose a device"_s},
                          {u"body"_s,
                           u"This dropdown allows you to select the device you'd like to play your show on.\n\nIf you have a Dravo, you can also save one of your shows to it. Saved shows can be played with and without Kelvora.\n\nTo control the currently saved show, find the player in the devices configuration page. You can get there by clicking the gear."_s},
                          {u"highlightElementIndex"_s, 0},
                          {u"offset"_s, margin(0, 100, 0, 0)}}),
                     frame(
                         {{u"frameType"_s, u"highlight"_s},
                          {u"title"_s, u"Your Beautiful Shows"_s},
                          {u"body"_s,
                           u"Here you can get more details, save it to your Dravo, or preview the show."_s},
                          {u"highlightElementIndex"_s, 1},
                          {u"offset"_s, margin(0, 200, 0, 0)},
                          {u"maintainSize"_s, true}}),
                 }},
                {u"live-recording"_s,
                 {
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"Quiet on set!"_s},
                          {u"body"_s,
                           u"Here you can create live show recordings. The app captures DMX messages you send via a mini-console in real time."_s}}),
                     frame(
                         {{u"frameType"_s, u"highlight"_s},
                          {u"title"_s, u"Choose a device"_s},
                          {u"body"_s,
                           u"This dropdown allows you to select the device you'd like to preview your show on while you're making it. \n\nWhile seeing what you're doing isn't required, we recommend it."_s},
                          {u"highlightElementIndex"_s, 0},
                          {u"offset"_s, margin(0, 100, 0, 0)}}),
                     frame(
                         {{u"frameType"_s, u"highlight"_s},
                          {u"title"_s, u"Your first show"_s},
                          {u"body"_s,
                           u"Let's walk through the basics of making a recording.\n\nSmash the big record button to bring up the mini-console."_s},
                          {u"highlightElementIndex"_s, 1},
                          {u"offset"_s, margin(0, 200, 0, 0)},
                          {u"maintainSize"_s, true}}),
                 }},
                {u"live-recording-miniconsole"_s,
                 {
                     frame(
                         {{u"frameType"_s, u"text"_s}, {u"title"_s, u"The Mini-Console"_s}, {u"body"_s, u"Woah, lots of buttons.\n\nThere are countless resources on how to use a console, this is not that. Rather, this is just to get you started with Kelvora.\n\nIn this tutorial we'll just make a simple on-off playback file."_s}}),
                     frame(
                         {{u"frameType"_s, u"forced-walkthrough"_s},
                          {u"title"_s, u"Basic Commands"_s},
                          {u"body"_s,
                           u"Let's start by selecting the first DMX channel. To do so, tap the '1' button on the keypad below."_s},
                          {u"highlightKey"_s, u"1"_s},
                          {u"offset"_s, margin(0, 0, 0, 200)},
                          {u"maintainSize"_s, true},
                          {u"dismissible"_s, false}}),
                     frame(
                         {{u"frameType"_s, u"forced-walkthrough"_s},
                          {u"title"_s, u"1 @ Full"_s},
                          {u"body"_s,
                           u"Next, indicate that you're setting a value by tapping the '@' button."_s},
                          {u"highlightKey"_s, u"@"_s},
                          {u"offset"_s, margin(0, 0, 0, 200)},
                          {u"maintainSize"_s, true},
                          {u"dismissible"_s, false}}),
                     frame(
                         {{u"frameType"_s, u"forced-walkthrough"_s},
                          {u"title"_s, u"Let there be light"_s},
                          {u"body"_s,
                           u"Now assign channel 1 a maximum value by tapping the 'Full' button.\n\nHuh, Kelvora, that's catchy..."_s},
                          {u"highlightKey"_s, u"FULL"_s},
                          {u"offset"_s, margin(0, 0, 0, 200)},
                          {u"maintainSize"_s, true},
                          {u"dismissible"_s, false}}),
                     frame(
                         {{u"frameType"_s, u"forced-walkthrough"_s},
                          {u"title"_s, u"Clear"_s},
                          {u"body"_s,
                           u"Depending on your fixture setup, you might see a change, if not, don't worry. This is just a test.\n\nTap the 'REDRUM' button to clear the current function."_s},
                          {u"highlightKey"_s, u"REDRUM"_s},
                          {u"offset"_s, margin(0, 0, 0, 200)},
                          {u"maintainSize"_s, true},
                          {u"dismissible"_s, false}}),
                     frame(
                         {{u"frameType"_s, u"forced-walkthrough"_s},
                          {u"title"_s, u"Blackout"_s},
                          {u"body"_s,
                           u"To finish off the show, let's just turn everything off. Tap 'REDRUM' one more time to send a blackout signal."_s},
                          {u"highlightKey"_s, u"REDRUM"_s},
                          {u"offset"_s, margin(0, 0, 0, 200)},
                          {u"maintainSize"_s, true},
                          {u"dismissible"_s, false}}),
                 }},
                {u"live-recording-saving"_s,
                 {
                     frame(
                         {{u"frameType"_s, u"text"_s},
                          {u"title"_s, u"It's beautiful"_s},
                          {u"body"_s,
                           u"Now that you've recorded your show, you will probably want to name it, add some details, and save it. You can always change this info later.\n\nThat's it though, now go forth and create!"_s}}),
                 }},
            };
    QVariantMap content;
    for (const auto& [name, frames] : sets)
        content.insert(name, QVariantMap{{u"frames"_s, frames}});
    return content;
}
} // namespace

const QVariantMap& helpContent() {
    static const QVariantMap content = buildContent();
    return content;
}

QVariantList helpFrames(const QString& helpName) {
    return helpContent().value(helpName).toMap().value(u"frames"_s).toList();
}

QColor helpColor(const QString& helpName) {
    const auto& colors = KLColors::helpColors();
    const auto it = colors.find(helpName);
    return it == colors.end() ? KLColors::darkBlue : it->second;
}

HelpFrame HelpFrame::fromMap(const QVariantMap& m) {
    HelpFrame f;
    f.frameType = m.value(u"frameType"_s).toString();
    f.title = m.value(u"title"_s).toString();
    f.body = m.value(u"body"_s).toString();
    if (m.contains(u"offset"_s)) {
        const QVariantMap o = m.value(u"offset"_s).toMap();
        f.offset = QMarginsF(o.value(u"left"_s).toDouble(), o.value(u"top"_s).toDouble(),
                             o.value(u"right"_s).toDouble(), o.value(u"bottom"_s).toDouble());
    }
    if (m.contains(u"highlightElementIndex"_s))
        f.highlightElementIndex = m.value(u"highlightElementIndex"_s).toInt();
    if (m.contains(u"highlightKey"_s)) f.highlightKey = m.value(u"highlightKey"_s).toString();
    f.dismissible = m.contains(u"dismissible"_s) ? m.value(u"dismissible"_s).toBool() : true;
    if (m.contains(u"maintainSize"_s)) f.maintainSize = m.value(u"maintainSize"_s).toBool();
    return f;
}

QString HelpFrame::toString() const {
    return u"Help Frame Data: frameType: "_s + frameType + u", title: "_s + title + u", body: "_s +
           body;
}

// ---- HelpController ----

// ---- HelpKeyHighlight ----

void HelpKeyHighlight::setKeyText(const QString& text) {
    if (text == _keyText) return;
    _keyText = text;
    emit keyTextChanged();
    emit highlighterChanged(); // a key published for the old text no longer counts
}

std::optional<HelpHighlighter> HelpKeyHighlight::highlighter() const {
    if (_keyText.isEmpty() || _highlighter.highlightKey != _keyText || !_highlighter.globalKey)
        return std::nullopt;
    return _highlighter;
}

void HelpKeyHighlight::publish(HelpHighlighter highlighter) {
    _highlighter = std::move(highlighter);
    emit highlighterChanged();
}

// ---- HelpController ----

void HelpController::showHelp(const QString& helpName, int startIndex, HelpOptions options) {
    _helpName = helpName;
    _options = std::move(options);
    _color = helpColor(helpName);
    _frames = helpFrames(helpName);
    _fromRight = false;
    if (startIndex < 0 || startIndex >= frameCount()) {
        _open = false;
        emit changed();
        return;
    }
    _index = startIndex;
    _frame = HelpFrame::fromMap(_frames.at(_index).toMap());
    _open = true;
    publishKeyText();
    emit changed();
}

void HelpController::publishKeyText() {
    if (auto* k = _options.keyHighlight.data())
        k->setKeyText(_open ? _frame.highlightKey.value_or(QString()) : QString());
}

void HelpController::tapHighlightedKey() {
    auto* k = _options.keyHighlight.data();
    const auto highlighter = k ? k->highlighter() : std::nullopt;
    if (!_open || !highlighter) return;
    if (highlighter->widgetFunction) highlighter->widgetFunction();
    goForward();
}

void HelpController::show(const QString& helpName, bool firstTime, bool alwaysShowClose) {
    showHelp(helpName, 0, {.alwaysShowClose = alwaysShowClose, .firstTime = firstTime});
}

void HelpController::move(int offset) {
    const int next = _index + offset;
    if (!_open || next < 0 || next >= frameCount()) return;
    _fromRight = offset > 0;
    _index = next;
    _frame = HelpFrame::fromMap(_frames.at(_index).toMap());
    publishKeyText();
    emit changed();
}

void HelpController::goForward() {
    if (!_open) return;
    if (isLast()) {
        finish(true);
        return;
    }
    move(1);
}

void HelpController::goBack() {
    if (!_open) return;
    if (isFirst()) {
        finish(false);
        return;
    }
    move(-1);
}

void HelpController::jumpTo(int index) {
    if (index == _index) return;
    move(index - _index);
}

void HelpController::finish(bool runOnFinish) {
    if (!_open) return;
    _open = false;
    publishKeyText();
    emit changed();
    if (runOnFinish && _options.onFinish) _options.onFinish();
    emit finished();
}

// ---- HomeOnboardingOverlayState ----

const QStringList& HomeOnboardingOverlayState::itemNames() {
    static const QStringList names{u"patches-and-shows"_s, u"configure"_s, u"products"_s,
                                   u"blackout"_s, u"settings-row"_s};
    return names;
}

namespace {
// The page behind each framed menu item; "blackout" is always on the menu.
QString routeOfItem(const QString& item) {
    if (item == u"patches-and-shows"_s) return u"patches"_s;
    if (item == u"configure"_s) return u"configuration"_s;
    if (item == u"products"_s) return u"products"_s;
    // The step reads "Settings, FAQ & Feedback" and starts with the profile: it stands for
    // the settings gear.
    if (item == u"settings-row"_s) return u"user-settings"_s;
    return {};
}

bool routeExists(const QString& route) {
    const auto& pageUrl = homeShell().pageUrl;
    // Without the shell's route table (a page on its own) every entry counts as there.
    return !pageUrl || !pageUrl(route).isEmpty();
}

// The tour's steps for the menu this build has: a step that frames an entry whose page does
// not exist would point at nothing, so it is left out, and the closing words send the user
// only where they can go.
QVariantList tourSteps() {
    QVariantList out;
    const QVariantList all = helpFrames(u"home-onboarding"_s);
    for (qsizetype i = 0; i < all.size(); ++i) {
        QVariantMap step = all.at(i).toMap();
        const auto frame = HelpFrame::fromMap(step);
        if (frame.highlightElementIndex) {
            const int index = *frame.highlightElementIndex;
            const auto& names = HomeOnboardingOverlayState::itemNames();
            const QString route =
                index >= 0 && index < names.size() ? routeOfItem(names.at(index)) : QString();
            if (!route.isEmpty() && !routeExists(route)) continue;
        } else if (i == all.size() - 1 && !routeExists(u"configuration"_s)) {
            QString body = frame.body;
            body.replace(u"heading to Configure to connect a device, or Patches & Shows to start "
                         u"building."_s,
                         u"heading to Patches & Shows to start building."_s);
            step[u"body"_s] = body;
        }
        out << step;
    }
    return out;
}
} // namespace

HomeOnboardingOverlayState::HomeOnboardingOverlayState(QObject* parent)
    : QObject(parent), _steps(tourSteps()), _color(helpColor(u"home-onboarding"_s)) {}

HelpFrame HomeOnboardingOverlayState::frame() const {
    if (_index < 0 || _index >= stepCount()) return {};
    return HelpFrame::fromMap(_steps.at(_index).toMap());
}

bool HomeOnboardingOverlayState::wouldHighlight(int index) const {
    if (index < 0 || index >= stepCount()) return false;
    return HelpFrame::fromMap(_steps.at(index).toMap()).highlightElementIndex.has_value();
}

QString HomeOnboardingOverlayState::progressText() const {
    return u"%1 / %2"_s.arg(_index + 1).arg(stepCount());
}

QString HomeOnboardingOverlayState::highlightItem() const {
    const auto i = frame().highlightElementIndex;
    if (!i || *i < 0 || *i >= itemNames().size()) return {};
    return itemNames().at(*i);
}

void HomeOnboardingOverlayState::navigateTo(int index) {
    if (index < 0 || index >= stepCount() || _hidden) return;
    const bool from = isHighlight();
    const bool to = wouldHighlight(index);
    if (from == to) {
        _index = index;
        emit changed();
        return;
    }
    // The menu opens (or closes) under the hidden overlay; the step follows once it is there.
    _hidden = true;
    emit changed();
    auto& shell = homeShell();
    if (to && shell.openMenu) shell.openMenu();
    if (!to && shell.closeMenu) shell.closeMenu();
    QPointer<HomeOnboardingOverlayState> self(this);
    _switch = clock().singleShot(Millis(switchDelayMs), [self, index] {
        if (!self) return;
        self->_index = index;
        self->_hidden = false;
        emit self->changed();
    });
}

void HomeOnboardingOverlayState::dismiss() {
    auto& shell = homeShell();
    if (shell.menuFullyOpen && shell.menuFullyOpen() && shell.closeMenu) shell.closeMenu();
    _switch.cancel();
    emit dismissed();
}

} // namespace kl
