// The database layer over an Access file: the Jet connection string opens the file it names,
// "SELECT * FROM GTIP" gives every row in stored order (buffered or forward-only), the permit
// query gives one code's rows from an index read once, and bad sources fail in Turkish.
#include "tests/support/DbFixture.h"
#include "tests/support/Jet4Writer.h"

#include <QDir>
#include <QFile>

namespace {

using JetType = jet::ColumnType;

const QStringList kDeclared{QStringLiteral("KAYITID"), QStringLiteral("GTIP"), QStringLiteral("BILGI"),
                            QStringLiteral("OLCUBIRIMI"), QStringLiteral("LISTE5BOY")};

class AccessQueryTest : public ::testing::Test {
protected:
    QTemporaryDir tool;
    QString file;
    db::Connection conn{tool.path()};
    QString connectionString;

    void SetUp() override {
        ASSERT_TRUE(QDir(tool.path()).mkpath(QStringLiteral("Tablolar")));
        file = tool.filePath(QStringLiteral("Tablolar/GTIPDATA.mdb"));
        jet::Jet4Writer w(file);
        w.beginTable(QStringLiteral("GTIP"), {{QStringLiteral("KAYITID"), JetType::AutoNumber},
                                              {QStringLiteral("GTIP"), JetType::Text, 16},
                                              {QStringLiteral("BILGI"), JetType::Memo},
                                              {QStringLiteral("OLCUBIRIMI"), JetType::Text, 20},
                                              {QStringLiteral("LISTE5BOY"), JetType::Long},
                                              {QStringLiteral("FAZLA"), JetType::Text, 5}});
        w.addRow({{}, QStringLiteral(" 0101 "), QString(5000, QLatin1Char('b')), QStringLiteral("KG"), 42, {}});
        w.addRow({{}, QStringLiteral("0102"), QString(), {}, {}, {}});
        for (int i = 0; i < 500; ++i)
            w.addRow({{}, QStringLiteral("9%1").arg(i, 3, 10, QLatin1Char('0')), {}, {}, i, {}});
        w.beginTable(QStringLiteral("OZELIZINLER"), {{QStringLiteral("KAYITID"), JetType::AutoNumber},
                                                     {QStringLiteral("GTIP"), JetType::Text, 16},
                                                     {QStringLiteral("OIZNO"), JetType::Integer},
                                                     {QStringLiteral("OIZBOY"), JetType::Integer}});
        w.addRow({{}, QStringLiteral(" 0101 "), 3, 7});
        w.addRow({{}, QStringLiteral("0102"), 1, {}});
        w.addRow({{}, QStringLiteral(" 0101 "), 85, 2});
        w.addRow({{}, QStringLiteral(" 0101 "), 3, 9});
        w.finish();
        // As the tariff builds it: the tool's folder, then the Windows spelling "Tablolar\".
        connectionString = QStringLiteral(
                               "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1/Tablolar\\gtipdata.mdb;"
                               "Persist Security Info=False;")
                               .arg(tool.path());
        conn.setConnectionString(connectionString);
    }

    // Every row of an open query as "field=value" texts, NULL written as <NULL>.
    static QStringList texts(db::Query& q, const QStringList& fields) {
        QStringList out;
        for (; !q.eof(); q.next()) {
            QStringList row;
            for (const QString& f : fields) row.append(q.isNull(f) ? QStringLiteral("<NULL>") : q.asString(f));
            out.append(row.join(u'|'));
        }
        return out;
    }

    QStringList permits(db::Query& q, const QVariant& code) {
        q.close();
        q.setParameter(QStringLiteral("GTIP"), code);
        q.open();
        return texts(q, {QStringLiteral("GTIP"), QStringLiteral("OIZNO"), QStringLiteral("OIZBOY")});
    }
};

TEST_F(AccessQueryTest, TheJetConnectionOpensTheFileItsDataSourceNames) {
    conn.open();
    EXPECT_TRUE(conn.isOpen());
    EXPECT_EQ(conn.connectionString(), connectionString);
    EXPECT_THROW(conn.beginTransaction(), db::DbError);  // a read-only source
    EXPECT_FALSE(conn.inTransaction());
}

TEST_F(AccessQueryTest, SelectAllGivesEveryRowInStoredOrderBufferedOrForwardOnly) {
    for (bool forwardOnly : {false, true}) {
        db::Query q(conn, QStringLiteral("SELECT * FROM GTIP"));
        q.setUnidirectional(forwardOnly);
        q.setRequiredFields(kDeclared);
        q.open();
        EXPECT_EQ(q.recordCount(), 502) << forwardOnly;
        EXPECT_TRUE(q.hasField(QStringLiteral("FAZLA")));
        const QStringList rows = texts(q, {QStringLiteral("KAYITID"), QStringLiteral("GTIP"),
                                           QStringLiteral("OLCUBIRIMI"), QStringLiteral("LISTE5BOY")});
        ASSERT_EQ(rows.size(), 502) << forwardOnly;
        EXPECT_EQ(rows[0], QStringLiteral("1| 0101 |KG|42"));
        EXPECT_EQ(rows[1], QStringLiteral("2|0102|<NULL>|<NULL>"));
        EXPECT_EQ(rows[501], QStringLiteral("502|9499|<NULL>|499"));
        EXPECT_EQ(q.recordCount(), 502) << "count after reading, forward-only " << forwardOnly;
        q.close();
    }
}

TEST_F(AccessQueryTest, ForwardOnlyHoldsOneRowAndRefusesGoingBackOrWriting) {
    db::Query q(conn, QStringLiteral("SELECT * FROM GTIP"));
    q.setUnidirectional(true);
    q.open();
    EXPECT_EQ(q.asString(QStringLiteral("BILGI")).size(), 5000);  // a memo whole
    q.first();                                                    // still at the first row: allowed
    q.next();
    EXPECT_TRUE(q.isNull(QStringLiteral("OLCUBIRIMI")));
    EXPECT_FALSE(q.isNull(QStringLiteral("BILGI")));  // empty text, not NULL
    EXPECT_EQ(q.asString(QStringLiteral("BILGI")), QString());
    EXPECT_THROW(q.first(), db::DbError);
    EXPECT_THROW(q.last(), db::DbError);
    EXPECT_THROW(q.append(), db::DbError);
    EXPECT_THROW(q.edit(), db::DbError);
    q.open();  // reopening starts over
    EXPECT_EQ(q.asString(QStringLiteral("GTIP")), QStringLiteral(" 0101 "));
}

TEST_F(AccessQueryTest, PermitsOfOneCodeComeInFileOrderFromATableReadOnce) {
    db::Query q(conn);
    q.addSql(QStringLiteral("SELECT * FROM OZELIZINLER"));
    q.addSql(QStringLiteral("WHERE GTIP = :GTIP"));
    EXPECT_EQ(permits(q, QStringLiteral(" 0101 ")),
              (QStringList{QStringLiteral(" 0101 |3|7"), QStringLiteral(" 0101 |85|2"), QStringLiteral(" 0101 |3|9")}));
    EXPECT_EQ(q.recordCount(), 3);
    // The table is indexed on first use: later codes are answered without the file.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_EQ(permits(q, QStringLiteral("0102")), QStringList{QStringLiteral("0102|1|<NULL>")});
    EXPECT_EQ(permits(q, QStringLiteral("0101")), QStringList{}) << "blanks are part of the value";
    EXPECT_EQ(permits(q, QStringLiteral("9000")), QStringList{});
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(permits(q, QVariant()), QStringList{}) << "NULL equals nothing";
}

TEST_F(AccessQueryTest, BadSourcesFailWithATurkishErrorNamingWhatIsMissing) {
    struct Case {
        const char* name;
        QString sql;
        QStringList required;
        QString message;
    };
    const QList<Case> cases{
        {"declared field", QStringLiteral("SELECT * FROM GTIP"), kDeclared + QStringList{QStringLiteral("GV_EFTA")},
         QStringLiteral("'GTIP' tablosunda 'GV_EFTA' alanı yok.")},
        {"table",
         QStringLiteral("SELECT * FROM GTIP2"),
         {},
         QStringLiteral("'GTIPDATA.mdb' Access veri dosyasında 'GTIP2' tablosu yok.")},
        {"where column",
         QStringLiteral("SELECT * FROM OZELIZINLER WHERE KOD = 1"),
         {},
         QStringLiteral("Access veri dosyasında bu sorgu çalıştırılamaz: 'SELECT * FROM OZELIZINLER WHERE KOD = 1'. "
                        "Yalnız \"SELECT * FROM tablo\" ve \"SELECT * FROM tablo WHERE alan = :değer\" biçimindeki "
                        "okumalar yapılabilir.")},
    };
    for (bool forwardOnly : {false, true})
        for (const Case& c : cases) {
            db::Query q(conn, c.sql);
            q.setUnidirectional(forwardOnly);
            q.setRequiredFields(c.required);
            try {
                q.open();
                ADD_FAILURE() << c.name << ": opened";
            } catch (const db::DbError& e) {
                EXPECT_EQ(e.message(), c.message) << c.name;
                ASSERT_FALSE(conn.errors().isEmpty()) << c.name;
                EXPECT_EQ(conn.errors().first().description, c.message) << c.name;
            }
            EXPECT_FALSE(q.isOpen()) << c.name;
        }

    db::Connection missing(tool.path());
    missing.setConnectionString(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1/Tablolar\\YOK.mdb;").arg(tool.path()));
    try {
        missing.open();
        ADD_FAILURE() << "a missing file opened";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Access veri dosyası bulunamadı:"))) << e.what();
        EXPECT_FALSE(missing.isOpen());
    }
}

// The forward-only mode over a driver that cannot stream: the default cursor hands out the
// rows of an executed SELECT.
class ForwardOnlyOnTheEngine : public dbtest::DbTest {};

TEST_F(ForwardOnlyOnTheEngine, GivesTheSameRowsAsTheBufferedQuery) {
    run(QStringLiteral("CREATE TABLE T (A int, B varchar(5) NULL)"));
    for (int i = 0; i < 5; ++i)
        run(QStringLiteral("INSERT INTO T (A, B) VALUES (?, ?)"),
            {i, i == 2 ? QVariant() : QVariant(QStringLiteral("x%1").arg(i))});
    db::Query q(conn, QStringLiteral("SELECT * FROM T WHERE A >= :EN_AZ ORDER BY A"));
    q.setParameter(QStringLiteral(":EN_AZ"), 1);
    q.setUnidirectional(true);
    q.open();
    EXPECT_EQ(q.recordCount(), 4);
    QStringList seen;
    for (; !q.eof(); q.next()) seen.append(q.asString(QStringLiteral("A")) + u'=' + q.asString(QStringLiteral("B")));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1=x1"), QStringLiteral("2="), QStringLiteral("3=x3"),
                                 QStringLiteral("4=x4")}));
}

}  // namespace
