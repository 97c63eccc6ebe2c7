#pragma once
// What an opener of the device check ("device-sync") hands it to list in place of the
// fixtures of a show's rows; the route's session adopts it.
//
//   push("device-sync", {{"showId", 0},
//                        {"fixtures", QVariant::fromValue<QObject*>(new
//                        DeviceSyncFixtures(list))}});

#include "Models/Data/fixture_group.h"

#include <QObject>
#include <vector>

namespace kl {

class DeviceSyncFixtures : public QObject {
    Q_OBJECT
public:
    explicit DeviceSyncFixtures(std::vector<FixturePtr> list, QObject* parent = nullptr)
        : QObject(parent), fixtures(std::move(list)) {}
    std::vector<FixturePtr> fixtures;
};

} // namespace kl
