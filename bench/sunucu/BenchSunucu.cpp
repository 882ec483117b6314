// Load test of kavandb-sunucu: 8 concurrent clients on loopback, each through FreeTDS's ODBC
// driver, doing key lookups and inserts (4 to 1) for a bounded time; then the floor, the same
// work by 8 threads with in-process engine sessions on the same kind of folder. Reports
// queries per second (min/median/max over one-second windows), the ratio server/in-process,
// and checks that nothing was lost: every lookup found its row and every insert is there.
// Usage: bench_sunucu [seconds]  (default 30; the floor runs a third of that).
#include "embedded/Engine.h"
#include "sunucu/Logins.h"
#include "sunucu/Server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

QTextStream out(stdout);

constexpr int kClients = 8;
constexpr int kPreloaded = 2000;
const QString kPassword = QStringLiteral("Bench-Sifre-1");

QString key(int client, int i) { return QStringLiteral("C%1-%2").arg(client).arg(i, 7, 10, QLatin1Char('0')); }

struct Totals {
    std::atomic<long> queries{0};
    std::atomic<long> failures{0};
    std::atomic<long> inserted{0};
};

// One client's work: four lookups of preloaded keys, then one insert of a new key.
template <typename Lookup, typename Insert>
void work(int client, const std::atomic<bool>& stop, Totals& totals, Lookup lookup, Insert insert) {
    long n = 0;
    while (!stop.load(std::memory_order_relaxed)) {
        for (int j = 0; j < 4; ++j) {
            const int k = int((n * 7919 + j * 104729) % kPreloaded);
            if (!lookup(key(-1, k))) totals.failures++;
            totals.queries++;
        }
        if (insert(key(client, int(n))))
            totals.inserted++;
        else
            totals.failures++;
        totals.queries++;
        ++n;
    }
}

struct OdbcClient {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT lookup = SQL_NULL_HSTMT, insert = SQL_NULL_HSTMT;
    SQLWCHAR keyBuffer[64] = {};
    SQLLEN keyLength = 0;
    bool ok = false;

    explicit OdbcClient(int port) {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        const QString cs =
            QStringLiteral("Driver=%1;Server=127.0.0.1;Port=%2;UID=sa;PWD=%3;Database=Bench;TDS_Version=7.4")
                .arg(QStringLiteral(KAVAN_TDSODBC_DRIVER))
                .arg(port)
                .arg(kPassword);
        if (!SQL_SUCCEEDED(SQLDriverConnectW(dbc, nullptr, (SQLWCHAR*)cs.utf16(), SQLSMALLINT(cs.size()), nullptr, 0,
                                             nullptr, SQL_DRIVER_NOPROMPT)))
            return;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &lookup);
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &insert);
        const QString l = QStringLiteral("select ADI from K where KODU = ?");
        const QString i = QStringLiteral("insert into K (KODU, ADI) values (?, N'eklendi')");
        SQLPrepareW(lookup, (SQLWCHAR*)l.utf16(), SQLINTEGER(l.size()));
        SQLPrepareW(insert, (SQLWCHAR*)i.utf16(), SQLINTEGER(i.size()));
        for (SQLHSTMT st : {lookup, insert})
            SQLBindParameter(st, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_VARCHAR, 20, 0, keyBuffer, sizeof keyBuffer,
                             &keyLength);
        ok = true;
    }
    ~OdbcClient() {
        if (lookup) SQLFreeHandle(SQL_HANDLE_STMT, lookup);
        if (insert) SQLFreeHandle(SQL_HANDLE_STMT, insert);
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    void setKey(const QString& k) {
        std::copy(k.utf16(), k.utf16() + k.size(), keyBuffer);
        keyLength = k.size() * 2;
    }
    bool find(const QString& k) {
        setKey(k);
        if (!SQL_SUCCEEDED(SQLExecute(lookup))) return false;
        const bool found = SQLFetch(lookup) == SQL_SUCCESS;
        SQLCloseCursor(lookup);
        return found;
    }
    bool add(const QString& k) {
        setKey(k);
        const SQLRETURN rc = SQLExecute(insert);
        SQLFreeStmt(insert, SQL_CLOSE);
        return SQL_SUCCEEDED(rc);
    }
};

struct Rates {
    double min = 0, median = 0, max = 0, mean = 0;
};

// Runs kClients workers for `seconds`, sampling the query counter once a second. The clock
// starts when every worker has connected (a login pays the slow password hash once).
template <typename Start>
Rates measure(int seconds, Totals& totals, Start start) {
    std::atomic<bool> stop{false};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) threads.emplace_back([&, c] { start(c, stop, ready); });
    for (int i = 0; i < 600 && ready.load() < kClients; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<double> perSecond;
    QElapsedTimer timer;
    timer.start();
    const long first = totals.queries.load();
    long last = first;
    for (int s = 0; s < seconds; ++s) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const long now = totals.queries.load();
        perSecond.push_back(double(now - last));
        if (qEnvironmentVariableIsSet("BENCH_AYRINTI")) out << now - last << " " << Qt::flush;
        last = now;
    }
    stop = true;
    for (auto& t : threads) t.join();
    std::sort(perSecond.begin(), perSecond.end());
    Rates r;
    r.min = perSecond.front();
    r.max = perSecond.back();
    r.median = perSecond[perSecond.size() / 2];
    r.mean = (last - first) / (timer.nsecsElapsed() / 1e9);
    return r;
}

void prepareFolder(const QString& serverFolder) {
    embedded::Session s(serverFolder, QString());
    s.execute(QStringLiteral("create database [Bench]"));
    s.execute(QStringLiteral("use [Bench]"));
    s.execute(QStringLiteral(
        "create table K (KODU varchar(20) not null, ADI nvarchar(40) null, constraint PK_K primary key (KODU))"));
    s.beginTransaction();
    for (int i = 0; i < kPreloaded; ++i)
        s.execute(QStringLiteral("insert into K values (?, ?)"), {key(-1, i), QStringLiteral("Kayıt %1").arg(i)});
    s.commit();
}

long countRows(const QString& serverFolder) {
    embedded::Session s(serverFolder, QStringLiteral("Bench"));
    return s.execute(QStringLiteral("select count(*) from K")).first().rows.first().value(0).toLongLong();
}

void report(const char* what, const Rates& r, const Totals& t) {
    out << QStringLiteral("%1: sorgu/s min %2  medyan %3  maks %4  ortalama %5  (sorgu %6, ekleme %7, hata %8)\n")
               .arg(QString::fromUtf8(what))
               .arg(r.min, 0, 'f', 0)
               .arg(r.median, 0, 'f', 0)
               .arg(r.max, 0, 'f', 0)
               .arg(r.mean, 0, 'f', 0)
               .arg(t.queries.load())
               .arg(t.inserted.load())
               .arg(t.failures.load())
        << Qt::flush;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(3, QString::fromLocal8Bit(argv[1]).toInt()) : 30;
    QTemporaryDir tool, floorTool;
    bool honest = true;

    // Through the server.
    const QString serverFolder = QDir(tool.path()).filePath(QStringLiteral("data"));
    prepareFolder(serverFolder);
    sunucu::Logins logins(QDir(tool.path()).filePath(QStringLiteral("sunucu.ini")));
    logins.add(QStringLiteral("sa"), kPassword);
    sunucu::ServerSettings settings;
    settings.serverFolder = serverFolder;
    settings.logins = &logins;
    sunucu::Server server(settings);
    server.listen(QStringLiteral("127.0.0.1"), 0);
    std::thread serving([&] { server.run(); });
    Totals viaServer;
    std::atomic<int> connectFailures{0};
    const Rates served =
        measure(seconds, viaServer, [&](int c, const std::atomic<bool>& stop, std::atomic<int>& ready) {
            OdbcClient client(server.port());
            ready++;
            if (!client.ok) {
                connectFailures++;
                return;
            }
            work(
                c, stop, viaServer, [&](const QString& k) { return client.find(k); },
                [&](const QString& k) { return client.add(k); });
        });
    server.stop();
    serving.join();
    report("kavandb-sunucu üzerinden (8 istemci, ODBC)", served, viaServer);
    const long stored = countRows(serverFolder);
    out << QStringLiteral("  kayıt sayısı %1, beklenen %2\n").arg(stored).arg(kPreloaded + viaServer.inserted.load());
    if (connectFailures > 0 || viaServer.failures > 0 || stored != kPreloaded + viaServer.inserted.load())
        honest = false;

    // The floor: the same work in process.
    const QString floorFolder = QDir(floorTool.path()).filePath(QStringLiteral("data"));
    prepareFolder(floorFolder);
    Totals inProcess;
    const Rates local = measure(
        std::max(3, seconds / 3), inProcess, [&](int c, const std::atomic<bool>& stop, std::atomic<int>& ready) {
            embedded::Session s(floorFolder, QStringLiteral("Bench"));
            ready++;
            work(
                c, stop, inProcess,
                [&](const QString& k) {
                    return s.execute(QStringLiteral("select ADI from K where KODU = ?"), {k}).value(0).rows.size() == 1;
                },
                [&](const QString& k) {
                    try {
                        s.execute(QStringLiteral("insert into K (KODU, ADI) values (?, N'eklendi')"), {k});
                        return true;
                    } catch (const embedded::EngineError&) {
                        return false;
                    }
                });
        });
    report("süreç içi (8 oturum, taban)", local, inProcess);
    const long storedLocal = countRows(floorFolder);
    if (inProcess.failures > 0 || storedLocal != kPreloaded + inProcess.inserted.load()) honest = false;
    out << QStringLiteral("oran (sunucu / süreç içi, medyan): %1\n")
               .arg(served.median / std::max(1.0, local.median), 0, 'f', 2);
    out << (honest ? "kayıp yok: her arama buldu, her ekleme yerinde\n" : "HATA: kayıp ya da başarısız sorgu var\n")
        << Qt::flush;
    return honest ? 0 : 1;
}
