// The older box files: their byte layout, read back exactly, and everything a damaged or
// hostile file can hold refused with a clear error instead of a crash or a guess.
#include "Controllers/Database/legacy/box_format.h"
#include "Controllers/Database/legacy/box_store.h"
#include "Controllers/Database/legacy/legacy_records.h"
#include "Controllers/Database/legacy/legacy_set.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <set>

using namespace kl;
using namespace kltest;
namespace L = kl::legacy;

namespace {

QByteArray hex(const char* h) {
    return QByteArray::fromHex(h);
}

QByteArray tagged(const BoxValue& v) {
    box::Writer w;
    w.value(v);
    return w.take();
}

BoxValue readTagged(const QByteArray& bytes) {
    box::Reader r(bytes.constData(), bytes.size());
    BoxValue v = r.value();
    EXPECT_TRUE(r.atEnd());
    return v;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

class BoxFormat : public ::testing::Test {
protected:
    void SetUp() override { L::registerRecordCodec(); }
    QTemporaryDir dir;
};

} // namespace

// One frame put together by hand from the layout: length, integer key 3, the text "Hi",
// checksum. Our writer must give exactly these bytes and the reader must take them back.
TEST_F(BoxFormat, AHandMadeFrameMatchesByteForByte) {
    // 4 (length) + 5 (key) + 1 + 4 + 2 (text) + 4 (checksum) = 20 bytes.
    const QByteArray body = hex("14000000"
                                "0003000000"
                                "04"
                                "02000000"
                                "4869");
    const quint32 crc = box::crc32(body.constData(), body.size());
    QByteArray expected = body;
    for (int k = 0; k < 4; ++k)
        expected.append(char((crc >> (8 * k)) & 0xFF));
    // The checksum is the IEEE one: a known value for a known input.
    EXPECT_EQ(box::crc32("123456789", 9), 0xCBF43926u);

    EXPECT_EQ(box::encodeFrame(BoxKey(3u), tagged(BoxValue::text(QStringLiteral("Hi")))), expected);

    const auto scan = box::scanFrames(expected);
    ASSERT_EQ(scan.frames.size(), 1u);
    EXPECT_EQ(scan.frames[0].key, BoxKey(3u));
    EXPECT_EQ(scan.frames[0].value->s, QStringLiteral("Hi"));
    EXPECT_TRUE(scan.damaged.empty());

    // A whole record, as a brand: tag 46, then its two values (text, integer as a double).
    BoxValue brand = L::emptyRecord(L::brandType);
    brand.items[L::brand::name] = T("A");
    brand.items[L::brand::id] = I(7);
    EXPECT_EQ(tagged(brand), hex("2e"
                                 "04"
                                 "01000000"
                                 "41"
                                 "01"
                                 "0000000000001c40"));
}

TEST_F(BoxFormat, EveryKindOfValueRoundTrips) {
    BoxValue bytes;
    bytes.kind = BoxValue::Kind::bytes;
    bytes.bytes() = QByteArray("\x00\x01\xff", 3);
    BoxValue ints;
    ints.kind = BoxValue::Kind::intList;
    ints.ints() = {-3, 0, 9007199254740992};
    BoxValue reals;
    reals.kind = BoxValue::Kind::realList;
    reals.reals() = {0.5, -1e300};
    BoxValue bools;
    bools.kind = BoxValue::Kind::boolList;
    bools.bools() = {true, false};
    BoxValue texts;
    texts.kind = BoxValue::Kind::textList;
    texts.texts() = {QStringLiteral("é"), QString()};
    BoxValue date;
    date.kind = BoxValue::Kind::dateTime;
    date.i = -1;
    BoxValue zoned = date;
    zoned.hasZoneFlag = true;
    zoned.b = true;
    BoxValue big;
    big.kind = BoxValue::Kind::bigInt;
    big.s = QStringLiteral("-123456789012345678901234567890");
    const std::vector<BoxValue> cases = {N(),
                                         I(0),
                                         I(-9007199254740992),
                                         BoxValue::real(3.25),
                                         B(true),
                                         T("Grüße"),
                                         bytes,
                                         ints,
                                         reals,
                                         bools,
                                         texts,
                                         Lst({I(1), N(), Lst({T("x")})}),
                                         M({{"id", I(4)}, {"delete", B(true)}}),
                                         R("timelineFrames", {3, 7, 9}),
                                         date,
                                         zoned,
                                         big};
    for (const BoxValue& v : cases) {
        SCOPED_TRACE(int(v.kind));
        EXPECT_EQ(readTagged(tagged(v)), v);
    }
    // Reference lists always carry the lower-cased box name.
    EXPECT_EQ(readTagged(tagged(R("timelineFrames", {1}))).s, QStringLiteral("timelineframes"));
    // A written integer beyond 2^53 would come back as another number: refused.
    EXPECT_THROW(tagged(I(9007199254740993)), std::invalid_argument);
}

TEST_F(BoxFormat, EveryRecordTypeRoundTripsAndItsTagIsTypeIdPlus32) {
    for (int t = 0; t < L::recordTypeCount; ++t) {
        SCOPED_TRACE(t);
        BoxValue rec = L::emptyRecord(t);
        const QByteArray bytes = tagged(rec);
        EXPECT_EQ(quint8(bytes[0]), 32 + t);
        EXPECT_EQ(readTagged(bytes), rec);
        EXPECT_EQ(int(rec.items.size()), L::fieldCountOf(t));
    }
    // The timeline row's body order: id, name, fixture id, group id, frames, layout, local id.
    BoxValue row = L::emptyRecord(L::timelineRowType);
    row.items[L::timelineRow::fixtureId] = I(1);
    row.items[L::timelineRow::fixtureGroupId] = I(2);
    EXPECT_EQ(tagged(row).mid(1 + 9 + 5, 18), hex("01000000000000f03f"
                                                  "010000000000000040"));
}

TEST_F(BoxFormat, LenientFieldsReadTheirDefaults) {
    // A queue playback item written before the order index existed: 11 values.
    BoxValue item = L::emptyRecord(L::queuePlaybackPanelItemType);
    QByteArray bytes = tagged(item);
    bytes.chop(9); // the tagged integer at the end
    EXPECT_EQ(readTagged(bytes).items[L::queuePlaybackPanelItem::orderIndex], I(0));
    item.items[L::queuePlaybackPanelItem::orderIndex] = N();
    EXPECT_EQ(readTagged(tagged(item)).items[L::queuePlaybackPanelItem::orderIndex], I(0));
    BoxValue fixture = L::emptyRecord(L::fixtureType);
    fixture.items[L::fixture::verified] = N();
    EXPECT_EQ(readTagged(tagged(fixture)).items[L::fixture::verified], B(false));
}

// Hostile and broken bytes: each is refused with an error at a known place, never read past
// the end, never allocated from a count the bytes cannot hold.
TEST_F(BoxFormat, HostileValuesAreRefused) {
    BoxValue patch = L::emptyRecord(L::patchType);
    patch.items[L::patch::name] = N();
    BoxValue deep = Lst({});
    for (int k = 0; k < 100; ++k)
        deep = Lst({deep});
    // Records nest through their list fields: a profile whose channels hold a profile...
    BoxValue nested = L::emptyRecord(L::profileType);
    for (int k = 0; k < 100; ++k) {
        BoxValue outer = L::emptyRecord(L::profileType);
        outer.items[L::profile::channels] = Lst({nested});
        nested = outer;
    }
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {"unknown tag", hex("0d")},
        {"text longer than the bytes", hex("04"
                                           "ffffffff"
                                           "41")},
        {"list count beyond the bytes", hex("0a"
                                            "ffffff7f")},
        {"map count beyond the bytes", hex("0b"
                                           "10000000"
                                           "00")},
        {"integer list count beyond the bytes", hex("06"
                                                    "02000000"
                                                    "0000000000000000")},
        {"malformed UTF-8", hex("04"
                                "02000000"
                                "c328")},
        {"integer beyond 2^53", hex("01"
                                    "0000000000004044")},
        {"integer that is NaN", hex("01"
                                    "000000000000f87f")},
        {"truncated double", hex("02"
                                 "0000")},
        {"reference list with a bad key type", hex("0c"
                                                   "01000000"
                                                   "01"
                                                   "61"
                                                   "07")},
        {"reference list count beyond the bytes", hex("0c"
                                                      "ffffffff"
                                                      "00")},
        {"big integer with letters", hex("11"
                                         "02"
                                         "3161")},
        {"record type without adapter", hex("f0")},
        {"null in a field that must not be null", tagged(patch)},
        {"record body cut short", tagged(L::emptyRecord(L::showType)).left(20)},
        {"nesting deeper than the limit", tagged(deep)},
        {"records nested deeper than the limit", tagged(nested)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box::Reader r(c.bytes.constData(), c.bytes.size());
        EXPECT_THROW(r.value(), BoxFormatError);
    }
    // A key of a type other than integer or text.
    const QByteArray badKey = hex("02");
    box::Reader r(badKey.constData(), badKey.size());
    EXPECT_THROW(r.key(), BoxFormatError);
}

TEST_F(BoxFormat, DamagedFramesArePassedOverAndReportedWithoutChangingTheFile) {
    const QByteArray a = box::encodeFrame(BoxKey(0u), tagged(T("a")));
    QByteArray b = box::encodeFrame(BoxKey(1u), tagged(T("b")));
    const QByteArray c = box::encodeFrame(BoxKey(2u), tagged(T("c")));
    b[b.size() - 1] = char(b[b.size() - 1] ^ 0x55); // wrong checksum
    const QByteArray tail = box::encodeFrame(BoxKey(3u), tagged(T("d"))).left(7);
    const QByteArray file = a + b + c + tail;
    const QString path =
        dir.filePath(QStringLiteral("channelnames") + CacheBoxStore::dataExtension());
    writeFile(path, file);

    CacheBoxStore store(dir.path());
    auto box = store.openBox(QStringLiteral("channelNames"), CacheBoxStore::Mode::readOnly);
    ASSERT_EQ(box->length(), 2);
    EXPECT_EQ(box->get(BoxKey(0u))->s, QStringLiteral("a"));
    EXPECT_EQ(box->get(BoxKey(2u))->s, QStringLiteral("c"));
    ASSERT_EQ(box->damaged().size(), 2u);
    EXPECT_EQ(box->damaged()[0].offset, a.size());
    EXPECT_EQ(box->damaged()[0].reason, QStringLiteral("a wrong checksum"));
    EXPECT_EQ(box->damaged()[1].offset, a.size() + b.size() + c.size());
    store.closeAll();
    EXPECT_EQ(readFile(path), file);

    // Opened for writing, the tail is cut off so that new frames are not hidden behind it.
    auto w = store.openBox(QStringLiteral("channelNames"), CacheBoxStore::Mode::readWrite);
    EXPECT_EQ(readFile(path).size(), a.size() + b.size() + c.size());
    EXPECT_EQ(w->add(T("e")), 3u);
    store.closeAll();
    auto again = store.openBox(QStringLiteral("channelnames"), CacheBoxStore::Mode::readOnly);
    EXPECT_EQ(again->get(BoxKey(3u))->s, QStringLiteral("e"));
}

// A large box is decoded in parts side by side: what comes out is what one pass in file order
// gives, frames and damage alike, and an undecodable frame anywhere fails the whole scan.
TEST_F(BoxFormat, ALargeBoxReadsAsOnePassInFileOrderWould) {
    constexpr quint32 kFrames = 20000;
    const std::set<quint32> corrupt = {3, 9999, 19998};
    QByteArray file;
    std::vector<qsizetype> offsets;
    for (quint32 k = 0; k < kFrames; ++k) {
        QByteArray f = box::encodeFrame(BoxKey(k), tagged(BoxValue::text(QString::number(k))));
        if (corrupt.count(k)) f[f.size() - 1] = char(f[f.size() - 1] ^ 0x55);
        offsets.push_back(file.size());
        file += f;
    }
    const qsizetype goodEnd = file.size();
    file += box::encodeFrame(BoxKey(kFrames), tagged(T("cut"))).left(9);

    const auto scan = box::scanFrames(file);
    ASSERT_EQ(scan.frames.size(), kFrames - corrupt.size());
    quint32 expected = 0;
    for (const box::Frame& f : scan.frames) {
        while (corrupt.count(expected))
            ++expected;
        ASSERT_EQ(f.key, BoxKey(expected));
        ASSERT_EQ(f.offset, offsets[expected]);
        ASSERT_EQ(f.value->s, QString::number(expected));
        ++expected;
    }
    ASSERT_EQ(scan.damaged.size(), corrupt.size() + 1);
    std::size_t n = 0;
    for (quint32 k : corrupt)
        EXPECT_EQ(scan.damaged[n++].offset, offsets[k]);
    EXPECT_EQ(scan.damaged.back().offset, goodEnd);
    EXPECT_EQ(scan.damaged.back().reason, QStringLiteral("a frame length that does not fit"));
    EXPECT_EQ(scan.goodEnd, goodEnd);

    // A frame late in the file whose checksum is right but whose value has an unknown tag.
    QByteArray undecodable = file.left(goodEnd);
    undecodable += box::encodeFrame(BoxKey(kFrames), hex("ee"));
    EXPECT_THROW(box::scanFrames(undecodable), BoxFormatError);
}

TEST_F(BoxFormat, IndexRulesOfTheStore) {
    QByteArray file;
    file += box::encodeFrame(BoxKey(41u), tagged(T("x")));
    file += box::encodeFrame(BoxKey(QStringLiteral("b")), tagged(T("text key")));
    file += box::encodeFrame(BoxKey(5u), tagged(T("old")));
    file += box::encodeFrame(BoxKey(5u), tagged(T("new")));
    file += box::encodeFrame(BoxKey(6u), tagged(T("gone")));
    file += box::encodeFrame(BoxKey(6u), std::nullopt); // a deletion frame
    writeFile(dir.filePath(QStringLiteral("brands") + CacheBoxStore::dataExtension()), file);

    CacheBoxStore store(dir.path());
    auto box = store.openBox(QStringLiteral("BRANDS"), CacheBoxStore::Mode::readWrite);
    std::vector<BoxKey> keys;
    for (const auto& [k, v] : box->entries())
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<BoxKey>{BoxKey(5u), BoxKey(41u), BoxKey(QStringLiteral("b"))}));
    EXPECT_EQ(box->get(BoxKey(5u))->s, QStringLiteral("new"));
    EXPECT_EQ(box->deletedCount(), 2);
    EXPECT_EQ(box->add(T("next")), 42u);
    EXPECT_EQ(box->clear(), 4);
    EXPECT_EQ(box->add(T("first")), 0u);

    // An empty file and a missing one both open as empty boxes.
    writeFile(dir.filePath(QStringLiteral("shows") + CacheBoxStore::dataExtension()), {});
    EXPECT_EQ(store.openBox(QStringLiteral("shows"), CacheBoxStore::Mode::readOnly)->length(), 0);
    EXPECT_EQ(store.openBox(QStringLiteral("effects"), CacheBoxStore::Mode::readOnly)->length(), 0);
    EXPECT_FALSE(store.hasBox(QStringLiteral("effects")));
}

// Both ways of closing a store release its locks at once; the one that frees the entries
// later leaves nothing open either.
TEST_F(BoxFormat, ALockedBoxDoesNotOpen) {
    for (const bool freeLater : {false, true}) {
        SCOPED_TRACE(freeLater ? "closeAllFreeingLater" : "closeAll");
        CacheBoxStore holder(dir.path());
        holder.openBox(QStringLiteral("offlineMutations"), CacheBoxStore::Mode::readWrite)
            ->add(L::emptyRecord(L::mutationType));
        CacheBoxStore other(dir.path());
        EXPECT_THROW(
            other.openBox(QStringLiteral("offlineMutations"), CacheBoxStore::Mode::readOnly),
            std::runtime_error);
        freeLater ? holder.closeAllFreeingLater() : holder.closeAll();
        EXPECT_EQ(holder.openedBox(QStringLiteral("offlineMutations")), nullptr);
        auto box =
            other.openBox(QStringLiteral("offlineMutations"), CacheBoxStore::Mode::readWrite);
        EXPECT_EQ(box->length(), 1);
        box->clear();
        other.closeAll();
    }
}

// Boxes opened together: each holds what it would hold opened alone, a box already open stays
// the same object, and one that cannot be read fails the batch and leaves none of it open or
// locked.
TEST_F(BoxFormat, BoxesOpenedTogetherOpenAllOrNone) {
    const QStringList names = {QStringLiteral("patches"), QStringLiteral("Fixtures"),
                               QStringLiteral("shows"), QStringLiteral("effects"),
                               QStringLiteral("brands")};
    for (int n = 0; n < names.size(); ++n) {
        QByteArray file;
        for (quint32 k = 0; k < quint32(10 * (n + 1)); ++k)
            file += box::encodeFrame(BoxKey(k), tagged(BoxValue::integer(n)));
        writeFile(dir.filePath(names[n].toLower() + CacheBoxStore::dataExtension()), file);
    }
    {
        CacheBoxStore store(dir.path());
        const auto first = store.openBox(QStringLiteral("shows"), CacheBoxStore::Mode::readOnly);
        store.openBoxesForReading(names + QStringList{QStringLiteral("missing")});
        EXPECT_EQ(store.box(QStringLiteral("shows")), first);
        for (int n = 0; n < names.size(); ++n) {
            const auto box = store.box(names[n]);
            EXPECT_EQ(box->length(), 10 * (n + 1));
            EXPECT_EQ(box->get(BoxKey(0u))->i, n);
        }
        EXPECT_EQ(store.box(QStringLiteral("missing"))->length(), 0);
    }
    // A frame with a right checksum whose value has an unknown tag.
    writeFile(dir.filePath(QStringLiteral("shows") + CacheBoxStore::dataExtension()),
              box::encodeFrame(BoxKey(0u), hex("ee")));
    CacheBoxStore store(dir.path());
    EXPECT_THROW(store.openBoxesForReading(names), BoxFormatError);
    for (const QString& name : names) {
        EXPECT_EQ(store.openedBox(name), nullptr) << name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(store.lockFilePath(name))) << name.toStdString();
    }
}

TEST_F(BoxFormat, AnUndecodableRecordFailsTheBoxAndLeavesTheFileAlone) {
    BoxValue patch = L::emptyRecord(L::patchType);
    patch.items[L::patch::name] = N();
    QByteArray body;
    body.append(char(32));
    // Written by hand: our writer would write the null too, the reader must refuse it.
    box::Writer w;
    for (const auto& v : patch.items)
        (v.kind == BoxValue::Kind::refList) ? w.refListBody(v) : w.value(v);
    body.append(w.bytes());
    const QByteArray file = box::encodeFrame(BoxKey(0u), body);
    const QString path = dir.filePath(QStringLiteral("patches") + CacheBoxStore::dataExtension());
    writeFile(path, file);
    CacheBoxStore store(dir.path());
    EXPECT_THROW(store.openBox(QStringLiteral("patches"), CacheBoxStore::Mode::readWrite),
                 BoxFormatError);
    EXPECT_EQ(readFile(path), file);
    // Nothing stays open or locked after the failure.
    EXPECT_THROW(store.box(QStringLiteral("patches")), std::logic_error);
}

// A file larger than any box (here a sparse one, which only says it is) is refused before it
// is read, in both modes, and left as it is.
TEST_F(BoxFormat, AFileLargerThanAnyBoxIsRefusedUnread) {
    const QString path = dir.filePath(QStringLiteral("patches") + CacheBoxStore::dataExtension());
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(2) * 1024 * 1024 * 1024));
    }
    for (const auto mode : {CacheBoxStore::Mode::readOnly, CacheBoxStore::Mode::readWrite}) {
        CacheBoxStore store(dir.path());
        EXPECT_THROW(store.openBox(QStringLiteral("patches"), mode), std::runtime_error);
        EXPECT_EQ(QFileInfo(path).size(), qint64(2) * 1024 * 1024 * 1024);
    }
}

// Every single-byte change and every cut of a real box file either reads or is refused with
// an error: never a crash, never a read past the end.
TEST_F(BoxFormat, NoByteChangeOrCutOfAFileCrashesTheReader) {
    LegacySet set(dir.path());
    buildFullSet(set);
    set.write();
    const QByteArray file =
        readFile(CacheBoxStore(dir.path()).dataFilePath(QStringLiteral("fixtures")));
    ASSERT_GT(file.size(), 100);
    int refused = 0, read = 0;
    const auto attempt = [&](const QByteArray& bytes) {
        try {
            const auto scan = box::scanFrames(bytes);
            ++read;
        } catch (const BoxFormatError&) {
            ++refused;
        }
    };
    for (qsizetype at = 0; at < file.size(); ++at) {
        for (quint8 x : {quint8(0x01), quint8(0x80), quint8(0xff)}) {
            QByteArray b = file;
            b[at] = char(quint8(b[at]) ^ x);
            attempt(b);
        }
        attempt(file.left(at));
    }
    EXPECT_EQ(read + refused, file.size() * 4);
    EXPECT_GT(read, 0);

    // Behind an intact checksum the value decoder itself meets the changed bytes: the first
    // frame's record, changed byte by byte and cut at every length.
    const quint32 length = quint32(quint8(file[0])) | quint32(quint8(file[1])) << 8;
    const QByteArray value = file.mid(4 + 5, qsizetype(length) - 13);
    int decoded = 0, rejected = 0;
    const auto decode = [&](const QByteArray& bytes) {
        box::Reader r(bytes.constData(), bytes.size());
        try {
            r.value();
            ++decoded;
        } catch (const BoxFormatError&) {
            ++rejected;
        }
    };
    for (qsizetype at = 0; at < value.size(); ++at) {
        for (quint8 x : {quint8(0x01), quint8(0x80), quint8(0xff)}) {
            QByteArray b = value;
            b[at] = char(quint8(b[at]) ^ x);
            decode(b);
        }
        decode(value.left(at));
    }
    EXPECT_EQ(decoded + rejected, value.size() * 4);
    EXPECT_GT(rejected, value.size());
}
