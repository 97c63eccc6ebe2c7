#pragma once
// The record layouts of the older box store: seventeen record types, each a fixed list of
// values in a fixed order (type id, tag = type id + 32, box name). A record is held as a
// BoxValue of kind record whose items are its fields in layout order; the field indexes
// below name them. Reading checks every field's kind; a field that must not be null, a value
// of another kind or a body that ends early is refused (BoxFormatError).
//
//   kl::legacy::registerRecordCodec();                 // once, before boxes are read
//   const BoxValue& name = rec.items[kl::legacy::patch::name];

#include "Controllers/Database/legacy/box_format.h"

#include <QString>
#include <vector>

namespace kl {
class CacheBoxStore;
}

namespace kl::legacy {

enum RecordType : int {
    patchType = 0,
    fixtureType = 1,
    fixtureGroupType = 2,
    profileType = 3,
    showType = 4,
    timelineRowType = 5,
    timelineFrameType = 6,
    effectType = 7,
    mutationType = 8,
    channelNameType = 9,
    effectPresetType = 10,
    playbackFileType = 11,
    effectsPanelType = 12,
    effectsPanelItemType = 13,
    brandType = 14,
    queuePlaybackPanelType = 15,
    queuePlaybackPanelItemType = 16,
    recordTypeCount = 17
};

// The box a record type lives in, as the older versions named it ("fixtureGroups").
QString boxNameOf(int type);
// The number of values of a record type's body.
int fieldCountOf(int type);

// Makes the value reader and writer descend into the seventeen record types.
void registerRecordCodec();

// Sets aside, in every open box of the seventeen, the entries that are not a record of the
// box's own type (a damaged store may hold a plain value or another type's record where a
// reader indexes the fields of its own): one line per entry for the report, such as
// "brands: key 3 holds no brands record". The files stay as they are.
std::vector<QString> setAsideForeignRecords(const CacheBoxStore& store);

// A record of `type` with its fields filled with the layout's empty values (0, "", false,
// empty lists and maps, reference lists to the right box, null where null is allowed).
BoxValue emptyRecord(int type);

// Field indexes, in body order.
namespace patch {
enum { id, name, fixtures, fixtureGroups, updatedOn, localId };
}
namespace fixture {
enum {
    id,
    name,
    uniqueDmxId,
    brandName,
    universe,
    startingDmxAddress,
    activeProfileId,
    profiles,
    parentFixtureId,
    deviceMac,
    patchId,
    shared,
    createdBy,
    updatedOn,
    deprecated,
    localId,
    verified
};
}
namespace fixtureGroup {
enum { id, name, fixtures, patchId, updatedOn, localId };
}
namespace profile {
enum {
    id,
    name,
    index,
    colorChannelMode,
    createdBy,
    shared,
    updatedOn,
    channels,
    isTemplate,
    fixtureName,
    localId,
    verified,
    fixtureId
};
}
namespace show {
enum {
    id,
    name,
    patchId,
    timelineRows,
    bpmMode,
    reservedFlag,
    defaultUniverse,
    defaultFrameTime,
    totalTime,
    playbackRate,
    updatedOn,
    localId
};
}
namespace timelineRow {
enum { id, name, fixtureId, fixtureGroupId, frames, layoutIndex, localId };
}
namespace timelineFrame {
enum { id, name, effectId, layoutIndex, duration, updatedOn, localId };
}
namespace effect {
enum {
    id,
    name,
    type,
    channelUpdates,
    duration,
    sequenceList,
    sequenceIndex,
    fadeFromId,
    fadeToId,
    localId
};
}
namespace mutation {
enum { operationName, data };
}
namespace channelName {
enum { name };
}
namespace effectPreset {
enum { id, name, category, effectId, creatorId, duration, updatedOn, localId };
}
namespace playbackFile {
enum {
    id,
    name,
    frameCount,
    filename,
    recordingLength,
    creatorId,
    updatedOn,
    firebaseId,
    notes,
    localId
};
}
namespace effectsPanel {
enum { id, name, panelItems, shows, tempo, patchId, creatorId, updatedOn, repeat, type, localId };
}
namespace effectsPanelItem {
enum { id, name, layoutIndex, effectId, slider, latch, fixtureId, fixtureGroupId, style, localId };
}
namespace brand {
enum { name, id };
}
namespace queuePlaybackPanel {
enum { id, name, panelItems, patchId, creatorId, updatedOn, localId };
}
namespace queuePlaybackPanelItem {
enum {
    id,
    name,
    type,
    effects,
    style,
    soloMode,
    fadeInTime,
    fadeOutTime,
    category,
    localId,
    fixtureGroupId,
    orderIndex
};
}

} // namespace kl::legacy
