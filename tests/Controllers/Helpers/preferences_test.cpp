// The preference store: its file survives a save that does not fit on the disk, it is the
// owner's alone after every save, and its INI text is the one QSettings reads and writes.

#include "Controllers/Helpers/preferences.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

using kl::preferences;

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Points the store at path for the scope and back at nothing after it.
struct StoreAt {
    explicit StoreAt(const QString& path) { kl::setPreferencesPath(path); }
    ~StoreAt() { kl::setPreferencesPath(QString()); }
};

// What leaves `bytes` of room for the next write, until the returned guard goes.
using LeaveRoom = std::function<std::shared_ptr<void>(qint64 bytes)>;

// About 8 KB of preferences, as a user's file grows to: many keys in a few groups.
void fillWithKeys(kl::PreferenceStore& p) {
    for (int i = 0; i < 90; ++i)
        p.setValue(QStringLiteral("group%1/key%2").arg(i % 4).arg(i),
                   QStringLiteral("value %1 ").arg(i) + QString(80, QLatin1Char('v')));
    p.setValue("userId", "u-1");
}

void expectASaveThatDoesNotFitFails(const QString& root, const LeaveRoom& leaveRoom) {
    for (const qint64 room : {qint64(0), qint64(4096)}) {
        SCOPED_TRACE(testing::Message() << room << " bytes free");
        const QString folder = root + QStringLiteral("/prefs%1").arg(room);
        const QString path = folder + "/preferences.ini";
        StoreAt at(path);
        auto& p = preferences();
        fillWithKeys(p);
        p.sync();
        ASSERT_EQ(p.status(), QSettings::NoError);
        const QByteArray old = readAll(path);
        ASSERT_GT(old.size(), 8000);

        int failures = 0;
        QObject::connect(&p, &kl::PreferenceStore::saveFailed, [&] { ++failures; });
        {
            const auto full = leaveRoom(room);
            p.setValue("group0/key0", QString(200, QLatin1Char('n')));
            p.setValue("last-patch-id", 7);
            p.sync();
            EXPECT_EQ(p.status(), QSettings::AccessError);
            EXPECT_FALSE(p.errorString().isEmpty());
            EXPECT_EQ(failures, 1);
            EXPECT_EQ(readAll(path), old);
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                      QStringList{"preferences.ini"});
            // Nothing is lost: the values wait in memory for the next save.
            EXPECT_EQ(p.value("group0/key0").toString(), QString(200, QLatin1Char('n')));
            EXPECT_EQ(p.value("last-patch-id").toInt(), 7);
        }
        p.sync();
        EXPECT_EQ(p.status(), QSettings::NoError);
        QSettings disk(path, QSettings::IniFormat);
        EXPECT_EQ(disk.value("group0/key0").toString(), QString(200, QLatin1Char('n')));
        EXPECT_EQ(disk.value("last-patch-id").toInt(), 7);
        EXPECT_EQ(disk.value("userId").toString(), "u-1");
        EXPECT_EQ(disk.allKeys().size(), 92);
        EXPECT_EQ(modeOf(path), 0600);
    }
}

// A guard that runs undo when the last copy goes.
std::shared_ptr<void> undoneBy(std::function<void()> undo) {
    struct Undo {
        std::function<void()> run;
        ~Undo() {
            if (run) run();
        }
    };
    auto guard = std::make_shared<Undo>();
    guard->run = std::move(undo);
    return guard;
}

// Fills the file system at dir up to `room` free bytes with one file, removed with the guard.
std::shared_ptr<void> fillDisk(const QString& dir, qint64 room) {
    const QByteArray filler = QFile::encodeName(dir + "/filler");
    const int fd = ::open(filler.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    if (fd < 0) return nullptr;
    const QByteArray page(4096, 'f');
    off_t size = 0;
    while (::write(fd, page.constData(), page.size()) == page.size())
        size += page.size();
    if (::ftruncate(fd, size > room ? size - room : 0) != 0) size = 0;
    ::close(fd);
    return undoneBy([filler] { ::unlink(filler.constData()); });
}

qint64 freeBytes(const QString& dir) {
    struct statvfs vfs {};
    return ::statvfs(QFile::encodeName(dir).constData(), &vfs) == 0
               ? qint64(vfs.f_bavail) * qint64(vfs.f_bsize)
               : -1;
}

// A process-wide file-size limit: where no disk can be mounted, the next best stand-in for a
// full one (a write past it fails with EFBIG).
std::shared_ptr<void> limitFileSize(qint64 bytes) {
    auto old = std::make_shared<rlimit>();
    getrlimit(RLIMIT_FSIZE, old.get());
    auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim = *old;
    lim.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &lim);
    return undoneBy([old, handler] {
        setrlimit(RLIMIT_FSIZE, old.get());
        std::signal(SIGXFSZ, handler);
    });
}

} // namespace

// Run by ANearlyFullDiskKeepsTheOldFile in a mount namespace of its own, on a small tmpfs.
TEST(PreferencesOnTmpfs, DISABLED_ASaveThatDoesNotFitFails) {
    const QString dir = qEnvironmentVariable("KL_TMPFS_DIR");
    ASSERT_FALSE(dir.isEmpty());
    expectASaveThatDoesNotFitFails(dir, [&](qint64 room) {
        auto guard = fillDisk(dir, room);
        EXPECT_TRUE(guard);
        EXPECT_EQ(freeBytes(dir), room);
        return guard;
    });
}

TEST(Preferences, ANearlyFullDiskKeepsTheOldFile) {
    QTemporaryDir mount;
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    // 77: the namespace or the mount could not be made here.
    child.start("unshare",
                {"-r", "-m", "sh", "-c",
                 "mount -t tmpfs -o size=131072 tmpfs \"$2\" || exit 77; KL_TMPFS_DIR=\"$2\" "
                 "exec \"$1\" --gtest_also_run_disabled_tests "
                 "--gtest_filter=PreferencesOnTmpfs.DISABLED_ASaveThatDoesNotFitFails",
                 "sh", QCoreApplication::applicationFilePath(), mount.path()});
    const bool ran = child.waitForFinished(120000);
    const QByteArray out = child.readAll();
    if (ran && child.exitStatus() == QProcess::NormalExit && child.exitCode() != 77 &&
        child.error() != QProcess::FailedToStart) {
        EXPECT_EQ(child.exitCode(), 0) << out.constData();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
        return;
    }
    // No mount namespace here: the same saves against a file-size limit.
    expectASaveThatDoesNotFitFails(mount.path(), limitFileSize);
}

// Run by AFileItCannotReadIsNotWrittenOver in a user namespace of its own, where the file's
// owner is nobody it knows, so that even root cannot read it.
TEST(PreferencesUnreadable, DISABLED_ASaveKeepsOffTheFile) {
    const QString path = qEnvironmentVariable("KL_UNREADABLE_FILE");
    ASSERT_FALSE(path.isEmpty());
    ASSERT_FALSE(QFile(path).open(QIODevice::ReadOnly));
    StoreAt at(path);
    auto& p = preferences();
    p.setValue("last-patch-id", 7);
    EXPECT_FALSE(p.sync());
    EXPECT_EQ(p.status(), QSettings::AccessError);
    EXPECT_TRUE(p.errorString().contains("not written over")) << p.errorString().toStdString();
    EXPECT_EQ(p.value("last-patch-id").toInt(), 7);
}

TEST(Preferences, AFileItCannotReadIsNotWrittenOver) {
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.ini");
    {
        QSettings other(path, QSettings::IniFormat);
        other.setValue("userId", "u-1");
        other.setValue("lockout-digest", "d");
    }
    const QByteArray old = readAll(path);
    ASSERT_FALSE(old.isEmpty());
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 12345, 12345), 0);
    ::chmod(QFile::encodeName(path).constData(), 0600);
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KL_UNREADABLE_FILE", path);
    child.setProcessEnvironment(env);
    child.start("unshare",
                {"-r", QCoreApplication::applicationFilePath(), "--gtest_also_run_disabled_tests",
                 "--gtest_filter=PreferencesUnreadable.DISABLED_ASaveKeepsOffTheFile"});
    const bool ran = child.waitForFinished(120000);
    const QByteArray out = child.readAll();
    if (!ran || child.error() == QProcess::FailedToStart || !out.contains("[ RUN      ]"))
        GTEST_SKIP() << "no user namespace here: " << out.constData();
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
    EXPECT_EQ(readAll(path), old);
}

TEST(Preferences, TheFileAndItsFolderAreTheOwnersAloneAfterEverySave) {
    QTemporaryDir dir;
    const mode_t oldMask = ::umask(022);
    // A new file in a new folder, and a file another version left readable by all.
    const QString fresh = dir.filePath("new/kelvora/preferences.ini");
    const QString open = dir.filePath("old/preferences.ini");
    QDir().mkpath(dir.filePath("old"));
    ::chmod(QFile::encodeName(dir.filePath("old")).constData(), 0755);
    {
        QSettings legacy(open, QSettings::IniFormat);
        legacy.setValue("userId", "u-1");
    }
    ::chmod(QFile::encodeName(open).constData(), 0644);
    for (const QString& path : {fresh, open}) {
        SCOPED_TRACE(path.toStdString());
        StoreAt at(path);
        for (const char* value : {"1234", "5678"}) {
            preferences().setValue("lockout-digest", value);
            preferences().sync();
            EXPECT_EQ(preferences().status(), QSettings::NoError);
            EXPECT_EQ(modeOf(path), 0600);
            EXPECT_EQ(modeOf(QFileInfo(path).absolutePath()), 0700);
        }
        EXPECT_EQ(QSettings(path, QSettings::IniFormat).value("lockout-digest").toString(), "5678");
    }
    EXPECT_EQ(QSettings(open, QSettings::IniFormat).value("userId").toString(), "u-1");
    ::umask(oldMask);
}

TEST(Preferences, WhatItWritesQSettingsReadsBackAndTheOtherWayRound) {
    const QDateTime when(QDate(2026, 3, 29), QTime(1, 30), Qt::UTC);
    struct Case {
        const char* key;
        QVariant value;
    } cases[] = {
        {"plain", QString("text")},
        {"empty", QString()},
        {"at", QString("@Variant(not really)")},
        {"separators", QString("a, b; c = d")},
        {"edge spaces", QString("  padded  ")},
        {"quotes", QString("say \"hi\" \\ back\\slash")},
        {"controls", QString("line\nnext\ttab\x01"
                             "F\r")},
        {"nul then digit", QString::fromUtf16(u"a\u0000"
                                              "1b",
                                              4)},
        {"unicode", QString::fromUtf8("café ☕ \xF0\x9F\x8E\xAD")},
        {"int", 42},
        {"bool", true},
        {"double", 0.1},
        {"bytes", QByteArray("\x00\x01\xff"
                             "A(b)",
                             7)},
        {"list", QStringList{"one", "two, three", " four "}},
        {"one-item list", QStringList{"alone"}},
        {"empty list", QStringList{}},
        {"date", when},
        {"cloud/graphqlUrl", QString("http://127.0.0.1:8080/v1/graphql")},
        {"a/b/c", QString("deep")},
        {"General/x", QString("a group named General")},
        {"odd key %é", QString("odd")},
    };
    const auto same = [](const QVariant& got, const QVariant& want) {
        switch (want.metaType().id()) {
        case QMetaType::QStringList:
            return got.toStringList() == want.toStringList();
        case QMetaType::QByteArray:
            return got.toByteArray() == want.toByteArray();
        case QMetaType::QDateTime:
            return got.toDateTime() == want.toDateTime();
        default:
            return got.toString() == want.toString();
        }
    };
    QTemporaryDir dir;
    const QString ours = dir.filePath("ours.ini");
    const QString theirs = dir.filePath("theirs.ini");
    {
        StoreAt at(ours);
        for (const auto& c : cases)
            preferences().setValue(c.key, c.value);
        preferences().sync();
    }
    {
        QSettings written(theirs, QSettings::IniFormat);
        for (const auto& c : cases)
            written.setValue(c.key, c.value);
    }
    QSettings read(ours, QSettings::IniFormat);
    EXPECT_EQ(read.status(), QSettings::NoError);
    EXPECT_EQ(read.allKeys().size(), int(std::size(cases)));
    StoreAt at(theirs);
    EXPECT_EQ(preferences().status(), QSettings::NoError);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(same(read.value(c.key), c.value)) << read.value(c.key).toString().toStdString();
        EXPECT_TRUE(same(preferences().value(c.key), c.value));
    }
    // What it read it writes again unchanged: QSettings' file after one of our saves.
    preferences().setValue("added", 1);
    preferences().sync();
    QSettings again(theirs, QSettings::IniFormat);
    for (const auto& c : cases)
        EXPECT_TRUE(same(again.value(c.key), c.value)) << c.key;
}

TEST(Preferences, ItSavesOnTheNextTurnAndTakesInWhatAnotherWriterChanged) {
    QTemporaryDir dir;
    const QString path = dir.filePath("p.ini");
    StoreAt at(path);
    auto& p = preferences();
    p.setValue("mine", "a");
    p.setValue("both", "mine");
    EXPECT_FALSE(QFileInfo::exists(path));
    QCoreApplication::sendPostedEvents(&p);
    EXPECT_EQ(QSettings(path, QSettings::IniFormat).value("mine").toString(), "a");
    {
        QSettings other(path, QSettings::IniFormat);
        other.setValue("theirs", "b");
        other.setValue("both", "theirs");
        other.setValue("gone", "x");
    }
    p.setValue("both", "mine again");
    p.remove("gone");
    p.sync();
    EXPECT_EQ(p.value("theirs").toString(), "b");
    EXPECT_EQ(p.value("both").toString(), "mine again");
    EXPECT_FALSE(p.contains("gone"));
    const QSettings disk(path, QSettings::IniFormat);
    EXPECT_EQ(disk.value("theirs").toString(), "b");
    EXPECT_EQ(disk.value("both").toString(), "mine again");
    EXPECT_FALSE(disk.contains("gone"));
    p.remove("cloud");
    p.setValue("cloud/a", 1);
    p.setValue("cloud/b/c", 2);
    p.remove("cloud");
    EXPECT_FALSE(p.contains("cloud/a"));
    EXPECT_FALSE(p.contains("cloud/b/c"));
}

// A start states values the file already holds (the user's id, a flag set on an earlier run)
// and removes keys it does not hold: the file is not written again.
TEST(Preferences, AValueTheFileHoldsIsNotWrittenAgain) {
    QTemporaryDir dir;
    const QString path = dir.filePath("p.ini");
    StoreAt at(path);
    auto& p = preferences();
    p.setValue("userId", "u1");
    p.setValue("shown", true);
    ASSERT_TRUE(p.sync());
    // Read back as another run reads it: "shown" is the text "true" now.
    kl::setPreferencesPath(path);
    auto& again = preferences();
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    again.setValue("userId", "u1");
    again.setValue("shown", true);
    again.remove("never-set");
    QCoreApplication::sendPostedEvents(&again);
    ASSERT_TRUE(again.sync());
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(again.value("shown").typeId(), QMetaType::Bool);

    // A changed value is written.
    again.setValue("userId", "u3");
    ASSERT_TRUE(again.sync());
    EXPECT_TRUE(readAll(path).contains("userId=u3"));
}

// A first start removes keys that no file holds: that makes no file (nor its folder). A store
// emptied of what its file held writes the empty file.
TEST(Preferences, RemovingWhatNoFileHoldsMakesNoFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs/preferences.ini");
    StoreAt at(path);
    auto& p = preferences();
    p.remove("lockout/code");
    p.remove("never-set");
    QCoreApplication::sendPostedEvents(&p);
    ASSERT_TRUE(p.sync());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("prefs"))) << "a file or folder was made";

    p.setValue("userId", "u1");
    ASSERT_TRUE(p.sync());
    ASSERT_TRUE(readAll(path).contains("userId=u1"));
    p.remove("userId");
    ASSERT_TRUE(p.sync());
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(readAll(path).contains("userId")) << "the removed key stayed in the file";
    kl::setPreferencesPath(path);
    EXPECT_FALSE(preferences().contains("userId"));
}

// A link in place of the file (to another file, to nothing) is replaced by the file: the
// link's target is never written through, nor made where it is missing.
TEST(Preferences, ALinkInPlaceOfTheFileIsReplacedNotWrittenThrough) {
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs/preferences.ini");
    QDir().mkpath(dir.filePath("prefs"));
    const QString other = dir.filePath("elsewhere.ini");
    const QString missing = dir.filePath("missing/nothing.ini");
    QFile::remove(other);
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[General]\nuserId=someone-else\n");
    }
    for (const QString& target : {other, missing}) {
        SCOPED_TRACE(target.toStdString());
        QFile::remove(path);
        ASSERT_EQ(
            ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()),
            0);
        StoreAt at(path);
        preferences().setValue("last-patch-id", 7);
        EXPECT_TRUE(preferences().sync()) << preferences().errorString().toStdString();
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_EQ(QSettings(path, QSettings::IniFormat).value("last-patch-id").toInt(), 7);
        EXPECT_EQ(modeOf(path), 0600);
        EXPECT_EQ(QDir(dir.filePath("prefs")).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"preferences.ini"});
    }
    EXPECT_EQ(readAll(other), "[General]\nuserId=someone-else\n");
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

// A file that is not UTF-8 text keeps every byte: QSettings reads "k\xffey" as "k\uFFFDey",
// and writing that back would rename the user's setting. The store says why it does not save,
// keeps the change in memory and saves it once the file is text again.
TEST(Preferences, AFileThatIsNotTextIsNotWrittenOver) {
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.ini");
    const QByteArray old = "[General]\nk\xff"
                           "ey=1\nuserId=u-1\n\n[cloud]\nurl=caf\xe9\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    StoreAt at(path);
    auto& p = preferences();
    EXPECT_EQ(p.status(), QSettings::FormatError);
    EXPECT_EQ(p.value("userId").toString(), "u-1");
    int failures = 0;
    QObject::connect(&p, &kl::PreferenceStore::saveFailed, [&] { ++failures; });
    p.setValue("last-patch-id", 7);
    EXPECT_FALSE(p.sync());
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(p.errorString().contains("not UTF-8")) << p.errorString().toStdString();
    EXPECT_TRUE(p.errorString().contains(path)) << p.errorString().toStdString();
    EXPECT_EQ(readAll(path), old);
    EXPECT_EQ(p.value("last-patch-id").toInt(), 7);

    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[General]\nkey=1\nuserId=u-1\n");
    }
    EXPECT_TRUE(p.sync()) << p.errorString().toStdString();
    const QSettings disk(path, QSettings::IniFormat);
    EXPECT_EQ(disk.value("key").toInt(), 1);
    EXPECT_EQ(disk.value("last-patch-id").toInt(), 7);
}
