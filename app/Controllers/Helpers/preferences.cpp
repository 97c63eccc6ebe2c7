#include "Controllers/Helpers/preferences.h"

#include "Controllers/Helpers/logs.h"
#include "kl_replace_file.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUtf8StringView>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace kl {
namespace {

// "a//b/" and "/a/b" are the key "a/b", as QSettings reads them.
QString normalKey(const QString& key) {
    return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

bool isUnder(const QString& key, const QString& group) {
    return key.size() > group.size() && key.startsWith(group) && key.at(group.size()) == u'/';
}

void escapedKey(const QString& key, QByteArray& out) {
    static const char hex[] = "0123456789ABCDEF";
    for (const QChar qc : key) {
        const char16_t ch = qc.unicode();
        if (ch == u'/') {
            out += '\\';
        } else if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') ||
                   (ch >= u'0' && ch <= u'9') || ch == u'_' || ch == u'-' || ch == u'.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += hex[ch / 16];
            out += hex[ch % 16];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(ch >> shift) & 0xF];
        }
    }
}

// One value as the text QSettings stores for it; plain strings starting with '@' get a second
// one so they are not read as a tagged value.
QString valueText(const QVariant& v) {
    if (!v.isValid()) return QStringLiteral("@Invalid()");
    switch (v.metaType().id()) {
    case QMetaType::QString: {
        const QString s = v.toString();
        return s.startsWith(u'@') ? u'@' + s : s;
    }
    case QMetaType::QByteArray:
        return QStringLiteral("@ByteArray(") + QString::fromLatin1(v.toByteArray()) + u')';
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return v.toString();
    default: {
        QByteArray bytes;
        QDataStream s(&bytes, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_4_0);
        s << v;
        return QStringLiteral("@Variant(") + QString::fromLatin1(bytes) + u')';
    }
    }
}

bool isHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The escaping QSettings' reader undoes: quotes where a separator or an edge space would be
// read otherwise, C escapes for control characters, UTF-8 for text and \x for the bytes of a
// tagged binary value.
void escapedText(const QString& text, QByteArray& out) {
    const bool binary = text.startsWith(QLatin1String("@ByteArray(")) ||
                        text.startsWith(QLatin1String("@Variant("));
    const qsizetype start = out.size();
    bool quote = false;
    bool escapeHexNext = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        if (ch == u';' || ch == u',' || ch == u'=') quote = true;
        if (escapeHexNext && isHexDigit(ch)) {
            out += "\\x" + QByteArray::number(uint(ch), 16);
            continue;
        }
        escapeHexNext = false;
        switch (ch) {
        case u'\0':
            out += "\\0";
            escapeHexNext = true;
            break;
        case u'\a':
            out += "\\a";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\v':
            out += "\\v";
            break;
        case u'"':
        case u'\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            if (ch <= 0x1F || (ch >= 0x7F && binary)) {
                out += "\\x" + QByteArray::number(uint(ch), 16);
                escapeHexNext = true;
            } else if (binary || ch < 0x80) {
                out += char(ch);
            } else {
                // A character outside the BMP is two halves: encode them together.
                const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
                out += text.mid(i, n).toUtf8();
                i += n - 1;
            }
        }
    }
    if (quote || (start < out.size() && (out.at(start) == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

void escapedValue(const QVariant& v, QByteArray& out) {
    const int type = v.metaType().id();
    if (type == QMetaType::QStringList ||
        (type == QMetaType::QVariantList && v.toList().size() != 1)) {
        const QVariantList list = v.toList();
        if (list.isEmpty()) {
            out += "@Invalid()";
            return;
        }
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i) out += ", ";
            escapedText(valueText(list.at(i)), out);
        }
        return;
    }
    if (type == QMetaType::QVariantList) {
        escapedText(valueText(v.toList().front()), out);
        return;
    }
    escapedText(valueText(v), out);
}

// The file's folder becomes the owner's alone, unless it is a shared one (home, a sticky
// folder such as /tmp, one that belongs to someone else).
void keepFolderPrivate(const QString& folder) {
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0) return;
    if (st.st_uid != ::geteuid() || (st.st_mode & S_ISVTX)) return;
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical == QDir::rootPath() ||
        canonical == QFileInfo(QDir::homePath()).canonicalFilePath())
        return;
    if ((st.st_mode & 0777) != 0700) ::chmod(QFile::encodeName(folder).constData(), 0700);
}

} // namespace

PreferenceStore::PreferenceStore(QString path, QObject* parent)
    : QObject(parent), _path(std::move(path)) {
    std::lock_guard lock(_mutex);
    loadLocked();
}

PreferenceStore::~PreferenceStore() {
    // The last save may run at exit, when the logger is gone already: its failure stays quiet
    // (the file is still the one of the last good save).
    std::lock_guard lock(_mutex);
    QString why;
    if (_dirty) saveLocked(why);
}

QByteArray PreferenceStore::stampLocked() const {
    struct stat st {};
    if (::stat(QFile::encodeName(_path).constData(), &st) != 0) return QByteArrayLiteral("none");
    return QByteArray::number(qint64(st.st_size)) + ' ' + QByteArray::number(qint64(st.st_ino)) +
           ' ' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(st.st_mtim.tv_nsec));
}

void PreferenceStore::loadLocked() {
    _stamp = stampLocked();
    _unreadable = false;
    _notText = false;
    QVariantMap read;
    QSettings::Status status = QSettings::NoError;
    if (QFileInfo::exists(_path)) {
        QFile probe(_path);
        if (!probe.open(QIODevice::ReadOnly)) {
            status = QSettings::AccessError;
            _error = probe.errorString();
            _unreadable = true;
        } else if (!QUtf8StringView(probe.readAll()).isValidUtf8()) {
            // QSettings reads such bytes as U+FFFD, and a save would then write every key and
            // value that held one under another name. What it can read is used; the file stays
            // as the user (or another program) wrote it until it is text again.
            _notText = true;
            _error = QStringLiteral("%1 is not UTF-8 text, so it is not written over: saving would "
                                    "rename the settings whose bytes it cannot read")
                         .arg(_path);
            probe.close();
            QSettings reader(_path, QSettings::IniFormat);
            for (const QString& key : reader.allKeys())
                read.insert(key, reader.value(key));
            status = QSettings::FormatError;
        } else {
            probe.close();
            QSettings reader(_path, QSettings::IniFormat);
            for (const QString& key : reader.allKeys())
                read.insert(key, reader.value(key));
            status = reader.status();
            if (status == QSettings::FormatError)
                _error = QStringLiteral("the file is not a valid preferences file");
        }
    }
    _values = std::move(read);
    // What this process changed and has not saved yet wins over the file.
    for (const QString& gone : _removedSinceSave) {
        _values.remove(gone);
        for (auto it = _values.begin(); it != _values.end();)
            it = isUnder(it.key(), gone) ? _values.erase(it) : std::next(it);
    }
    for (auto it = _setSinceSave.cbegin(); it != _setSinceSave.cend(); ++it)
        _values.insert(it.key(), it.value());
    _status = status;
}

QByteArray PreferenceStore::iniText(const QVariantMap& values) {
    // Keys without a group go under [General]; a group named General is written escaped.
    QMap<QString, QMap<QString, QVariant>> sections;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(u'/');
        if (slash < 0)
            sections[QString()].insert(it.key(), it.value());
        else
            sections[it.key().left(slash)].insert(it.key().mid(slash + 1), it.value());
    }
    QByteArray out;
    for (auto s = sections.cbegin(); s != sections.cend(); ++s) {
        if (!out.isEmpty()) out += '\n';
        out += '[';
        if (s.key().isEmpty()) {
            out += "General";
        } else if (s.key().compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) {
            out += '%';
            out += s.key().toLatin1();
        } else {
            escapedKey(s.key(), out);
        }
        out += "]\n";
        for (auto k = s.value().cbegin(); k != s.value().cend(); ++k) {
            escapedKey(k.key(), out);
            out += '=';
            escapedValue(k.value(), out);
            out += '\n';
        }
    }
    return out;
}

bool PreferenceStore::saveLocked(QString& why) {
    // A file that could not be read (another user's, left by a run under sudo) holds keys this
    // store never saw: writing over it would lose them. The values wait in memory instead.
    if (_unreadable && QFileInfo::exists(_path)) {
        why = QStringLiteral("the file cannot be read, so it is not written over (%1)").arg(_path);
        return false;
    }
    if (_notText) {
        why = _error;
        return false;
    }
    // No file holds no settings. A store left with nothing to keep where nothing is at the path
    // (a first start removing keys it never had) makes no empty file: that save would wait for
    // the disk twice, on the UI thread, before the window's first frame.
    struct stat st {};
    const bool nothingToKeep = _values.isEmpty() &&
                               ::lstat(QFile::encodeName(_path).constData(), &st) != 0 &&
                               errno == ENOENT;
    if (!nothingToKeep) {
        const QString folder = QFileInfo(_path).absolutePath();
        if (!QDir().mkpath(folder)) {
            why = QStringLiteral("cannot make the folder %1 (%2)").arg(folder, _path);
            return false;
        }
        keepFolderPrivate(folder);
        // A link in place of the file is replaced by the file, as the session's writer does:
        // the link's target (another user's file, a missing one) is never written through.
        if (!replaceFileWith(_path, iniText(_values), S_IRUSR | S_IWUSR, &why)) {
            why = QStringLiteral("%1 (%2)").arg(why, _path);
            return false;
        }
    }
    _stamp = stampLocked();
    _setSinceSave.clear();
    _removedSinceSave.clear();
    _dirty = false;
    return true;
}

void PreferenceStore::changedLocked() {
    _dirty = true;
    if (_savePosted || !QCoreApplication::instance()) return;
    _savePosted = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest));
}

bool PreferenceStore::event(QEvent* e) {
    if (e->type() != QEvent::UpdateRequest) return QObject::event(e);
    sync();
    return true;
}

QVariant PreferenceStore::value(const QString& key, const QVariant& fallback) const {
    std::lock_guard lock(_mutex);
    const auto it = _values.constFind(normalKey(key));
    return it == _values.cend() ? fallback : it.value();
}

bool PreferenceStore::contains(const QString& key) const {
    std::lock_guard lock(_mutex);
    return _values.contains(normalKey(key));
}

QStringList PreferenceStore::allKeys() const {
    std::lock_guard lock(_mutex);
    return _values.keys();
}

void PreferenceStore::setValue(const QString& key, const QVariant& value) {
    const QString k = normalKey(key);
    if (k.isEmpty()) return;
    std::lock_guard lock(_mutex);
    _values.insert(k, value);
    _setSinceSave.insert(k, value);
    changedLocked();
}

void PreferenceStore::remove(const QString& key) {
    const QString k = normalKey(key);
    std::lock_guard lock(_mutex);
    if (k.isEmpty()) {
        for (const QString& each : _values.keys())
            _removedSinceSave.insert(each);
        _values.clear();
        _setSinceSave.clear();
    } else {
        for (QVariantMap* map : {&_values, &_setSinceSave}) {
            map->remove(k);
            for (auto it = map->begin(); it != map->end();)
                it = isUnder(it.key(), k) ? map->erase(it) : std::next(it);
        }
        _removedSinceSave.insert(k);
    }
    changedLocked();
}

void PreferenceStore::clear() {
    remove(QString());
}

bool PreferenceStore::sync() {
    QString failure;
    bool ok = true;
    {
        std::lock_guard lock(_mutex);
        _savePosted = false;
        // A change of the file's rights alone leaves its stamp: an unreadable one is tried again.
        if (_unreadable || _notText || stampLocked() != _stamp) loadLocked();
        if (_dirty) {
            QString why;
            if (saveLocked(why)) {
                _status = QSettings::NoError;
                _error.clear();
            } else {
                _status = QSettings::AccessError;
                _error = why;
                failure = why;
            }
        }
        ok = _status == QSettings::NoError;
    }
    if (!failure.isEmpty()) {
        Logs::error.print(QStringLiteral("The preferences could not be saved: ") + failure,
                          {.name = QStringLiteral("Preferences")});
        emit saveFailed(failure);
    }
    return ok;
}

QSettings::Status PreferenceStore::status() const {
    std::lock_guard lock(_mutex);
    return _status;
}

QString PreferenceStore::errorString() const {
    std::lock_guard lock(_mutex);
    return _error;
}

namespace {
QString& pathSlot() {
    static QString p;
    return p;
}
std::unique_ptr<PreferenceStore>& storeSlot() {
    static std::unique_ptr<PreferenceStore> s;
    return s;
}
} // namespace

QString preferencesPath() {
    if (!pathSlot().isEmpty()) return pathSlot();
    const QString env = qEnvironmentVariable("KELVORA_PREFERENCES");
    if (!env.isEmpty()) return env;
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir(dir.isEmpty() ? QDir::homePath() : dir).filePath(QStringLiteral("preferences.ini"));
}

void setPreferencesPath(const QString& iniFile) {
    if (storeSlot()) storeSlot()->sync();
    storeSlot().reset();
    pathSlot() = iniFile;
}

PreferenceStore& preferences() {
    auto& s = storeSlot();
    if (!s) {
        s = std::make_unique<PreferenceStore>(preferencesPath());
        // Deferred saves run on the event loop of the application's thread, whoever asked first.
        if (auto* app = QCoreApplication::instance()) s->moveToThread(app->thread());
    }
    return *s;
}

} // namespace kl
