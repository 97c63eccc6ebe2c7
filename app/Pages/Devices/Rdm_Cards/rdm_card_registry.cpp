#include "Pages/Devices/Rdm_Cards/rdm_card_registry.h"

#include "Pages/Devices/Rdm_Cards/rdm_composite_cards.h"
#include "Pages/Devices/Rdm_Cards/rdm_form_cards.h"
#include "Pages/Devices/Rdm_Cards/rdm_generic_cards.h"
#include "Pages/Devices/Rdm_Cards/rdm_network_cards.h"

namespace kl {

namespace {

QUrl cardUrl(const char* file) {
    return QUrl(QStringLiteral("qrc:/Pages/Devices/Rdm_Cards/") + QLatin1String(file));
}

} // namespace

std::optional<RdmCardEntry> rdmCardFor(const RdmCardDevice& device, const RdmPidPtr& object,
                                       QObject* parent) {
    if (!object || object->cardKind == RdmCardKind::none) return std::nullopt;
    // A test-mode device's objects never reach the node, whoever made them.
    if (device.testMode) object->testMode = true;
    RdmCardEntry e;
    e.pid = object->pid;
    e.title = object->name;
    const auto& link = device.link;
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
    case RdmCardKind::dmxFailMode:
    case RdmCardKind::dmxStartupMode:
        e.component = cardUrl("RdmFieldsCard.qml");
        e.state = new RdmDmxModeCardState(object, link, parent);
        break;
    case RdmCardKind::presetStatus:
        e.component = cardUrl("RdmPresetStatusCard.qml");
        e.state = new RdmPresetStatusCardState(object, link, parent);
        break;
    default:
        // Every other family shows what the device answered, read-only, until its own card
        // takes its place.
        e.component = cardUrl("RdmStaticInfoCard.qml");
        e.state = new RdmStaticInfoCardState(object, link, parent);
        break;
    }
    e.title = e.state->title();
    return e;
}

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
    std::vector<RdmPidPtr> objects;
    for (const auto& s : cardSlots)
        if (s.pidClass) objects.push_back(s.pidClass);
    return rdmCardsFor(device, objects, parent);
}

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
