#pragma once
// The preference store: an INI file under fixed string keys; a missing key means the default.
// Tests point it at a temporary file with setPreferencesPath().
//
//   kl::preferences().value("engine-flush-interval-ms", 25).toInt();
//
// The file is read once (and again by sync() when something else changed it) and written as a
// whole through replaceFileWith (kl_replace_file.h), which replaces a link standing at the
// file's name rather than writing through it: on a full disk the old file stays as it was, sync()
// reports the failure (status() is AccessError, errorString() says why, saveFailed is emitted) and
// the values stay in memory for the next save. QSettings' own save cannot promise that: it renames
// its temporary over the old file even when flushing it failed, and reports no error. The file
// holds the user id and the lock-out code's digest, so it is written owner-only (0600) in a
// folder of the owner's (0700), on every save. A file that cannot be read, or is not UTF-8
// text (whose keys QSettings would read under other names), is never written over: status()
// says why and the changes wait in memory.
//
// The INI text is the one QSettings reads and writes, so files of earlier versions and of the
// project's tools stay readable both ways. Changes are saved at the next turn of the event loop
// (or by sync(), or when the store goes). Any thread; one lock guards the values.

#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <mutex>
#include <set>

namespace kl {

class PreferenceStore : public QObject {
    Q_OBJECT
public:
    explicit PreferenceStore(QString path, QObject* parent = nullptr);
    ~PreferenceStore() override;

    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    bool contains(const QString& key) const;
    QStringList allKeys() const;
    void setValue(const QString& key, const QVariant& value);
    // Removes the key and every key under it ("cloud" removes "cloud/...").
    void remove(const QString& key);
    void clear();

    // Saves what changed and takes in what another writer put in the file meanwhile; the
    // result is in status(). True when the file holds every value.
    bool sync();
    // NoError, AccessError (the last save failed) or FormatError (the file could not be read).
    QSettings::Status status() const;
    QString errorString() const;
    QString fileName() const { return _path; }

    // The INI text for these values, as QSettings writes it.
    static QByteArray iniText(const QVariantMap& values);

signals:
    // A save failed; the values are still here for the next one.
    void saveFailed(const QString& why);

protected:
    bool event(QEvent* e) override;

private:
    void loadLocked();
    bool saveLocked(QString& why);
    void changedLocked();
    QByteArray stampLocked() const;

    const QString _path;
    mutable std::mutex _mutex;
    QVariantMap _values;
    QVariantMap _setSinceSave;
    std::set<QString> _removedSinceSave;
    bool _dirty = false;
    bool _unreadable = false; // the file is there but could not be read: never written over
    bool _notText = false;    // the file is not UTF-8: never written over
    bool _savePosted = false;
    QByteArray _stamp; // the file as last read or written (size, time, inode)
    QSettings::Status _status = QSettings::NoError;
    QString _error;
};

PreferenceStore& preferences();
// Where the store lives (the default is the user's configuration folder).
QString preferencesPath();
void setPreferencesPath(const QString& iniFile);

} // namespace kl
