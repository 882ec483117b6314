// Connections: string parsing, driver choice and its refusals, opening on demand, the error
// list of a failed statement, and transactions.
#include "tests/support/DbFixture.h"

#include "db/ConnectionString.h"

using namespace dbtest;

TEST(ConnectionString, ReadsQuotedValuesAndFoldsKeys) {
    struct Case {
        const char* name;
        QString text;
        QString key;
        QString expected;
    };
    const Case cases[] = {
        {"plain", QStringLiteral("Provider=SQLOLEDB.1;Data Source=SUNUCU"), QStringLiteral("data source"),
         QStringLiteral("SUNUCU")},
        {"key case", QStringLiteral("INITIAL catalog=KavanDB"), QStringLiteral("initial catalog"),
         QStringLiteral("KavanDB")},
        {"quoted with separators", QStringLiteral("Password=\"a;b=c\";User ID=sa"), QStringLiteral("password"),
         QStringLiteral("a;b=c")},
        {"doubled quote", QStringLiteral("Password=\"x\"\"y\";User ID=sa"), QStringLiteral("password"),
         QStringLiteral("x\"y")},
        {"after quoted", QStringLiteral("Password=\"a;b\";User ID=sa"), QStringLiteral("user id"),
         QStringLiteral("sa")},
        {"empty value", QStringLiteral("Integrated Security=SSPI;Password=;User ID="), QStringLiteral("password"),
         QString()},
        {"spaces trimmed", QStringLiteral(" Data Source = (gömülü) ;"), QStringLiteral("data source"),
         QStringLiteral("(gömülü)")},
    };
    for (const auto& c : cases) EXPECT_EQ(db::parseConnectionString(c.text).value(c.key), c.expected) << c.name;
}

TEST_F(DbTest, StringIsKeptVerbatim) {
    EXPECT_EQ(conn.connectionString(), targetString(QStringLiteral("DbTest"), server()));
}

TEST_F(DbTest, CommandOpensAClosedConnection) {
    ASSERT_FALSE(conn.isOpen());
    run(QStringLiteral("CREATE TABLE T (KODU varchar(4) NOT NULL)"));
    EXPECT_TRUE(conn.isOpen());
    conn.close();
    db::Query q(conn, QStringLiteral("SELECT * FROM T"));
    q.open();
    EXPECT_TRUE(conn.isOpen());
    EXPECT_EQ(q.recordCount(), 0);
}

TEST_F(DbTest, EmptyCommandIsRefused) {
    db::Command c(conn);
    c.setText(QStringLiteral("   "));
    EXPECT_THROW(c.execute(), db::DbError);
    EXPECT_EQ(conn.errors().size(), 1);
}

TEST_F(DbTest, OtherServersFailNamingTheServerButNotThePassword) {
    struct Case {
        const char* name;
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {"sql server", targetString(QStringLiteral("DbTest"), QStringLiteral("SUNUCU\\SQL")),
         QStringLiteral("'SUNUCU\\SQL' sunucusuna bağlanılamadı: ")},
        {"master", masterString(QStringLiteral("UZAK")), QStringLiteral("'UZAK' sunucusuna bağlanılamadı: ")},
        {"no server name", targetString(QStringLiteral("DbTest"), QStringLiteral(" ")),
         QStringLiteral("Sunucu adı boş: \"Bağlantı Ayarları\"")},
        {"access",
         QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x/GTIPDATA.mdb;Jet OLEDB:Database "
                        "Password=\"Gizli;=Şifre\""),
         QStringLiteral("Access veri dosyası bulunamadı: '/x/GTIPDATA.mdb'.")},
    };
    for (const auto& c : cases) {
        db::Connection other(tool.path());
        other.setConnectionString(c.text);
        try {
            other.open();
            ADD_FAILURE() << c.name << ": opened";
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.message().startsWith(c.expected)) << c.name << ": " << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(kPassword)) << c.name;
            EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QStringLiteral("Gizli"))) << c.name;
        }
        EXPECT_FALSE(other.isOpen()) << c.name;
        ASSERT_FALSE(other.errors().isEmpty()) << c.name;
        EXPECT_TRUE(other.errors()[0].description.startsWith(c.expected)) << c.name;
    }
}

TEST_F(DbTest, MissingDatabaseFailsOnOpen) {
    conn.setConnectionString(targetString(QStringLiteral("YokBoyleBirVeritabani")));
    EXPECT_THROW(conn.open(), db::DbError);
    EXPECT_FALSE(conn.isOpen());
    ASSERT_FALSE(conn.errors().isEmpty());
    EXPECT_EQ(conn.errors()[0].number, 4060);
}

TEST_F(DbTest, FailedStatementLeavesTheServersErrorList) {
    run(QStringLiteral("CREATE TABLE T (KODU varchar(4) NOT NULL, CONSTRAINT PK_T PRIMARY KEY (KODU))"));
    run(QStringLiteral("INSERT INTO T (KODU) VALUES ('A')"));
    try {
        run(QStringLiteral("INSERT INTO T (KODU) VALUES ('a ')"));
        FAIL() << "duplicate key accepted";
    } catch (const db::DbError& e) {
        ASSERT_EQ(e.errors().size(), conn.errors().size());
        EXPECT_EQ(e.errors()[0].number, conn.errors()[0].number);
    }
    ASSERT_GE(conn.errors().size(), 2);
    const db::ErrorRecord& first = conn.errors()[0];
    EXPECT_EQ(first.number, 2627);
    EXPECT_EQ(first.sqlState, QStringLiteral("23000"));
    EXPECT_TRUE(first.description.startsWith(QStringLiteral("Violation of PRIMARY KEY constraint 'PK_T'.")))
        << first.description.toStdString();
    EXPECT_EQ(first.source, errorSource());
    EXPECT_EQ(conn.errors()[1].number, 3621);

    EXPECT_THROW(run(QStringLiteral("SELECT * FROM YOK")), db::DbError);
    ASSERT_EQ(conn.errors().size(), 1);
    EXPECT_EQ(conn.errors()[0].number, 208);
    EXPECT_EQ(conn.errors()[0].sqlState, QStringLiteral("42S02"));
    EXPECT_EQ(conn.errors()[0].description, QStringLiteral("Invalid object name 'YOK'."));
}

// PRINT and RAISERROR under severity 11 reach the caller in batch order, each after the result
// sets that came before it, and stay readable when a later statement fails the batch.
TEST_F(DbTest, MessagesComeBackInBatchOrder) {
    const auto sets = conn.execute(
        QStringLiteral("PRINT 'önce'; SELECT 1; RAISERROR ('uyarı %d', 10, 1, 7); SELECT 2; SELECT 3; PRINT 'son'"));
    ASSERT_EQ(sets.size(), 3);
    const QList<db::Message> messages = conn.messages();
    ASSERT_EQ(messages.size(), 3);
    const struct {
        QString text;
        int number;
        int afterResults;
    } expected[] = {
        {QStringLiteral("önce"), 0, 0}, {QStringLiteral("uyarı 7"), 50000, 1}, {QStringLiteral("son"), 0, 3}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(messages[k].text, expected[k].text) << k;
        EXPECT_EQ(messages[k].number, expected[k].number) << k;
        EXPECT_EQ(messages[k].afterResults, expected[k].afterResults) << k;
    }

    EXPECT_THROW(conn.execute(QStringLiteral("PRINT 'kaldı'; SELECT * FROM YOK")), db::DbError);
    ASSERT_EQ(conn.messages().size(), 1);
    EXPECT_EQ(conn.messages()[0].text, QStringLiteral("kaldı"));
    EXPECT_EQ(conn.errors()[0].number, 208);

    // A batch without messages clears those of the one before.
    conn.execute(QStringLiteral("SELECT 1"));
    EXPECT_TRUE(conn.messages().isEmpty());
}

TEST_F(DbTest, RollbackLeavesNothingAndCommitKeeps) {
    run(QStringLiteral("CREATE TABLE T (KODU varchar(4) NOT NULL)"));
    conn.beginTransaction();
    EXPECT_TRUE(conn.inTransaction());
    run(QStringLiteral("INSERT INTO T (KODU) VALUES (?)"), {QStringLiteral("A")});
    db::Query q(conn, QStringLiteral("SELECT * FROM T"));
    q.open();
    q.append();
    q.setString(QStringLiteral("KODU"), QStringLiteral("B"));
    q.post();
    conn.rollback();
    EXPECT_FALSE(conn.inTransaction());
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM T")).isEmpty());

    conn.beginTransaction();
    run(QStringLiteral("INSERT INTO T (KODU) VALUES (?)"), {QStringLiteral("C")});
    conn.commit();
    conn.close();
    EXPECT_EQ(rows(QStringLiteral("SELECT KODU FROM T")), (QList<QVector<QVariant>>{{QStringLiteral("C")}}));
}

TEST_F(DbTest, ClosingRollsBackAnOpenTransaction) {
    run(QStringLiteral("CREATE TABLE T (KODU varchar(4) NOT NULL)"));
    conn.beginTransaction();
    run(QStringLiteral("INSERT INTO T (KODU) VALUES ('A')"));
    conn.close();
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM T")).isEmpty());
}
