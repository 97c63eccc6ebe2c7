/*
 * Checks how buildShowRecording turns a show into a snapshot of start levels plus timed change
 * frames, and how convertToRecording passes the result on to a file, an uploader and a store. The
 * first scene lands in startValues and initialDelay, so the frame list holds just what comes after
 * it. The conversion tests use fakes and point the documents folder at a temporary directory, then
 * clear it, because that setting outlives a single test.
 */
#include "Models/Data/flat/playback_file_snapshot.h"
#include "Models/Data/kl_exception.h"
#include "Models/Data/model_show_fixtures.h"
#include "Models/Data/recording_readers.h"
#include "Models/Data/show.h"
#include "support/qt_wait.h"

#include <QFile>
#include <QPromise>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kl;
using kltest::fixture;
using kltest::frame;
using kltest::row;

namespace {

// Fixed start time in milliseconds, passed in so that capture times can be compared exactly: a
// frame at kStart + 2000 lies two seconds into the show.
constexpr std::int64_t kStart = 1'700'000'000'000;

// The id is 0, which ends up in the recording's file name. defaultFrameTime is a lower bound on
// the show's length, so 100 does not stretch the rows used here.
ShowData showOf(std::vector<RowPtr> rows, int defaultFrameTime = 100) {
    return ShowData(0, "S", nullptr, std::move(rows), false, 0, defaultFrameTime, 0);
}

std::vector<std::string> names(int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) {
        // Appended rather than "c" + to_string: GCC 12 warns falsely (-Wrestrict) on the latter.
        std::string name = "c";
        name += std::to_string(i);
        out.push_back(std::move(name));
    }
    return out;
}

ChannelUpdates allTo(int n, int value) {
    ChannelUpdates out;
    for (int i = 1; i <= n; ++i)
        out.emplace_back(QStringLiteral("c%1").arg(i), value);
    return out;
}

} // namespace

TEST(ShowRecordingTest, StaticFramesChangeOnlyAtTheirStarts) {
    auto fx = fixture(1, "P", 1, {"Dimmer"});
    auto show = showOf({row(1, fx,
                            {frame(1, "sliders", 1000, {{"dimmer", 100}}),
                             frame(2, "sliders", 1000, {{"dimmer", 200}})})});
    const auto rec = buildShowRecording(show, kStart);
    EXPECT_EQ(rec.startValues[0], 100);
    // The first scene is the snapshot, so its 1000 ms become the delay before the first change and
    // it gets no frame.
    EXPECT_EQ(rec.initialDelay, 1000);
    EXPECT_EQ(rec.initialTime, kStart);
    ASSERT_EQ(rec.frames.size(), 1u);
    EXPECT_EQ(rec.frames[0].differences, (std::vector<RecordingFrameDifference>{{1, 200}}));
    EXPECT_EQ(rec.frames[0].captureTime, kStart + 2000);
    // Its own step, then the turn at the end time adds the previous step once more.
    EXPECT_EQ(rec.frames[0].fileTime, 2000);
    EXPECT_FALSE(rec.frames[0].fullFrame);
    EXPECT_EQ(rec.totalTime, 2000);
    EXPECT_EQ(rec.frameCount, 1);
    EXPECT_TRUE(rec.notes.startsWith("Converted from show - "));
}

TEST(ShowRecordingTest, FadeTurnsEvery13MillisecondsAndInterpolates) {
    auto fx = fixture(1, "P", 1, {"Dimmer"});
    auto show = showOf(
        {row(1, fx,
             {frame(1, "sliders", 1000, {{"dimmer", 0}}), frame(2, "fade", 1000, {{"all", 0}}),
              frame(3, "sliders", 1000, {{"dimmer", 255}})})});
    const auto rec = buildShowRecording(show, kStart);
    // A 1000 ms fade cut into 13 ms turns gives about 77 steps; 50 is a loose floor.
    ASSERT_GT(rec.frames.size(), 50u);
    int last = 0;
    std::int64_t previousCapture = 0;
    for (const auto& f : rec.frames) {
        // The step limit holds up to the fade's end at 2000 ms. The static scene after it holds
        // for 1000 ms, so later frames may be longer.
        if (f.captureTime <= kStart + 2000) {
            EXPECT_LE(f.fileTime, 13);
            if (previousCapture) {
                EXPECT_LE(f.captureTime - previousCapture, 13);
            }
            previousCapture = f.captureTime;
        }
        EXPECT_GE(f.values[0], last);
        last = f.values[0];
    }
    // Halfway through the fade, half way between the two looks.
    const auto mid = std::find_if(rec.frames.begin(), rec.frames.end(),
                                  [](const auto& f) { return f.captureTime >= kStart + 1500; });
    ASSERT_NE(mid, rec.frames.end());
    // One 13 ms turn moves the level by 255 * 13 / 1000, about 3.3, so a tolerance of 4 allows for
    // landing one turn off the exact middle of 127.5.
    EXPECT_NEAR(mid->values[0], 127, 4);
    EXPECT_EQ(rec.frames.back().values[0], 255);
}

TEST(ShowRecordingTest, FullFrameAboveOneHundredTwentyEightChanges) {
    // The two counts sit on either side of the limit: 128 changes are not yet a full frame, 129
    // are. Going from 0 to 7 changes every channel.
    for (int n : {128, 129}) {
        auto fx = fixture(1, "P", 1, names(n));
        auto show = showOf(
            {row(1, fx,
                 {frame(1, "sliders", 100, allTo(n, 0)), frame(2, "sliders", 100, allTo(n, 7))})});
        const auto rec = buildShowRecording(show, kStart);
        ASSERT_EQ(rec.frames.size(), 1u);
        EXPECT_EQ(rec.frames[0].differenceCount, n);
        EXPECT_EQ(rec.frames[0].fullFrame, n > 128) << n;
    }
}

TEST(ShowRecordingTest, RewritingAnEqualValueIsNoChange) {
    auto fx = fixture(1, "P", 1, {"Dimmer"});
    auto show = showOf({row(1, fx,
                            {frame(1, "sliders", 100, {{"dimmer", 50}}),
                             frame(2, "sliders", 100, {{"dimmer", 50}}),
                             frame(3, "sliders", 100, {{"dimmer", 60}})})});
    const auto rec = buildShowRecording(show, kStart);
    // The second scene writes 50 over 50 and leaves no frame; only the 60 at 200 ms does.
    ASSERT_EQ(rec.frames.size(), 1u);
    EXPECT_EQ(rec.frames[0].differences[0].value, 60);
    // The delay still ends at 100 ms, where the second scene starts, although nothing changes
    // there.
    EXPECT_EQ(rec.initialDelay, 100);
}

TEST(ShowRecordingTest, ShowOwnEffectsAreNotRewritten) {
    auto fx = fixture(1, "P", 1, {"Red", "Green", "Blue"});
    auto colourFrame = frame(1, "color", 500, {{"color", 0}, {"brightness", 50}});
    auto show = showOf({row(1, fx, {colourFrame})});
    // The recording needs the colour worked out into red, green and blue levels. This text shows
    // whether that work leaked into the show's own effect.
    const auto before = colourFrame->effect->toString();
    const auto rec = buildShowRecording(show, kStart);
    EXPECT_EQ(colourFrame->effect->toString(), before);
    EXPECT_EQ(rec.startValues[0], 255);
    EXPECT_EQ(rec.startValues[1], 0);
}

TEST(ShowRecordingTest, ZeroLengthsEndAndAnimationStaysInRange) {
    auto fx = fixture(1, "P", 1, {"Dimmer", "Pan"});
    AnimationChannelFunction still;
    still.channelName = "pan";
    still.loopTime = 0;
    still.minValue = 20;
    still.maxValue = 80;
    AnimationChannelFunction moving = still;
    moving.loopTime = 400;
    moving.curve = KLCurves::linear();
    // Zero-length frames stand at both ends, one more has a loop time of 0, and building must
    // still come to an end. With a default frame time of 0, the 1000 ms total comes from the third
    // frame alone.
    auto show = showOf({row(1, fx,
                            {frame(1, "fade", 0, {{"all", 0}}),
                             frame(2, "animation", 0, {{"pan", 0, std::nullopt, still}}),
                             frame(3, "animation", 1000, {{"pan", 0, std::nullopt, moving}}),
                             frame(4, "sliders", 0, {{"dimmer", 9}})})},
                       0);
    const auto rec = buildShowRecording(show, kStart);
    EXPECT_EQ(rec.totalTime, 1000);
    for (const auto& f : rec.frames) {
        EXPECT_GE(f.values[1], 20);
        EXPECT_LE(f.values[1], 80);
    }
    EXPECT_GT(rec.frames.size(), 10u);
}

TEST(ShowRecordingTest, SequencesExpandAndFileNameIsFiltered) {
    auto fx = fixture(1, "P", 1, {"Dimmer"});
    auto seq =
        Effect::make(1, "Seq", "sequence", ChannelUpdates{}, 200, std::nullopt,
                     std::vector<EffectPtr>{
                         Effect::make(2, "a", "sliders", ChannelUpdates{{"dimmer", 10}}, 100, 0),
                         Effect::make(3, "b", "sliders", ChannelUpdates{{"dimmer", 20}}, 100, 1)});
    auto seqFrame = std::make_shared<TimelineFrameData>(1, "Seq", seq, false, 0, 200);
    ShowData show(0, "My Show #2", nullptr, {row(1, fx, {seqFrame})}, false, 0, 100, 0);
    const auto rec = buildShowRecording(show, kStart);
    EXPECT_EQ(rec.fileName, "MyShow2_0.opf");
    // Names that reduce to nothing, or to the same letters, still give each show its own file.
    struct Case {
        const char* name;
        int id;
        const char* file;
    };
    // Spaces, signs and accented letters are dropped, so "My Show #2" and "My-Show 2" both become
    // MyShow2 and only the id tells them apart. "Fête" loses its ê, and "###", left with nothing,
    // falls back to show.
    for (auto c :
         {Case{"My Show #2", 7, "MyShow2_7.opf"}, Case{"My-Show 2", 8, "MyShow2_8.opf"},
          Case{"###", 9, "show_9.opf"}, Case{"", 3, "show_3.opf"}, Case{"Fête", 4, "Fte_4.opf"}})
        EXPECT_EQ(recordingFileName(c.name, c.id), c.file) << c.name;
    // The sequence's first child supplies the start level and its second the last change, as two
    // scenes in a row would.
    EXPECT_EQ(rec.startValues[0], 10);
    ASSERT_FALSE(rec.frames.empty());
    EXPECT_EQ(rec.frames.back().values[0], 20);
}

namespace {

struct FakeEncoder : RecordingFileEncoder {
    QByteArray encode(const ShowRecording& r) const override {
        return QByteArray("REC:") + r.fileName.toUtf8();
    }
};
struct FakeUploader : PlaybackFileUploader {
    std::vector<QString> uploaded;
    void uploadPlaybackFile(const QString& path, const QString& name) override {
        uploaded.push_back(path + "|" + name);
    }
};
// Records the snapshot before it succeeds or fails, and answers with a future that is already
// finished.
struct FakeStore : PlaybackFileStore {
    std::vector<PlaybackFileSnapshot> stored;
    bool fail = false;
    QFuture<int> upsertUserWrite(const PlaybackFileSnapshot& s) override {
        stored.push_back(s);
        QPromise<int> p;
        p.start();
        if (fail)
            p.setException(std::make_exception_ptr(std::runtime_error("disk full")));
        else
            p.addResult(11);
        // Needed after a result and after an exception alike: a QPromise destroyed before finish()
        // cancels its future.
        p.finish();
        return p.future();
    }
};

} // namespace

TEST(ShowRecordingTest, ConvertToRecordingWritesUploadsAndStores) {
    QTemporaryDir dir;
    setRecordingDocumentsFolder(dir.path());
    auto fx = fixture(1, "P", 1, {"Dimmer"});
    auto show = showOf({row(
        1, fx,
        {frame(1, "sliders", 500, {{"dimmer", 100}}), frame(2, "sliders", 500, {{"dimmer", 0}})})});
    show.name = "Intro";
    FakeEncoder encoder;
    FakeUploader uploader;
    FakeStore store;
    auto result = convertToRecording(show, encoder, uploader, store);
    ASSERT_TRUE(kltest::waitFor([&] { return result.isFinished(); }));
    EXPECT_EQ(result.result(), "Intro_0.opf");
    QFile file(dir.path() + "/Intro_0.opf");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("REC:Intro_0.opf"));
    ASSERT_EQ(uploader.uploaded.size(), 1u);
    EXPECT_EQ(uploader.uploaded[0], dir.path() + "/Intro_0.opf|Intro_0.opf");
    ASSERT_EQ(store.stored.size(), 1u);
    EXPECT_EQ(store.stored[0].localId, 0);
    EXPECT_EQ(store.stored[0].name, "Intro");
    EXPECT_EQ(store.stored[0].recordingLength, 1000);
    EXPECT_EQ(store.stored[0].frameCount, 1);

    store.fail = true;
    auto failed = convertToRecording(show, encoder, uploader, store);
    ASSERT_TRUE(kltest::waitFor([&] { return failed.isFinished(); }));
    // waitForFinished() rethrows what the future holds, so the store's error has to reach the
    // conversion's own future with its type intact.
    EXPECT_THROW(failed.waitForFinished(), std::runtime_error);
    setRecordingDocumentsFolder(QString());
}

TEST(ShowRecordingTest, WriteDataToFileRefusesPathsOutsideTheFolder) {
    QTemporaryDir dir;
    setRecordingDocumentsFolder(dir.path());
    // A step up, a subfolder, an empty name and a backslash path are refused, and the refusal
    // arrives through the future, not as an exception from the call.
    for (const char* bad : {"../x.opf", "a/b.opf", "", "..\\x.opf"}) {
        auto f = writeDataToFile("x", QString::fromUtf8(bad));
        ASSERT_TRUE(kltest::waitFor([&] { return f.isFinished(); }));
        EXPECT_THROW(f.waitForFinished(), KLException) << bad;
    }
    auto ok = writeDataToFile("abc", "fine.opf");
    ASSERT_TRUE(kltest::waitFor([&] { return ok.isFinished(); }));
    EXPECT_EQ(ok.result(), dir.path() + "/fine.opf");
    setRecordingDocumentsFolder(QString());
}
