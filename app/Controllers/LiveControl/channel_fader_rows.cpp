/*
 * Converts the given list to integers and rebuilds the rows from them, but only when they differ
 * from the stored ones.
 */
#include "Controllers/LiveControl/channel_fader_rows.h"

namespace kl {

ChannelFaderRows::ChannelFaderRows(QObject* parent) : FaderRowsModel({"channel"}, parent) {}

QVariantList ChannelFaderRows::channels() const {
    QVariantList out;
    for (int c : _channels)
        out.push_back(c);
    return out;
}

void ChannelFaderRows::setChannels(const QVariantList& channels) {
    QList<int> next;
    next.reserve(channels.size());
    for (const QVariant& c : channels)
        next.push_back(c.toInt());
    if (next == _channels) return;
    // Stored before the rows change and the signal goes out, so that handlers calling channels()
    // get the new list.
    _channels = next;
    QList<QVariantMap> rows;
    rows.reserve(next.size());
    for (int c : next)
        rows.push_back({{QStringLiteral("channel"), c}});
    setRows(rows);
    emit channelsChanged();
}

} // namespace kl
