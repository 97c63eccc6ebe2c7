/*
 * Turns loaded RDM parameter objects into card entries, choosing a QML component and a state
 * object by each object's cardKind. Slots are first reduced to their objects, the objects go one
 * by one through rdmCardFor(), and rdmCardModel() finally converts the entries into maps for QML.
 * Input order is kept throughout, but entries can be fewer than inputs. The state objects are
 * created here with the caller's parent, while the entries and maps hold plain pointers to them
 * and must not be used after that parent has deleted them.
 */
#include "Pages/Devices/Rdm_Cards/rdm_card_registry.h"

#include "Pages/Devices/Rdm_Cards/rdm_composite_cards.h"
#include "Pages/Devices/Rdm_Cards/rdm_form_cards.h"
#include "Pages/Devices/Rdm_Cards/rdm_generic_cards.h"
#include "Pages/Devices/Rdm_Cards/rdm_info_cards.h"
#include "Pages/Devices/Rdm_Cards/rdm_manufacturer_card.h"
#include "Pages/Devices/Rdm_Cards/rdm_network_cards.h"

namespace kl {

namespace {

// Builds the resource address from a bare file name: "RdmLockCard.qml" becomes
// qrc:/Pages/Devices/Rdm_Cards/RdmLockCard.qml. The name is not checked here, so a misspelt one
// compiles and shows only when QML tries to load it.
QUrl cardUrl(const char* file) {
    return QUrl(QStringLiteral("qrc:/Pages/Devices/Rdm_Cards/") + QLatin1String(file));
}

} // namespace

// Makes a new state object on each call, so asking twice for the same object gives two independent
// states under the same parent. A null object or the kind `none` returns before anything is
// allocated or changed.
std::optional<RdmCardEntry> rdmCardFor(const RdmCardDevice& device, const RdmPidPtr& object,
                                       QObject* parent) {
    if (!object || object->cardKind == RdmCardKind::none) return std::nullopt;
    // A test-mode device's objects never reach the node, whoever made them.
    if (device.testMode) object->testMode = true;
    // The flag above is only ever raised: an object already in test mode stays so on a device that
    // is not. It is written through the pointer, so the caller's object changes too, and it has to
    // be set before the state is made because cards copy it into the objects they build.
    RdmCardEntry e;
    e.pid = object->pid;
    // Provisional; the state's own title replaces it once the state exists.
    e.title = object->name;
    // A reference is enough here, since each state's base class keeps its own shared pointer and
    // so holds the link beyond the life of `device`.
    const auto& link = device.link;
    // Component and state are chosen as a pair, because the QML file receives this state as its
    // cardState and relies on the properties of that class. Each branch, the default included,
    // sets both, so e.state is not null after the switch.
    switch (object->cardKind) {
    case RdmCardKind::genericButtonList:
        e.component = cardUrl("RdmButtonListCard.qml");
        e.state = new RdmButtonListCardState(object, link, parent);
        break;
    case RdmCardKind::genericSingleButton:
        e.component = cardUrl("RdmSingleButtonCard.qml");
        e.state = new RdmSingleButtonCardState(object, link, parent);
        break;
    case RdmCardKind::genericNumber:
        e.component = cardUrl("RdmNumberCard.qml");
        e.state = new RdmNumberCardState(object, link, parent);
        break;
    case RdmCardKind::genericTextField:
        e.component = cardUrl("RdmTextFieldCard.qml");
        e.state = new RdmTextFieldCardState(object, link, parent);
        break;
    case RdmCardKind::lock:
        e.component = cardUrl("RdmLockCard.qml");
        e.state = new RdmLockCardState(object, link, parent);
        break;
    case RdmCardKind::displayLevel:
        e.component = cardUrl("RdmDisplayLevelCard.qml");
        e.state = new RdmDisplayLevelCardState(object, link, parent);
        break;
    case RdmCardKind::dnsNameServer:
        e.component = cardUrl("RdmDnsNameServerCard.qml");
        e.state = new RdmDnsNameServerCardState(object, link, parent);
        break;
    case RdmCardKind::networkInterface:
        e.component = cardUrl("RdmNetworkInterfaceCard.qml");
        e.state = new RdmNetworkInterfaceCardState(object, link, parent);
        break;
    case RdmCardKind::dimmerInfo:
        e.component = cardUrl("RdmDimmerInfoCard.qml");
        e.state = new RdmDimmerInfoCardState(object, link, parent);
        break;
    // Fail mode and startup mode share one state class as well as one component.
    case RdmCardKind::dmxFailMode:
    case RdmCardKind::dmxStartupMode:
        e.component = cardUrl("RdmFieldsCard.qml");
        e.state = new RdmDmxModeCardState(object, link, parent);
        break;
    case RdmCardKind::presetStatus:
        e.component = cardUrl("RdmPresetStatusCard.qml");
        e.state = new RdmPresetStatusCardState(object, link, parent);
        break;
    case RdmCardKind::commsStatus:
        e.component = cardUrl("RdmCommsStatusCard.qml");
        e.state = new RdmCommsStatusCardState(object, link, parent);
        break;
    case RdmCardKind::genericManufacturer:
        e.component = cardUrl("RdmManufacturerCard.qml");
        e.state = new RdmManufacturerCardState(object, link, parent);
        break;
    case RdmCardKind::presetPlayback:
        e.component = cardUrl("RdmPresetPlaybackCard.qml");
        e.state = new RdmPresetPlaybackCardState(object, link, parent);
        break;
    case RdmCardKind::capturePreset:
        e.component = cardUrl("RdmCapturePresetCard.qml");
        e.state = new RdmCapturePresetCardState(object, link, parent);
        break;
    // Same component as the DMX mode cards with another state class, so a change to
    // RdmFieldsCard.qml touches three kinds.
    case RdmCardKind::blockAddress:
        e.component = cardUrl("RdmFieldsCard.qml");
        e.state = new RdmBlockAddressCardState(object, link, parent);
        break;
    case RdmCardKind::realTimeClock:
        e.component = cardUrl("RdmRealTimeClockCard.qml");
        e.state = new RdmRealTimeClockCardState(object, link, parent);
        break;
    case RdmCardKind::sensorValue:
        e.component = cardUrl("RdmSensorCard.qml");
        e.state = new RdmSensorCardState(object, link, parent);
        break;
    // First of six kinds shown through RdmLinesCard.qml; they differ only in the state class
    // behind it.
    case RdmCardKind::presetInfo:
        e.component = cardUrl("RdmLinesCard.qml");
        e.state = new RdmPresetInfoCardState(object, link, parent);
        break;
    case RdmCardKind::proxiedDevices:
        e.component = cardUrl("RdmLinesCard.qml");
        e.state = new RdmProxiedDevicesCardState(object, link, parent);
        break;
    case RdmCardKind::slotInfo:
        e.component = cardUrl("RdmSlotInfoCard.qml");
        e.state = new RdmSlotInfoCardState(object, link, parent);
        break;
    case RdmCardKind::statusMessages:
        e.component = cardUrl("RdmStatusMessagesCard.qml");
        e.state = new RdmStatusMessagesCardState(object, link, parent);
        break;
    case RdmCardKind::deviceInfo:
        e.component = cardUrl("RdmLinesCard.qml");
        e.state = new RdmDeviceInfoCardState(object, link, parent);
        break;
    case RdmCardKind::bootSoftwareVersion:
        e.component = cardUrl("RdmLinesCard.qml");
        e.state = new RdmBootSoftwareCardState(object, link, parent);
        break;
    case RdmCardKind::detailIdList:
        e.component = cardUrl("RdmLinesCard.qml");
        e.state = new RdmDetailIdListCardState(object, link, parent);
        break;
    case RdmCardKind::supportedParameters:
        e.component = cardUrl("RdmLinesCard.qml");
        e.state = new RdmSupportedParametersCardState(object, link, parent);
        break;
    // With a default present, compilers commonly do not warn about an unhandled enumerator: a
    // newly added kind builds without a case and lands here.
    default:
        // Every other family shows what the device answered, read-only, until its own card
        // takes its place.
        e.component = cardUrl("RdmStaticInfoCard.qml");
        e.state = new RdmStaticInfoCardState(object, link, parent);
        break;
    }
    // title() is virtual, so a card may name itself differently from its object. This is a copy
    // taken once; a later title change reaches QML through the state's property and not through
    // the entry.
    e.title = e.state->title();
    return e;
}

// Objects that give no card leave no gap: of three objects whose second has kind `none`, two
// entries come back and the third object sits at index 1. Match entries by pid, not by position in
// the input.
std::vector<RdmCardEntry> rdmCardsFor(const RdmCardDevice& device,
                                      const std::vector<RdmPidPtr>& objects, QObject* parent) {
    std::vector<RdmCardEntry> out;
    for (const auto& o : objects)
        if (auto e = rdmCardFor(device, o, parent)) out.push_back(*e);
    return out;
}

std::vector<RdmCardEntry> rdmCardsForSlots(const RdmCardDevice& device,
                                           const std::vector<RdmCardSlot>& cardSlots,
                                           QObject* parent) {
    // A slot without an object is dropped here, before the registry looks at any kind.
    std::vector<RdmPidPtr> objects;
    for (const auto& s : cardSlots)
        if (s.pidClass) objects.push_back(s.pidClass);
    return rdmCardsFor(device, objects, parent);
}

// The keys are the names the QML delegate reads from modelData, so renaming one breaks the page
// without a compile error. The state is stored as a QObject pointer, which QML can use directly;
// the map does not own it.
QVariantList rdmCardModel(const std::vector<RdmCardEntry>& entries) {
    QVariantList l;
    for (const auto& e : entries)
        l.append(QVariantMap{{QStringLiteral("pid"), e.pid},
                             {QStringLiteral("title"), e.title},
                             {QStringLiteral("component"), e.component},
                             {QStringLiteral("state"), QVariant::fromValue<QObject*>(e.state)}});
    return l;
}

} // namespace kl
