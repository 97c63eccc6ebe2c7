#include "Controllers/Database/legacy/box_store.h"

#include "Controllers/Helpers/cpu_count.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace kl {

namespace {
// Box names are lower-cased in ASCII only, as the older versions did.
QString lowerAscii(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
    return out;
}

int takeLock(const QString& path) {
#ifdef Q_OS_UNIX
    const QByteArray p = QFile::encodeName(path);
    const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("The box's lock file cannot be opened");
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        throw std::runtime_error("The box is locked by another process");
    }
    return fd;
#else
    Q_UNUSED(path);
    return -1;
#endif
}

void releaseLock(int fd, const QString& path) {
#ifdef Q_OS_UNIX
    if (fd >= 0) {
        QFile::remove(path);
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
#else
    Q_UNUSED(fd);
    Q_UNUSED(path);
#endif
}
} // namespace

// --- CacheBox ---

CacheBox::~CacheBox() {
    close();
}

std::vector<BoxValue> CacheBox::values() const {
    std::vector<BoxValue> out;
    out.reserve(_entries.size());
    for (const auto& [k, v] : _entries)
        out.push_back(v);
    return out;
}

const BoxValue* CacheBox::get(const BoxKey& key) const {
    auto it = _entries.find(key);
    return it == _entries.end() ? nullptr : &it->second;
}

void CacheBox::apply(const BoxKey& key, std::optional<BoxValue> value) {
    // A box written in key order reads back in key order: a key past the last is appended
    // without a search.
    if (value && (_entries.empty() || _entries.rbegin()->first < key)) {
        _entries.emplace_hint(_entries.end(), key, std::move(*value));
        if (key.isInt() && qint64(key.toInt()) > _highestInt) _highestInt = key.toInt();
        return;
    }
    auto it = _entries.find(key);
    if (value) {
        if (it != _entries.end()) {
            ++_deleted;
            it->second = std::move(*value);
        } else {
            _entries.emplace(key, std::move(*value));
        }
        if (key.isInt() && qint64(key.toInt()) > _highestInt) _highestInt = key.toInt();
    } else if (it != _entries.end()) {
        _entries.erase(it);
        ++_deleted;
    }
}

void CacheBox::requireWritable() const {
    if (!_writable || !_data) throw std::logic_error("The box is not open for writing");
}

void CacheBox::putAll(const std::vector<std::pair<BoxKey, BoxValue>>& entries) {
    requireWritable();
    QByteArray frames;
    for (const auto& [key, value] : entries) {
        box::Writer w;
        w.value(value);
        frames.append(box::encodeFrame(key, w.take()));
    }
    const qint64 at = _data->size();
    if (!_data->seek(at) || _data->write(frames) != frames.size() || !_data->flush()) {
        _data->resize(at);
        throw std::runtime_error("The box's data file cannot be written");
    }
    for (const auto& [key, value] : entries)
        apply(key, value);
}

void CacheBox::put(const BoxKey& key, const BoxValue& value) {
    putAll({{key, value}});
}

quint32 CacheBox::add(const BoxValue& value) {
    const quint32 key = quint32(_highestInt + 1);
    put(BoxKey(key), value);
    return key;
}

int CacheBox::clear() {
    requireWritable();
    const int n = length();
    if (!_data->resize(0)) throw std::runtime_error("The box's data file cannot be cleared");
    _entries.clear();
    _highestInt = -1;
    _deleted = 0;
    return n;
}

void CacheBox::close() {
    if (_data) _data->close();
    _data.reset();
    releaseLock(_lockFd, _lockPath);
    _lockFd = -1;
}

// --- CacheBoxStore ---

QString CacheBoxStore::dataExtension() {
    return QStringLiteral(".hive");
}

CacheBoxStore::CacheBoxStore(QString directory) {
    while (directory.endsWith(QLatin1Char('\\')) || directory.endsWith(QLatin1Char('/')))
        directory.chop(1);
    _dir = std::move(directory);
}

CacheBoxStore::~CacheBoxStore() {
    closeAll();
}

QString CacheBoxStore::dataFilePath(const QString& boxName) const {
    return QDir(_dir).filePath(lowerAscii(boxName) + dataExtension());
}

QString CacheBoxStore::lockFilePath(const QString& boxName) const {
    return QDir(_dir).filePath(lowerAscii(boxName) + QStringLiteral(".lock"));
}

bool CacheBoxStore::hasBox(const QString& boxName) const {
    const QString data = dataFilePath(boxName);
    return QFileInfo::exists(data) || QFileInfo::exists(data + QLatin1Char('c'));
}

std::shared_ptr<CacheBox> CacheBoxStore::openBox(const QString& name, Mode mode) {
    const QString lower = lowerAscii(name);
    if (auto it = _open.find(lower); it != _open.end()) return it->second;
    auto b = load(lower, mode);
    _open[lower] = b;
    return b;
}

void CacheBoxStore::openBoxesForReading(const QStringList& names) {
    // Each box is its own file: they are read and parsed side by side, by no more threads than
    // the process has cores to run on, the largest files first (a large box is also decoded in
    // parts), then registered in order. The first failure (in name order) is the one
    // reported; every box of the batch is closed again then.
    struct Load {
        QString lower;
        qint64 bytes = 0;
        std::shared_ptr<CacheBox> box;
        std::exception_ptr error;
    };
    std::vector<Load> loads;
    for (const QString& name : names) {
        Load l{.lower = lowerAscii(name)};
        if (_open.count(l.lower)) continue;
        l.bytes = QFileInfo(dataFilePath(l.lower)).size();
        loads.push_back(std::move(l));
    }
    std::vector<Load*> bySize;
    for (Load& l : loads)
        bySize.push_back(&l);
    std::stable_sort(bySize.begin(), bySize.end(),
                     [](const Load* a, const Load* b) { return a->bytes > b->bytes; });
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < bySize.size(); i = next++) {
            Load& l = *bySize[i];
            try {
                l.box = load(l.lower, Mode::readOnly);
            } catch (...) {
                l.error = std::current_exception();
            }
        }
    };
    const std::size_t threadCount = std::min<std::size_t>(loads.size(), allowedCpuCount());
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < threadCount; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break; // no thread to be had: the ones running and this one read the rest
        }
    }
    work();
    for (std::thread& t : threads)
        t.join();
    std::exception_ptr error;
    for (const Load& l : loads)
        if (l.error && !error) error = l.error;
    if (error) {
        for (const Load& l : loads)
            if (l.box) l.box->close();
        std::rethrow_exception(error);
    }
    for (const Load& l : loads)
        _open[l.box->name()] = l.box;
}

namespace {
// Far past any box the older versions wrote. A larger file (or a sparse one that only says it
// is) is refused before it is read: no input takes the memory its size claims.
constexpr qint64 kMaxBoxFileBytes = 64 * 1024 * 1024;

QByteArray readBounded(QFile& f) {
    if (f.size() > kMaxBoxFileBytes)
        throw std::runtime_error("The box's data file is larger than any box (" +
                                 std::to_string(f.size()) + " bytes)");
    QByteArray bytes = f.read(kMaxBoxFileBytes + 1);
    if (bytes.size() > kMaxBoxFileBytes)
        throw std::runtime_error("The box's data file is larger than any box");
    if (f.error() != QFileDevice::NoError)
        throw std::runtime_error("The box's data file cannot be read");
    return bytes;
}
} // namespace

std::shared_ptr<CacheBox> CacheBoxStore::load(const QString& lower, Mode mode) const {
    const QString dataPath = dataFilePath(lower);
    const QString compactPath = dataPath + QLatin1Char('c');
    auto b = std::shared_ptr<CacheBox>(new CacheBox());
    b->_name = lower;
    b->_dataPath = dataPath;
    b->_lockPath = lockFilePath(lower);
    b->_writable = mode == Mode::readWrite;

    QByteArray bytes;
    if (mode == Mode::readWrite) {
        if (!QDir().mkpath(_dir)) throw std::runtime_error("The box folder cannot be created");
        if (QFileInfo::exists(dataPath))
            QFile::remove(compactPath);
        else if (QFileInfo::exists(compactPath))
            QFile::rename(compactPath, dataPath);
        b->_lockFd = takeLock(b->_lockPath);
        b->_data = std::make_unique<QFile>(dataPath);
        if (!b->_data->open(QIODevice::ReadWrite)) {
            b->close();
            throw std::runtime_error("The box's data file cannot be opened");
        }
        bytes = readBounded(*b->_data);
    } else {
        // Reading leaves every file as it is: an interrupted compaction is read from the
        // compaction file, a missing box reads as empty.
        QString source = dataPath;
        if (!QFileInfo::exists(dataPath) && QFileInfo::exists(compactPath)) source = compactPath;
        if (QFileInfo::exists(source)) {
            if (QDir(_dir).exists()) b->_lockFd = takeLock(b->_lockPath);
            QFile f(source);
            if (!f.open(QIODevice::ReadOnly)) {
                b->close();
                throw std::runtime_error("The box's data file cannot be read");
            }
            bytes = readBounded(f);
        }
    }

    box::FileScan scan;
    try {
        scan = box::scanFrames(bytes);
    } catch (...) {
        b->close();
        throw;
    }
    for (auto& frame : scan.frames)
        b->apply(frame.key, std::move(frame.value));
    b->_damaged = std::move(scan.damaged);
    if (mode == Mode::readWrite && scan.goodEnd < bytes.size()) {
        // Writing after a damaged tail would hide the new frames behind it.
        if (!b->_data->resize(scan.goodEnd)) {
            b->close();
            throw std::runtime_error("The box's damaged tail cannot be cut off");
        }
    }
    return b;
}

std::vector<BoxKey> CacheBox::setAside(const std::function<bool(const BoxValue&)>& fits) {
    std::vector<BoxKey> out;
    for (auto it = _entries.begin(); it != _entries.end();) {
        if (fits(it->second)) {
            ++it;
            continue;
        }
        out.push_back(it->first);
        it = _entries.erase(it);
    }
    return out;
}

std::shared_ptr<CacheBox> CacheBoxStore::openedBox(const QString& name) const {
    auto it = _open.find(lowerAscii(name));
    return it == _open.end() ? nullptr : it->second;
}

std::shared_ptr<CacheBox> CacheBoxStore::box(const QString& name) const {
    auto it = _open.find(lowerAscii(name));
    if (it == _open.end()) throw std::logic_error("Box " + name.toStdString() + " is not open");
    return it->second;
}

void CacheBoxStore::closeAll() {
    for (auto& [name, b] : _open)
        b->close();
    _open.clear();
}

void CacheBoxStore::closeAllFreeingLater() {
    std::vector<std::shared_ptr<CacheBox>> boxes;
    for (auto& [name, b] : _open) {
        b->close();
        boxes.push_back(std::move(b));
    }
    _open.clear();
    QThreadPool::globalInstance()->start([boxes = std::move(boxes)]() mutable { boxes.clear(); });
}

} // namespace kl
