#pragma once
// The byte format of the older key-value box files: checksummed frames of (key, tagged value),
// appended one after another. The reader is bounded: every length and count is checked against
// the bytes left before anything is allocated, nesting is limited, and integers (carried as
// doubles) are refused beyond 2^53 where a double stops being exact. The writer is our own and
// produces the same bytes the older versions wrote.
//
//   kl::box::Writer w;  w.value(kl::BoxValue::text("x"));
//   QByteArray f = kl::box::encodeFrame(kl::BoxKey(3u), w.bytes());
//   kl::box::FileScan scan = kl::box::scanFrames(fileBytes);   // frames + damaged ranges

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

namespace kl {

// A box key: an unsigned 32-bit integer or a text of at most 255 UTF-8 bytes. Integer keys
// order before text keys.
struct BoxKey {
    std::variant<quint32, QString> v;
    BoxKey() : v(quint32(0)) {}
    explicit BoxKey(quint32 i) : v(i) {}
    explicit BoxKey(QString s) : v(std::move(s)) {}
    bool isInt() const { return v.index() == 0; }
    quint32 toInt() const { return std::get<0>(v); }
    const QString& toText() const { return std::get<1>(v); }
    QString toDisplay() const { return isInt() ? QString::number(toInt()) : toText(); }
    bool operator==(const BoxKey&) const = default;
    bool operator<(const BoxKey& o) const {
        if (isInt() != o.isInt()) return isInt();
        return isInt() ? toInt() < o.toInt() : toText() < o.toText();
    }
};

// The list payloads of a value, which most values (numbers, texts, records) never have.
struct BoxLists {
    QByteArray bytes; // byte list
    std::vector<qint64> ints;
    std::vector<double> reals;
    std::vector<bool> bools;
    QStringList texts;
    std::vector<BoxKey> keys; // reference list
    bool operator==(const BoxLists&) const = default;
};

// One tagged value. A plain struct rather than a variant, because lists, maps and records hold
// values of their own kind. A legacy set holds hundreds of thousands of them (a record and each
// of its fields), so the list payloads live apart and only where a value has one: a value is a
// third of the size it would be with all of them inline, which the first read of a large set
// pays for in fresh pages.
struct BoxValue {
    enum class Kind : quint8 {
        null,
        integer,
        real,
        boolean,
        text,
        bytes,
        intList,
        realList,
        boolList,
        textList,
        list,
        map,
        refList,
        dateTime,
        bigInt,
        record
    };
    Kind kind = Kind::null;
    bool b = false; // truth value; the UTC flag of a date-time
    bool hasZoneFlag = false;
    int recordType = -1;
    qint64 i = 0;                // integer; date-time milliseconds
    double d = 0;                // real
    QString s;                   // text; big integer digits; reference list's box
    std::vector<BoxValue> items; // list; map as key, value, key, value...; record fields

    BoxValue() = default;
    BoxValue(const BoxValue& o);
    BoxValue(BoxValue&&) noexcept = default;
    BoxValue& operator=(const BoxValue& o);
    BoxValue& operator=(BoxValue&&) noexcept = default;
    ~BoxValue();

    // Reading a payload a value does not have gives an empty one; writing makes it.
    const QByteArray& bytes() const { return lists().bytes; }
    const std::vector<qint64>& ints() const { return lists().ints; }
    const std::vector<double>& reals() const { return lists().reals; }
    const std::vector<bool>& bools() const { return lists().bools; }
    const QStringList& texts() const { return lists().texts; }
    const std::vector<BoxKey>& keys() const { return lists().keys; }
    QByteArray& bytes() { return ownLists().bytes; }
    std::vector<qint64>& ints() { return ownLists().ints; }
    std::vector<double>& reals() { return ownLists().reals; }
    std::vector<bool>& bools() { return ownLists().bools; }
    QStringList& texts() { return ownLists().texts; }
    std::vector<BoxKey>& keys() { return ownLists().keys; }

    static BoxValue null() { return {}; }
    static BoxValue integer(qint64 v) {
        BoxValue x;
        x.kind = Kind::integer;
        x.i = v;
        return x;
    }
    static BoxValue real(double v) {
        BoxValue x;
        x.kind = Kind::real;
        x.d = v;
        return x;
    }
    static BoxValue boolean(bool v) {
        BoxValue x;
        x.kind = Kind::boolean;
        x.b = v;
        return x;
    }
    static BoxValue text(QString v) {
        BoxValue x;
        x.kind = Kind::text;
        x.s = std::move(v);
        return x;
    }
    static BoxValue list(std::vector<BoxValue> v) {
        BoxValue x;
        x.kind = Kind::list;
        x.items = std::move(v);
        return x;
    }
    // Pairs in iteration order.
    static BoxValue map(std::vector<std::pair<BoxValue, BoxValue>> pairs) {
        BoxValue x;
        x.kind = Kind::map;
        for (auto& [k, v] : pairs) {
            x.items.push_back(std::move(k));
            x.items.push_back(std::move(v));
        }
        return x;
    }
    static BoxValue refList(QString box, std::vector<BoxKey> keys) {
        BoxValue x;
        x.kind = Kind::refList;
        x.s = std::move(box);
        x.keys() = std::move(keys);
        return x;
    }
    static BoxValue record(int type, std::vector<BoxValue> fields) {
        BoxValue x;
        x.kind = Kind::record;
        x.recordType = type;
        x.items = std::move(fields);
        return x;
    }

    bool isNull() const { return kind == Kind::null; }
    std::size_t mapSize() const { return items.size() / 2; }
    // The value under a text key of a map, or none.
    const BoxValue* mapValue(const QString& key) const;
    bool operator==(const BoxValue& o) const;

private:
    const BoxLists& lists() const;
    BoxLists& ownLists();
    std::unique_ptr<BoxLists> _lists;
};

// A refused byte sequence: what was wrong and where (offset within the buffer being read).
class BoxFormatError : public std::runtime_error {
public:
    BoxFormatError(const QString& what, qsizetype offset)
        : std::runtime_error(what.toStdString()), offset(offset) {}
    qsizetype offset;
};

namespace box {

inline constexpr double kMaxExactInteger = 9007199254740992.0; // 2^53
inline constexpr int kMaxDepth = 64;
inline constexpr int kRecordTagBase = 32;

quint32 crc32(const char* data, qsizetype size);

// Decodes a record body of the given type from the reader's bytes; registered by the record
// layouts so that the value reader can descend into records (tags 32 and up).
class Reader;
class Writer;
using RecordBodyReader = BoxValue (*)(Reader& r, int type, int depth);
using RecordBodyWriter = void (*)(Writer& w, const BoxValue& record);
void setRecordCodec(RecordBodyReader read, RecordBodyWriter write);

// A bounded cursor over bytes [begin, end).
class Reader {
public:
    Reader(const char* data, qsizetype size, qsizetype baseOffset = 0)
        : _p(data), _end(data + size), _start(data), _base(baseOffset) {}
    qsizetype left() const { return _end - _p; }
    qsizetype offset() const { return _base + (_p - _start); }
    bool atEnd() const { return _p == _end; }

    quint8 u8();
    quint32 u32();
    double f64();
    // Fails unless n more bytes remain.
    void need(qsizetype n, const char* what);
    // A count of elements, each at least minSize bytes, checked against what is left.
    quint32 count(qsizetype minSize);
    QString utf8(qsizetype n);
    qint64 exactInteger(double v);

    BoxKey key();
    BoxValue value(int depth = 0);
    BoxValue valueOfTag(quint8 tag, int depth);
    // A reference list's body (count, box name, keys), without its tag.
    BoxValue refListBody();

    [[noreturn]] void fail(const QString& why) const;

private:
    const char* _p;
    const char* _end;
    const char* _start;
    qsizetype _base;
};

class Writer {
public:
    void u8(quint8 v) { _b.append(char(v)); }
    void u32(quint32 v);
    void f64(double v);
    void utf8WithCount(const QString& s);
    void key(const BoxKey& k);
    // A tagged value; the tag follows the rules of the format (a list's tag is its kind).
    void value(const BoxValue& v);
    void refListBody(const BoxValue& v);
    const QByteArray& bytes() const { return _b; }
    QByteArray take() { return std::move(_b); }

private:
    QByteArray _b;
};

// One frame: length, key, value (none for a deletion), checksum.
QByteArray encodeFrame(const BoxKey& key, const std::optional<QByteArray>& taggedValue);

struct Frame {
    qsizetype offset = 0;
    quint32 length = 0;
    BoxKey key;
    std::optional<BoxValue> value; // none: a deletion frame
};

// A stretch of the file that was passed over, and why.
struct DamagedRange {
    qsizetype offset = 0;
    qsizetype length = 0;
    QString reason;
};

struct FileScan {
    std::vector<Frame> frames;
    std::vector<DamagedRange> damaged;
    // Where the last readable frame ends; the rest of the file is a damaged tail.
    qsizetype goodEnd = 0;
};

// Reads every frame. A frame whose checksum is wrong but whose length fits is passed over and
// reported; a length that cannot be right ends the scan there (the tail is reported). A frame
// whose checksum is right but whose content does not decode throws BoxFormatError: that is not
// damage but data this version does not understand, and guessing would lose it.
FileScan scanFrames(const QByteArray& file);

} // namespace box
} // namespace kl
