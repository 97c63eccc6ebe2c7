/*
 * Hashes and prints a route. The hash uses the same five values as operator==, so equal routes
 * hash alike; a field added to one belongs in the other.
 */
#include "Models/Data/universe_route.h"

#include "Models/Data/common/json_util.h"

#include <QStringList>

namespace kl {

std::size_t UniverseRoute::hashCode() const {
    std::size_t seed = 0;
    hashCombine(seed, std::hash<int>()(_universe));
    hashCombine(seed, _node.hashCode());
    hashCombine(seed, std::hash<int>()(_physicalPort));
    // By kind, not by pointer: distinct sinks of one kind compare equal. A null transport hashes
    // as UDP.
    hashCombine(seed, static_cast<std::size_t>(transportType()));
    hashCombine(seed, hashOf(_activeRanges));
    return seed;
}

QString UniverseRoute::toString() const {
    QString s = QStringLiteral("UniverseRoute(universe: %1, node: %2, physicalPort: %3")
                    .arg(_universe)
                    .arg(_node.toString())
                    .arg(_physicalPort);
    if (_activeRanges) {
        QStringList parts;
        for (const auto& r : *_activeRanges)
            parts << r.toString();
        s += QStringLiteral(", activeRanges: [") + parts.join(QStringLiteral(", ")) +
             QStringLiteral("]");
    }
    return s + QStringLiteral(")");
}

} // namespace kl
