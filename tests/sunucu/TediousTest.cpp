// kavandb-sunucu through npm's tedious: each script in tests/sunucu/tedious is a table of
// cases against a server of its own, and prints one line per case. scripts/setup installs
// Node.js and the locked tedious version (npm ci); without them the tests are skipped.
#include "ServerProcess.h"

#include "embedded/Engine.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using sunucu_test::ServerProcess;

namespace {

// What is missing for the scripts to run, in Turkish; empty when node and tedious are there.
QString missingTedious() {
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
        return QStringLiteral("node yok (scripts/setup kurar)");
    const QDir folder(QStringLiteral(KAVAN_TEDIOUS_DIR));
    if (!QFileInfo::exists(folder.filePath(QStringLiteral("node_modules/tedious/package.json"))))
        return QStringLiteral("tedious kurulu değil (scripts/setup, %1 içinde npm ci)").arg(folder.path());
    return {};
}

// Under CI the machine was set up to have the client: its absence is a failure, not a skip.
#define KAVAN_NEED_TEDIOUS()                                                                     \
    do {                                                                                         \
        const QString missing = missingTedious();                                                \
        if (missing.isEmpty()) break;                                                            \
        if (qEnvironmentVariable("CI") == u"true") GTEST_FAIL() << missing.toStdString();        \
        GTEST_SKIP() << missing.toStdString();                                                   \
    } while (false)

// Runs a script of tests/sunucu/tedious against the server: its exit code (-1 when it did not
// end normally) and, in out, what it printed.
int runScript(ServerProcess& server, const char* script, QString& out) {
    const QDir folder(QStringLiteral(KAVAN_TEDIOUS_DIR));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KAVAN_PORT"), QString::number(server.port()));
    env.insert(QStringLiteral("KAVAN_SIFRE"), sunucu_test::kPassword);
    env.insert(QStringLiteral("KAVAN_SUNUCU_PID"), QString::number(server.pid()));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(folder.path());
    p.start(QStandardPaths::findExecutable(QStringLiteral("node")), {folder.filePath(QString::fromLatin1(script))});
    if (!p.waitForStarted(10000)) return -1;
    if (!p.waitForFinished(120000)) p.kill();
    out = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

class Tedious : public testing::TestWithParam<const char*> {};

TEST_P(Tedious, ScriptPasses) {
    KAVAN_NEED_TEDIOUS();
    ServerProcess server;
    ASSERT_TRUE(server.started()) << server.log().toStdString();
    QString out;
    EXPECT_EQ(runScript(server, GetParam(), out), 0) << out.toStdString() << "\n--- sunucu günlüğü ---\n" << server.log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Betikler, Tedious,
                         testing::Values("parametreler.js", "zaman.js", "islemler.js", "yoksay.js", "satirsayilari.js",
                                         "yordamlar.js", "buyuk.js", "sifirla.js", "satirlar.js", "toplu.js",
                                         "iptal.js"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

// SIGTERM with writers in flight: every row the server acknowledged is in the file afterwards
// and no other; the insert that outlives the stopping time is stopped, rolled back and answered
// with 6005.
TEST(TediousStop, SigtermAnswersRunningBatchesBeforeClosing) {
    KAVAN_NEED_TEDIOUS();
    ServerProcess server(sunucu_test::kPassword, {QStringLiteral("--durma-suresi"), QStringLiteral("1")});
    ASSERT_TRUE(server.started()) << server.log().toStdString();
    QString out;
    ASSERT_EQ(runScript(server, "durdur.js", out), 0) << out.toStdString() << "\n--- sunucu günlüğü ---\n" << server.log().toStdString();
    EXPECT_EQ(server.stop(), 0) << server.log().toStdString();
    const auto line = [&](const QString& prefix) {
        for (const QString& l : out.split(u'\n'))
            if (l.startsWith(prefix)) return l.mid(prefix.size()).trimmed();
        return QString();
    };
    EXPECT_EQ(line(QStringLiteral("UZUN ")), QStringLiteral("6005")) << out.toStdString();
    QSet<qlonglong> acknowledged;
    for (const QJsonValue v : QJsonDocument::fromJson(line(QStringLiteral("ONAYLI ")).toUtf8()).array())
        acknowledged.insert(qlonglong(v.toDouble()));
    EXPECT_FALSE(acknowledged.isEmpty()) << out.toStdString();

    embedded::Session reopened(QDir(server.folder()).filePath(QStringLiteral("data")), QString());
    QSet<qlonglong> stored;
    const QList<embedded::ResultSet> rows = reopened.execute(QStringLiteral("select N from T"));
    for (const auto& row : rows.first().rows) stored.insert(row.first().toLongLong());
    EXPECT_EQ(stored.size(), acknowledged.size());
    EXPECT_TRUE(stored == acknowledged) << "dosyada olup onaylanmayan: " << (stored - acknowledged).size()
                                        << ", onaylanıp dosyada olmayan: " << (acknowledged - stored).size();
    EXPECT_EQ(reopened.execute(QStringLiteral("select count(*) from U")).first().rows.first().first().toLongLong(), 0);
}

}  // namespace
