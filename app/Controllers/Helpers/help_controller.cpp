/*
 * Turns the help JSON into checked frame maps and runs two walkthroughs over them. Parsing rejects
 * faulty content as a whole, so HelpFrame::fromMap can convert values without checking them again.
 * HelpController steps through one help set, keeps the current frame in _frame and tells a
 * mini-console through HelpKeyHighlight which key to offer. HomeOnboardingOverlayState picks its
 * steps once, at construction, by the pages the shell has, and holds a step back while the menu
 * opens or closes.
 */
#include "Controllers/Helpers/help_controller.h"

#include "Pages/Home/home_ports.h"
#include "Views/Decorations/kl_colors.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace kl {

namespace {

// Always throws, so parsing stops at the first fault and the checks below need no return of their
// own.
[[noreturn]] void badContent(const QString& why) {
    throw std::runtime_error("help walkthroughs: " + why.toStdString());
}

// One frame, checked key by key: a walkthrough frame with a key of the wrong kind would show
// an empty dialog or go nowhere, so a faulty file is found by the test, not by a user.
QVariantMap readFrame(const QJsonObject& o, const QString& where) {
    static const QStringList types{u"text"_s, u"highlight"_s, u"forced-walkthrough"_s};
    QVariantMap frame;
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString key = it.key();
        const QJsonValue v = it.value();
        const QString at = where + u" key "_s + key;
        if (key == u"frameType"_s || key == u"title"_s || key == u"body"_s ||
            key == u"highlightKey"_s) {
            if (!v.isString()) badContent(at + u" is not a text"_s);
            frame.insert(key, v.toString());
        } else if (key == u"highlightElementIndex"_s) {
            // toInt() gives 0 for a number that is not whole, so 2.5 is compared with 0 and
            // refused; 2 passes, and -1 fails the last test.
            if (!v.isDouble() || v.toDouble() != double(v.toInt()) || v.toInt() < 0)
                badContent(at + u" is not an index"_s);
            frame.insert(key, v.toInt());
        } else if (key == u"dismissible"_s || key == u"maintainSize"_s) {
            if (!v.isBool()) badContent(at + u" is not a truth value"_s);
            frame.insert(key, v.toBool());
        } else if (key == u"offset"_s) {
            if (!v.isObject()) badContent(at + u" is not four margins"_s);
            const QJsonObject m = v.toObject();
            QVariantMap margins;
            for (const char* side : {"left", "top", "right", "bottom"}) {
                const QJsonValue n = m.value(QLatin1String(side));
                if (!n.isDouble()) badContent(at + u" has no number for "_s + QLatin1String(side));
                margins.insert(QLatin1String(side), n.toDouble());
            }
            // All four sides were found above, so any other size means an extra key: left, top,
            // right, bottom and one more make 5.
            if (m.size() != 4) badContent(at + u" is not four margins"_s);
            frame.insert(key, margins);
        } else {
            badContent(at + u" is not a frame key"_s);
        }
    }
    // A missing type reads as an empty string, which is not in the list either, so one test covers
    // both missing and unknown types.
    if (!types.contains(frame.value(u"frameType"_s).toString()))
        badContent(where + u" has no frame type"_s);
    if (!frame.contains(u"title"_s) || !frame.contains(u"body"_s))
        badContent(where + u" has no title or body"_s);
    return frame;
}

} // namespace

QVariantMap parseHelpContent(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        badContent(error.errorString() + u" at "_s + QString::number(error.offset));
    if (!doc.isObject()) badContent(u"the file holds no sets"_s);
    QVariantMap content;
    const QJsonObject sets = doc.object();
    for (auto it = sets.begin(); it != sets.end(); ++it) {
        // An empty set is refused here, so a set that exists has at least one frame to open on.
        if (!it.value().isArray() || it.value().toArray().isEmpty())
            badContent(u"set "_s + it.key() + u" holds no frames"_s);
        QVariantList frames;
        int n = 0;
        for (const QJsonValue& f : it.value().toArray()) {
            // Frames are counted from 1 in the messages: the first frame of a set is reported as
            // "frame 1".
            const QString where = u"set "_s + it.key() + u" frame "_s + QString::number(++n);
            if (!f.isObject()) badContent(where + u" is not a frame"_s);
            frames << readFrame(f.toObject(), where);
        }
        content.insert(it.key(), QVariantMap{{u"frames"_s, frames}});
    }
    return content;
}

const QVariantMap& helpContent() {
    // Parsed on the first call and shared from then on. If the parse throws, the static stays
    // unset and the next call tries again.
    static const QVariantMap content = [] {
        QFile f(QStringLiteral(":/Controllers/Helpers/help_walkthroughs.json"));
        if (!f.open(QIODevice::ReadOnly)) badContent(u"the file is missing"_s);
        return parseHelpContent(f.readAll());
    }();
    return content;
}

QVariantList helpFrames(const QString& helpName) {
    // For an unknown name each conversion of the missing value gives an empty result, so the list
    // is empty and nothing throws.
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
    // Optional fields are set only when their key is present, so an element index of 0 stays
    // distinct from no highlight at all.
    if (m.contains(u"offset"_s)) {
        const QVariantMap o = m.value(u"offset"_s).toMap();
        f.offset = QMarginsF(o.value(u"left"_s).toDouble(), o.value(u"top"_s).toDouble(),
                             o.value(u"right"_s).toDouble(), o.value(u"bottom"_s).toDouble());
    }
    if (m.contains(u"highlightElementIndex"_s))
        f.highlightElementIndex = m.value(u"highlightElementIndex"_s).toInt();
    if (m.contains(u"highlightKey"_s)) f.highlightKey = m.value(u"highlightKey"_s).toString();
    // Unlike maintainSize, which stays unset when absent, a frame that does not say is
    // dismissible.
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
    // The published key counts only while it answers the current text and its item exists;
    // globalKey is a QPointer and turns null when the item is destroyed.
    if (_keyText.isEmpty() || _highlighter.highlightKey != _keyText || !_highlighter.globalKey)
        return std::nullopt;
    return _highlighter;
}

void HelpKeyHighlight::publish(HelpHighlighter highlighter) {
    // Stored without a check: a key that does not match the current text is filtered out when
    // highlighter() is read.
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
    // An unknown help set has no frames, so every start index is out of range and the walkthrough
    // ends up closed, with changed() still sent.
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
    // A closed walkthrough or a frame without a key sends the empty text, which withdraws the
    // highlight. With no console attached, or one already destroyed, nothing happens.
    if (auto* k = _options.keyHighlight.data())
        k->setKeyText(_open ? _frame.highlightKey.value_or(QString()) : QString());
}

void HelpController::tapHighlightedKey() {
    auto* k = _options.keyHighlight.data();
    // This is a copy, so the key's action can publish or change keys while it runs without
    // altering the function being called.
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
    // A step outside the set is ignored; ending the walkthrough at either edge is left to
    // goForward() and goBack().
    if (!_open || next < 0 || next >= frameCount()) return;
    // Tells the view the direction of travel: true when moving forward, false when moving back.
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
    // The target becomes an offset, so move() does the range check: from frame 2, a jump to 5 is
    // move(3).
    move(index - _index);
}

void HelpController::finish(bool runOnFinish) {
    // A second call finds the walkthrough closed and returns, so onFinish runs at most once per
    // opening. _open must be false before publishKeyText(), which reads it to clear the key.
    if (!_open) return;
    _open = false;
    publishKeyText();
    emit changed();
    if (runOnFinish && _options.onFinish) _options.onFinish();
    emit finished();
}

// ---- HomeOnboardingOverlayState ----

const QStringList& HomeOnboardingOverlayState::itemNames() {
    // The order is part of the content: highlightElementIndex in the JSON points into this list,
    // so index 1 frames "configure". Reordering it would frame the wrong items.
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
    // An item without a page gives an empty route, which tourSteps() takes as a reason to keep the
    // step.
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
            // Index 1 gives "configure" and so the route "configuration"; if the shell has no
            // address for it, the step is dropped. Index 3, "blackout", has no route and stays, as
            // does an index outside the list.
            const QString route =
                index >= 0 && index < names.size() ? routeOfItem(names.at(index)) : QString();
            // Reached only by the closing step when it highlights nothing. The replacement needs
            // this exact wording: if the sentence in the JSON changes, the body is shown
            // unaltered.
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

// The steps are fixed here, which is what lets stepCount be a CONSTANT property. A route table
// given to the shell later does not change them.
HomeOnboardingOverlayState::HomeOnboardingOverlayState(QObject* parent)
    : QObject(parent), _steps(tourSteps()), _color(helpColor(u"home-onboarding"_s)) {}

HelpFrame HomeOnboardingOverlayState::frame() const {
    // Without any step the index 0 is out of range too, and the getters built on this return empty
    // values.
    if (_index < 0 || _index >= stepCount()) return {};
    return HelpFrame::fromMap(_steps.at(_index).toMap());
}

bool HomeOnboardingOverlayState::wouldHighlight(int index) const {
    if (index < 0 || index >= stepCount()) return false;
    return HelpFrame::fromMap(_steps.at(index).toMap()).highlightElementIndex.has_value();
}

QString HomeOnboardingOverlayState::progressText() const {
    // The index counts from 0 and the text from 1, so index 0 of 6 steps reads "1 / 6".
    return u"%1 / %2"_s.arg(_index + 1).arg(stepCount());
}

QString HomeOnboardingOverlayState::highlightItem() const {
    const auto i = frame().highlightElementIndex;
    if (!i || *i < 0 || *i >= itemNames().size()) return {};
    return itemNames().at(*i);
}

void HomeOnboardingOverlayState::navigateTo(int index) {
    // Requests are ignored while a switch is under way, so no second one can start before the
    // first has landed.
    if (index < 0 || index >= stepCount() || _hidden) return;
    const bool from = isHighlight();
    const bool to = wouldHighlight(index);
    // Both steps highlight a menu item or neither does, so the menu can stay as it is and the step
    // changes at once.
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
    // The callback tests this pointer before touching any member, in case the overlay was
    // destroyed during the delay. Index and visibility then change together, under one changed().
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
    // The shell's hooks may be unset, so each is tested before its call; the menu is closed only
    // when it reports being fully open.
    if (shell.menuFullyOpen && shell.menuFullyOpen() && shell.closeMenu) shell.closeMenu();
    // Stops a step switch that may still be waiting before the owner is told that the tour is
    // over.
    _switch.cancel();
    emit dismissed();
}

} // namespace kl
