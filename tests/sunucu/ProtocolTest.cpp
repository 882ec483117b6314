// kavandb-sunucu on the wire: FreeTDS's tsql as the everyday client, raw sockets for what
// no client should send. After every broken connection the server must keep serving.
#include "RawClient.h"
#include "ServerProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QThread>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using sunucu_test::RawClient;
using sunucu_test::ServerProcess;

namespace {

// Runs tsql with the script on stdin; freetds.conf holds only `conf` (global section). tsql
// takes its protocol version from TDSVER, not from the file, when given a host and port.
QString tsql(int port, const QString& script, const QString& password = sunucu_test::kPassword,
             const QString& conf = QString(), const QString& database = QString(),
             const QString& tdsVersion = QString()) {
    QTemporaryDir dir;
    const QString confPath = dir.filePath(QStringLiteral("freetds.conf"));
    QFile f(confPath);
    f.open(QIODevice::WriteOnly);
    f.write(("[global]\n" + conf + "\n").toUtf8());
    f.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FREETDSCONF"), confPath);
    if (!tdsVersion.isEmpty()) env.insert(QStringLiteral("TDSVER"), tdsVersion);
    // tsql writes dates in its locale's month names; the tests read the English ones, in UTF-8.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{QStringLiteral("-H"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port),
                     QStringLiteral("-U"), QStringLiteral("sa"),        QStringLiteral("-P"), password};
    if (!database.isEmpty()) args << QStringLiteral("-D") << database;
    p.start(QStringLiteral("tsql"), args);
    if (!p.waitForStarted(10000)) return QStringLiteral("<tsql başlamadı>");
    p.write((script + QStringLiteral("\nexit\n")).toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) p.kill();
    return QString::fromUtf8(p.readAll());
}

class Protocol : public sunucu_test::ServerTest {
protected:
    Protocol() : ServerTest({sunucu_test::Client::Tsql}) {}
    // A fresh client logs in and runs a query: the server is alive and serving.
    void expectServing(const char* after) {
        ASSERT_TRUE(server.running()) << after << "\n" << server.log().toStdString();
        const QString out = tsql(server.port(), QStringLiteral("select 40 + 2\ngo"));
        EXPECT_TRUE(out.contains(QStringLiteral("42"))) << after << "\n" << out.toStdString();
    }
};

TEST_F(Protocol, TsqlRunsBatchesAndSeesServerErrors) {
    const QString out =
        tsql(server.port(),
             QStringLiteral(
                 "create database [Deneme]\ngo\nuse [Deneme]\ngo\n"
                 "create table KISI (KODU varchar(4) not null, ADI nvarchar(20) null, IPTAL bit null, Y smallint null, "
                 "T datetime null, constraint PK_KISI primary key (KODU))\ngo\n"
                 "insert KISI values ('A1', N'Şükrü', 1, 7, '2024-02-29 13:45:10.500')\ninsert KISI values ('B2', "
                 "NULL, 0, NULL, NULL)\ngo\n"
                 "select KODU, ADI, IPTAL, Y, T from KISI order by KODU\ngo\n"
                 "insert KISI values ('a1', 'x', 0, 0, NULL)\ngo\n"
                 "select * from YOK\ngo"));
    EXPECT_TRUE(out.contains(QStringLiteral("A1\tŞükrü\t1\t7\t"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("B2\tNULL\t0\tNULL\tNULL"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("(2 rows affected)"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Msg 2627 (severity 14, state 1)"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Msg 208 (severity 16, state 1)"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Invalid object name 'YOK'."))) << out.toStdString();
    // The database named at login.
    const QString again = tsql(server.port(), QStringLiteral("select count(*) from KISI\ngo"), sunucu_test::kPassword,
                               QString(), QStringLiteral("Deneme"));
    EXPECT_TRUE(again.contains(QStringLiteral("\n2\n"))) << again.toStdString();
}

// A client older than TDS 7.3 has no date, time or datetime2 on the wire: it gets their text.
// freebcp: the columns through SET FMTONLY ON (metadata, no rows), then INSERT BULK and the
// rows; with -E it sets IDENTITY_INSERT ON itself and the file's numbers are kept.
TEST_F(Protocol, FreebcpLoadsAFileWithTheTablesRules) {
    const QString created = tsql(server.port(), QStringLiteral("create table fb (no int identity, ad nvarchar(20) not "
                                                               "null, tutar decimal(10,2), kod int default 7)\ngo"));
    ASSERT_FALSE(created.contains(QStringLiteral("Msg "))) << created.toStdString();
    QTemporaryDir dir;
    QFile conf(dir.filePath(QStringLiteral("freetds.conf")));
    conf.open(QIODevice::WriteOnly);
    conf.write(QStringLiteral("[kavan]\nhost = 127.0.0.1\nport = %1\ntds version = 7.4\nclient charset = UTF-8\n")
                   .arg(server.port())
                   .toUtf8());
    conf.close();
    QFile data(dir.filePath(QStringLiteral("fb.txt")));
    data.open(QIODevice::WriteOnly);
    data.write(QStringLiteral("10\tşğü\t1.50\t3\n11\tikinci\t\t\n").toUtf8());
    data.close();
    const auto freebcp = [&](const QStringList& extra) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FREETDSCONF"), conf.fileName());
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("freebcp"), QStringList{QStringLiteral("fb"), QStringLiteral("in"), data.fileName(),
                                                       QStringLiteral("-c"), QStringLiteral("-S"), QStringLiteral("kavan"),
                                                       QStringLiteral("-U"), QStringLiteral("sa"), QStringLiteral("-P"),
                                                       sunucu_test::kPassword} +
                                               extra);
        if (!p.waitForStarted(10000)) return QStringLiteral("<freebcp başlamadı>");
        if (!p.waitForFinished(30000)) p.kill();
        return QString::fromUtf8(p.readAll());
    };
    QString out = freebcp({});
    EXPECT_TRUE(out.contains(QStringLiteral("2 rows copied"))) << out.toStdString();
    out = freebcp({QStringLiteral("-E")});
    EXPECT_TRUE(out.contains(QStringLiteral("2 rows copied"))) << out.toStdString();
    out = tsql(server.port(), QStringLiteral("select no, ad, tutar, kod from fb order by no\ngo"));
    EXPECT_TRUE(out.contains(QStringLiteral("1\tşğü\t1.50\t3\n2\tikinci\tNULL\t7\n10\tşğü\t1.50\t3\n11\tikinci\tNULL\t7")))
        << out.toStdString();
}

TEST_F(Protocol, SendsNewerDateTypesAsTextBeforeTds73) {
    const QString sql = QStringLiteral(
        "select cast('2024-01-31' as date), cast('10:20:30.1234567' as time), "
        "cast('2024-01-31 10:20:30.12' as datetime2(2)), cast(null as date)\ngo");
    const QString old = tsql(server.port(), sql, sunucu_test::kPassword, {}, {}, QStringLiteral("7.2"));
    EXPECT_TRUE(old.contains(QStringLiteral("2024-01-31\t10:20:30.1234567\t2024-01-31 10:20:30.12\tNULL")))
        << old.toStdString();
    const QString current = tsql(server.port(), sql, sunucu_test::kPassword, {}, {}, QStringLiteral("7.4"));
    EXPECT_TRUE(current.contains(QStringLiteral("Jan 31 2024 12:00AM"))) << current.toStdString();
    expectServing("after the date types");
}

TEST_F(Protocol, RefusesWrongPasswordsAndNeverLogsThem) {
    const QString out = tsql(server.port(), QStringLiteral("select 1\ngo"), QStringLiteral("Yanlis-Sifre-987"));
    EXPECT_TRUE(out.contains(QStringLiteral("Login failed for user 'sa'"))) << out.toStdString();
    RawClient raw(server.port());
    EXPECT_FALSE(raw.login(QStringLiteral("sa"), QStringLiteral("Yanlis-Sifre-654")));
    EXPECT_FALSE(raw.login(QStringLiteral("yok"), sunucu_test::kPassword));
    RawClient good(server.port());
    EXPECT_TRUE(good.login(QStringLiteral("SA"), sunucu_test::kPassword));
    const QString log = server.log();
    EXPECT_TRUE(log.contains(QStringLiteral("giriş reddedildi: 'sa'"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Yanlis"))) << log.toStdString();
    EXPECT_FALSE(log.contains(sunucu_test::kPassword)) << log.toStdString();
}

// A name is the client's own text: a line break in it must not make a log line of its own.
TEST_F(Protocol, ClientNamesCannotForgeLogLines) {
    RawClient raw(server.port());
    EXPECT_FALSE(raw.login(QStringLiteral("kim\n127.0.0.1:1: giriş: 'sa', veritabanı 'master'\r"),
                           sunucu_test::kPassword));
    RawClient good(server.port());
    EXPECT_TRUE(good.login(QStringLiteral("sa"), sunucu_test::kPassword));
    // A line of its own that says 'sa' logged in; the server writes it after answering.
    const QRegularExpression loginLine(QStringLiteral("^[0-9.]+:[0-9]+: giriş: 'sa'"),
                                       QRegularExpression::MultilineOption);
    for (int i = 0; i < 100 && !server.log().contains(loginLine); ++i) QThread::msleep(50);
    const QStringList lines = server.log().split(u'\n');
    int logins = 0;
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(u'\r')) << line.toStdString();
        if (line.contains(loginLine)) ++logins;
    }
    EXPECT_EQ(logins, 1) << server.log().toStdString();
    EXPECT_TRUE(server.log().contains(QStringLiteral("giriş reddedildi: 'kim\\x0a127.0.0.1:1"))) << server.log().toStdString();
}

// The database files hold the data in the clear: only their owner may read them.
TEST_F(Protocol, DatabaseFilesAreTheOwnersAlone) {
    const QString out = tsql(server.port(), QStringLiteral("create database [Gizli]\ngo\nuse [Gizli]\ngo\n"
                                                           "create table T (a int)\ngo\ninsert T values (1)\ngo"));
    QDir data(server.folder() + QStringLiteral("/data"));
    const QStringList files = data.entryList(QDir::Files);
    EXPECT_TRUE(files.contains(QStringLiteral("master.db"))) << files.join(u' ').toStdString();
    EXPECT_TRUE(files.contains(QStringLiteral("Gizli.mdf"))) << files.join(u' ').toStdString() << out.toStdString();
    for (const QString& name : files) {
        const QFileDevice::Permissions p = QFileInfo(data.filePath(name)).permissions();
        EXPECT_FALSE(p & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                          QFileDevice::WriteOther))
            << name.toStdString();
    }
}

TEST_F(Protocol, LoginsAddedOrRemovedApplyWithoutRestart) {
    const QStringList folder{QStringLiteral("--klasor"), server.folder()};
    ASSERT_EQ(sunucu_test::runTool(folder + QStringList{QStringLiteral("giris-ekle"), QStringLiteral("yeni")},
                                   "Yeni-Sifre-1\n"),
              0);
    RawClient added(server.port());
    EXPECT_TRUE(added.login(QStringLiteral("yeni"), QStringLiteral("Yeni-Sifre-1")));
    ASSERT_EQ(sunucu_test::runTool(folder + QStringList{QStringLiteral("giris-sil"), QStringLiteral("sa")}, {}), 0);
    RawClient removed(server.port());
    EXPECT_FALSE(removed.login(QStringLiteral("sa"), sunucu_test::kPassword));
}

TEST_F(Protocol, RefusesClientsThatRequireEncryption) {
    RawClient raw(server.port());
    EXPECT_FALSE(raw.login(QStringLiteral("sa"), sunucu_test::kPassword, 3));
    const QString out = tsql(server.port(), QStringLiteral("select 1\ngo"), sunucu_test::kPassword,
                             QStringLiteral("encryption = require"));
    EXPECT_FALSE(out.contains(QStringLiteral("\n1\n"))) << out.toStdString();
    EXPECT_TRUE(server.log().contains(QStringLiteral("şifreli bağlantı istedi"))) << server.log().toStdString();
    expectServing("after encryption refusal");
}

TEST_F(Protocol, AnswersAttention) {
    RawClient raw(server.port());
    ASSERT_TRUE(raw.login(QStringLiteral("sa"), sunucu_test::kPassword));
    // Attention when idle: only the acknowledgement.
    ASSERT_TRUE(raw.sendPacket(0x06, {}));
    EXPECT_TRUE(sunucu_test::endsWithDone(raw.readMessage(), 0x20));
    // Attention right behind a batch, and in the middle of a long one: the response as far as
    // it got, then the acknowledgement in a message of its own (tedious reads it from the
    // message after the one it was reading).
    const QString batches[] = {
        QStringLiteral("select 1"),
        QStringLiteral("select 2; with n(i) as (select 1 union all select i + 1 from n where i < 100000000) "
                       "select count(*) from n option (maxrecursion 0)")};
    for (const QString& batch : batches) {
        SCOPED_TRACE(batch.toStdString());
        ASSERT_TRUE(raw.sendPacket(0x01, RawClient::batch(batch)));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(raw.sendPacket(0x06, {}));
        const QByteArray response = raw.readMessage(), ack = raw.readMessage();
        EXPECT_LT(clock.elapsed(), 1000);
        EXPECT_TRUE(sunucu_test::endsWithDone(response, 0x10) && !sunucu_test::endsWithDone(response, 0x20))
            << response.toHex().toStdString();
        EXPECT_EQ(ack.size(), 13) << ack.toHex().toStdString();
        EXPECT_TRUE(sunucu_test::endsWithDone(ack, 0x20)) << ack.toHex().toStdString();
    }
    // The connection goes on.
    ASSERT_TRUE(raw.sendPacket(0x01, RawClient::batch(QStringLiteral("select 5"))));
    const QByteArray answer = raw.readMessage();
    EXPECT_TRUE(sunucu_test::endsWithDone(answer, 0x10)) << answer.toHex().toStdString();
}

TEST_F(Protocol, MalformedInputClosesOnlyThatConnection) {
    // A well-behaved client logged in before the faults must still be served after them.
    RawClient bystander(server.port());
    ASSERT_TRUE(bystander.login(QStringLiteral("sa"), sunucu_test::kPassword));

    QRandomGenerator random(20260501);
    auto randomBytes = [&](int n) {
        QByteArray b(n, '\0');
        for (char& c : b) c = char(random.bounded(256));
        return b;
    };
    auto header = [](uint8_t type, uint8_t status, int length) {
        QByteArray h;
        h.append(char(type)).append(char(status)).append(char(length >> 8)).append(char(length & 0xFF));
        return h + QByteArray(4, '\0');
    };
    QByteArray badOffsets = RawClient::login7(QStringLiteral("sa"), QStringLiteral("x"));
    badOffsets[40] = char(0xF0);  // user name offset far past the end
    badOffsets[41] = char(0x7F);
    QByteArray shortLogin = RawClient::login7(QStringLiteral("sa"), QStringLiteral("x")).left(60);

    // waitForServer: the client keeps its end open, so the server must give up on the
    // unfinished message by itself; otherwise the client ends its stream after sending.
    struct Case {
        const char* name;
        bool loginFirst;
        QList<QByteArray> sends;
        bool waitForServer = false;
    } cases[] = {
        {"random bytes", false, {randomBytes(5000)}},
        {"random bytes after login", true, {randomBytes(3000)}},
        {"length shorter than the header", false, {header(0x12, 1, 4)}},
        {"truncated packet, then the client leaves", false, {header(0x12, 1, 1000) + QByteArray(10, 'x')}},
        {"truncated header", true, {QByteArray("\x01\x01\x00", 3)}, true},
        {"silent before login", false, {}, true},
        {"PRELOGIN past 128 KiB", false, QList<QByteArray>(5, header(0x12, 0, 32000) + QByteArray(32000 - 8, 'P')),
         true},
        {"huge LOGIN7 length field",
         false,
         {header(0x10, 1, 8 + 8) + QByteArray("\xFF\xFF\xFF\x7F\x04\x00\x00\x74", 8)}},
        {"LOGIN7 offsets outside the message", false, {header(0x10, 1, 8 + int(badOffsets.size())) + badOffsets}},
        {"LOGIN7 cut short", false, {header(0x10, 1, 8 + int(shortLogin.size())) + shortLogin}},
        {"PRELOGIN option past the end", false, {header(0x12, 1, 8 + 6) + QByteArray("\x01\x7F\xF0\x00\x01\xFF", 6)}},
        {"PRELOGIN list that never ends", false, {header(0x12, 1, 8 + 10) + QByteArray(10, '\x01')}},
        {"batch with odd text length", true, {header(0x01, 1, 8 + 22 + 3) + RawClient::batch(QString()) + "abc"}},
        {"ALL_HEADERS longer than the batch", true, {header(0x01, 1, 8 + 4) + QByteArray("\xFF\xFF\x00\x00", 4)}},
        {"RPC with a huge name length", true, {header(0x03, 1, 8 + 22 + 2) + RawClient::batch(QString()) + "\xFE\x7F"}},
        {"RPC parameter of an unknown type",
         true,
         {header(0x03, 1, 8 + 22 + 6 + 3) + RawClient::batch(QString()) + QByteArray("\xFF\xFF\x0A\x00\x00\x00", 6) +
          QByteArray("\x00\x00\xF3", 3)}},
        {"unknown packet type", true, {header(0x55, 1, 8)}},
        {"packets of a message change type",
         true,
         {header(0x01, 0, 8 + 22) + RawClient::batch(QString()), header(0x03, 1, 8)}},
    };
    for (const Case& c : cases) {
        RawClient raw(server.port());
        ASSERT_TRUE(raw.connected()) << c.name;
        if (c.loginFirst) {
            ASSERT_TRUE(raw.login(QStringLiteral("sa"), sunucu_test::kPassword)) << c.name;
        }
        for (const QByteArray& bytes : c.sends) raw.sendBytes(bytes);
        if (!c.waitForServer) raw.finishSending();
        EXPECT_TRUE(raw.closedByServer(40000)) << c.name;
    }

    // A message that grows past the bound: full-size packets that never end the message.
    {
        RawClient raw(server.port());
        ASSERT_TRUE(raw.login(QStringLiteral("sa"), sunucu_test::kPassword));
        const QByteArray packet = header(0x01, 0, 32000) + QByteArray(32000 - 8, 'A');
        bool sending = true;
        for (int i = 0; i < 2300 && sending; ++i) sending = raw.sendBytes(packet);
        EXPECT_TRUE(raw.closedByServer(20000));
    }

    expectServing("after malformed input");
    ASSERT_TRUE(bystander.sendPacket(0x01, RawClient::batch(QStringLiteral("select 7"))));
    EXPECT_TRUE(sunucu_test::endsWithDone(bystander.readMessage(), 0x10));
    const QString log = server.log();
    EXPECT_TRUE(log.contains(QStringLiteral("ileti boyutu sınırı (131072 bayt) aşıldı"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("ileti boyutu sınırı (67108864 bayt) aşıldı"))) << log.toStdString();
}

TEST_F(Protocol, StopsCleanlyOnSigtermWithClientsConnected) {
    RawClient idle(server.port());
    ASSERT_TRUE(idle.login(QStringLiteral("sa"), sunucu_test::kPassword));
    RawClient half(server.port());
    ASSERT_TRUE(half.sendBytes(QByteArray("\x12\x01\x00\x40", 4)));  // half a header
    EXPECT_EQ(server.stop(), 0) << server.log().toStdString();
    EXPECT_TRUE(idle.closedByServer(5000));
}

}  // namespace
