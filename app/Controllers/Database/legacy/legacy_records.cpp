/*
 * Keeps one table of field kinds per record type and drives the reading, writing and making of
 * empty records from it. Registering the codec hands readBody and writeBody to the box format
 * code, which calls them for the body of a record. Both walk the layout in order, so a field's
 * position in the table is its index in the record. A field added or moved here must therefore
 * change at the same place in the header's index enums, which the conversions use.
 * setAsideForeignRecords checks open boxes against the same table.
 */
#include "Controllers/Database/legacy/legacy_records.h"

#include "Controllers/Database/legacy/box_store.h"

#include <array>
#include <vector>

namespace kl::legacy {

namespace {

// Tells readBody what to accept. The kinds ending in OrNull keep a null as it is, while
// booleanNullFalse and trailingInteger replace it, so a record that has been read holds no null in
// those fields.
enum class F : quint8 {
    integer,
    integerOrNull,
    real,
    boolean,
    booleanNullFalse, // null reads as false
    text,
    textOrNull,
    list,
    map,
    refList,
    trailingInteger // 0 when the body ends before it, and 0 when null
};

// Only emptyRecord uses the target. Reading and writing leave a reference list to the box reader
// and writer.
struct Field {
    F kind;
    const char* target = nullptr; // reference lists: the target box
};

// The size of the field list is also the field count that writeBody and setAsideForeignRecords
// demand of a record.
struct Layout {
    const char* box;
    std::vector<Field> fields;
};

// Indexed by RecordType: entry 0 is patchType, entry 16 is queuePlaybackPanelItemType. The entries
// must keep that order, or one type's records would be read with another type's fields.
const std::array<Layout, recordTypeCount>& layouts() {
    using enum F;
    // Built on the first call and kept until the program ends, so references to a layout stay
    // valid.
    static const std::array<Layout, recordTypeCount> all = {{
        {"patches",
         {{integer},
          {text},
          {refList, "fixtures"},
          {refList, "fixtureGroups"},
          {text},
          {integerOrNull}}},
        {"fixtures",
         {{integer},
          {text},
          {textOrNull},
          {text},
          {integerOrNull},
          {integerOrNull},
          {integerOrNull},
          {refList, "profiles"},
          {integerOrNull},
          {textOrNull},
          {integerOrNull},
          {boolean},
          {text},
          {text},
          {boolean},
          {integerOrNull},
          {booleanNullFalse}}},
        {"fixtureGroups",
         {{integer}, {text}, {refList, "fixtures"}, {integer}, {text}, {integerOrNull}}},
        {"profiles",
         {{integer},
          {text},
          {integer},
          {text},
          {text},
          {boolean},
          {text},
          {list},
          {boolean},
          {text},
          {integerOrNull},
          {booleanNullFalse},
          {integerOrNull}}},
        {"shows",
         {{integer},
          {text},
          {integer},
          {refList, "timelineRows"},
          {boolean},
          {boolean},
          {integer},
          {integer},
          {integer},
          {real},
          {text},
          {integerOrNull}}},
        {"timelineRows",
         {{integer},
          {text},
          {integerOrNull},
          {integerOrNull},
          {refList, "timelineFrames"},
          {integer},
          {integerOrNull}}},
        {"timelineFrames",
         {{integer}, {text}, {integer}, {integer}, {integer}, {text}, {integerOrNull}}},
        {"effects",
         {{integer},
          {text},
          {text},
          {list},
          {integer},
          {refList, "effects"},
          {integerOrNull},
          {integerOrNull},
          {integerOrNull},
          {integerOrNull}}},
        {"offlineMutations", {{text}, {map}}},
        {"channelNames", {{text}}},
        {"effectPresets",
         {{integer}, {text}, {text}, {integer}, {text}, {integer}, {text}, {integerOrNull}}},
        {"playbackFiles",
         {{integer},
          {text},
          {integer},
          {text},
          {integer},
          {text},
          {text},
          {textOrNull},
          {text},
          {integerOrNull}}},
        {"effectsPanels",
         {{integer},
          {text},
          {refList, "effectsPanelItems"},
          {refList, "shows"},
          {integer},
          {integer},
          {text},
          {text},
          {integer},
          {text},
          {integerOrNull}}},
        {"effectsPanelItems",
         {{integer},
          {text},
          {integer},
          {integer},
          {boolean},
          {boolean},
          {integerOrNull},
          {integerOrNull},
          {map},
          {integerOrNull}}},
        {"brands", {{text}, {integer}}},
        {"queuePlaybackPanels",
         {{integer},
          {text},
          {refList, "queuePlaybackPanelItems"},
          {integer},
          {text},
          {text},
          {integerOrNull}}},
        {"queuePlaybackPanelItems",
         {{integer},
          {text},
          {text},
          {list},
          {map},
          {boolean},
          {integer},
          {integer},
          {text},
          {integerOrNull},
          {integerOrNull},
          {trailingInteger}}},
    }};
    return all;
}

// A list may be held in one of the typed forms, such as bytes or integers, so a list field accepts
// those as well as a plain list.
bool isListKind(BoxValue::Kind k) {
    using K = BoxValue::Kind;
    return k == K::bytes || k == K::intList || k == K::realList || k == K::boolList ||
           k == K::textList || k == K::list;
}

// Checking the kinds here turns a damaged body into a read failure, where a conversion would
// otherwise pick up a wrong value later. The result has as many items as the layout, even when the
// trailing field was absent.
BoxValue readBody(box::Reader& r, int type, int depth) {
    // The number is checked before it indexes the table.
    if (type < 0 || type >= recordTypeCount)
        r.fail(QStringLiteral("Record type %1 has no adapter").arg(type));
    const Layout& layout = layouts()[std::size_t(type)];
    std::vector<BoxValue> fields;
    fields.reserve(layout.fields.size());
    using K = BoxValue::Kind;
    for (std::size_t n = 0; n < layout.fields.size(); ++n) {
        const Field& f = layout.fields[n];
        // Fields count from 0: a text in the patchId of a show is reported as field 2 of a shows
        // record.
        const auto wrong = [&](const BoxValue& v) {
            r.fail(QStringLiteral("Field %1 of a %2 record holds a value of the wrong kind (%3)")
                       .arg(n)
                       .arg(QLatin1String(layout.box))
                       .arg(int(v.kind)));
        };
        // Reference lists have a body form of their own, so value() must not read them. writeBody
        // makes the same split.
        if (f.kind == F::refList) {
            fields.push_back(r.refListBody());
            continue;
        }
        // This kind works only as the last field. When a queuePlaybackPanelItems body holds 11 of
        // its 12 values, the reader is at its end here and orderIndex becomes 0.
        if (f.kind == F::trailingInteger && r.atEnd()) {
            fields.push_back(BoxValue::integer(0));
            continue;
        }
        // Records may nest through their lists: the depth carries on, so that a crafted file
        // cannot recurse without end.
        BoxValue v = r.value(depth + 1);
        switch (f.kind) {
        case F::integer:
            if (v.kind != K::integer) wrong(v);
            break;
        case F::integerOrNull:
            if (v.kind != K::integer && !v.isNull()) wrong(v);
            break;
        case F::trailingInteger:
            // Null is replaced before the check, which would refuse it.
            if (v.isNull()) v = BoxValue::integer(0);
            if (v.kind != K::integer) wrong(v);
            break;
        case F::real:
            // A whole number may have been stored as an integer.
            if (v.kind == K::integer) v = BoxValue::real(double(v.i));
            if (v.kind != K::real) wrong(v);
            break;
        case F::boolean:
            if (v.kind != K::boolean) wrong(v);
            break;
        case F::booleanNullFalse:
            if (v.isNull()) v = BoxValue::boolean(false);
            if (v.kind != K::boolean) wrong(v);
            break;
        case F::text:
            if (v.kind != K::text) wrong(v);
            break;
        case F::textOrNull:
            if (v.kind != K::text && !v.isNull()) wrong(v);
            break;
        case F::list:
            if (!isListKind(v.kind)) wrong(v);
            break;
        case F::map:
            if (v.kind != K::map) wrong(v);
            break;
        // Handled before a value was read; the case keeps the switch complete.
        case F::refList:
            break;
        }
        fields.push_back(std::move(v));
    }
    return BoxValue::record(type, std::move(fields));
}

// Mirrors readBody, but does not check the kinds: callers must keep each field's kind, since
// readBody refuses a mismatch when the record is read again.
void writeBody(box::Writer& w, const BoxValue& rec) {
    const Layout& layout = layouts()[std::size_t(rec.recordType)];
    // The loop indexes the items by layout position, so a short record would be read past its end
    // and a long one would lose its extra values.
    if (rec.items.size() != layout.fields.size())
        throw std::invalid_argument("A record with the wrong number of fields");
    for (std::size_t n = 0; n < layout.fields.size(); ++n) {
        if (layout.fields[n].kind == F::refList)
            w.refListBody(rec.items[n]);
        else
            w.value(rec.items[n]);
    }
}

} // namespace

// The type must be from 0 to 16; it indexes the table unchecked, as in fieldCountOf and
// emptyRecord.
QString boxNameOf(int type) {
    return QString::fromLatin1(layouts()[std::size_t(type)].box);
}

int fieldCountOf(int type) {
    return int(layouts()[std::size_t(type)].fields.size());
}

// readBody calls back into the reader for its values, which is how a record inside a list reaches
// readBody again.
void registerRecordCodec() {
    box::setRecordCodec(&readBody, &writeBody);
}

// Looks only at boxes that are already open, so it has to run after they are opened.
std::vector<QString> setAsideForeignRecords(const CacheBoxStore& store) {
    std::vector<QString> lines;
    for (int type = 0; type < recordTypeCount; ++type) {
        const QString name = boxNameOf(type);
        auto box = store.openedBox(name);
        if (!box) continue;
        // True marks an entry to keep. The field count is tested too, because the conversions
        // index the items without a range check.
        const auto keys = box->setAside([type](const BoxValue& v) {
            return v.kind == BoxValue::Kind::record && v.recordType == type &&
                   int(v.items.size()) == fieldCountOf(type);
        });
        // Both texts go in with a single arg call, so a percent sign in the key's text is not
        // taken for a placeholder.
        for (const BoxKey& k : keys)
            lines.push_back(
                QStringLiteral("%1: key %2 holds no %1 record").arg(name, k.toDisplay()));
    }
    return lines;
}

// The record has its full number of fields, so a builder can set them by index and writeBody
// accepts the count.
BoxValue emptyRecord(int type) {
    const Layout& layout = layouts()[std::size_t(type)];
    std::vector<BoxValue> fields;
    for (const Field& f : layout.fields) {
        switch (f.kind) {
        case F::integer:
        case F::trailingInteger:
            fields.push_back(BoxValue::integer(0));
            break;
        case F::real:
            fields.push_back(BoxValue::real(0));
            break;
        case F::boolean:
        case F::booleanNullFalse:
            fields.push_back(BoxValue::boolean(false));
            break;
        case F::text:
            fields.push_back(BoxValue::text(QString()));
            break;
        case F::list:
            fields.push_back(BoxValue::list({}));
            break;
        case F::map:
            fields.push_back(BoxValue::map({}));
            break;
        case F::refList:
            // The list names its box in lower case: for fixtureGroups it holds "fixturegroups".
            fields.push_back(BoxValue::refList(QString::fromLatin1(f.target).toLower(), {}));
            break;
        case F::integerOrNull:
        // These fields start as null, so an unset local id differs from a stored 0.
        case F::textOrNull:
            fields.push_back(BoxValue::null());
            break;
        }
    }
    return BoxValue::record(type, std::move(fields));
}

} // namespace kl::legacy
