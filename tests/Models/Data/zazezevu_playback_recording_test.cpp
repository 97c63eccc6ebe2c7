// The node recording file: exact layout, round trips, and hostile files as a table; the
// file-name rules; and the atomic save under kill -9.
#include "Controllers/Helpers/clock.h"
#include "Models/Data/recording_readers.h"
#include "Models/Data/zazezevu_playback_recording.h"

#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kl;

namespace {

// Builds a frame that lists its changes as channel and value pairs. Channels count from 1, so
// channel 512 is stored at index 511. The values start from zeros and not from the frame before,
// so they are not the universe a reader rebuilds from the same pairs.
PlaybackFileRecordingFrame diffFrame(qint64 hold, std::vector<std::pair<int, int>> pairs) {
    PlaybackFileRecordingFrame f;
    f.holdTime = hold;
    f.dmxValues = QByteArray(512, 0);
    for (auto [c, v] : pairs) {
        f.frameDifferences.push_back({c, v});
        f.dmxValues[c - 1] = char(v);
    }
    f.diffCount = int(pairs.size());
    return f;
}

PlaybackFileRecordingFrame fullFrame(qint64 hold, char value) {
    PlaybackFileRecordingFrame f;
    f.isFullFrame = true;
    f.holdTime = hold;
    f.dmxValues = QByteArray(512, value);
    // A built full frame counts 512 here, while one read back from a file carries the marker
    // 0xFFFF as its count.
    f.diffCount = 512;
    return f;
}

// One frame of each kind: two changes, a full frame, and no change at all. The total is the
// initial delay plus the holds: 250 + 100 + 40 + 60 = 450.
PlaybackFileRecording sample() {
    PlaybackFileRecording r;
    r.filename = QStringLiteral("Sample.opf");
    r.initialDelay = 250;
    r.startingDMX = QByteArray(512, 7);
    r.frames = {diffFrame(100, {{1, 255}, {512, 3}}), fullFrame(40, 9), diffFrame(60, {})};
    r.frameCount = 3;
    r.totalTime = 450;
    return r;
}

// Fixed-width fields for the hand-built files and the expected bytes, in whatever byte order
// intToBytesOfLength uses.
QByteArray u32(quint32 v) {
    return intToBytesOfLength(v, 4);
}
QByteArray u16(quint16 v) {
    return intToBytesOfLength(v, 2);
}

// A header announcing `frames` records, then the given record bytes and the trailer.
QByteArray fileWith(quint32 frames, const QByteArray& records, bool trailer = true) {
    // The header takes 8 + 4 + 4 + 4 + 64 + 512 = 596 bytes. The announced count is written as
    // given and not checked against the records, so a test can make the two disagree.
    QByteArray b = QByteArrayLiteral("Zazezevu") + u32(frames) + u32(1000) + u32(0) +
                   stringToBytesOfLength(QStringLiteral("x.opf")) + QByteArray(512, 0);
    b += records;
    if (trailer) b += QByteArrayLiteral("This is the end.");
    return b;
}

// A record is 4 marker bytes, 4 for the hold, 2 for the pair count and 4 per pair. Channels are
// not checked, so 0 and 513 can be written on purpose.
QByteArray diffRecord(quint32 hold, std::vector<std::pair<quint16, quint16>> pairs) {
    QByteArray b = QByteArrayLiteral("Fram") + u32(hold) + u16(quint16(pairs.size()));
    for (auto [c, v] : pairs)
        b += u16(c) + u16(v);
    return b;
}

} // namespace

TEST(RecordingFile, LayoutFieldByField) {
    const QByteArray b = sample().toZazezevuPlaybackFile();
    // Header 596, a record with two pairs 10 + 8, a full frame 10 + 512, a record without pairs 10
    // and the trailer 16: 1162 bytes in all.
    ASSERT_EQ(b.size(), 596 + (10 + 8) + 522 + 10 + 16);
    EXPECT_EQ(b.left(8), QByteArray("Zazezevu"));
    EXPECT_EQ(bytesOfLengthToInt(b.mid(8, 4), 4), 3);    // frame count
    EXPECT_EQ(bytesOfLengthToInt(b.mid(12, 4), 4), 450); // length
    EXPECT_EQ(bytesOfLengthToInt(b.mid(16, 4), 4), 250); // initial delay
    EXPECT_EQ(b.mid(20, 10), QByteArray("Sample.opf"));
    // The name field is 64 bytes, so 10 characters leave 54 zeros, and the DMX values start at 20
    // + 64 = 84.
    EXPECT_EQ(b.mid(30, 54), QByteArray(54, 0));   // name padding
    EXPECT_EQ(b.mid(84, 512), QByteArray(512, 7)); // starting DMX
    EXPECT_EQ(b.mid(596, 4), QByteArray("Fram"));
    EXPECT_EQ(bytesOfLengthToInt(b.mid(600, 4), 4), 100); // hold
    EXPECT_EQ(bytesOfLengthToInt(b.mid(604, 2), 2), 2);   // pairs
    EXPECT_EQ(b.mid(606, 8), u16(1) + u16(255) + u16(512) + u16(3));
    // The second record starts at 596 + 18 = 614, and its count follows 8 bytes of marker and
    // hold.
    EXPECT_EQ(bytesOfLengthToInt(b.mid(614 + 8, 2), 2), 0xFFFF); // full frame marker
    EXPECT_EQ(b.right(16), QByteArray("This is the end."));
}

TEST(RecordingFile, ReadThenWriteGivesTheSameBytes) {
    PlaybackFileRecording empty;
    empty.filename = QStringLiteral("Empty.opf");
    PlaybackFileRecording longName = sample();
    longName.filename = QString(70, QLatin1Char('n'));
    for (const auto& r : {sample(), empty, longName}) {
        const QByteArray b = r.toZazezevuPlaybackFile();
        PlaybackFileRecording base;
        base.filename = r.filename;
        const auto read = readZazezevuPlaybackFile(b, base);
        ASSERT_TRUE(read.ok()) << read.error->message().toStdString();
        // The reader puts the starting state in front as a frame of its own. The writer must not
        // emit it as a record, or the bytes compared next would be one record longer.
        EXPECT_EQ(int(read.recording->frames.size()), r.frameCount + 1); // the start frame
        EXPECT_EQ(read.recording->toZazezevuPlaybackFile(), b);
    }
    // Header and trailer alone: 596 + 16.
    EXPECT_EQ(empty.toZazezevuPlaybackFile().size(), 612);
    // A 64-byte name has no terminator; a longer one is cut and the DMX still starts at 84.
    const QByteArray cut = longName.toZazezevuPlaybackFile();
    EXPECT_EQ(cut.mid(20, 64), QByteArray(64, 'n'));
    EXPECT_EQ(cut.mid(84, 512), QByteArray(512, 7));
}

TEST(RecordingFile, ReaderRebuildsEveryFramesUniverse) {
    const auto read = readZazezevuPlaybackFile(sample().toZazezevuPlaybackFile(), {});
    ASSERT_TRUE(read.ok());
    const auto& f = read.recording->frames;
    // The start frame comes from the header: its hold is the initial delay and its values are the
    // starting DMX.
    EXPECT_EQ(f[0].holdTime, 250);
    EXPECT_EQ(f[0].dmxValues, QByteArray(512, 7));
    // A difference frame starts from the frame before it.
    QByteArray first(512, 7);
    first[0] = char(255);
    first[511] = 3;
    // Channels 1 and 512 changed, and the other 510 keep the 7 they had in the start frame.
    EXPECT_EQ(f[1].dmxValues, first);
    EXPECT_EQ(f[2].diffCount, 0xFFFF);
    EXPECT_EQ(f[2].dmxValues, QByteArray(512, 9));
    EXPECT_EQ(f[3].dmxValues, QByteArray(512, 9)); // count 0: the same as before
}

TEST(RecordingFile, HostileFilesAreRefusedAsCorrupt) {
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* reason; // part of the message
    };
    // The files break one rule at a time. Channels 0 and 513 lie just outside 1 to 512. Four
    // billion frames must be refused by comparing the count with the file size. Two announced
    // frames with one present leave 30 bytes after the header, enough for two bare 10-byte
    // records, so the size alone does not rule them out. The last two promise 300 pairs, or 1200
    // bytes, with none there, and 512 values with 100 there.
    const Case cases[] = {
        {"empty", QByteArray(), "shorter than"},
        {"header cut", fileWith(0, {}).left(500), "shorter than"},
        {"more frames than bytes", fileWith(4'000'000'000u, {}), "room for at most"},
        {"frame count past the records", fileWith(2, diffRecord(10, {{1, 1}})), "cut short"},
        {"channel 0", fileWith(1, diffRecord(10, {{0, 1}})), "channel 0"},
        {"channel 513", fileWith(1, diffRecord(10, {{513, 1}})), "channel 513"},
        {"pairs past the end", fileWith(1, QByteArrayLiteral("Fram") + u32(1) + u16(300), false),
         "pairs cut short"},
        {"full frame cut",
         fileWith(1, QByteArrayLiteral("Fram") + u32(1) + u16(0xFFFF) + QByteArray(100, 1), false),
         "full frame cut short"},
    };
    for (const auto& c : cases) {
        const auto read = readZazezevuPlaybackFile(c.bytes, {});
        // An assert, because the next lines read the error, which is there only when the read
        // failed.
        ASSERT_FALSE(read.ok()) << c.what;
        EXPECT_TRUE(read.error->message().startsWith("corrupt recording: ")) << c.what;
        EXPECT_TRUE(read.error->message().contains(QLatin1String(c.reason)))
            << c.what << ": " << read.error->message().toStdString();
    }
    // What the format does not check stays accepted: the magic, the markers, the trailer.
    QByteArray odd = fileWith(1, diffRecord(10, {{2, 300}}), false);
    // The replacement has the length of the magic, so the later fields keep their offsets.
    odd.replace(0, 8, "XXXXXXXX");
    const auto read = readZazezevuPlaybackFile(odd, {});
    ASSERT_TRUE(read.ok());
    // Channel 2 is index 1, and frame 0 is the start frame. The value 300 is cut to its low byte:
    // 300 - 256 = 44.
    EXPECT_EQ(quint8(read.recording->frames[1].dmxValues[1]), 300 & 0xFF);
}

TEST(RecordingFile, ByteHelpersOutsideTheirLengths) {
    // A length of 3 is not supported: reading gives 0 and writing gives 3 zero bytes, so a caller
    // gets no error from it.
    EXPECT_EQ(bytesOfLengthToInt(QByteArray(4, 1), 3), 0);
    EXPECT_EQ(intToBytesOfLength(77, 3), QByteArray(3, 0));
    EXPECT_EQ(intToBytesOfLength(0x1'0000'0005, 4), u32(5)); // the low 32 bits
    // Text that fills the field exactly does not grow it by a terminator.
    EXPECT_EQ(stringToBytesOfLength(QString(64, 'a')).size(), 64);
}

TEST(RecordingFile, FrameBuilderCountsChangesAndGoesFullAbove128) {
    ScopedVirtualClock vc;
    PlaybackFileRecording r = PlaybackFileRecording::empty();
    // The counts are taken against the recording's zero state and not against the frame built
    // before. Otherwise 129 after 128 would count as a single change.
    for (auto [changed, full] : {std::pair{0, false}, {128, false}, {129, true}}) {
        QByteArray v(512, 0);
        for (int i = 0; i < changed; ++i)
            v[i] = 1;
        const auto f = r.buildFrameFromDMX(v);
        EXPECT_EQ(f.diffCount, changed);
        EXPECT_EQ(f.isFullFrame, full);
    }
    // A difference frame of 128 pairs is as long as a full frame.
    PlaybackFileRecording one;
    QByteArray v(512, 0);
    for (int i = 0; i < 128; ++i)
        v[i] = 1;
    one.frames = {one.buildFrameFromDMX(v)};
    one.frameCount = 1;
    // 128 pairs of 4 bytes are 512, the size of a full frame's values, so from 129 pairs (516
    // bytes) a full frame is the shorter one.
    EXPECT_EQ(one.toZazezevuPlaybackFile().size(), 612 + 522);
}

TEST(RecordingFileNames, OnlyPlainRecordingNamesPass) {
    for (const char* ok : {"MyShow2.opf", "a_b.opf", "Mar52024Show_2.opf"})
        EXPECT_TRUE(isRecordingFileName(QString::fromLatin1(ok))) << ok;
    // The cases cover path separators, a drive prefix, a second extension, upper case, spaces and
    // letters outside ASCII. The trailing newline matters because in many regular expressions $
    // also matches just before a final newline.
    for (const char* bad : {"", ".opf", "../x.opf", "a/b.opf", "x.OPF", "x.opf.exe", "a b.opf",
                            "C:x.opf", "x\n.opf", "x.opf\n", "é.opf"})
        EXPECT_FALSE(isRecordingFileName(QString::fromUtf8(bad))) << bad;
    // 62 letters and the extension make 66 characters, more than the 64 bytes of the name field.
    EXPECT_FALSE(isRecordingFileName(QString(62, 'a') + ".opf"));
    // A refused name gives an empty path, so callers must check for that before they open a file.
    EXPECT_TRUE(recordingFilePath(QStringLiteral("../x.opf")).isEmpty());

    EXPECT_EQ(recordingStemOf(QStringLiteral("My Show #2!")), QStringLiteral("MyShow2"));
    // When nothing usable is left, a fixed stem takes its place, so the file name has more than an
    // extension.
    EXPECT_EQ(recordingStemOf(QStringLiteral("#!?")), QStringLiteral("Recording"));
    const std::set<QString> taken{QStringLiteral("A.opf"), QStringLiteral("A_2.opf")};
    // The callback gets the full name with its extension. "A.opf" and "A_2.opf" are taken, so the
    // next number, 3, is used.
    EXPECT_EQ(uniqueRecordingFileName(QStringLiteral("A"),
                                      [&](const QString& n) { return taken.count(n) > 0; }),
              QStringLiteral("A_3.opf"));
}

TEST(RecordingFileSave, RefusedNamesWriteNothing) {
    QTemporaryDir dir;
    // The folder is a setting shared by the whole process, so the test puts it back at the end;
    // the temporary directory is deleted when the test returns.
    setRecordingDocumentsFolder(dir.path());
    QString error;
    EXPECT_FALSE(writeRecordingFileAtomically(QStringLiteral("../escape.opf"), "x", &error));
    EXPECT_TRUE(error.contains("refused"));
    // The name points outside the folder, so the check looks there too and not just at the return
    // value.
    EXPECT_FALSE(QFile::exists(dir.filePath("../escape.opf")));
    EXPECT_TRUE(writeRecordingFileAtomically(QStringLiteral("Ok.opf"), "abc", &error));
    QFile f(dir.filePath("Ok.opf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("abc"));
    setRecordingDocumentsFolder({});
}

// A writer killed with SIGKILL at an arbitrary moment leaves the old file or the new one.
TEST(RecordingFileSave, KillNineLeavesTheOldFileOrTheNewOne) {
    QTemporaryDir dir;
    setRecordingDocumentsFolder(dir.path());
    // The two contents differ in length and in their bytes, so a cut file or a mixture matches
    // neither.
    const QByteArray oldBytes(600'000, 'o');
    const QByteArray newBytes(3'000'000, 'n');
    // The delays are spread so that the kill can land before the first write, during one or
    // between two.
    for (int delayUs : {0, 200, 1000, 3000, 8000}) {
        // Written again in each round, because the round before may have left the new content
        // behind.
        ASSERT_TRUE(writeRecordingFileAtomically(QStringLiteral("Kill.opf"), oldBytes));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child writes until it is killed and never leaves this loop, so it cannot go on
            // to run the rest of the test as a second process.
            for (;;)
                writeRecordingFileAtomically(QStringLiteral("Kill.opf"), newBytes);
        }
        usleep(useconds_t(delayUs));
        // SIGKILL cannot be caught, so no handler or destructor in the child gets to tidy up a
        // half-written file.
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so that it cannot replace the file while it is
        // being read, and leaves no zombie process.
        waitpid(child, &status, 0);
        QFile f(dir.filePath("Kill.opf"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray now = f.readAll();
        // Compared inside one boolean, so a failure reports the size and the delay and does not
        // print megabytes of content.
        EXPECT_TRUE(now == oldBytes || now == newBytes)
            << "torn file of " << now.size() << " bytes after " << delayUs << " us";
    }
    setRecordingDocumentsFolder({});
}
