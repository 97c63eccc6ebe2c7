// The recording pages' types for QML, and the singleton "RecordingPages" their route files
// build their states with, over the application's container; and the broadcast show player
// on the Tools tab of the all-nodes configuration page.
#include "Controllers/Helpers/qml_registry.h"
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
    addBroadcastToolCards([](ProviderContainer& container, QObject* parent) {
        auto* state = new BroadcastShowPlayerCardState(
            showPlayerServices(container, defaultRecordingPageServices(container)), parent);
        return std::vector<HostedToolCard>{
            {QStringLiteral("broadcastShowPlayer"),
             QStringLiteral("qrc:/Pages/Playback_Files/BroadcastShowPlayerCard.qml"), state}};
    });
}
KL_REGISTER_QML(registerRecordingPageTypes)

} // namespace kl

#include "recording_pages_registration.moc"
