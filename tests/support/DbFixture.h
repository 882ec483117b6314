// Fixture of the database layer tests: a tool folder in a temporary directory, the embedded
// server in its "data" folder, a fresh database made through the master connection, and the
// target connection on it, both with connection strings shaped as the settings build them.
// Under KAVAN_TEST_SURUCU=odbc the server is a kavandb-sunucu on the same folder, over ODBC.
#pragma once

#include "db/Command.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "tests/support/TestSunucusu.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dbtest {

inline QString masterString(const QString& server = QStringLiteral("(gömülü)")) {
    return QStringLiteral(
               "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Initial Catalog=master;"
               "Data Source=%1;Password=\"Gizli;=Şifre\"")
        .arg(server);
}

inline QString targetString(const QString& database, const QString& server = QStringLiteral("(gömülü)")) {
    return QStringLiteral(
               "Provider=SQLOLEDB.1;Password=\"Gizli;=Şifre\";Persist Security Info=True;User ID=sa;"
               "Initial Catalog=%1;Data Source=%2;Use Procedure for Prepare=1;Auto Translate=True;"
               "Packet Size=4096;Use Encryption for Data=False;"
               "Tag with column collation when possible=False")
        .arg(database, server);
}

inline const QString kPassword = QStringLiteral("Gizli;=Şifre");

class DbTest : public ::testing::Test {
protected:
    QTemporaryDir tool;
    testortam::TestSunucusu sunucu;
    db::Connection master{tool.path()};
    db::Connection conn{tool.path()};

    void SetUp() override {
        ASSERT_TRUE(tool.isValid());
        const QString hata = sunucu.baslat(tool.path(), kPassword);
        ASSERT_TRUE(hata.isEmpty()) << hata.toStdString();
        master.setConnectionString(masterString(server()));
        run(master, QStringLiteral("CREATE DATABASE [DbTest]"));
        master.close();
        conn.setConnectionString(targetString(QStringLiteral("DbTest"), server()));
    }
    // The Data Source of this test's server.
    QString server() const { return sunucu.veriKaynagi(); }
    // The source an error record of the server names: the engine, or the ODBC driver's brackets.
    QString errorSource() const {
        return sunucu.calisiyor() ? QStringLiteral("[FreeTDS][SQL Server]") : QStringLiteral("KavanDB gömülü sunucu");
    }

    static void run(db::Connection& c, const QString& sql, const QList<QVariant>& params = {}) {
        db::Command command(c);
        command.setText(sql);
        command.execute(params);
    }
    void run(const QString& sql, const QList<QVariant>& params = {}) { run(conn, sql, params); }

    // The rows of a SELECT straight from the driver, bypassing Query.
    QList<QVector<QVariant>> rows(const QString& sql, const QList<QVariant>& params = {}) {
        const auto sets = conn.execute(sql, params);
        return sets.isEmpty() ? QList<QVector<QVariant>>{} : sets.first().rows;
    }
};

}  // namespace dbtest
