// Benchmark of the database layer on the embedded engine, on one core: inserts in one
// transaction, inserts committing one by one, key lookups; and in the same run the floor,
// the same rows put in by raw SQLite with one prepared statement in one transaction and the
// engine's journal settings. Usage: bench_db [rows] [folder]  (default 100000, a temp folder).
#include "db/Command.h"
#include "db/Connection.h"
#include "db/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <sched.h>
#include <time.h>
#include <sqlite3.h>

#include <memory>
#include <random>

namespace {

QTextStream out(stdout);

// Keys and names are made before any clock starts, so that only the database work is timed.
QStringList keys, names;

void makeRows(int rows) {
    for (int i = 0; i < rows; ++i) {
        keys.append(QStringLiteral("K%1").arg(i, 7, 10, QLatin1Char('0')));
        names.append(QStringLiteral("Kayıt adı %1 ĞÜŞİÖÇ").arg(i));
    }
}

const QString& key(int i) { return keys[i]; }

const QString& name(int i) { return names[i]; }

// Wall-clock and CPU seconds of one phase: on a shared machine the CPU time shows the
// engine's own cost, the wall time what a user waits (fsync included).
struct Time {
    double wall = 0;
    double cpu = 0;
};

double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

class Stopwatch {
public:
    Stopwatch() : cpuStart_(cpuNow()) { wall_.start(); }
    Time elapsed() const { return {wall_.nsecsElapsed() / 1e9, cpuNow() - cpuStart_}; }

private:
    QElapsedTimer wall_;
    double cpuStart_;
};

void report(const QString& label, int rows, Time t, Time floor, const QString& target) {
    out << QStringLiteral("%1: %2 satır, %3 s (CPU %4 s), %5 satır/s")
               .arg(label, -48)
               .arg(rows)
               .arg(t.wall, 0, 'f', 3)
               .arg(t.cpu, 0, 'f', 3)
               .arg(rows / t.wall, 0, 'f', 0);
    out << QStringLiteral(" (CPU'ya göre %1)").arg(rows / t.cpu, 0, 'f', 0);
    if (floor.wall > 0)
        out << QStringLiteral(", tabana oranı %1x (CPU %2x)")
                   .arg(t.wall / floor.wall, 0, 'f', 2)
                   .arg(t.cpu / floor.cpu, 0, 'f', 2);
    if (!target.isEmpty()) out << QStringLiteral("  (hedef: %1)").arg(target);
    out << '\n';
    out.flush();
}

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        out << "SQLite hatası: " << sqlite3_errmsg(db) << '\n';
        out.flush();
        std::exit(1);
    }
}

// The floor: raw SQLite, prepared statement, one transaction, the engine's journal settings.
Time rawSqliteInserts(const QString& path, int rows, bool oneTransaction = true) {
    sqlite3* raw = nullptr;
    sqlite3_open(path.toUtf8().constData(), &raw);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db(raw, &sqlite3_close_v2);
    check(sqlite3_exec(raw, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), raw);
    check(sqlite3_exec(raw, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr), raw);
    check(sqlite3_exec(raw, "CREATE TABLE T (KODU TEXT NOT NULL PRIMARY KEY, ADI TEXT)", nullptr, nullptr, nullptr),
          raw);
    QList<QByteArray> k8, n8;
    for (int i = 0; i < rows; ++i) {
        k8.append(key(i).toUtf8());
        n8.append(name(i).toUtf8());
    }
    const Stopwatch timer;
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(raw, "INSERT INTO T (KODU, ADI) VALUES (?, ?)", -1, &st, nullptr), raw);
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(st, &sqlite3_finalize);
    if (oneTransaction) check(sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr), raw);
    for (int i = 0; i < rows; ++i) {
        const QByteArray& k = k8[i];
        const QByteArray& n = n8[i];
        sqlite3_bind_text(st, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(st), raw);
        sqlite3_reset(st);
    }
    if (oneTransaction) check(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), raw);
    return timer.elapsed();
}

void createTable(db::Connection& conn, const QString& table) {
    db::Command c(conn);
    c.setText(QStringLiteral("CREATE TABLE [%1] (KODU varchar(10) NOT NULL, ADI varchar(40) NULL, "
                             "CONSTRAINT PK_%1 PRIMARY KEY (KODU))")
                  .arg(table));
    c.execute();
}

Time commandInserts(db::Connection& conn, const QString& table, int rows, bool oneTransaction) {
    createTable(conn, table);
    db::Command insert(conn);
    insert.setText(QStringLiteral("INSERT INTO %1 (KODU, ADI) VALUES (?, ?)").arg(table));
    const Stopwatch timer;
    if (oneTransaction) conn.beginTransaction();
    for (int i = 0; i < rows; ++i) insert.execute({key(i), name(i)});
    if (oneTransaction) conn.commit();
    return timer.elapsed();
}

// The import path: append, set fields by name, post.
Time queryPosts(db::Connection& conn, const QString& table, int rows) {
    createTable(conn, table);
    db::Query q(conn, QStringLiteral("SELECT * FROM %1").arg(table));
    q.open();
    const Stopwatch timer;
    conn.beginTransaction();
    for (int i = 0; i < rows; ++i) {
        q.append();
        q.setString(QStringLiteral("KODU"), key(i));
        q.setString(QStringLiteral("ADI"), name(i));
        q.post();
    }
    conn.commit();
    return timer.elapsed();
}

Time lookups(db::Connection& conn, const QString& table, int rows) {
    db::Query q(conn, QStringLiteral("SELECT * FROM %1 WHERE KODU = :KODU").arg(table));
    std::mt19937 random(1254);
    std::uniform_int_distribution<int> pick(0, rows - 1);
    const Stopwatch timer;
    for (int i = 0; i < rows; ++i) {
        const int k = pick(random);
        q.setParameter(QStringLiteral("KODU"), key(k));
        q.open();
        if (q.recordCount() != 1 || q.asString(QStringLiteral("ADI")) != name(k)) {
            out << "Arama yanlış sonuç verdi: " << key(k) << '\n';
            std::exit(1);
        }
    }
    return timer.elapsed();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    makeRows(rows);
    QTemporaryDir temp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
    QDir().mkpath(folder);

    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);

    try {
        db::Connection master(folder);
        master.setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=master;Data Source=(gömülü)"));
        db::Command create(master);
        create.setText(QStringLiteral("CREATE DATABASE [Bench]"));
        create.execute();
        master.close();
        db::Connection conn(folder);
        conn.setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=Bench;Data Source=(gömülü)"));

        // Best of three where a run is short: other processes share the machine.
        auto best = [](Time a, Time b) { return b.wall < a.wall ? b : a; };
        Time floor = rawSqliteInserts(QDir(folder).filePath(QStringLiteral("floor0.db")), rows);
        Time one = commandInserts(conn, QStringLiteral("T"), rows, true);
        for (int round = 1; round < 3; ++round) {
            floor = best(floor, rawSqliteInserts(QDir(folder).filePath(QStringLiteral("floor%1.db").arg(round)), rows));
            one = best(one, commandInserts(conn, QStringLiteral("T_%1").arg(round), rows, true));
        }
        const Time each = commandInserts(conn, QStringLiteral("T2"), rows, false);
        const Time rawEach = rawSqliteInserts(QDir(folder).filePath(QStringLiteral("each.db")), rows, false);
        const Time posts = queryPosts(conn, QStringLiteral("T3"), rows);
        Time look = lookups(conn, QStringLiteral("T"), rows);
        for (int round = 1; round < 3; ++round) look = best(look, lookups(conn, QStringLiteral("T"), rows));

        out << QStringLiteral(
            "Taban: ham SQLite, hazır ifade, tek işlem, WAL, synchronous=NORMAL (motorunkiyle aynı)\n");
        report(QStringLiteral("taban: ham SQLite"), rows, floor, floor, {});
        report(QStringLiteral("(1) tek işlemde INSERT (Command)"), rows, one, floor, QStringLiteral("<= 2x"));
        report(QStringLiteral("(2) her biri kendi işleminde INSERT"), rows, each, floor, QStringLiteral("<= 10x"));
        report(QStringLiteral("    bilgi: ham SQLite, her satır kendi işleminde"), rows, rawEach, floor, {});
        report(QStringLiteral("    tek işlemde append/post (Query)"), rows, posts, floor, {});
        report(QStringLiteral("(3) KODU = ? aramaları (Query open)"), rows, look, {}, QStringLiteral(">= 100000/s"));
    } catch (const db::DbError& e) {
        out << "HATA: " << e.message() << '\n';
        return 1;
    }
    return 0;
}
