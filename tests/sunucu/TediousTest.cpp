// kavandb-sunucu through npm's tedious: each script in tests/sunucu/tedious is a table of
// cases against a server of its own, and prints one line per case. scripts/setup installs
// Node.js and the locked tedious version (npm ci); without them the tests are skipped.
#include "ServerProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using sunucu_test::ServerProcess;

namespace {

class Tedious : public testing::TestWithParam<const char*> {};

TEST_P(Tedious, ScriptPasses) {
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QDir folder(QStringLiteral(KAVAN_TEDIOUS_DIR));
    QString missing;
    if (node.isEmpty())
        missing = QStringLiteral("node yok (scripts/setup kurar)");
    else if (!QFileInfo::exists(folder.filePath(QStringLiteral("node_modules/tedious/package.json"))))
        missing = QStringLiteral("tedious kurulu değil (scripts/setup, %1 içinde npm ci)").arg(folder.path());
    // Under CI the machine was set up to have the client: its absence is a failure, not a skip.
    if (!missing.isEmpty()) {
        if (qEnvironmentVariable("CI") == u"true") GTEST_FAIL() << missing.toStdString();
        GTEST_SKIP() << missing.toStdString();
    }
    ServerProcess server;
    ASSERT_TRUE(server.started()) << server.log().toStdString();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KAVAN_PORT"), QString::number(server.port()));
    env.insert(QStringLiteral("KAVAN_SIFRE"), sunucu_test::kPassword);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(folder.path());
    p.start(node, {folder.filePath(QString::fromLatin1(GetParam()))});
    ASSERT_TRUE(p.waitForStarted(10000));
    if (!p.waitForFinished(120000)) p.kill();
    const QString out = QString::fromUtf8(p.readAll());
    EXPECT_TRUE(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        << out.toStdString() << "\n--- sunucu günlüğü ---\n"
        << server.log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Betikler, Tedious,
                         testing::Values("parametreler.js", "zaman.js", "islemler.js", "yoksay.js", "satirsayilari.js",
                                         "yordamlar.js", "buyuk.js", "sifirla.js", "satirlar.js",
                                         "iptal.js"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
