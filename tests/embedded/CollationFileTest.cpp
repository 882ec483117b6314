// Database files written by an earlier build: the engine rebuilds indexes built under an
// earlier ordering when it opens the file, refuses a file whose unique key the current ordering
// finds duplicates in, changing nothing, and brings the catalog views up to date.
#include "embedded/Collation.h"
#include "embedded/Engine.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

int byteOrder(void*, int na, const void* a, int nb, const void* b) {
    const int r = std::memcmp(a, b, size_t(std::min(na, nb)));
    return r != 0 ? r : na - nb;
}

int currentOrder(void*, int na, const void* a, int nb, const void* b) {
    return embedded::collation::compareUtf8(std::string_view(static_cast<const char*>(a), size_t(na)),
                                            std::string_view(static_cast<const char*>(b), size_t(nb)));
}

// The file straight through SQLite, with kv_tr as the caller says.
struct RawFile {
    RawFile(const QString& path, int (*order)(void*, int, const void*, int, const void*)) {
        EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_create_collation(db, "kv_tr", SQLITE_UTF8, nullptr, order);
    }
    ~RawFile() { sqlite3_close(db); }
    void exec(const QString& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
            << sql.toStdString() << ": " << (error ? error : "");
        sqlite3_free(error);
    }
    QString text(const QString& sql) {
        sqlite3_stmt* st = nullptr;
        QString out;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    }
    sqlite3* db = nullptr;
};

class CollationFile : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        embedded::Session s(dir.filePath(QStringLiteral("data")), QString());
        s.execute(QStringLiteral("CREATE DATABASE [D]"));
        s.execute(QStringLiteral("USE [D]"));
        s.execute(
            QStringLiteral("create table T (K varchar(10) not null, A int null, constraint PK_T primary key (K))"));
        s.execute(
            QStringLiteral("insert into T values ('kâr', 1), ('a_', 2), ('aZ', 3), ('kzz', 4), ('kar', 5), "
                           "('co-op', 6), ('coop', 7), ('b', 8)"));
        path = s.execute(QStringLiteral("select filename from master..sysdatabases where name = 'D'"))
                   .first()
                   .rows.first()
                   .first()
                   .toString();
        table = QStringLiteral("t") +
                s.execute(QStringLiteral("select object_id('T')")).first().rows.first().first().toString();
    }

    // Leaves the file as the earlier engine wrote it: indexes in another order, no version mark.
    void makeOld(const QStringList& rawStatements = {}) {
        RawFile raw(path, byteOrder);
        for (const QString& sql : rawStatements) raw.exec(sql);
        raw.exec(QStringLiteral("REINDEX kv_tr"));
        raw.exec(QStringLiteral("PRAGMA application_id = 0"));
    }

    QTemporaryDir dir;
    QString path, table;
};

TEST_F(CollationFile, OldIndexesAreRebuiltWhenTheFileOpens) {
    makeOld();
    embedded::Session s(dir.filePath(QStringLiteral("data")), QStringLiteral("D"));
    // Lookups through the key find every row only when the index is in the current order.
    for (const char* key : {"A_", "az", "KÂR", "kzz", "kar", "co-op", "COOP", "b"})
        EXPECT_EQ(s.execute(QStringLiteral("select count(*) from T where K = ?"), {QString::fromUtf8(key)})
                      .first()
                      .rows.first()
                      .first()
                      .toInt(),
                  1)
            << key;
    QStringList order;
    const auto sorted = s.execute(QStringLiteral("select K from T order by K"));
    for (const auto& row : sorted.first().rows) order << row.first().toString();
    EXPECT_EQ(order.join(u' '), QStringLiteral("a_ aZ b co-op coop kar kâr kzz"));
    EXPECT_THROW(s.execute(QStringLiteral("insert into T values ('A_', 9)")), embedded::EngineError);
    RawFile raw(path, currentOrder);
    EXPECT_EQ(raw.text(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

TEST_F(CollationFile, DuplicatesUnderTheNewOrderRefuseTheFileAndKeepIt) {
    // Distinct bytes the earlier ordering kept apart: İ written precomposed and as I + combining dot.
    makeOld({QStringLiteral("INSERT INTO %1(c1) VALUES ('İ'), ('I' || char(775))").arg(table)});
    embedded::Session s(dir.filePath(QStringLiteral("data")), QString());
    try {
        s.execute(QStringLiteral("USE [D]"));
        ADD_FAILURE() << "the file opened";
    } catch (const embedded::EngineError& e) {
        const QString text = e.messages().first().text;
        EXPECT_TRUE(text.contains(QStringLiteral("'T' tablosunun benzersiz anahtarında")))
            << text.toUtf8().toStdString();
    }
    RawFile raw(path, byteOrder);
    EXPECT_EQ(raw.text(QStringLiteral("select count(*) from %1").arg(table)), QStringLiteral("10"));
    EXPECT_EQ(raw.text(QStringLiteral("PRAGMA application_id")), QStringLiteral("0"));
}

TEST_F(CollationFile, CatalogViewsOfAnEarlierBuildAreReplacedWhenTheFileOpens) {
    // The views as an earlier build made them: no sysstat, no prec, sysindexes numbered apart,
    // and system views missing, in the database and in master.
    makeOld(
        {QStringLiteral("DROP VIEW sysobjects"),
         QStringLiteral("CREATE VIEW sysobjects AS SELECT name, id, xtype, type, parent_obj, crdate FROM kv_objects"),
         QStringLiteral("DROP VIEW syscolumns"),
         QStringLiteral("CREATE VIEW syscolumns AS SELECT name, id, xtype, length, colid, 0 AS status, "
                        "isnullable FROM kv_columns"),
         QStringLiteral("DROP VIEW kv_sys_tables"), QStringLiteral("DROP VIEW kv_sys_key_constraints"),
         QStringLiteral("DROP VIEW kv_index_ids"), QStringLiteral("DROP VIEW sysindexes"),
         QStringLiteral("CREATE VIEW sysindexes AS SELECT name, parent_obj AS id, 2 AS indid FROM kv_objects "
                        "WHERE xtype = 'PK'")});
    {
        RawFile master(dir.filePath(QStringLiteral("data/master.db")), currentOrder);
        master.exec(QStringLiteral("DROP VIEW kv_sys_databases"));
    }
    embedded::Session s(dir.filePath(QStringLiteral("data")), QStringLiteral("D"));
    const auto value = [&](const char* sql) {
        return s.execute(QString::fromLatin1(sql)).first().rows.first().first().toString();
    };
    EXPECT_EQ(value("select sysstat & 15 from sysobjects where name = 'T'"), QStringLiteral("3"));
    EXPECT_EQ(value("select prec from syscolumns where id = object_id('T') and name = 'A'"), QStringLiteral("10"));
    EXPECT_EQ(value("select count(*) from sys.tables where name = 'T'"), QStringLiteral("1"));
    EXPECT_EQ(
        value("select k.unique_index_id from sys.key_constraints k join sysindexes i on i.id = k.parent_object_id "
              "and i.indid = k.unique_index_id where k.name = 'PK_T'"),
        QStringLiteral("1"));
    EXPECT_EQ(value("select compatibility_level from sys.databases where name = 'D'"), QStringLiteral("140"));
}

}  // namespace
