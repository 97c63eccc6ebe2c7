#include "Controllers/Database/legacy/box_format.h"

#include "Controllers/Helpers/cpu_count.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <future>
#include <iterator>

namespace kl {

BoxValue::BoxValue(const BoxValue& o)
    : kind(o.kind), b(o.b), hasZoneFlag(o.hasZoneFlag), recordType(o.recordType), i(o.i), d(o.d),
      s(o.s), items(o.items), _lists(o._lists ? std::make_unique<BoxLists>(*o._lists) : nullptr) {}

BoxValue& BoxValue::operator=(const BoxValue& o) {
    if (this != &o) *this = BoxValue(o);
    return *this;
}

BoxValue::~BoxValue() = default;

const BoxLists& BoxValue::lists() const {
    static const BoxLists kNone;
    return _lists ? *_lists : kNone;
}

BoxLists& BoxValue::ownLists() {
    if (!_lists) _lists = std::make_unique<BoxLists>();
    return *_lists;
}

bool BoxValue::operator==(const BoxValue& o) const {
    return kind == o.kind && b == o.b && hasZoneFlag == o.hasZoneFlag &&
           recordType == o.recordType && i == o.i && d == o.d && s == o.s && items == o.items &&
           lists() == o.lists();
}

const BoxValue* BoxValue::mapValue(const QString& key) const {
    if (kind != Kind::map) return nullptr;
    for (std::size_t n = 0; n + 1 < items.size(); n += 2)
        if (items[n].kind == Kind::text && items[n].s == key) return &items[n + 1];
    return nullptr;
}

namespace box {

namespace {
RecordBodyReader g_readRecord = nullptr;
RecordBodyWriter g_writeRecord = nullptr;

const std::array<quint32, 256>& crcTable() {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

quint32 readLe32(const char* p) {
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16 |
           quint32(quint8(p[3])) << 24;
}
} // namespace

void setRecordCodec(RecordBodyReader read, RecordBodyWriter write) {
    g_readRecord = read;
    g_writeRecord = write;
}

quint32 crc32(const char* data, qsizetype size) {
    const auto& t = crcTable();
    quint32 c = 0xFFFFFFFFu;
    for (qsizetype n = 0; n < size; ++n)
        c = t[(c ^ quint8(data[n])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// --- Reader ---

void Reader::fail(const QString& why) const {
    throw BoxFormatError(why, offset());
}

void Reader::need(qsizetype n, const char* what) {
    if (n < 0 || n > left())
        fail(QStringLiteral("%1 runs past the end (%2 bytes needed, %3 left)")
                 .arg(QLatin1String(what))
                 .arg(n)
                 .arg(left()));
}

quint8 Reader::u8() {
    need(1, "byte");
    return quint8(*_p++);
}

quint32 Reader::u32() {
    need(4, "32-bit value");
    const quint32 v = readLe32(_p);
    _p += 4;
    return v;
}

double Reader::f64() {
    need(8, "double");
    quint64 bits = 0;
    for (int k = 7; k >= 0; --k)
        bits = (bits << 8) | quint8(_p[k]);
    _p += 8;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

quint32 Reader::count(qsizetype minSize) {
    const quint32 n = u32();
    if (minSize > 0 && qsizetype(n) > left() / minSize)
        fail(QStringLiteral("A count of %1 cannot fit in the %2 bytes left").arg(n).arg(left()));
    return n;
}

QString Reader::utf8(qsizetype n) {
    need(n, "text");
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = dec(QByteArrayView(_p, n));
    if (dec.hasError()) fail(QStringLiteral("Malformed UTF-8 text"));
    _p += n;
    return s;
}

qint64 Reader::exactInteger(double v) {
    if (!std::isfinite(v)) fail(QStringLiteral("An integer that is not a finite number"));
    const double t = std::trunc(v);
    if (std::fabs(t) > kMaxExactInteger)
        fail(QStringLiteral("An integer beyond 2^53, which a double cannot carry exactly"));
    return qint64(t);
}

BoxKey Reader::key() {
    const quint8 type = u8();
    if (type == 0) return BoxKey(u32());
    if (type == 1) {
        const quint8 n = u8();
        return BoxKey(utf8(n));
    }
    fail(QStringLiteral("Unknown key type %1").arg(type));
}

BoxValue Reader::refListBody() {
    const quint32 n = u32();
    const quint8 m = u8();
    need(m, "box name");
    QString boxName = QString::fromLatin1(_p, m);
    _p += m;
    // Each key takes at least 2 bytes (a text key of length 0).
    if (qsizetype(n) > left() / 2)
        fail(QStringLiteral("A reference list of %1 keys cannot fit").arg(n));
    std::vector<BoxKey> keys;
    keys.reserve(n);
    for (quint32 k = 0; k < n; ++k)
        keys.push_back(key());
    return BoxValue::refList(std::move(boxName), std::move(keys));
}

BoxValue Reader::value(int depth) {
    return valueOfTag(u8(), depth);
}

BoxValue Reader::valueOfTag(quint8 tag, int depth) {
    if (depth > kMaxDepth) fail(QStringLiteral("Values nested deeper than %1").arg(kMaxDepth));
    BoxValue v;
    using K = BoxValue::Kind;
    switch (tag) {
    case 0:
        return v;
    case 1:
        v.kind = K::integer;
        v.i = exactInteger(f64());
        return v;
    case 2:
        v.kind = K::real;
        v.d = f64();
        return v;
    case 3:
        v.kind = K::boolean;
        v.b = u8() != 0;
        return v;
    case 4: {
        v.kind = K::text;
        const quint32 n = u32();
        v.s = utf8(qsizetype(n));
        return v;
    }
    case 5: {
        v.kind = K::bytes;
        const quint32 n = count(1);
        v.bytes() = QByteArray(_p, qsizetype(n));
        _p += n;
        return v;
    }
    case 6: {
        v.kind = K::intList;
        const quint32 n = count(8);
        v.ints().reserve(n);
        for (quint32 k = 0; k < n; ++k)
            v.ints().push_back(exactInteger(f64()));
        return v;
    }
    case 7: {
        v.kind = K::realList;
        const quint32 n = count(8);
        v.reals().reserve(n);
        for (quint32 k = 0; k < n; ++k)
            v.reals().push_back(f64());
        return v;
    }
    case 8: {
        v.kind = K::boolList;
        const quint32 n = count(1);
        v.bools().reserve(n);
        for (quint32 k = 0; k < n; ++k)
            v.bools().push_back(u8() != 0);
        return v;
    }
    case 9: {
        v.kind = K::textList;
        const quint32 n = count(4);
        v.texts().reserve(n);
        for (quint32 k = 0; k < n; ++k) {
            const quint32 len = u32();
            v.texts().push_back(utf8(qsizetype(len)));
        }
        return v;
    }
    case 10: {
        v.kind = K::list;
        const quint32 n = count(1);
        v.items.reserve(n);
        for (quint32 k = 0; k < n; ++k)
            v.items.push_back(value(depth + 1));
        return v;
    }
    case 11: {
        v.kind = K::map;
        const quint32 n = count(2);
        v.items.reserve(std::size_t(n) * 2);
        for (quint32 k = 0; k < n; ++k) {
            v.items.push_back(value(depth + 1));
            v.items.push_back(value(depth + 1));
        }
        return v;
    }
    case 12:
        return refListBody();
    case 16:
        v.kind = K::dateTime;
        v.i = exactInteger(std::floor(f64()));
        return v;
    case 17: {
        v.kind = K::bigInt;
        const quint8 n = u8();
        need(n, "big integer");
        for (quint8 k = 0; k < n; ++k) {
            const char c = _p[k];
            if (!((c >= '0' && c <= '9') || (k == 0 && c == '-')))
                fail(QStringLiteral("A big integer with a character that is no digit"));
        }
        v.s = QString::fromLatin1(_p, n);
        _p += n;
        return v;
    }
    case 18:
        v.kind = K::dateTime;
        v.i = exactInteger(std::floor(f64()));
        v.hasZoneFlag = true;
        v.b = u8() != 0;
        return v;
    default:
        if (tag >= kRecordTagBase && g_readRecord) {
            BoxValue rec = g_readRecord(*this, tag - kRecordTagBase, depth);
            return rec;
        }
        fail(QStringLiteral("Unknown value tag %1").arg(tag));
    }
}

// --- Writer ---

void Writer::u32(quint32 v) {
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                       char((v >> 24) & 0xFF)};
    _b.append(b, 4);
}

void Writer::f64(double v) {
    quint64 bits;
    std::memcpy(&bits, &v, sizeof v);
    char b[8];
    for (int k = 0; k < 8; ++k)
        b[k] = char((bits >> (8 * k)) & 0xFF);
    _b.append(b, 8);
}

void Writer::utf8WithCount(const QString& s) {
    const QByteArray u = s.toUtf8();
    u32(quint32(u.size()));
    _b.append(u);
}

void Writer::key(const BoxKey& k) {
    if (k.isInt()) {
        u8(0);
        u32(k.toInt());
        return;
    }
    const QByteArray u = k.toText().toUtf8();
    if (u.size() > 255) throw std::invalid_argument("A text key longer than 255 bytes");
    u8(1);
    u8(quint8(u.size()));
    _b.append(u);
}

void Writer::refListBody(const BoxValue& v) {
    const QByteArray name = v.s.toLower().toLatin1();
    if (name.size() > 255) throw std::invalid_argument("A box name longer than 255 bytes");
    u32(quint32(v.keys().size()));
    u8(quint8(name.size()));
    _b.append(name);
    for (const BoxKey& k : v.keys())
        key(k);
}

void Writer::value(const BoxValue& v) {
    using K = BoxValue::Kind;
    switch (v.kind) {
    case K::null:
        u8(0);
        return;
    case K::integer:
        if (std::fabs(double(v.i)) > kMaxExactInteger || qint64(double(v.i)) != v.i)
            throw std::invalid_argument("An integer beyond 2^53 cannot be written exactly");
        u8(1);
        f64(double(v.i));
        return;
    case K::real:
        u8(2);
        f64(v.d);
        return;
    case K::boolean:
        u8(3);
        u8(v.b ? 1 : 0);
        return;
    case K::text:
        u8(4);
        utf8WithCount(v.s);
        return;
    case K::bytes:
        u8(5);
        u32(quint32(v.bytes().size()));
        _b.append(v.bytes());
        return;
    case K::intList:
        u8(6);
        u32(quint32(v.ints().size()));
        for (qint64 x : v.ints())
            f64(double(x));
        return;
    case K::realList:
        u8(7);
        u32(quint32(v.reals().size()));
        for (double x : v.reals())
            f64(x);
        return;
    case K::boolList:
        u8(8);
        u32(quint32(v.bools().size()));
        for (bool x : v.bools())
            u8(x ? 1 : 0);
        return;
    case K::textList:
        u8(9);
        u32(quint32(v.texts().size()));
        for (const QString& x : v.texts())
            utf8WithCount(x);
        return;
    case K::list:
        u8(10);
        u32(quint32(v.items.size()));
        for (const BoxValue& x : v.items)
            value(x);
        return;
    case K::map:
        u8(11);
        u32(quint32(v.items.size() / 2));
        for (const BoxValue& x : v.items)
            value(x);
        return;
    case K::refList:
        u8(12);
        refListBody(v);
        return;
    case K::dateTime:
        u8(v.hasZoneFlag ? 18 : 16);
        f64(double(v.i));
        if (v.hasZoneFlag) u8(v.b ? 1 : 0);
        return;
    case K::bigInt: {
        const QByteArray digits = v.s.toLatin1();
        u8(17);
        u8(quint8(digits.size()));
        _b.append(digits);
        return;
    }
    case K::record:
        if (v.recordType < 0 || v.recordType > 223 || !g_writeRecord)
            throw std::invalid_argument("A record of a type with no adapter cannot be written");
        u8(quint8(kRecordTagBase + v.recordType));
        g_writeRecord(*this, v);
        return;
    }
}

QByteArray encodeFrame(const BoxKey& key, const std::optional<QByteArray>& taggedValue) {
    Writer w;
    w.u32(0); // length, filled in below
    w.key(key);
    QByteArray frame = w.take();
    if (taggedValue) frame.append(*taggedValue);
    const quint32 length = quint32(frame.size() + 4);
    for (int k = 0; k < 4; ++k)
        frame[k] = char((length >> (8 * k)) & 0xFF);
    const quint32 crc = crc32(frame.constData(), frame.size());
    Writer tail;
    tail.u32(crc);
    frame.append(tail.bytes());
    return frame;
}

namespace {

// Where one frame lies in the file, found from its length alone.
struct FrameSpan {
    qsizetype at;
    quint32 length;
};

// Checks and decodes the frames of spans [first, last) in order: a wrong checksum is passed
// over and reported, content that does not decode throws.
void decodeSpans(const char* data, const std::vector<FrameSpan>& spans, std::size_t first,
                 std::size_t last, std::vector<Frame>& frames, std::vector<DamagedRange>& damaged) {
    frames.reserve(last - first);
    for (std::size_t n = first; n < last; ++n) {
        const auto [at, length] = spans[n];
        if (readLe32(data + at + length - 4) != crc32(data + at, length - 4)) {
            damaged.push_back({at, qsizetype(length), QStringLiteral("a wrong checksum")});
            continue;
        }
        Reader r(data + at + 4, length - 8, at + 4);
        Frame f;
        f.offset = at;
        f.length = length;
        f.key = r.key();
        if (!r.atEnd()) f.value = r.value();
        frames.push_back(std::move(f));
    }
}

} // namespace

FileScan scanFrames(const QByteArray& file) {
    FileScan scan;
    const char* data = file.constData();
    const qsizetype size = file.size();
    // The frames' places first: each length says where the next frame starts, whatever its
    // checksum, so only a length that cannot be right ends the scan.
    std::vector<FrameSpan> spans;
    std::optional<DamagedRange> tail;
    qsizetype at = 0;
    while (at < size) {
        const qsizetype left = size - at;
        if (left < 4) {
            tail = {at, left, QStringLiteral("a frame cut short")};
            break;
        }
        const quint32 length = readLe32(data + at);
        if (length < 8 || qsizetype(length) > left) {
            tail = {at, left, QStringLiteral("a frame length that does not fit")};
            break;
        }
        spans.push_back({at, length});
        at += length;
    }
    scan.goodEnd = at;
    // Then their content, which is most of the work: a large box is decoded in parts side by
    // side and the parts joined in file order, so frames, damage and the first failure come
    // out as one pass in order would give them.
    constexpr std::size_t kFramesPerPart = 4096;
    const std::size_t parts =
        std::clamp<std::size_t>(spans.size() / kFramesPerPart, 1, std::size_t(allowedCpuCount()));
    if (parts == 1) {
        decodeSpans(data, spans, 0, spans.size(), scan.frames, scan.damaged);
    } else {
        struct Part {
            std::vector<Frame> frames;
            std::vector<DamagedRange> damaged;
        };
        std::vector<Part> decoded(parts);
        std::vector<std::future<void>> running;
        const auto bound = [&](std::size_t p) { return spans.size() * p / parts; };
        for (std::size_t p = 1; p < parts; ++p)
            running.push_back(std::async(std::launch::async, [&, p] {
                decodeSpans(data, spans, bound(p), bound(p + 1), decoded[p].frames,
                            decoded[p].damaged);
            }));
        std::exception_ptr failure;
        try {
            decodeSpans(data, spans, 0, bound(1), decoded[0].frames, decoded[0].damaged);
        } catch (...) {
            failure = std::current_exception();
        }
        for (auto& r : running) {
            try {
                r.get();
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        if (failure) std::rethrow_exception(failure);
        scan.frames.reserve(spans.size());
        for (Part& part : decoded) {
            std::move(part.frames.begin(), part.frames.end(), std::back_inserter(scan.frames));
            std::move(part.damaged.begin(), part.damaged.end(), std::back_inserter(scan.damaged));
        }
    }
    if (tail) scan.damaged.push_back(std::move(*tail));
    return scan;
}

} // namespace box
} // namespace kl
