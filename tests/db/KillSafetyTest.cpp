// A loader killed with SIGKILL in the middle of its work must leave a database that opens
// and holds every row it had reported as stored.
#include "tests/support/DbFixture.h"

#include <QProcess>
#include <QSet>
#include <csignal>
#include <sys/types.h>

using namespace dbtest;

TEST_F(DbTest, KilledLoaderLosesNoReportedRow) {
    run(
        QStringLiteral("CREATE TABLE Y (KODU varchar(10) NOT NULL, ADI varchar(40) NULL, "
                       "CONSTRAINT PK_Y PRIMARY KEY (KODU))"));
    conn.close();

    QProcess loader;
    loader.start(QStringLiteral(DB_KILL_HELPER), {tool.path(), QStringLiteral("DbTest")});
    ASSERT_TRUE(loader.waitForStarted());
    QByteArray reported;
    while (reported.count('\n') < 300 && loader.state() == QProcess::Running) {
        loader.waitForReadyRead(10000);
        reported += loader.readAllStandardOutput();
    }
    ASSERT_EQ(loader.state(), QProcess::Running) << loader.readAllStandardError().toStdString();
    ::kill(pid_t(loader.processId()), SIGKILL);
    loader.waitForFinished(10000);
    reported += loader.readAllStandardOutput();

    QSet<QString> stored;
    for (const auto& row : rows(QStringLiteral("SELECT KODU FROM Y"))) stored.insert(row[0].toString());
    int checked = 0;
    for (const QByteArray& line : reported.split('\n')) {
        if (line.isEmpty()) continue;
        EXPECT_TRUE(stored.contains(QString::fromLatin1(line))) << line.constData();
        ++checked;
    }
    EXPECT_GE(checked, 300);
    EXPECT_GE(stored.size(), checked);
    // The database still takes writes after the crash.
    run(QStringLiteral("INSERT INTO Y (KODU) VALUES ('SON')"));
}
