// The migration survives kill -9 at every step: a child process runs it, is killed while it
// stands at a step, and is started again; in the end the database is the one a clean run
// gives, with no duplicate, and the older files are untouched.
#include "Controllers/Database/legacy/legacy_set.h"
#include "Controllers/Database/sql/db_test_support.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kltest;

namespace {

// Runs the child; with a stop step, waits until it stands there and kills it (SIGKILL).
QString runChild(const QString& folder, const QString& db, int stopAt) {
    QProcess p;
    p.setProgram(QStringLiteral(KL_MIGRATION_CHILD));
    p.setArguments({folder, db, QString::number(stopAt)});
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start();
    EXPECT_TRUE(p.waitForStarted(10000));
    QString out;
    const QString mark =
        stopAt == 100 ? QStringLiteral("DONE") : QStringLiteral("STEP %1").arg(stopAt);
    if (stopAt >= 0) {
        // Waiting for a line of the child, not for time to pass: the child stops there.
        while (!out.contains(mark) && p.state() == QProcess::Running)
            if (p.waitForReadyRead(30000)) out += QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(out.contains(mark)) << out.toStdString();
        p.kill();
        p.waitForFinished(10000);
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
        return out;
    }
    EXPECT_TRUE(p.waitForFinished(60000));
    out += QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    return out;
}

// Every table's rows without the columns that a run fills from the clock or at random.
QString dump(const QString& path) {
    RawDb raw(path);
    QStringList out;
    for (const auto& t : raw.rows(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'drift_%' "
             "ORDER BY name"))) {
        QStringList cols;
        for (const auto& c : raw.rows(QStringLiteral("PRAGMA table_info(\"%1\")").arg(t[0]))) {
            const QString& name = c[1];
            if (name.endsWith(QLatin1String("_on")) || name.endsWith(QLatin1String("_at")) ||
                name == QLatin1String("client_uuid"))
                continue;
            cols << QStringLiteral("\"%1\"").arg(name);
        }
        out << t[0];
        for (const auto& row : raw.rows(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY 1")
                                            .arg(cols.join(QLatin1Char(',')), t[0])))
            out << QStringList(row.begin(), row.end()).join(QLatin1Char('|'));
    }
    // The outbox payloads carry the clock's times too.
    static const QRegularExpression time(QStringLiteral("\\d{4}-\\d\\d-\\d\\dT[0-9:.]+Z?"));
    return out.join(QLatin1Char('\n')).replace(time, QStringLiteral("<time>"));
}

} // namespace

TEST(MigrationKill, KilledAtEveryStepThenRestartedGivesTheSameDatabase) {
    QTemporaryDir home;
    LegacySet set(home.path());
    buildFullSet(set);
    set.write();
    const QByteArray files = LegacySet::digest(home.path());

    QTemporaryDir clean;
    const QString reference = clean.filePath(QStringLiteral("kelvora.db"));
    EXPECT_TRUE(
        runChild(home.path(), reference, -1).contains(QStringLiteral("DONE imported_offline")));
    const QString expected = dump(reference);
    ASSERT_TRUE(expected.contains(QStringLiteral("hive_migrated")));

    QTemporaryDir work;
    const QString db = work.filePath(QStringLiteral("kelvora.db"));
    for (int step = 0; step <= 19; ++step) {
        SCOPED_TRACE(step);
        runChild(home.path(), db, step);
        // Nothing of a killed run is kept, the flag least of all.
        EXPECT_FALSE(dump(db).contains(QStringLiteral("hive_migrated")));
    }
    // Killed after its commit: the run is complete, and the next start does nothing.
    runChild(home.path(), db, 100);
    EXPECT_EQ(dump(db), expected);
    EXPECT_TRUE(runChild(home.path(), db, -1).contains(QStringLiteral("DONE already_migrated")));
    EXPECT_EQ(dump(db), expected);
    EXPECT_EQ(LegacySet::digest(home.path()), files);
}
