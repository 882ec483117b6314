#include "ServerProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace sunucu_test {

QString missingClient(Client client) {
    switch (client) {
    case Client::OdbcDriver:
        return QFileInfo::exists(QStringLiteral(KAVAN_TDSODBC_DRIVER))
                   ? QString()
                   : QStringLiteral("FreeTDS ODBC sürücüsü yok (tdsodbc kurulu değil; scripts/setup kurar)");
    case Client::Tsql:
        return QStandardPaths::findExecutable(QStringLiteral("tsql")).isEmpty()
                   ? QStringLiteral("tsql yok (freetds-bin kurulu değil; scripts/setup kurar)")
                   : QString();
    case Client::Isql:
        return QStandardPaths::findExecutable(QStringLiteral("isql")).isEmpty()
                   ? QStringLiteral("isql yok (unixodbc kurulu değil; scripts/setup kurar)")
                   : QString();
    }
    return QStringLiteral("bilinmeyen istemci");
}

namespace {

void reportMissing(const QString& missing) {
    // Under CI a skipped suite would pass unseen: that machine was set up to have every client.
    if (qEnvironmentVariable("CI") == u"true") {
        // Fatal, so that a fixture's test body does not run after its SetUp.
        GTEST_FAIL() << missing.toStdString() << " (CI=true: eksik istemci hatadır)";
    }
    GTEST_SKIP() << missing.toStdString();
}

}  // namespace

bool needClients(const std::vector<Client>& clients) {
    for (Client c : clients) {
        const QString missing = missingClient(c);
        if (missing.isEmpty()) continue;
        reportMissing(missing);
        return false;
    }
    return true;
}

void ServerTest::SetUp() {
    if (!needClients(clients_)) return;
    ASSERT_TRUE(server.started()) << server.log().toStdString();
}

int runTool(const QStringList& arguments, const QByteArray& input, QString* out, QString* err) {
    QProcess p;
    p.start(QStringLiteral(KAVANDB_SUNUCU), arguments);
    if (!p.waitForStarted(10000)) return -2;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err) *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

ServerProcess::ServerProcess(const QString& password, const QStringList& arguments) {
    if (runTool({QStringLiteral("--klasor"), dir_.path(), QStringLiteral("giris-ekle"), QStringLiteral("sa")},
                password.toUtf8() + '\n') != 0)
        return;
    process_.setStandardErrorFile(dir_.filePath(QStringLiteral("sunucu.log")));
    process_.start(QStringLiteral(KAVANDB_SUNUCU),
                   QStringList{QStringLiteral("--klasor"), dir_.path(), QStringLiteral("--port"), QStringLiteral("0")} +
                       arguments);
    if (!process_.waitForStarted(10000)) return;
    const QRegularExpression listening(QStringLiteral("dinliyor: 127\\.0\\.0\\.1:(\\d+)"));
    QString out;
    for (int i = 0; i < 100 && port_ == 0; ++i) {
        if (!process_.canReadLine()) process_.waitForReadyRead(100);
        out += QString::fromUtf8(process_.readAll());
        const auto m = listening.match(out);
        if (m.hasMatch()) port_ = m.captured(1).toInt();
    }
}

ServerProcess::~ServerProcess() { stop(); }

int ServerProcess::stop() {
    if (process_.state() == QProcess::NotRunning)
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    process_.terminate();
    if (!process_.waitForFinished(20000)) {
        process_.kill();
        process_.waitForFinished();
        return -1;
    }
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

QString ServerProcess::log() {
    QFile file(dir_.filePath(QStringLiteral("sunucu.log")));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

}  // namespace sunucu_test
