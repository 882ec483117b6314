// What FreeTDS's ODBC driver sends for an application: bound parameters as sp_executesql,
// sp_prepexec, sp_execute and sp_unprepare with typed values (long Unicode and binary
// included), row counts, errors, the database at login, several clients at once, and
// unixODBC's isql configured from a temporary odbcinst.ini/odbc.ini.
#include "Odbc.h"
#include "ServerProcess.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <thread>

using sunucu_test::OdbcConnection;
using sunucu_test::Outcome;
using sunucu_test::show;

namespace {

class Odbc : public sunucu_test::ServerTest {
protected:
    Odbc() : ServerTest({sunucu_test::Client::OdbcDriver}) {}
};

TEST_F(Odbc, TypedParametersRoundTripThroughEveryRpcForm) {
    OdbcConnection c(server.port());
    ASSERT_TRUE(c.connected()) << show(c.connectOutcome());
    ASSERT_TRUE(
        c.run(QStringLiteral("create table T (ID int identity, KODU varchar(10) not null, ADI nvarchar(40) null, "
                             "IPTAL bit null, Y smallint null, N int null, T datetime null, X ntext null, "
                             "R image null, constraint PK_T primary key (KODU))"))
            .ok);
    QString longText;
    for (int i = 0; i < 3000; ++i) longText += QStringLiteral("ğüşiöçİı");
    QByteArray blob(200000, '\0');
    for (int i = 0; i < blob.size(); ++i) blob[i] = char((i * 7919) % 251);
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 10, 500));
    const QString insert =
        QStringLiteral("insert into T (KODU, ADI, IPTAL, Y, N, T, X, R) values (?, ?, ?, ?, ?, ?, ?, ?)");

    // Prepared and run three times: sp_prepexec, then sp_execute twice, then sp_unprepare.
    const Outcome prepared =
        c.run(insert, {QStringLiteral("P1"), QStringLiteral("Çağrı"), true, 12, 123456, when, longText, blob}, true, 1);
    ASSERT_TRUE(prepared.ok) << show(prepared);
    EXPECT_EQ(prepared.rowCounts, QList<SQLLEN>{1});
    // Direct with parameters: sp_executesql; NULLs of every kind.
    const Outcome direct = c.run(
        insert,
        {QStringLiteral("D1"), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        false);
    ASSERT_TRUE(direct.ok) << show(direct);
    EXPECT_EQ(direct.rowCounts, QList<SQLLEN>{1});
    const Outcome repeated =
        c.run(QStringLiteral("update T set N = N + ? where KODU = ?"), {1, QStringLiteral("p1")}, true, 3);
    ASSERT_TRUE(repeated.ok) << show(repeated);
    EXPECT_EQ(repeated.rowCounts, (QList<SQLLEN>{1, 1, 1}));

    const Outcome back = c.run(QStringLiteral("select KODU, ADI, IPTAL, Y, N, T, X, R from T where KODU = ?"),
                               {QStringLiteral("P1")}, false);
    ASSERT_TRUE(back.ok) << show(back);
    ASSERT_EQ(back.rows.size(), 1) << show(back);
    const QStringList row = back.rows.first();
    EXPECT_EQ(row.mid(0, 6),
              (QStringList{QStringLiteral("P1"), QStringLiteral("Çağrı"), QStringLiteral("1"), QStringLiteral("12"),
                           QStringLiteral("123459"), QStringLiteral("2024-02-29 13:45:10.500")}));
    EXPECT_TRUE(row.at(6) == longText) << "ntext came back with " << row.at(6).size() << " characters";
    EXPECT_TRUE(row.at(7) == QStringLiteral("0x") + QString::fromLatin1(blob.toHex().toUpper())) << "image differs";

    const Outcome nulls = c.run(QStringLiteral("select ADI, IPTAL, Y, N, T, X, R from T where KODU = 'D1'"));
    ASSERT_EQ(nulls.rows.size(), 1) << show(nulls);
    EXPECT_EQ(nulls.rows.first(), QStringList(7, QStringLiteral("NULL")));

    // Errors of a parameterised statement come back with SQL Server's numbers.
    const Outcome duplicate = c.run(QStringLiteral("insert into T (KODU) values (?)"), {QStringLiteral("p1")}, true);
    EXPECT_FALSE(duplicate.ok);
    EXPECT_EQ(duplicate.errors, (QList<int>{2627, 3621})) << show(duplicate);
    const Outcome conversion = c.run(QStringLiteral("select * from T where N = ?"), {QStringLiteral("abc")}, false);
    EXPECT_FALSE(conversion.ok);
    EXPECT_EQ(conversion.errors.value(0), 245) << show(conversion);
}

// Precision 29 to 38 travels in DECIMALN's 17 bytes, both ways.
TEST_F(Odbc, CarriesDecimalsOfThirtyEightDigits) {
    OdbcConnection c(server.port());
    ASSERT_TRUE(c.connected()) << show(c.connectOutcome());
    ASSERT_TRUE(
        c.run(QStringLiteral("create table D (K numeric(38, 2) not null primary key, V decimal(30, 0) null)")).ok);
    const auto numeric = [](const char* text, int precision, int scale) {
        return QVariant::fromValue(sunucu_test::Numeric{QString::fromLatin1(text), precision, scale});
    };
    const QString insert = QStringLiteral("insert into D (K, V) values (?, ?)");
    for (const auto& [k, v] : {std::pair{"-999999999999999999999999999999999999.99", "123456789012345678901234567890"},
                               std::pair{"12.50", "-9223372036854775809"}}) {
        const Outcome o = c.run(insert, {numeric(k, 38, 2), numeric(v, 30, 0)}, true);
        ASSERT_TRUE(o.ok) << show(o);
    }
    const Outcome back =
        c.run(QStringLiteral("select K, V, V * 10 from D where K < ? order by K"), {numeric("100", 38, 2)}, false);
    ASSERT_TRUE(back.ok) << show(back);
    EXPECT_EQ(back.rows, (QList<QStringList>{{QStringLiteral("-999999999999999999999999999999999999.99"),
                                              QStringLiteral("123456789012345678901234567890"),
                                              QStringLiteral("1234567890123456789012345678900")},
                                             {QStringLiteral("12.50"), QStringLiteral("-9223372036854775809"),
                                              QStringLiteral("-92233720368547758090")}}));
}

TEST_F(Odbc, OpensTheDatabaseNamedAtLogin) {
    {
        OdbcConnection c(server.port());
        ASSERT_TRUE(c.connected()) << show(c.connectOutcome());
        const Outcome use = c.run(QStringLiteral("create database [Gumruk]"));
        ASSERT_TRUE(use.ok) << show(use);
    }
    OdbcConnection inside(server.port(), QStringLiteral("Gumruk"));
    ASSERT_TRUE(inside.connected()) << show(inside.connectOutcome());
    char name[256] = {};
    SQLINTEGER len = 0;
    SQLGetConnectAttr(inside.handle(), SQL_ATTR_CURRENT_CATALOG, name, sizeof name, &len);
    EXPECT_STREQ(name, "Gumruk");
    EXPECT_TRUE(inside.run(QStringLiteral("create table K (A int null)")).ok);

    OdbcConnection missing(server.port(), QStringLiteral("Yok"));
    EXPECT_FALSE(missing.connected());
    EXPECT_TRUE(missing.connectOutcome().errors.contains(18456)) << show(missing.connectOutcome());
    OdbcConnection wrong(server.port(), QString(), QStringLiteral("yanlış"));
    EXPECT_FALSE(wrong.connected());
    EXPECT_TRUE(wrong.connectOutcome().errors.contains(18456)) << show(wrong.connectOutcome());
}

// Autocommit off: FreeTDS sends transaction manager requests, and asks for the next
// transaction together with each commit or rollback.
TEST_F(Odbc, KeepsOnlyCommittedWorkWithAutocommitOff) {
    OdbcConnection c(server.port());
    ASSERT_TRUE(c.connected()) << show(c.connectOutcome());
    ASSERT_TRUE(c.run(QStringLiteral("create table TX (A int not null)")).ok);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLSetConnectAttr(c.handle(), SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0)));
    ASSERT_TRUE(c.run(QStringLiteral("insert into TX values (1)")).ok);
    EXPECT_TRUE(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, c.handle(), SQL_ROLLBACK)));
    ASSERT_TRUE(c.run(QStringLiteral("insert into TX values (2)")).ok);
    EXPECT_TRUE(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, c.handle(), SQL_COMMIT)));
    EXPECT_TRUE(SQL_SUCCEEDED(SQLSetConnectAttr(c.handle(), SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_ON, 0)));
    const Outcome rows = OdbcConnection(server.port()).run(QStringLiteral("select A from TX order by A"));
    EXPECT_EQ(rows.rows, (QList<QStringList>{{QStringLiteral("2")}})) << show(rows);
}

// Clients that turn autocommit off with SET IMPLICIT_TRANSACTIONS ON send it as a batch: a
// rollback removes the rows since the last commit, and a disconnect commits nothing.
TEST_F(Odbc, ImplicitTransactionsSentAsABatchRollBack) {
    const QList<QStringList> kept{{QStringLiteral("3")}, {QStringLiteral("5")}};
    {
        OdbcConnection c(server.port());
        ASSERT_TRUE(c.connected()) << show(c.connectOutcome());
        ASSERT_TRUE(c.run(QStringLiteral("create table TI (A int not null)")).ok);
        ASSERT_TRUE(c.run(QStringLiteral("SET IMPLICIT_TRANSACTIONS ON")).ok);
        ASSERT_TRUE(c.run(QStringLiteral("insert into TI values (1)")).ok);
        ASSERT_TRUE(c.run(QStringLiteral("insert into TI values (?)"), {2}, false).ok);
        const Outcome open = c.run(QStringLiteral("select @@TRANCOUNT"));
        EXPECT_EQ(open.rows, (QList<QStringList>{{QStringLiteral("1")}})) << show(open);
        ASSERT_TRUE(c.run(QStringLiteral("ROLLBACK")).ok);
        const Outcome none = c.run(QStringLiteral("select count(*) from TI"));
        EXPECT_EQ(none.rows, (QList<QStringList>{{QStringLiteral("0")}})) << show(none);
        ASSERT_TRUE(c.run(QStringLiteral("insert into TI values (3)")).ok);
        ASSERT_TRUE(c.run(QStringLiteral("IF @@TRANCOUNT > 0 COMMIT")).ok);
        ASSERT_TRUE(c.run(QStringLiteral("insert into TI values (4)")).ok);
    }
    // The insert waits for the write lock of the session that ended, so its open transaction is settled.
    OdbcConnection after(server.port());
    ASSERT_TRUE(after.run(QStringLiteral("insert into TI values (5)")).ok);
    const Outcome rows = after.run(QStringLiteral("select A from TI order by A"));
    EXPECT_EQ(rows.rows, kept) << show(rows);
}

TEST_F(Odbc, ServesSeveralClientsAtOnceWithoutLosingRows) {
    {
        OdbcConnection c(server.port());
        ASSERT_TRUE(c.connected()) << show(c.connectOutcome());
        ASSERT_TRUE(c.run(QStringLiteral("create table S (ISTEMCI int not null, SIRA int not null, "
                                         "constraint PK_S primary key (ISTEMCI, SIRA))"))
                        .ok);
    }
    constexpr int kClients = 8, kRows = 40;
    std::vector<std::thread> threads;
    std::vector<int> failures(kClients, 0);
    for (int t = 0; t < kClients; ++t)
        threads.emplace_back([&, t] {
            OdbcConnection c(server.port());
            if (!c.connected()) {
                failures[size_t(t)] = kRows;
                return;
            }
            for (int i = 0; i < kRows; ++i) {
                if (!c.run(QStringLiteral("insert into S values (?, ?)"), {t, i}, true).ok) ++failures[size_t(t)];
                if (c.run(QStringLiteral("select SIRA from S where ISTEMCI = ? and SIRA = ?"), {t, i}, false)
                        .rows.size() != 1)
                    ++failures[size_t(t)];
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures, std::vector<int>(kClients, 0)) << server.log().toStdString();
    OdbcConnection c(server.port());
    const Outcome count = c.run(QStringLiteral("select count(*) from S"));
    ASSERT_EQ(count.rows.size(), 1) << show(count);
    EXPECT_EQ(count.rows.first().first(), QString::number(kClients * kRows));
}

// A long query stopped by SQLCancel from another thread and by SQL_ATTR_QUERY_TIMEOUT: the
// call returns promptly with HY008 / HYT00 and the connection goes on.
TEST_F(Odbc, CancelAndQueryTimeoutStopALongQuery) {
    OdbcConnection c(server.port());
    ASSERT_TRUE(c.connected()) << show(c.connectOutcome());
    const std::u16string query = u"with n(i) as (select 1 union all select i + 1 from n where i < 100000000) "
                                 u"select count(*) from n option (maxrecursion 0)";
    struct Case {
        const char* name;
        bool byTimeout;
        const char* state;
        qint64 withinMs;  // from the start of the call; the timeout itself is one second
    };
    const Case cases[] = {{"SQLCancel", false, "HY008", 1500}, {"SQL_ATTR_QUERY_TIMEOUT", true, "HYT00", 2500}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SQLHSTMT st = SQL_NULL_HSTMT;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, c.handle(), &st)));
        if (k.byTimeout) SQLSetStmtAttr(st, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0);
        QElapsedTimer clock;
        clock.start();
        std::thread canceller;
        if (!k.byTimeout)
            canceller = std::thread([st] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                SQLCancel(st);
            });
        std::u16string text = query;
        const SQLRETURN rc = SQLExecDirectW(st, reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS);
        const qint64 took = clock.elapsed();
        if (canceller.joinable()) canceller.join();
        EXPECT_EQ(rc, SQL_ERROR);
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLCHAR text8[512] = {};
        SQLGetDiagRecA(SQL_HANDLE_STMT, st, 1, state, &native, text8, sizeof text8, &length);
        EXPECT_STREQ(reinterpret_cast<const char*>(state), k.state) << text8;
        EXPECT_LT(took, k.withinMs);
        std::printf("  %s: %lld ms\n", k.name, static_cast<long long>(took));
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        const Outcome after = c.run(QStringLiteral("select 5"));
        ASSERT_TRUE(after.ok) << show(after);
        EXPECT_EQ(after.rows, QList<QStringList>{{QStringLiteral("5")}});
    }
}

// isql through a data source of its own in a temporary folder: what it printed for the
// statements given on its standard input.
QString isql(int port, const QString& user, const QString& password, const QByteArray& input) {
    QTemporaryDir dir;
    QFile inst(dir.filePath(QStringLiteral("odbcinst.ini")));
    inst.open(QIODevice::WriteOnly);
    inst.write(QStringLiteral("[FreeTDS]\nDriver=%1\n").arg(QStringLiteral(KAVAN_TDSODBC_DRIVER)).toUtf8());
    inst.close();
    QFile ini(dir.filePath(QStringLiteral("odbc.ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("[kavan]\nDriver=FreeTDS\nServer=127.0.0.1\nPort=%1\nTDS_Version=7.4\nClientCharset=UTF-8\n")
                  .arg(port)
                  .toUtf8());
    ini.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ODBCSYSINI"), dir.path());
    env.insert(QStringLiteral("ODBCINI"), dir.filePath(QStringLiteral("odbc.ini")));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("isql"), {QStringLiteral("-v"), QStringLiteral("-b"), QStringLiteral("-d|"),
                                     QStringLiteral("kavan"), user, password});
    if (!p.waitForStarted(10000)) return QStringLiteral("isql başlamadı");
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) p.kill();
    return QString::fromUtf8(p.readAll());
}

// isql passes the password through the narrow API, which FreeTDS reads as ISO-8859-1.
TEST(Isql, ConnectsThroughADataSourceName) {
    if (!sunucu_test::needClients({sunucu_test::Client::Isql, sunucu_test::Client::OdbcDriver})) return;
    const QString password = QStringLiteral("Gizli.Sifre-123");
    sunucu_test::ServerProcess server(password);
    ASSERT_TRUE(server.started()) << server.log().toStdString();
    const QString out = isql(server.port(), QStringLiteral("sa"), password,
                             "create table I (A int not null, B nvarchar(10) null)\n"
                             "insert into I values (1, N'ığüşöç')\n"
                             "select A, B from I\n"
                             "select * from YOK\n");
    EXPECT_TRUE(out.contains(QStringLiteral("1|ığüşöç"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Invalid object name 'YOK'."))) << out.toStdString();
}

// The UTF-8 bytes of a Turkish login name and password arrive one character each through
// the same narrow calls; the server takes them back as typed.
TEST(Isql, LogsInWithTurkishLettersInTheNameAndPassword) {
    if (!sunucu_test::needClients({sunucu_test::Client::Isql, sunucu_test::Client::OdbcDriver})) return;
    sunucu_test::ServerProcess server;
    ASSERT_TRUE(server.started()) << server.log().toStdString();
    const QString login = QStringLiteral("şükrü"), password = QStringLiteral("Çığ.Şifre-123");
    ASSERT_EQ(sunucu_test::runTool({QStringLiteral("--klasor"), server.folder(), QStringLiteral("giris-ekle"), login},
                                   password.toUtf8() + '\n'),
              0);
    QString out = isql(server.port(), login, password, "select N'oturum: ' + suser_sname()\n");
    EXPECT_TRUE(out.contains(QStringLiteral("oturum: şükrü"))) << out.toStdString();
    // The same letters without their marks are another password.
    out = isql(server.port(), login, QStringLiteral("Cig.Sifre-123"), "select 1\n");
    EXPECT_TRUE(out.contains(QStringLiteral("Login failed for user"))) << out.toStdString();
}

}  // namespace
