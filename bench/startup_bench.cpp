// Time from starting kelvora to its first frame on screen, and its resident memory then.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

static void BM_StartupToFirstFrame(benchmark::State& state) {
    double rssKb = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString trace = dir.filePath("trace.txt");
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_QUICK_BACKEND", "software");
        env.insert("KELVORA_HOST_TRACE", trace);
        env.insert("KELVORA_PREFERENCES", dir.filePath("prefs.ini"));
        env.insert("KELVORA_CLOSE_AFTER_FIRST_FRAME", "1");
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(KELVORA_BIN, {});
        double firstFrameMs = -1;
        while (t.elapsed() < 20000) {
            QFile f(trace);
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray text = f.readAll();
                if (text.contains("shown\n")) {
                    firstFrameMs = t.nsecsElapsed() / 1e6;
                    const int at = text.indexOf("rss_kb ");
                    if (at >= 0) rssKb = text.mid(at + 7).split('\n').first().toDouble();
                    break;
                }
            }
            QThread::usleep(200);
        }
        p.waitForFinished(20000);
        if (firstFrameMs < 0) {
            state.SkipWithError("no first frame");
            break;
        }
        state.SetIterationTime(firstFrameMs / 1000.0);
    }
    state.counters["rss_MB"] = rssKb / 1024.0;
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
