// kavandb-sunucu through Perl's DBD::Sybase (Debian's libdbd-sybase-perl, over FreeTDS's
// CT-Library): tests/sunucu/perl/dbd_sybase.pl is a table of cases against a server of its own,
// one line per case. scripts/setup installs the module; without it the test is skipped, and
// fails under CI.
#include "ServerProcess.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(DbdSybase, ScriptPasses) {
    const QString perl = QStandardPaths::findExecutable(QStringLiteral("perl"));
    QString missing;
    if (perl.isEmpty()) {
        missing = QStringLiteral("perl yok");
    } else {
        QProcess probe;
        probe.start(perl, {QStringLiteral("-MDBD::Sybase"), QStringLiteral("-e1")});
        if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
            missing = QStringLiteral("DBD::Sybase kurulu değil (libdbd-sybase-perl; scripts/setup kurar)");
    }
    if (!missing.isEmpty()) {
        if (qEnvironmentVariable("CI") == u"true") GTEST_FAIL() << missing.toStdString();
        GTEST_SKIP() << missing.toStdString();
    }
    sunucu_test::ServerProcess server;
    ASSERT_TRUE(server.started()) << server.log().toStdString();
    QTemporaryDir dir;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KAVAN_PORT"), QString::number(server.port()));
    env.insert(QStringLiteral("KAVAN_SIFRE"), sunucu_test::kPassword);
    // CT-Library takes its protocol version from here; no freetds.conf of the machine counts.
    env.insert(QStringLiteral("TDSVER"), QStringLiteral("7.4"));
    env.insert(QStringLiteral("FREETDSCONF"), dir.filePath(QStringLiteral("yok.conf")));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(perl, {QStringLiteral(KAVAN_PERL_DIR "/dbd_sybase.pl")});
    ASSERT_TRUE(p.waitForStarted(10000));
    if (!p.waitForFinished(120000)) p.kill();
    const QString out = QString::fromUtf8(p.readAll());
    EXPECT_TRUE(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        << out.toStdString() << "\n--- sunucu günlüğü ---\n"
        << server.log().toStdString();
}

}  // namespace
