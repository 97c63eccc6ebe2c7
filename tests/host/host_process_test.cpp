// kelvora as a process: window geometry at several DPIs, plugin order, shown only after the
// first frame, the exit codes, and the end when the X server goes away.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {
// What every run shares: a home, preferences and a trace file of its own in dir.
QProcessEnvironment kelvoraEnv(const QTemporaryDir& dir, const QString& tracePath,
                               const QString& platform) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", platform);
    env.insert("QT_QUICK_BACKEND", "software");
    env.insert("KELVORA_HOST_TRACE", tracePath);
    env.insert("KELVORA_PREFERENCES", dir.filePath("prefs.ini"));
    env.insert("HOME", dir.path());
    return env;
}

QStringList readTrace(const QString& tracePath) {
    QFile f(tracePath);
    return f.open(QIODevice::ReadOnly | QIODevice::Text)
               ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
               : QStringList();
}

struct HostRun {
    int exitCode = -1;
    QStringList trace;
    QString stderrText;
};

HostRun runKelvora(const QString& program, const QString& dpi, bool closeAfterFirstFrame = true) {
    QTemporaryDir dir;
    const QString tracePath = dir.filePath("trace.txt");
    QProcess p;
    auto env = kelvoraEnv(dir, tracePath, "offscreen");
    env.insert("KELVORA_DPI", dpi);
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
    r.trace = readTrace(tracePath);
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

// Qt ends the process with exit(1) when the X server goes away under a running window; the
// application's objects must then be left to the process end, not torn down by static
// destructors under a window system that is gone (that crashed).
TEST(HostProcess, TheXServerGoingAwayEndsItWithoutACrash) {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "no Xvfb";
    QTemporaryDir dir;
    QProcess xvfb;
    // -displayfd: the server picks a free display and writes its number to standard output.
    xvfb.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x800x24"});
    ASSERT_TRUE(xvfb.waitForStarted(10000));
    QString display;
    for (int i = 0; i < 100 && display.isEmpty(); ++i) {
        xvfb.waitForReadyRead(100);
        display = QString::fromLatin1(xvfb.readAllStandardOutput()).trimmed();
    }
    ASSERT_FALSE(display.isEmpty()) << "Xvfb gave no display";

    const QString tracePath = dir.filePath("trace.txt");
    QProcess app;
    auto env = kelvoraEnv(dir, tracePath, "xcb");
    env.insert("DISPLAY", ":" + display);
    env.remove("XAUTHORITY");
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(dir.path());
    app.start(KELVORA_BIN, {});
    ASSERT_TRUE(app.waitForStarted(10000));
    auto shown = [&] {
        QFile f(tracePath);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("shown");
    };
    for (int i = 0; i < 300 && !shown() && app.state() == QProcess::Running; ++i)
        app.waitForFinished(100);
    ASSERT_TRUE(shown()) << app.readAllStandardError().toStdString();
    // Past the first frame the logo plays and the sign-in page opens; then the X server goes.
    app.waitForFinished(12000);
    ASSERT_EQ(app.state(), QProcess::Running);
    xvfb.terminate();
    ASSERT_TRUE(xvfb.waitForFinished(10000));
    if (!app.waitForFinished(30000)) {
        app.kill();
        app.waitForFinished();
        FAIL() << "kelvora went on without its X server";
    }
    const QString err = QString::fromLocal8Bit(app.readAllStandardError());
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(app.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("X11 connection broke")) << err.toStdString();
}

// A stop signal closes the window as the user would: the application's exit steps run and
// the process ends with 0.
TEST(HostProcess, ATermSignalClosesTheWindowAndExitsCleanly) {
    QTemporaryDir dir;
    const QString tracePath = dir.filePath("trace.txt");
    QProcess app;
    auto env = kelvoraEnv(dir, tracePath, "offscreen");
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(dir.path());
    app.start(KELVORA_BIN, {});
    ASSERT_TRUE(app.waitForStarted(10000));
    auto trace = [&] { return readTrace(tracePath); };
    for (int i = 0; i < 300 && !trace().contains("shown") && app.state() == QProcess::Running; ++i)
        app.waitForFinished(100);
    ASSERT_TRUE(trace().contains("shown"));
    app.terminate(); // SIGTERM
    if (!app.waitForFinished(30000)) {
        app.kill();
        app.waitForFinished();
        FAIL() << "kelvora did not end on SIGTERM";
    }
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
    const QStringList t = trace();
    EXPECT_TRUE(t.contains("close-requested")) << t.join("|").toStdString();
    EXPECT_TRUE(t.contains("destroyed")) << t.join("|").toStdString();
    EXPECT_EQ(t.last(), "exit 0");
}
