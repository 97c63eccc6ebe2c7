#pragma once
// ChannelFaderRows: one row per DMX channel ("channel", 1 to 512) for a strip of faders whose
// channel list comes from a property that is told of every value change (the new console's
// `selectedChannels`). Setting an equal list changes nothing, so the fader delegates live on
// while a value moves under a finger; only another list of channels changes the rows.
//
//   ChannelFaderRows { id: rows; channels: console.selectedChannels }
//   ListView { model: rows; delegate: Fader { value: slots[model.channel - 1] } }
//
// UI thread only.

#include "Controllers/LiveControl/fader_rows_model.h"

#include <QVariantList>

namespace kl {

class ChannelFaderRows : public FaderRowsModel {
    Q_OBJECT
    Q_PROPERTY(QVariantList channels READ channels WRITE setChannels NOTIFY channelsChanged)
public:
    explicit ChannelFaderRows(QObject* parent = nullptr);
    QVariantList channels() const;
    void setChannels(const QVariantList& channels);

signals:
    void channelsChanged();

private:
    QList<int> _channels;
};

} // namespace kl
