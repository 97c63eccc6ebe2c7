// Atomic writes under a file-size limit (what a full disk looks like to a writer): the target
// keeps its old bytes, the call says it failed, and no temporary is left beside it.

#include "Controllers/Helpers/atomic_file.h"
#include "support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

TEST(AtomicFile, AWriteCutShortLeavesTheOldFileAndFails) {
    // Sizes below and above the file's own write buffer: one fails only when the buffer is
    // flushed, the other in the write itself.
    for (const int size : {8000, 40000}) {
        for (const bool copy : {false, true}) {
            SCOPED_TRACE(testing::Message() << size << (copy ? " copy" : " write"));
            QTemporaryDir dir;
            const QString target = dir.filePath("take.opf");
            const QString source = dir.filePath("picked.bin");
            put(target, "the good recording");
            put(source, QByteArray(size, 'n'));
            QString why;
            bool ok = true;
            {
                kltest::FileSizeLimit limit(4096);
                ok = copy ? kl::copyFileAtomically(source, target, &why)
                          : kl::writeFileAtomically(target, QByteArray(size, 'n'), &why);
            }
            EXPECT_FALSE(ok);
            EXPECT_FALSE(why.isEmpty());
            EXPECT_EQ(readAll(target), "the good recording");
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                      (QStringList{"picked.bin", "take.opf"}));
        }
    }
}

TEST(AtomicFile, WholeWritesAndCopiesReplaceTheTarget) {
    QTemporaryDir dir;
    const QString target = dir.filePath("a.bin");
    put(target, "old");
    ASSERT_TRUE(kl::writeFileAtomically(target, QByteArray(70000, 'w')));
    EXPECT_EQ(readAll(target), QByteArray(70000, 'w'));
    put(dir.filePath("src"), "copied");
    ASSERT_TRUE(kl::copyFileAtomically(dir.filePath("src"), target));
    EXPECT_EQ(readAll(target), "copied");
    QString why;
    EXPECT_FALSE(kl::copyFileAtomically(dir.filePath("missing"), target, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(readAll(target), "copied");
}

TEST(AtomicFile, OnlyDownloadsLeftByAnEarlierRunAreCleared) {
    QTemporaryDir dir;
    const QDateTime start = QDateTime::currentDateTimeUtc();
    const auto make = [&](const QString& name, qint64 ageSeconds) {
        put(dir.filePath(name), "x");
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(start.addSecs(-ageSeconds), QFileDevice::FileModificationTime);
    };
    make("old.opf.download", 60);
    make("old.opf.Ab12cd.download", 60);
    make("old.opf", 60);
    make("running.opf.download", -5); // this run's own transfer
    EXPECT_EQ(kl::removeStaleDownloads(dir.path(), start), 2);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{"old.opf", "running.opf.download"}));
    EXPECT_EQ(kl::removeStaleDownloads(dir.filePath("none"), start), 0);
}
