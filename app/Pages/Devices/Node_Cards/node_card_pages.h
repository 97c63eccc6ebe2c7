#pragma once
// The pages the node cards open on routes of their own: the legacy node's device monitor
// ("dravo-monitor", opened by the recorder card) and the animation player
// ("ez-animation-maker", opened by its entry card), and the QML singleton "NodeCardPages" their
// route files build their states with. UI thread only.

#include "Models/Data/mac.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <memory>

namespace kl {

class RecorderButtonState;

// The QML file of a node card page's route, or empty for a route that is not one of them.
QUrl nodeCardPageUrl(const QString& route);
// Opens a node card page over the application's navigator (nothing without one).
void pushNodeCardPage(const QString& route, const QVariantMap& properties);

// The recorder state of the card that asks for the monitor page of `mac`, so the page's
// recorder follows the same state; the page takes it when it opens.
void shareRecorderState(const Mac& mac, std::shared_ptr<RecorderButtonState> state);
std::shared_ptr<RecorderButtonState> sharedRecorderState(const Mac& mac);

} // namespace kl
