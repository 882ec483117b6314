// Benchmark of a schema script as script generators write it, scaled: 200 tables with a key,
// a unique key, a check, a default and a foreign key to the first table, an index each,
// object guards before every table, and 100 000 rows in INSERT batches of 100 rows; and in the
// same run the floor, raw SQLite building the same tables, indexes and rows in transactions of
// the same size. Views need joins, which this engine refuses, so none are built here. Checks
// the row count and that a constraint holds. Usage: bench_schema_script [runs] [tables] [rows]
#include "embedded/Engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QTextStream out(stdout);

[[noreturn]] void fail(const QString& why) {
    out << "HATA: " << why << '\n';
    out.flush();
    std::exit(1);
}

QString table(int i) { return QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0')); }

QStringList script(int tables, int rows) {
    QStringList batches;
    for (int i = 0; i < tables; ++i) {
        const QString t = table(i);
        batches.append(QStringLiteral("if exists (select * from dbo.sysobjects where id = object_id(N'[dbo].[%1]') and "
                                      "OBJECTPROPERTY(id, N'IsUserTable') = 1) drop table [dbo].[%1]")
                           .arg(t));
        QString fk = i == 0
                         ? QString()
                         : QStringLiteral(", CONSTRAINT [FK_%1] FOREIGN KEY ([ANA]) REFERENCES [T000] ([NO])").arg(t);
        batches.append(QStringLiteral("CREATE TABLE [dbo].[%1] ([NO] [int] NOT NULL, [KOD] [varchar] (12) NOT NULL, "
                                      "[ADI] [nvarchar] (60) NULL, [ANA] [int] NULL, [MIKTAR] [int] NOT NULL "
                                      "CONSTRAINT [DF_%1_MIKTAR] DEFAULT (0), [TARIH] [datetime] NULL, "
                                      "CONSTRAINT [PK_%1] PRIMARY KEY CLUSTERED ([NO]) ON [PRIMARY], "
                                      "CONSTRAINT [UQ_%1] UNIQUE ([KOD]), CONSTRAINT [CK_%1] CHECK ([MIKTAR] >= 0)%2) "
                                      "ON [PRIMARY]")
                           .arg(t, fk));
        batches.append(QStringLiteral("CREATE INDEX [IX_%1_ADI] ON [dbo].[%1] ([ADI]) ON [PRIMARY]").arg(t));
    }
    const int perTable = rows / tables;
    for (int i = 0; i < tables; ++i)
        for (int from = 0; from < perTable; from += 100) {
            QStringList values;
            for (int r = from; r < std::min(perTable, from + 100); ++r)
                values.append(QStringLiteral("(%1, 'K%1', N'Ad %1', %2, %3)").arg(r).arg(r % 50).arg(r % 7));
            batches.append(QStringLiteral("INSERT INTO [dbo].[%1] ([NO], [KOD], [ADI], [ANA], [MIKTAR]) VALUES %2")
                               .arg(table(i), values.join(u',')));
        }
    return batches;
}

double viaEngine(const QString& folder, const QStringList& batches, int tables, int rows) {
    embedded::Session master(folder, QString());
    master.execute(QStringLiteral("CREATE DATABASE [BENCH] ON PRIMARY (NAME = B, FILENAME = '%1/bench.mdf') "
                                  "LOG ON (NAME = B_log, FILENAME = '%1/bench_log.ldf')")
                       .arg(folder));
    embedded::Session s(folder, QStringLiteral("BENCH"));
    QElapsedTimer clock;
    clock.start();
    for (const QString& batch : batches) s.execute(batch);
    const double seconds = clock.nsecsElapsed() / 1e9;
    qlonglong total = 0;
    for (int i = 0; i < tables; ++i)
        total += s.execute(QStringLiteral("SELECT count(*) FROM [%1]").arg(table(i)))
                     .first()
                     .rows.first()
                     .first()
                     .toLongLong();
    if (total != (rows / tables) * tables) fail(QStringLiteral("motor: satır sayısı tutmuyor"));
    try {
        s.execute(
            QStringLiteral("INSERT INTO [%1] ([NO], [KOD], [ANA]) VALUES (-1, 'Y', 999999)").arg(table(tables - 1)));
        fail(QStringLiteral("motor: yabancı anahtar tutmadı"));
    } catch (const embedded::EngineError& e) {
        if (e.messages().first().number != 547) fail(QStringLiteral("motor: beklenmeyen hata"));
    }
    return seconds;
}

void exec(sqlite3* db, const QByteArray& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString text = QString::fromUtf8(error ? error : "?");
        sqlite3_free(error);
        fail(QStringLiteral("SQLite: %1").arg(text));
    }
}

// The floor: the same tables with SQLite's own keys, check and foreign key, each table and
// each batch of 100 rows committed by itself.
double viaSqlite(const QString& folder, int tables, int rows) {
    sqlite3* db = nullptr;
    if (sqlite3_open(QStringLiteral("%1/raw.db").arg(folder).toUtf8().constData(), &db) != SQLITE_OK)
        fail(QStringLiteral("SQLite açılamadı"));
    exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < tables; ++i) {
        const QByteArray t = table(i).toUtf8();
        QByteArray fk = i == 0 ? QByteArray() : QByteArray(", FOREIGN KEY (ANA) REFERENCES T000 (NO)");
        exec(db, "BEGIN IMMEDIATE; CREATE TABLE " + t +
                     " (NO INTEGER PRIMARY KEY, KOD TEXT NOT NULL UNIQUE, ADI TEXT, ANA INTEGER, "
                     "MIKTAR INTEGER NOT NULL DEFAULT 0 CHECK (MIKTAR >= 0), TARIH TEXT" +
                     fk + "); CREATE INDEX IX_" + t + " ON " + t + " (ADI); COMMIT;");
    }
    const int perTable = rows / tables;
    for (int i = 0; i < tables; ++i)
        for (int from = 0; from < perTable; from += 100) {
            QByteArray sql =
                "BEGIN IMMEDIATE; INSERT INTO " + table(i).toUtf8() + " (NO, KOD, ADI, ANA, MIKTAR) VALUES ";
            for (int r = from; r < std::min(perTable, from + 100); ++r) {
                if (r > from) sql += ',';
                sql += QStringLiteral("(%1, 'K%1', 'Ad %1', %2, %3)").arg(r).arg(r % 50).arg(r % 7).toUtf8();
            }
            exec(db, sql + "; COMMIT;");
        }
    const double seconds = clock.nsecsElapsed() / 1e9;
    sqlite3_close(db);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int runs = args.size() > 0 ? std::max(1, args.at(0).toInt()) : 3;
    const int tables = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 200;
    const int rows = args.size() > 2 ? std::max(tables, args.at(2).toInt()) : 100000;
    const QStringList batches = script(tables, rows);
    std::vector<double> engine, raw;
    for (int r = 0; r < runs; ++r) {
        QTemporaryDir dir;
        if (!dir.isValid()) fail(QStringLiteral("geçici klasör yok"));
        try {
            engine.push_back(viaEngine(dir.path(), batches, tables, rows));
        } catch (const embedded::EngineError& e) {
            fail(QStringLiteral("motor: %1").arg(e.messages().first().text));
        }
        raw.push_back(viaSqlite(dir.path(), tables, rows));
    }
    std::sort(engine.begin(), engine.end());
    std::sort(raw.begin(), raw.end());
    const double em = engine[engine.size() / 2], rm = raw[raw.size() / 2];
    out << QStringLiteral(
               "%1 tablo, %2 satır, %3 yığın, %4 çalıştırma: motor %5 / %6 / %7 s, ham SQLite %8 / %9 / %10 s, "
               "oran %11x\n")
               .arg(tables)
               .arg(rows)
               .arg(batches.size())
               .arg(runs)
               .arg(engine.front(), 0, 'f', 3)
               .arg(em, 0, 'f', 3)
               .arg(engine.back(), 0, 'f', 3)
               .arg(raw.front(), 0, 'f', 3)
               .arg(rm, 0, 'f', 3)
               .arg(raw.back(), 0, 'f', 3)
               .arg(em / rm, 0, 'f', 2);
    return 0;
}
