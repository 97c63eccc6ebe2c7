/*
 * Turns the answers held by parameter objects into text lines and lists for the info cards, and
 * sends the few requests those cards offer. Most methods cast object() to its concrete class on
 * each call and return an empty result when the cast fails, so the text follows the object's
 * present state. The proxied devices card instead works on its own copies, which a later read
 * replaces. Requests use a new parameter object through sendObject, except the status messages,
 * which are fetched into the card's own object by a coroutine handed to track.
 */
#include "Pages/Devices/Rdm_Cards/rdm_info_cards.h"

#include "Models/Data/rdm/pid_classes/esta/dmx_setup_pids.h"
#include "Models/Data/rdm/pid_classes/esta/identity_pids.h"
#include "Models/Data/rdm/pid_classes/esta/parameter_pids.h"
#include "Models/Data/rdm/pid_classes/esta/preset_lock_pids.h"
#include "Models/Data/rdm/pid_classes/esta/sensor_pids.h"
#include "Models/Data/rdm/pid_classes/esta/status_pids.h"
#include "Models/Data/rdm/rdm_patch_result.h"
#include "Models/Data/rdm/rdm_pid_factory.h"
#include "Pages/Devices/Rdm_Cards/rdm_manufacturer_card.h"

#include <cmath>

namespace kl {

// ---- sensor ----

namespace {
// Null when the object is of another class. The pointer is borrowed: it does not keep the object
// alive, so use it within the call and do not store it.
const RDM_SENSOR_VALUE* sensorOf(const RdmPidPtr& p) {
    return dynamic_cast<const RDM_SENSOR_VALUE*>(p.get());
}
} // namespace

// The symbol of an E1.20 prefix code beyond deci, centi and milli ("" for none or unknown).
static QString siPrefixSymbol(int prefix) {
    static const char16_t* small[] = {u"\u00B5", u"n", u"p", u"f", u"a", u"z", u"y"}; // 0x04..0x0A
    static const char16_t* large[] = {u"da", u"h", u"k", u"M", u"G",
                                      u"T",  u"P", u"E", u"Z", u"Y"}; // 0x11..0x1A
    // The tables start at the first code of each range, so 0x13 gives large[2], "k". Codes from
    // 0x0B to 0x10 belong to neither table and end up with no symbol; an entry added to a table
    // needs its range limit moved too.
    if (prefix >= 0x04 && prefix <= 0x0A) return QString::fromUtf16(small[prefix - 0x04]);
    if (prefix >= 0x11 && prefix <= 0x1A) return QString::fromUtf16(large[prefix - 0x11]);
    return {};
}

// The guard for every use of the definition: title, valueText and description dereference it
// without a null check of their own once this returns true. A definition the device did not
// acknowledge is treated like none at all.
bool RdmSensorCardState::definitionCounts() const {
    const auto* s = sensorOf(object());
    return s && s->definition && s->definition->acknowledged();
}

QString RdmSensorCardState::title() const {
    QString d;
    if (definitionCounts()) d = sensorOf(object())->definition->description();
    return QStringLiteral("Sensor: ") + (d.isEmpty() ? QStringLiteral("Data") : d);
}

// The prefix code doubles as the number of decimals for 1 to 3: raw 215 with prefix 1 becomes
// 21.5, with prefix 3 it becomes 0.215. Without a definition the raw number stands alone.
QString RdmSensorCardState::valueText(int raw) const {
    if (!definitionCounts()) return QString::number(raw) + u' ';
    const auto& def = *sensorOf(object())->definition;
    const int p = def.prefix();
    const QString unit = RdmManufacturerCardState::unitSymbol(def.unit());
    // Deci, centi and milli are shown with their decimals. The other prefixes would need more
    // digits than the card has room for: the raw number keeps the prefix's symbol in front of
    // the unit (5 with kilo and watts reads "5 kW", not "5 W").
    if (p >= 1 && p <= 3) return QString::number(raw * std::pow(10.0, -p), 'f', p) + u' ' + unit;
    // Prefix 0 and unknown codes come here as well; their symbol is empty, so only the number and
    // the unit remain.
    return QString::number(raw) + u' ' + siPrefixSymbol(p) + unit;
}

QStringList RdmSensorCardState::values() const {
    const auto* s = sensorOf(object());
    if (!s) return {};
    return {valueText(s->presentValue()), valueText(s->lowestValue()), valueText(s->highestValue()),
            valueText(s->recordedValue())};
}

QString RdmSensorCardState::description() const {
    QString t = QStringLiteral(
        "Device sensor information. Often times this is the internal tempurature of the "
        "fixture.\n");
    const auto* s = sensorOf(object());
    if (!s) return t;
    if (definitionCounts()) {
        const auto& d = *s->definition;
        t += QStringLiteral("\n\n") + d.description() + u'\n';
        t += QStringLiteral("Type: %1\nUnit: %2\nPrefix: %3\n")
                 .arg(d.sensorType())
                 .arg(d.unit())
                 .arg(d.prefix());
        t += QStringLiteral("Range Min: %1\nRange Max: %2\nNormal Min: %3\nNormal Max: %4\n")
                 .arg(d.rangeMinimum())
                 .arg(d.rangeMaximum())
                 .arg(d.normalMinimum())
                 .arg(d.normalMaximum());
        t += QStringLiteral("Recorded Support: ") +
             (d.recordedValueSupport() ? QStringLiteral("true") : QStringLiteral("false")) + u'\n';
    }
    // These readings are the raw integers, without the scaling of valueText: a raw 215 with prefix
    // 1 reads 215 here and 21.5 in values().
    t += QStringLiteral("Sensor Number: %1\nPresent Value: %2\nLowest: %3\nHighest: %4\n"
                        "Recorded: %5\n")
             .arg(s->sensorNumber)
             .arg(s->presentValue())
             .arg(s->lowestValue())
             .arg(s->highestValue())
             .arg(s->recordedValue());
    return t;
}

void RdmSensorCardState::record() {
    const auto* s = sensorOf(object());
    if (!s || busy()) return;
    // The request carries this sensor's number, so only its reading is recorded. The empty handler
    // does nothing with the answer: values() goes on reading the same sensor object.
    sendObject(
        std::make_shared<RDM_RECORD_SENSORS>(object()->uid(), object()->mac(), s->sensorNumber),
        {});
}

// ---- preset information ----

QStringList RdmPresetInfoCardState::lines() const {
    // The answer is decoded by byte offset: six flags at 0 to 5, the highest scene number at 6,
    // then twelve 16-bit times from 8 up to 31.
    const auto& o = *object();
    auto flag = [&](int i) {
        // Only 1 counts as true; any other byte reads as false.
        return o.u8(i) == 1 ? QStringLiteral("true") : QStringLiteral("false");
    };
    // Seconds: the shortest text that reads back, whole numbers with ".0".
    auto seconds = [&](int i) {
        const double s = o.u16(i) / 10.0;
        // Eight significant digits hold the largest 16-bit value, 65535 tenths, as 6553.5 without
        // an exponent. 15 gives "1.5", and 10 gives "1", which the next step makes "1.0".
        QString t = QString::number(s, 'g', 8);
        if (!t.contains(u'.')) t += QStringLiteral(".0");
        return t;
    };
    QStringList l{
        QStringLiteral("Level Field Supported: ") + flag(0),
        QStringLiteral("Preset Sequence Supported: ") + flag(1),
        QStringLiteral("Split Times Supported: ") + flag(2),
        QStringLiteral("Fail Mode Infinite Delay Supported: ") + flag(3),
        QStringLiteral("Fail Mode Infinite Hold Supported: ") + flag(4),
        QStringLiteral("Startup Infinite Hold Supported: ") + flag(5),
        QStringLiteral("Maximum Scene Number: ") + QString::number(o.u16(6)),
    };
    const char* captions[] = {
        "Minimum preset fade time supported: ",    "Maximum preset fade time supported: ",
        "Minimum preset wait time supported: ",    "Maximum preset wait time supported: ",
        "Minimum DMX fail delay time supported: ", "Maximum DMX fail delay time supported: ",
        "Minimum DMX fail hold time supported: ",  "Maximum DMX fail hold time supported: ",
        "Minimum startup delay time supported: ",  "Maximum startup delay time supported: ",
        "Minimum startup hold time supported: ",   "Maximum startup hold time supported: ",
    };
    // Caption k belongs to the time at byte 8 + 2k: k = 0 reads byte 8 and k = 11 reads byte 30.
    // The order of the captions is therefore part of the decoding and must not be changed alone.
    for (int k = 0; k < 12; ++k)
        l << QLatin1String(captions[k]) + seconds(8 + 2 * k);
    return l;
}

// ---- proxied devices ----

RdmProxiedDevicesCardState::RdmProxiedDevicesCardState(RdmPidPtr object,
                                                       std::shared_ptr<RdmPidLink> link,
                                                       QObject* parent)
    : RdmLinesCardState(std::move(object), std::move(link), parent) {
    if (auto* p = dynamic_cast<RDM_PROXIED_DEVICES*>(this->object().get())) {
        // The answer is parsed here only if no list is there yet. The results are then copied, so
        // that action() can replace them without touching the card's own object.
        if (p->uids.empty()) p->parseResponse();
        _uids = p->uids;
        _count = p->deviceCount;
        _changed = p->listChanged;
    }
}

QStringList RdmProxiedDevicesCardState::lines() const {
    // The listed UIDs decide the number; the separate device count is used only while the list is
    // empty.
    QStringList l{QStringLiteral("Number of Devices: ") +
                  QString::number(_uids.empty() ? _count : int(_uids.size()))};
    for (const auto& u : _uids)
        l << QStringLiteral("UID: ") + u.toFormattedString();
    l << QStringLiteral("Changes Reported: ") +
             (_changed ? QStringLiteral("true") : QStringLiteral("false"));
    return l;
}

void RdmProxiedDevicesCardState::action() {
    if (busy()) return;
    // Reads into a new object, which the handler shares so that its results are still there when
    // the answer comes. A failed read leaves the old list, count and flag on show.
    auto read = std::make_shared<RDM_PROXIED_DEVICES>(object()->uid(), object()->mac());
    sendObject(read, [this, read](const RdmChangeOutcome& o) {
        if (o.acknowledged) {
            _uids = read->uids;
            _count = read->deviceCount;
            _changed = read->listChanged;
        }
        emit changed();
    });
}

// ---- slot information ----

RdmSlotInfoCardState::RdmSlotInfoCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                                           QObject* parent)
    : RdmCardState(std::move(object), std::move(link), parent) {
    // One flag per slot, all closed at the start; an object of another class leaves the list of
    // flags empty.
    if (auto* s = dynamic_cast<RDM_SLOT_INFO*>(this->object().get()))
        _open.assign(s->slotInfos.size(), false);
}

// Built anew on each call from the slots and the _open flags, matched by index. A slot that has no
// flag yet counts as closed.
QVariantList RdmSlotInfoCardState::slotList() const {
    QVariantList l;
    const auto* s = dynamic_cast<const RDM_SLOT_INFO*>(object().get());
    if (!s) return l;
    for (std::size_t i = 0; i < s->slotInfos.size(); ++i) {
        const auto& slot = s->slotInfos[i];
        l.append(QVariantMap{
            {QStringLiteral("header"),
             QStringLiteral("Channel ") + QString::number(slot.slotNumber)},
            {QStringLiteral("description"), slot.description},
            {QStringLiteral("lines"),
             QStringList{QStringLiteral("Default Value: ") + QString::number(slot.defaultValue),
                         QStringLiteral("Slot Type: ") + slot.slotType,
                         QStringLiteral("Slot Label: ") + slot.slotLabel}},
            {QStringLiteral("open"), i < _open.size() && _open[i]}});
    }
    return l;
}

void RdmSlotInfoCardState::toggle(int i) {
    // A negative index would turn into a huge one in the unsigned cast below.
    if (i < 0) return;
    // A slot that reached the list after the card started gets its flag here.
    if (std::size_t(i) >= _open.size()) _open.resize(std::size_t(i) + 1, false);
    _open[std::size_t(i)] = !_open[std::size_t(i)];
    emit changed();
}

// ---- device description ----

QStringList RdmDeviceInfoCardState::lines() const {
    const auto* d = dynamic_cast<const RDM_DEVICE_INFO*>(object().get());
    // An unacknowledged answer shows no lines at all rather than zeros that look like data.
    if (!d || !d->acknowledged()) return {};
    // A category without a known name leaves its line empty after the caption. The version is
    // padded to eight hex digits, so 0x1A2B reads 0x00001A2B; only the digits are made upper case,
    // not the "x".
    return {QStringLiteral("Model ID: ") + QString::number(d->deviceModelId()),
            QStringLiteral("Product Category: ") +
                ProductCategoryNames::nameFor(d->productCategory()).value_or(QString()),
            QStringLiteral("Software Version ID: 0x") +
                QStringLiteral("%1").arg(d->softwareVersionID(), 8, 16, QLatin1Char('0')).toUpper(),
            QStringLiteral("Sensor Count: ") + QString::number(d->sensorCount())};
}

QStringList RdmBootSoftwareCardState::lines() const {
    const auto* b = dynamic_cast<const RDM_BOOT_SOFTWARE_VERSION_ID*>(object().get());
    if (!b) return {};
    return {QStringLiteral("ID: ") + QString::number(b->bootSoftwareVersionId()),
            QStringLiteral("Description: ") + b->label};
}

QStringList RdmDetailIdListCardState::lines() const {
    const auto* l = dynamic_cast<const RDM_PRODUCT_DETAIL_ID_LIST*>(object().get());
    return l ? l->detailIds : QStringList();
}

QStringList RdmSupportedParametersCardState::lines() const {
    const auto* s = dynamic_cast<const RDM_SUPPORTED_PARAMETERS*>(object().get());
    if (!s) return {};
    QStringList l;
    for (int pid : s->pids) {
        QString desc = QStringLiteral("Description not found");
        // Two gaps are kept apart: a parameter with no description object reads "Description not
        // found", one whose object has no text reads "Empty Description".
        if (auto it = s->descriptions.find(pid); it != s->descriptions.end() && it->second) {
            desc = it->second->description();
            if (desc.isEmpty()) desc = QStringLiteral("Empty Description");
        }
        l << RdmPidFactory::pidToString(pid) + QStringLiteral(" - ") + desc +
                 QStringLiteral(" (0x") + hex4(pid) + u')';
    }
    return l;
}

// ---- status messages ----

namespace {
// Both pointers are taken by value on purpose: the coroutine's frame then owns them across the
// co_await, while fetchMessages works with the bare link pointer. Passed by reference, they could
// be gone when it resumes.
PidTask<RdmChangeOutcome> fetchStatus(std::shared_ptr<RDM_STATUS_MESSAGES> o,
                                      std::shared_ptr<RdmPidLink> link, int type) {
    auto pending = o->fetchMessages(link.get(), type);
    co_await pending;
    co_return RdmChangeOutcome{o->acknowledged(), o->acknowledged() ? QString() : o->outcomeText()};
}
} // namespace

// Tab 1 shows the last message, or the stand-by noMessage when there is none; 2, 3 and 4 show the
// advisories, warnings and errors. Other tabs, including the negative queued one, give an empty
// list.
QStringList RdmStatusMessagesCardState::messages() const {
    auto* o = dynamic_cast<RDM_STATUS_MESSAGES*>(object().get());
    if (!o) return {};
    auto text = [](const RDMStatusMessage& m) {
        return m.text.isEmpty() ? m.toString().trimmed() : m.text;
    };
    QStringList l;
    switch (_tab) {
    case 1:
        l << text(o->lastMessage ? *o->lastMessage : o->noMessage);
        break;
    case 2:
        for (const auto& m : o->advisoryMessages)
            l << text(*m);
        break;
    case 3:
        for (const auto& m : o->warningMessages)
            l << text(*m);
        break;
    case 4:
        for (const auto& m : o->errorMessages)
            l << text(*m);
        break;
    default:
        break;
    }
    return l;
}

// `then` runs after a refused fetch too, since the outcome is not looked at; callers must not take
// it as a sign of success. If the object is of another class, nothing is sent and `then` is not
// called.
void RdmStatusMessagesCardState::fetch(int type, std::function<void()> then) {
    auto o = std::dynamic_pointer_cast<RDM_STATUS_MESSAGES>(object());
    if (!o) return;
    track(fetchStatus(o, sharedLink(), type).future(), [then](const RdmChangeOutcome&) {
        if (then) then();
    });
}

void RdmStatusMessagesCardState::selectTab(int key) {
    if (busy()) return;
    if (key < 0) {
        _tab = key; // selected at once; the text follows the answer
        emit changed();
        refreshQueuedMessage();
        return;
    }
    // The key is both the tab and the message type asked for. The tab changes only after the fetch
    // has ended, so the old one stays on show until then.
    fetch(key, [this, key] {
        _tab = key;
        emit changed();
    });
}

void RdmStatusMessagesCardState::refresh() {
    if (busy()) return;
    // The old messages are dropped and the view told before the request goes out, so stale lines
    // are not on show during the wait.
    if (auto* o = dynamic_cast<RDM_STATUS_MESSAGES*>(object().get())) o->clearMessages();
    emit changed();
    if (_tab < 0)
        refreshQueuedMessage();
    else
        fetch(_tab, [this] { emit changed(); });
}

// Does not check busy() itself: selectTab and refresh do so before they call it, and clearStatusId
// calls it from its answer handler. The text is taken over whatever the outcome, so a refusal also
// replaces the old one.
void RdmStatusMessagesCardState::refreshQueuedMessage() {
    auto queued = std::make_shared<RDM_QUEUED_MESSAGE>(object()->uid(), object()->mac());
    sendObject(queued, [this, queued](const RdmChangeOutcome&) {
        _queued = queued->toString().trimmed();
        emit changed();
    });
}

void RdmStatusMessagesCardState::clearStatusId() {
    if (busy()) return;
    sendObject(std::make_shared<RDM_CLEAR_STATUS_ID>(object()->uid(), object()->mac()),
               [this](const RdmChangeOutcome& o) {
                   // A refused clear keeps its reason in view; a done one shows what is left.
                   if (o.acknowledged) refreshQueuedMessage();
               });
}

} // namespace kl
