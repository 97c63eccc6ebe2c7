// The firmware catalogue and cache against the local cloud over loopback HTTP.
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Network/ota/zazezevu_ota_controller.h"
#include "Models/Data/artnet/profiles/dravo_profile.h"
#include "Models/Data/artnet/profiles/pellix_profile.h"
#include "Models/Data/artnet/profiles/tessik_profile.h"
#include "support/local_cloud.h"
#include "support/qt_wait.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kl;

namespace {

// Exercises the firmware controllers against a local HTTP cloud, with a fresh temporary directory
// per test that holds both the preferences and the image cache. A typical test publishes a
// catalogue through setCatalogue, runs check with the version a node claims to have, then looks at
// the returned flag, the stored preferences and the cached file. Those three are checked
// separately because a version can be offered although its image was refused. The Dravo cases work
// from a preference alone, and the URL test needs neither the cloud nor the fixture.
class FirmwareCatalogueTest : public kltest::LocalCloudTest {
protected:
    void SetUp() override {
        kltest::LocalCloudTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        setPreferencesPath(dir.filePath("prefs.ini"));
        env.supportDir = dir.filePath("support");
        env.baseUrl = cloud().firmwareUrl();
        // No asset is ever found in this environment, so an image that loads here can only have
        // come from the download cache.
        env.readAsset = [](const QString&) { return std::optional<QByteArray>(); };
    }
    // Waits up to ten seconds for the check to end. On a timeout it records a failure and returns
    // false without calling result(), which would block on an unfinished future.
    bool check(ZazezevuOtaController& c, int major, int minor) {
        auto f = c.checkForNewFirmwareVersion(major, minor);
        EXPECT_TRUE(kltest::waitFor([&] { return f.isFinished(); }, 10000));
        return f.isFinished() && f.result();
    }
    // Takes the text of a JSON array and wraps it in the object the admin endpoint expects. A
    // failed ASSERT_EQ leaves only this helper: the test body carries on with the failure
    // recorded.
    void setCatalogue(const QByteArray& entries) {
        ASSERT_EQ(
            cloud().admin("POST", "/__admin/firmware", "{\"entries\":" + entries + "}").status,
            200);
    }
    QTemporaryDir dir;
    FirmwareEnvironment env;
};

} // namespace

TEST_F(FirmwareCatalogueTest, ANewerVersionIsStoredAndItsCheckedImageCached) {
    const QByteArray image = QByteArray("\x01\x02\x03\x04\x05", 5);
    // The catalogue entry below names no checksum, so the expected value is computed here, over
    // all five bytes and not just the two whole words.
    const QString md5 = QCryptographicHash::hash(image, QCryptographicHash::Md5).toHex();
    setCatalogue(R"([{"family":"tessik","version":"2.0","id":17,"imageBase64":")" +
                 image.toBase64() + R"("}])");
    TessikOtaController c(env);
    // When the future finishes, the preferences and the cached file must already be in place; the
    // lines below read them without further waiting.
    EXPECT_TRUE(check(c, 1, 0));
    EXPECT_EQ(preferences().value("tessik-firmware-version").toString(), "2.0");
    EXPECT_EQ(preferences().value("tessik-firmware-id").toInt(), 17);
    EXPECT_EQ(preferences().value("tessik-firmware-checksum").toString(), md5);
    const QString path = c.getFirmwarePath(17);
    EXPECT_TRUE(path.endsWith("/tessik/17.bin"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), image);
    EXPECT_FALSE(check(c, 2, 0)); // the node has it
    ASSERT_TRUE(c.loadBin());
    EXPECT_EQ(c.image->size(), 2u); // a trailing odd byte is not part of the image
    EXPECT_FALSE(c.skipChecksum);

    // Another controller of the family sees the version through the preference.
    TessikOtaController other(env);
    EXPECT_EQ(other.latestKnownVersion(), (FirmwareVersion{2, 0}));
}

TEST_F(FirmwareCatalogueTest, ACorruptedDownloadIsRefusedAndNothingElseIsFlashed) {
    // The checksum has the right form but does not belong to the served image, so the entry is
    // accepted and the refusal comes only after the download.
    setCatalogue(
        R"([{"family":"pellix","version":"1.9","id":19,"checksum":"00112233445566778899aabbccddeeff"}])");
    PellixOtaController c(env);
    EXPECT_TRUE(check(c, 1, 2));                        // 1.9 is offered...
    EXPECT_FALSE(QFile::exists(c.getFirmwarePath(19))); // ...but its image was not stored
    EXPECT_TRUE(c.lastError().contains("checksum mismatch"));
    EXPECT_FALSE(c.loadBin()); // no silent fall-back to the built-in image
    EXPECT_TRUE(c.lastError().contains("not downloaded"));
    EXPECT_FALSE(c.image);

    // Once the catalogue serves the right image, the next check fetches it.
    setCatalogue(R"([{"family":"pellix","version":"1.9","id":19}])");
    // The same controller is asked again about the same id. The failed attempt must not count as
    // done, or the image would stay missing.
    EXPECT_TRUE(check(c, 1, 2));
    EXPECT_TRUE(QFile::exists(c.getFirmwarePath(19)));
    // Path layouts differ by family: a folder for tessik (tessik/17.bin), a file name prefix here.
    EXPECT_TRUE(c.getFirmwarePath(19).endsWith("/pellix_19.bin"));
}

TEST_F(FirmwareCatalogueTest, AnEntryWithoutAValidSha256OrAWrongOneIsRefused) {
    const QByteArray image("\x01\x02\x03\x04", 4);
    // No SHA-256 in the entry: refused before anything is stored.
    for (const char* sha :
         {"", "12345", "not-hex-not-hex-not-hex-not-hex-not-hex-not-hex-not-hex-0000000"}) {
        SCOPED_TRACE(sha);
        setCatalogue(R"([{"family":"tessik","version":"2.0","id":17,"imageBase64":")" +
                     image.toBase64() + R"(","sha256":")" + sha + R"("}])");
        // A new controller for each case keeps a version held in memory from reaching the next
        // one. The preferences are shared by the rounds, so a value written by an earlier case
        // would show up too.
        TessikOtaController c(env);
        EXPECT_FALSE(check(c, 1, 0));
        EXPECT_FALSE(preferences().contains("tessik-firmware-version"));
        EXPECT_FALSE(QFile::exists(c.getFirmwarePath(17)));
    }
    // A well-formed SHA-256 that the image does not have: the download is not stored.
    setCatalogue(R"([{"family":"tessik","version":"2.0","id":17,"imageBase64":")" +
                 image.toBase64() + R"(","sha256":")" + QByteArray(64, 'a') + R"("}])");
    TessikOtaController c(env);
    // The result is not asserted: this case is about the file and the error text. The 64 digits
    // pass as a well-formed digest, so the refusal has to come from comparing the image.
    check(c, 1, 0);
    EXPECT_FALSE(QFile::exists(c.getFirmwarePath(17)));
    EXPECT_TRUE(c.lastError().contains("SHA-256 mismatch"));
}

TEST_F(FirmwareCatalogueTest, AChecksumWithATrailingLineBreakIsRefused) {
    const QByteArray image("\x01\x02\x03\x04", 4);
    const QByteArray md5 = QCryptographicHash::hash(image, QCryptographicHash::Md5).toHex();
    // Inside the raw string the \n is a backslash and a letter, which the JSON parser turns into a
    // real line feed. The 32 digits before it do match the image, so that one extra character is
    // the only reason to refuse.
    setCatalogue(R"([{"family":"tessik","version":"2.0","id":17,"imageBase64":")" +
                 image.toBase64() + R"(","checksum":")" + md5 + R"(\n"}])");
    TessikOtaController c(env);
    EXPECT_FALSE(check(c, 1, 0));
    EXPECT_FALSE(preferences().contains("tessik-firmware-checksum"));
    EXPECT_FALSE(QFile::exists(c.getFirmwarePath(17)));
}

TEST_F(FirmwareCatalogueTest, VersionsCompareAsIntegers) {
    // Read as decimals or as text, 1.12 would come before 1.5. Compared part by part, 12 is
    // greater than 5.
    setCatalogue(
        R"([{"family":"tessik","version":"1.12","id":112},{"family":"tessik","version":"1.5","id":105}])");
    TessikOtaController c(env);
    EXPECT_TRUE(check(c, 1, 5)); // 1.12 is newer than 1.5
    EXPECT_FALSE(check(c, 1, 12));
    EXPECT_EQ(c.version, (FirmwareVersion{1, 12}));

    struct Case {
        const char* newest; // "" : no preference
        int major, minor;
        bool offered;
    };
    // With 4.5 stored, a node at 4.12 gets no offer, since 5 is less than 12. Without a preference
    // 4.9 is offered an update and 5.0 is not, so the version assumed then lies above 4.9 and no
    // higher than 5.0.
    for (const Case k : {Case{"4.5", 4, 12, false}, Case{"4.5", 4, 3, true},
                         Case{"4.12", 4, 5, true}, Case{"", 4, 9, true}, Case{"", 5, 0, false}}) {
        if (*k.newest)
            preferences().setValue("dravo-firmware-newest-version", k.newest);
        else
            preferences().remove("dravo-firmware-newest-version");
        EXPECT_EQ(checkForNewDravoFirmwareVerison(k.major, k.minor), k.offered)
            << k.newest << " vs " << k.major << "." << k.minor;
    }
}

TEST_F(FirmwareCatalogueTest, OfflineAnswersFromTheHeldVersionAndServerErrorsAreSurvived) {
    FirmwareEnvironment offline = env;
    offline.baseUrl = "http://127.0.0.1:1"; // nothing listens
    // The temporary controller lives until the whole expression ends, which is after check has
    // waited for its future.
    EXPECT_FALSE(check(*std::make_unique<TessikOtaController>(offline), 1, 0));
    // Nothing was downloaded for this family either, yet 1.1 is offered an update: the controller
    // starts out with a newer version of its own.
    EXPECT_TRUE(check(*std::make_unique<PellixOtaController>(offline), 1, 1));
    ASSERT_TRUE(cloud().failNext("/api/firmware", 500));
    EXPECT_FALSE(check(*std::make_unique<TessikOtaController>(env), 1, 0));
    QuindleOtaController q(offline);
    EXPECT_FALSE(q.loadBin()); // nothing downloaded, nothing bundled
    // Dravo has no controller of this kind, so callers must be ready for an empty result.
    EXPECT_FALSE(otaControllerForProfile(DravoProfile::instance()));
    EXPECT_TRUE(otaControllerForProfile(TessikProfile::instance()));
}

TEST(FirmwareHttp, PlainHttpOnlyToLoopback) {
    struct Case {
        const char* url;
        bool allowed;
    };
    // Plain http depends on the host, by number or by name, and a private network address counts
    // as remote. Other schemes are refused even towards loopback.
    for (const Case c :
         {Case{"https://api.kelvora.app/api/firmware/tessik", true},
          Case{"http://127.0.0.1:8080/api", true}, Case{"http://localhost/api", true},
          Case{"http://api.kelvora.app/api", false}, Case{"http://10.0.0.5/api", false},
          Case{"ftp://127.0.0.1/x", false}, Case{"file:///etc/passwd", false}})
        EXPECT_EQ(firmwareUrlAllowed(QUrl(c.url)), c.allowed) << c.url;
}
