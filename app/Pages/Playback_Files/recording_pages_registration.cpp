// The recording pages' types for QML, and the singleton "RecordingPages" their route files
// build their states with, over the application's container; and the recording cards of the
// configuration page's Tools tab.
#include "Controllers/Helpers/qml_registry.h"
#include "Pages/Devices/Node_Cards/node_card_registry.h"
#include "Pages/Devices/device_pages.h"
#include "Pages/Playback_Files/playback_file_pages.h"

#include <QtQml>

namespace kl {

class RecordingPagesObject : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Each state belongs to `owner` (its route) and goes with it.
    Q_INVOKABLE QObject* listState(QObject* owner, const QString& mac) {
        auto* s = new PlaybackFileListState(Mac::tryParse(mac).value_or(Mac::broadcast),
                                            defaultRecordingPageServices(appContainer()), owner);
        return s;
    }
    Q_INVOKABLE QObject* recordState(QObject* owner) {
        return new RecordPlaybackFileState(defaultRecordingPageServices(appContainer()), owner);
    }
    Q_INVOKABLE QObject* detailsState(QObject* owner, const QVariantMap& file) {
        return new PlaybackFileDetailsState(recordingInfoOfRow(file),
                                            defaultRecordingPageServices(appContainer()), owner);
    }
    Q_INVOKABLE QObject* cardsState(QObject* owner, const QString& mac) {
        return new RecordingNodeCardsState(Mac::tryParse(mac).value_or(Mac::broadcast),
                                           defaultRecordingPageServices(appContainer()), owner);
    }
};

static void registerRecordingPageTypes() {
    const char* why = "made by the page's route";
    qmlRegisterUncreatableType<PlaybackFileListState>("Kelvora", 1, 0, "PlaybackFileListState",
                                                      why);
    qmlRegisterUncreatableType<RecordPlaybackFileState>("Kelvora", 1, 0, "RecordPlaybackFileState",
                                                        why);
    qmlRegisterUncreatableType<PlaybackFileDetailsState>("Kelvora", 1, 0,
                                                         "PlaybackFileDetailsState", why);
    qmlRegisterUncreatableType<RecordingNodeCardsState>("Kelvora", 1, 0, "RecordingNodeCardsState",
                                                        why);
    qmlRegisterUncreatableType<PlaybackFileUploadState>("Kelvora", 1, 0, "PlaybackFileUploadState",
                                                        why);
    qmlRegisterUncreatableType<ShowPlayerCardState>("Kelvora", 1, 0, "ShowPlayerCardState", why);
    qmlRegisterUncreatableType<BroadcastShowPlayerCardState>("Kelvora", 1, 0,
                                                             "BroadcastShowPlayerCardState", why);
    qmlRegisterSingletonType<RecordingPagesObject>(
        "Kelvora", 1, 0, "RecordingPages",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new RecordingPagesObject; });
}
KL_REGISTER_QML(registerRecordingPageTypes)

// The legacy node's recording cards on the configuration page's Tools tab: the show player
// inside the node and the card that opens its recordings, or on the page of every node the
// broadcast show player. One state holds the node's cards; it goes with the tab's cards.
static void provideNodeRecordingCards(ProviderContainer& container) {
    ProviderContainer* c = &container;
    container.overrideWith<NodeRecordingCards>(nodeRecordingCardsProvider, [c](Ref&) {
        return std::make_shared<NodeRecordingCards>(NodeRecordingCards{[c](const Mac& mac,
                                                                           QObject* parent) {
            auto* cards =
                new RecordingNodeCardsState(mac, defaultRecordingPageServices(*c), parent);
            NodeRecordingCards::Made made;
            if (mac.isBroadcast()) {
                made.broadcastPlayer = NodeCardEntry{
                    QStringLiteral("BroadcastShowPlayerCard"),
                    QUrl(QStringLiteral("qrc:/Pages/Playback_Files/BroadcastShowPlayerCard.qml")),
                    cards->broadcastPlayer()};
                return made;
            }
            made.showPlayer =
                NodeCardEntry{QStringLiteral("ShowPlayerCard"),
                              QUrl(QStringLiteral("qrc:/Pages/Playback_Files/ShowPlayerCard.qml")),
                              cards->player()};
            made.recordings = NodeCardEntry{
                QStringLiteral("DravoRecordingsCard"),
                QUrl(QStringLiteral("qrc:/Pages/Playback_Files/NodeRecordingsCard.qml")), cards};
            return made;
        }});
    });
}
KL_CONTAINER_SETUP(provideNodeRecordingCards)

} // namespace kl

#include "recording_pages_registration.moc"
