#pragma once
// The RDM card registry: the one door through which the RDM device page gets its
// configuration cards. Given the device (uid, node MAC, supported PIDs, test-mode flag, the link
// the cards send through) and the parameter objects the configuration controller loaded, in
// slot order, it returns one entry per card to show: the QML component to load and the card's
// state object (parented to `parent`; the page drops them when it rebuilds its list). Objects
// whose class has no card are skipped. UI thread.
//
//   RdmCardDevice device{uid, mac, state.supportedPids, testMode, link};
//   auto cards = rdmCardsForSlots(device, state.cardSlots, this);
//   // QML: Repeater { model: page.cards   // rdmCardModel(cards)
//   //        delegate: Loader { required property var modelData
//   //          Component.onCompleted: setSource(modelData.component,
//   //                                           { cardState: modelData.state }) } }
//   // (the card reads its state while it is made: hand it over as an initial property)
//
// Test mode: when the device is in test mode every object a card holds or makes answers from
// the offline test responder; the registry sets the flag on the objects it is handed, and the
// cards copy it into every object they build, so test mode never reaches a real device.

#include "Models/Data/mac.h"
#include "Models/Data/rdm/pid_classes/generic_pid_class.h"
#include "Providers/network/rdm_config_controller_provider.h"

#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <memory>
#include <optional>
#include <vector>

namespace kl {

class RdmCardState;

struct RdmCardDevice {
    RDMUid uid;
    Mac mac = Mac::broadcast;
    std::vector<int> supportedPids;
    bool testMode = false;
    // What every card sends through (the node's RDM controller; a scripted link in tests).
    std::shared_ptr<RdmPidLink> link;
};

struct RdmCardEntry {
    int pid = 0;
    QString title;
    QUrl component;                // qrc:/Pages/Devices/Rdm_Cards/<Card>.qml
    RdmCardState* state = nullptr; // owned by the `parent` handed to the registry
};

// The card of one loaded parameter object, or none when its class has no card.
std::optional<RdmCardEntry> rdmCardFor(const RdmCardDevice& device, const RdmPidPtr& object,
                                       QObject* parent);
// The cards of the loaded objects, in the given order.
std::vector<RdmCardEntry> rdmCardsFor(const RdmCardDevice& device,
                                      const std::vector<RdmPidPtr>& objects, QObject* parent);
// The cards of the configuration controller's loaded slots, in slot order (slots still
// loading or failed give no card).
std::vector<RdmCardEntry> rdmCardsForSlots(const RdmCardDevice& device,
                                           const std::vector<RdmCardSlot>& cardSlots,
                                           QObject* parent);
// The entries as a QML model: maps with "pid", "title", "component" (url) and "state".
QVariantList rdmCardModel(const std::vector<RdmCardEntry>& entries);

} // namespace kl
