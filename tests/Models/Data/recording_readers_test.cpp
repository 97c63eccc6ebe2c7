/*
 * Runs the 8-bit and 16-bit recording readers on real files in a temporary folder and checks both
 * what they return and what they log. The documents folder, the log sink and the minimum verbosity
 * are global settings, so they are switched before each test and set again after it. A test starts
 * a reader, waits for its future, then looks at the result and at a copy of the captured records.
 */
#include "Models/Data/recording_readers.h"

#include "Controllers/Helpers/logs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>

namespace {

class RecordingReaders : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        kl::setRecordingDocumentsFolder(dir.path());
        // The readers hand back futures, so a record may arrive on another thread; the lock covers
        // the push against a copy being taken in logs().
        previousSink = kl::Logs::setSink([this](const kl::LogRecord& r) {
            std::lock_guard lock(mutex);
            records.push_back(r);
        });
        previousLevel = kl::Logs::minVerbosity();
        kl::Logs::setMinVerbosity(kl::LogLevel::verbose);
    }
    void TearDown() override {
        // The sink captured this, so it has to be replaced before the fixture and its records are
        // destroyed.
        kl::Logs::setSink(previousSink);
        kl::Logs::setMinVerbosity(previousLevel);
        kl::setRecordingDocumentsFolder({});
    }
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is flushed and closed when f goes out of scope, so a reader started after this
        // call sees all the bytes.
        f.write(bytes);
    }
    std::vector<kl::LogRecord> logs() {
        std::lock_guard lock(mutex);
        return records;
    }

    QTemporaryDir dir;
    std::mutex mutex;
    std::vector<kl::LogRecord> records;
    kl::Logs::Sink previousSink;
    kl::LogLevel previousLevel{};
};

TEST_F(RecordingReaders, EightBitReadsTheWholeFile) {
    // The explicit length keeps the zero byte and what follows it; without it the literal would
    // end after two bytes.
    write("rec.bin", QByteArray("\x01\x02\x00\xff", 4));
    auto f = kl::readRecordingFileInto8Bit("rec.bin");
    f.waitForFinished();
    EXPECT_EQ(f.result(), QByteArray("\x01\x02\x00\xff", 4));
    EXPECT_TRUE(logs().empty());
}

TEST_F(RecordingReaders, EightBitMissingFileLogsReadingThenParsing) {
    auto f = kl::readRecordingFileInto8Bit("missing.bin");
    f.waitForFinished();
    EXPECT_TRUE(f.result().isEmpty());
    const auto r = logs();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].message, "Exception Error while reading data from: missing.bin");
    EXPECT_EQ(r[0].severity, kl::severityOf(kl::LogLevel::error));
    EXPECT_EQ(r[1].message, "Exception Error while parsing data from: missing.bin");
    EXPECT_EQ(r[1].severity, kl::severityOf(kl::LogLevel::error));
    EXPECT_FALSE(r[1].error.isEmpty());
}

TEST_F(RecordingReaders, SixteenBitLittleEndianAndOddLength) {
    write("even.bin", QByteArray("\x34\x12\xff\x00", 4));
    auto even = kl::readRecordingFileInto16Bit("even.bin");
    even.waitForFinished();
    ASSERT_TRUE(even.result().has_value());
    // The low byte comes first: 34 12 gives 0x1234 and ff 00 gives 0x00ff.
    EXPECT_EQ(*even.result(), (QList<quint16>{0x1234, 0x00ff}));
    EXPECT_TRUE(logs().empty());

    write("odd.bin", QByteArray("\x01\x00\x02\x01\x07", 5));
    auto odd = kl::readRecordingFileInto16Bit("odd.bin");
    odd.waitForFinished();
    ASSERT_TRUE(odd.result().has_value());
    // 01 00 gives 1 and 02 01 gives 0x0102. The lone 07 has no partner and comes out as 0, not 7;
    // the list is still returned, with one error logged.
    EXPECT_EQ(*odd.result(), (QList<quint16>{1, 0x0102, 0}));
    const auto r = logs();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].message, "Exception Error while reading data from: odd.bin");
    EXPECT_FALSE(r[0].error.isEmpty());
}

TEST_F(RecordingReaders, SixteenBitMissingFileGivesNone) {
    auto f = kl::readRecordingFileInto16Bit("missing.bin");
    f.waitForFinished();
    EXPECT_FALSE(f.result().has_value());
    const auto r = logs();
    // One record here, where the 8-bit reader logs two for a missing file.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].message, "Exception Error while reading data from: missing.bin");
}

// A file larger than any recording (a sparse one here) is refused before it is read.
TEST_F(RecordingReaders, AFileLargerThanAnyRecordingIsRefusedUnread) {
    {
        QFile f(dir.filePath("huge.opf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Starting from qint64 keeps the product in 64 bits: 2147483648 is one more than a 32-bit
        // int can hold.
        ASSERT_TRUE(f.resize(qint64(2) * 1024 * 1024 * 1024));
    }
    auto eight = kl::readRecordingFileInto8Bit("huge.opf");
    eight.waitForFinished();
    EXPECT_TRUE(eight.result().isEmpty());
    auto sixteen = kl::readRecordingFileInto16Bit("huge.opf");
    sixteen.waitForFinished();
    EXPECT_FALSE(sixteen.result().has_value());
    const auto r = logs();
    ASSERT_FALSE(r.empty());
    EXPECT_TRUE(r.back().error.contains("too large")) << r.back().error.toStdString();
}

TEST_F(RecordingReaders, NamesThatLeaveTheFolderAreRefused) {
    QTemporaryDir outside;
    QFile secret(outside.filePath("secret.bin"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("xy");
    // Closing flushes the two bytes, so an empty result below means a refusal and not an empty
    // file.
    secret.close();
    const QString escaping = QDir(dir.path()).relativeFilePath(secret.fileName());
    // Without a leading ".." the name would not leave the folder and the test would prove nothing.
    ASSERT_TRUE(escaping.startsWith(".."));

    auto eight = kl::readRecordingFileInto8Bit(escaping);
    eight.waitForFinished();
    EXPECT_TRUE(eight.result().isEmpty());
    // The 16-bit reader gets the absolute path, so both ways out of the folder are tried.
    auto sixteen = kl::readRecordingFileInto16Bit(secret.fileName());
    sixteen.waitForFinished();
    EXPECT_FALSE(sixteen.result().has_value());

    // Sub-folders of the documents folder are fine.
    ASSERT_TRUE(QDir(dir.path()).mkdir("recordings"));
    write("recordings/a.bin", "ab");
    auto nested = kl::readRecordingFileInto8Bit("recordings/a.bin");
    nested.waitForFinished();
    EXPECT_EQ(nested.result(), QByteArray("ab"));
}

} // namespace
