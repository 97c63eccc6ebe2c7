// kelvora as a process: window geometry at several DPIs, plugin order, shown only after the
// first frame, and the exit codes.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {
struct HostRun {
    int exitCode = -1;
    QStringList trace;
    QString stderrText;
};

HostRun runKelvora(const QString& program, const QString& dpi, bool closeAfterFirstFrame = true) {
    QTemporaryDir dir;
    const QString tracePath = dir.filePath("trace.txt");
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_QUICK_BACKEND", "software");
    env.insert("KELVORA_HOST_TRACE", tracePath);
    env.insert("KELVORA_DPI", dpi);
    env.insert("KELVORA_PREFERENCES", dir.filePath("prefs.ini"));
    env.insert("HOME", dir.path());
    if (closeAfterFirstFrame) env.insert("KELVORA_CLOSE_AFTER_FIRST_FRAME", "1");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(program, {"--some-arg"});
    HostRun r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.stderrText = QString::fromLocal8Bit(p.readAllStandardError());
    QFile f(tracePath);
    if (f.open(QIODevice::ReadOnly | QIODevice::Text))
        r.trace = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    return r;
}
} // namespace

TEST(HostProcess, GeometryPluginsFirstFrameAndCleanExit) {
    struct Case {
        const char* dpi;
        const char* create;
    } cases[] = {{"96", "create dpi=96 x=10 y=10 w=1280 h=720"},
                 {"120", "create dpi=120 x=12 y=12 w=1600 h=900"},
                 {"144", "create dpi=144 x=15 y=15 w=1920 h=1080"}};
    for (const auto& c : cases) {
        const HostRun r = runKelvora(KELVORA_BIN, c.dpi);
        ASSERT_EQ(r.exitCode, 0) << c.dpi << " " << r.stderrText.toStdString();
        ASSERT_GE(r.trace.size(), 5) << r.trace.join("|").toStdString();
        EXPECT_EQ(r.trace[0], c.create);
        EXPECT_EQ(r.trace[1],
                  "plugins cloud_firestore,connectivity,file_selector,firebase_auth,firebase_core,"
                  "firebase_storage,midi,permission_handler,bluetooth_le,url_launcher");
        EXPECT_EQ(r.trace[2], "shown");
        EXPECT_TRUE(r.trace[3].startsWith("rss_kb "));
        EXPECT_EQ(r.trace[4], "destroyed");
        EXPECT_EQ(r.trace.last(), "exit 0");
    }
}

TEST(HostProcess, MissingApplicationLibraryExitsWithOneAndNoWindow) {
    QTemporaryDir dir;
    const QString exe = dir.filePath("kelvora");
    ASSERT_TRUE(QFile::copy(KELVORA_BIN, exe));
    QFile::setPermissions(exe, QFile::permissions(KELVORA_BIN));
    ASSERT_TRUE(
        QFile::copy(KELVORA_ENGINE_LIB, dir.filePath(QFileInfo(KELVORA_ENGINE_LIB).fileName())));
    QDir(dir.path()).mkdir("data");
    const HostRun r = runKelvora(exe, "96");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.trace.contains("engine-failed")) << r.trace.join("|").toStdString();
    EXPECT_FALSE(r.trace.contains("shown"));
    EXPECT_TRUE(r.stderrText.contains("kelvora:")) << r.stderrText.toStdString();
}
