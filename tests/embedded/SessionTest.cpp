// Session-level behaviour that the corpus cannot express: parameters, value types, identity.
#include "embedded/Engine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SessionTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        session = std::make_unique<embedded::Session>(dir.filePath(QStringLiteral("data")), QString());
        session->execute(QStringLiteral("CREATE DATABASE [D]"));
        session->execute(QStringLiteral("USE [D]"));
    }
    QTemporaryDir dir;
    std::unique_ptr<embedded::Session> session;
};

TEST_F(SessionTest, ParametersBindInOrder) {
    session->execute(
        QStringLiteral("create table T (KODU varchar(4) not null, ADI varchar(20) null, "
                       "constraint PK_T primary key (KODU))"));
    session->execute(QStringLiteral("INSERT INTO T (KODU, ADI) VALUES (?, ?)"),
                     {QStringLiteral("K'1"), QStringLiteral("a]b")});
    const auto rs = session->execute(QStringLiteral("SELECT * FROM T WHERE KODU = ?"), {QStringLiteral("k'1  ")});
    ASSERT_EQ(rs.size(), 1);
    ASSERT_EQ(rs.first().rows.size(), 1);
    EXPECT_EQ(rs.first().rows.first().at(1).toString(), QStringLiteral("a]b"));
}

// A session that only reads writes nothing: the server's and the database's files keep every
// byte (a dry run of the tool relies on it).
TEST_F(SessionTest, ASessionThatOnlyReadsLeavesTheFilesAsTheyWere) {
    session->execute(QStringLiteral("create table T (N int not null)"));
    session.reset();
    const QDir data(dir.filePath(QStringLiteral("data")));
    auto dosyalar = [&] {
        QMap<QString, QByteArray> m;
        for (const QString& ad : data.entryList(QDir::Files)) {
            QFile f(data.filePath(ad));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            m.insert(ad, f.readAll());
        }
        return m;
    };
    const auto once = dosyalar();
    {
        embedded::Session okuyan(data.path(), QStringLiteral("D"));
        okuyan.execute(QStringLiteral("select count(*) from T; select name from sys.objects"));
        okuyan.execute(QStringLiteral("begin tran; insert into T values (1); rollback"));
    }
    EXPECT_EQ(dosyalar(), once);
}

TEST_F(SessionTest, ASecondSessionSeesSchemaChangesOfTheFirst) {
    embedded::Session other(dir.filePath(QStringLiteral("data")), QStringLiteral("D"));
    EXPECT_THROW(other.execute(QStringLiteral("SELECT * FROM T2")), embedded::EngineError);
    session->execute(QStringLiteral("create table T2 (A int null)"));
    session->execute(QStringLiteral("insert into T2 values (1)"));
    EXPECT_EQ(other.execute(QStringLiteral("SELECT A FROM T2")).first().rows.size(), 1);
    session->execute(QStringLiteral("ALTER TABLE T2 ALTER COLUMN A varchar(5) null"));
    ASSERT_TRUE(other.describeTable(QStringLiteral("T2")).has_value());
    EXPECT_EQ(other.describeTable(QStringLiteral("T2"))->columns.first().type, embedded::SqlType::VarChar);
}

// A session that has only written since its last look at the schema (its own commits move
// the file too) still notices another session's change before its next statement.
TEST_F(SessionTest, AWriterSeesSchemaChangesMadeBetweenItsStatements) {
    session->execute(QStringLiteral("create table T (K int not null, X varchar(10) null)"));
    embedded::Session other(dir.filePath(QStringLiteral("data")), QStringLiteral("D"));
    auto numberOf = [&](const QString& sql) {
        try {
            other.execute(sql);
        } catch (const embedded::EngineError& e) {
            return e.messages().isEmpty() ? -1 : e.messages().first().number;
        }
        return 0;
    };
    EXPECT_EQ(numberOf(QStringLiteral("insert into T (K, X) values (1, 'a')")), 0);
    EXPECT_EQ(numberOf(QStringLiteral("begin tran; insert into T (K, X) values (2, 'b'); commit tran")), 0);
    session->execute(QStringLiteral("alter table T drop column X; alter table T add Y varchar(3) null"));
    EXPECT_EQ(numberOf(QStringLiteral("insert into T (K, X) values (3, 'c')")), 207);
    EXPECT_EQ(numberOf(QStringLiteral("insert into T (K, Y) values (4, 'abcd')")), 8152);
    EXPECT_EQ(numberOf(QStringLiteral("begin tran; insert into T (K, Y) values (5, 'y'); commit tran")), 0);
    session->execute(QStringLiteral("alter table T add Z int null"));
    EXPECT_EQ(numberOf(QStringLiteral("begin tran; insert into T (K, Z) values (6, 6); commit tran")), 0);
    EXPECT_EQ(session->execute(QStringLiteral("select count(*) from T")).first().rows.first().first(), 4);
}

// Each value type of the API converts into each column type as the server converts it.
TEST_F(SessionTest, ParameterValuesConvertToTheColumnType) {
    session->execute(
        QStringLiteral("create table V (S varchar(5) null, N nvarchar(2) null, I int null, "
                       "B bit null, D datetime null, G image null, X ntext null)"));
    struct Case {
        const char* name;
        const char* column;
        QVariant in;
        QVariant out;  // invalid: the insert must fail with `error`
        int error;
    };
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7, 890));
    // clang-format off
    const Case cases[] = {
        {"text into varchar",           "S", QStringLiteral("abc"),        QStringLiteral("abc"),        0},
        {"number into varchar",         "S", qlonglong(42),                QStringLiteral("42"),         0},
        {"too long for varchar",        "S", QStringLiteral("abcdef"),     QVariant(),                   8152},
        {"outside code page 1254",      "S", QStringLiteral("a中"),    QStringLiteral("a?"),         0},
        {"nvarchar counts characters",  "N", QStringLiteral("中文"), QStringLiteral("中文"), 0},
        {"text '12' into int",          "I", QStringLiteral(" 12 "),       qlonglong(12),                0},
        {"text 'abc' into int",         "I", QStringLiteral("abc"),        QVariant(),                   245},
        {"bool into int",               "I", true,                         qlonglong(1),                 0},
        {"text '1' into bit",           "B", QStringLiteral("1"),          true,                         0},
        {"text 'False' into bit",       "B", QStringLiteral("False"),      false,                        0},
        {"number 5 into bit",           "B", qlonglong(5),                 true,                         0},
        {"text 'evet' into bit",        "B", QStringLiteral("evet"),       QVariant(),                   245},
        {"date-time into datetime",     "D", when,                         when,                         0},
        {"text into datetime",          "D", QStringLiteral("2026-03-04 05:06:07.890"), when,            0},
        {"bytes into image",            "G", QByteArray("\x00\x01", 2),  QByteArray("\x00\x01", 2),  0},
        {"Unicode into ntext",          "X", QStringLiteral("ğüşıöç中"), QStringLiteral("ğüşıöç中"), 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        session->execute(QStringLiteral("DELETE FROM V"));
        const QString insert = QStringLiteral("INSERT INTO V (%1) VALUES (?)").arg(QLatin1String(c.column));
        try {
            session->execute(insert, {c.in});
            EXPECT_EQ(c.error, 0) << c.name << ": succeeded";
            const auto rs = session->execute(QStringLiteral("SELECT %1 FROM V").arg(QLatin1String(c.column)));
            ASSERT_EQ(rs.first().rows.size(), 1) << c.name;
            EXPECT_EQ(rs.first().rows.first().first(), c.out) << c.name;
        } catch (const embedded::EngineError& e) {
            EXPECT_EQ(e.messages().first().number, c.error) << c.name << ": " << e.what();
        }
    }
}

TEST_F(SessionTest, IdentityAndDescribeTable) {
    session->execute(
        QStringLiteral("create table [dbo].[R] (RID int identity,ADI varchar(30) null,GAZETE ntext null, "
                       "constraint PK_R primary key  (RID))"));
    session->execute(QStringLiteral("insert into R (ADI) values (?)"), {QStringLiteral("a")});
    EXPECT_EQ(session->lastIdentity(), QVariant(qlonglong(1)));
    const auto info = session->describeTable(QStringLiteral("r"));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->primaryKey, QStringList{QStringLiteral("RID")});
    EXPECT_TRUE(info->columns.at(0).identity);
    EXPECT_FALSE(info->columns.at(0).nullable);
    EXPECT_EQ(info->columns.at(1).length, 30);
    EXPECT_EQ(info->columns.at(2).length, 16);
    EXPECT_FALSE(session->describeTable(QStringLiteral("YOK")).has_value());
}

// A process killed in the middle of a load of ten-row transactions leaves a database that
// opens and holds every transaction whose COMMIT had returned, and no part of the one it was
// in. (Row-by-row autocommit through the database layer is KillSafetyTest's.)
TEST_F(SessionTest, KilledWriterKeepsCommittedTransactionsWhole) {
    session->execute(
        QStringLiteral("create table K (NO int not null, ADI varchar(20) null, constraint PK_K primary key (NO))"));
    session.reset();
    constexpr int rowsPerRound = 10;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        try {
            embedded::Session writer(dir.filePath(QStringLiteral("data")), QStringLiteral("D"));
            for (int round = 0;; ++round) {
                writer.beginTransaction();
                for (int k = 0; k < rowsPerRound; ++k) {
                    const int no = round * rowsPerRound + k;
                    writer.execute(QStringLiteral("insert into K (NO, ADI) values (?, ?)"),
                                   {no, QStringLiteral("satır %1").arg(no)});
                }
                writer.commit();
                if (write(fds[1], &round, sizeof round) != sizeof round) _exit(1);
            }
        } catch (...) {}
        _exit(2);
    }
    close(fds[1]);
    int reported = -1, value = 0;
    while (reported < 100 && read(fds[0], &value, sizeof value) == sizeof value) reported = value;
    // A writer that died before reporting enough proves nothing about a kill.
    const bool alive = waitpid(child, nullptr, WNOHANG) == 0;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    while (read(fds[0], &value, sizeof value) == sizeof value) reported = value;
    close(fds[0]);
    ASSERT_TRUE(alive) << "the writer ended before it was killed";
    ASSERT_GE(reported, 100);
    embedded::Session reader(dir.filePath(QStringLiteral("data")), QStringLiteral("D"));
    const auto rs = reader.execute(QStringLiteral("select count(*) from K"));
    const qlonglong stored = rs.first().rows.first().first().toLongLong();
    // The round whose COMMIT returned just before the kill may be stored without its report.
    EXPECT_EQ(stored % rowsPerRound, 0) << stored;
    EXPECT_GE(stored, (reported + 1) * rowsPerRound);
    EXPECT_LE(stored, (reported + 2) * rowsPerRound);
}

// A name may hold path separators and "..": the default files still land in the data folder.
TEST_F(SessionTest, DefaultFileNamesStayInTheDataFolder) {
    session->execute(QStringLiteral("USE [master]"));
    const QDir data(dir.filePath(QStringLiteral("data")));
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    for (const QString& name :
         {QStringLiteral("../../x"), QStringLiteral("..\\..\\y"), QStringLiteral("a/../b"), QStringLiteral("..")}) {
        SCOPED_TRACE(name.toStdString());
        session->execute(QStringLiteral("CREATE DATABASE [%1]").arg(name));
        const auto rs = session->execute(QStringLiteral("select filename from sysdatabases where name = ?"), {name});
        ASSERT_EQ(rs.first().rows.size(), 1);
        const QFileInfo file(rs.first().rows.first().first().toString());
        EXPECT_EQ(file.absoluteDir().canonicalPath(), data.canonicalPath());
        EXPECT_TRUE(file.isFile());
        session->execute(QStringLiteral("USE [%1]").arg(name));
        session->execute(QStringLiteral("create table T (A int null)"));
        session->execute(QStringLiteral("USE [master]"));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("../x.mdf"))));
    EXPECT_FALSE(QFileInfo::exists(data.filePath(QStringLiteral("../../x.mdf"))));
}

// A process killed while creating databases leaves nothing that blocks creating them again:
// each name is either listed and opens, or can be created anew.
TEST_F(SessionTest, KilledCreateDatabaseLeavesNothingThatBlocksARetry) {
    session.reset();
    const QString server = dir.filePath(QStringLiteral("data"));
    for (int trial = 0; trial < 12; ++trial) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            try {
                embedded::Session creator(server, QString());
                for (int k = 0;; ++k) {
                    creator.execute(QStringLiteral("CREATE DATABASE [K%1_%2]").arg(trial).arg(k));
                    if (write(fds[1], &k, sizeof k) != sizeof k) _exit(1);
                }
            } catch (...) {}
            _exit(2);
        }
        close(fds[1]);
        int value = 0;
        ASSERT_EQ(read(fds[0], &value, sizeof value), ssize_t(sizeof value));
        usleep(useconds_t(trial * 700));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(fds[0]);
        embedded::Session check(server, QString());
        for (int k = 0; k < 40; ++k) {
            const QString name = QStringLiteral("K%1_%2").arg(trial).arg(k);
            SCOPED_TRACE(name.toStdString());
            const auto rs = check.execute(QStringLiteral("select count(*) from sysdatabases where name = ?"), {name});
            if (rs.first().rows.first().first().toLongLong() == 0) {
                EXPECT_NO_THROW(check.execute(QStringLiteral("CREATE DATABASE [%1]").arg(name)));
            }
            EXPECT_NO_THROW(
                check.execute(QStringLiteral("USE [%1]; create table T (A int null); USE [master]").arg(name)));
        }
    }
}

// Number, severity and state of the arithmetic and conversion errors, as the server raises them.
TEST_F(SessionTest, ArithmeticErrorsCarryTheServersSeverity) {
    session->execute(
        QStringLiteral("create table U1 (K int not null, S smallint null, constraint PK_U1 primary key (K))"));
    struct Case {
        const char* sql;
        int number, severity, state;
    };
    const Case cases[] = {
        {"select 2147483647 + 1", 8115, 16, 2},
        {"select 10 / 0", 8134, 16, 1},
        {"select 10 % 0", 8134, 16, 1},
        {"insert into U1 (K, S) values (1, 32768)", 220, 16, 1},
        {"insert into U1 (K, S) values (1, '40000')", 244, 16, 1},
        {"select nosuch.x from U1", 4104, 16, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            session->execute(QString::fromUtf8(c.sql));
            ADD_FAILURE() << "no error";
        } catch (const embedded::EngineError& e) {
            ASSERT_FALSE(e.messages().isEmpty());
            EXPECT_EQ(e.messages().first().number, c.number);
            EXPECT_EQ(e.messages().first().severity, c.severity);
            EXPECT_EQ(e.messages().first().state, c.state);
        }
    }
}

// Another session changes two tables while a batch runs, let in by the batch's hook between
// its statements: the batch's later statements meet the new definitions (8152 and 515 for a
// narrowed NOT NULL column, 207 for a dropped one) instead of storing what the table no longer
// allows, or a value in the column that took the dropped one's place.
TEST_F(SessionTest, ABatchSeesSchemaChangesMadeWhileItRuns) {
    session->execute(
        QStringLiteral("create table P (N int not null); create table T (K int not null, X varchar(20) null); "
                       "create table W (K int not null, X varchar(10) null)"));
    const QString batch = QStringLiteral(
        "insert into P (N) values (1);\ninsert into P (N) values (2);\n"
        "insert into T (K, X) values (1, 'abcdefghij');\ninsert into T (K) values (2);\n"
        "insert into W (K, X) values (3, 'x')");
    embedded::Session a(dir.filePath(QStringLiteral("data")), QStringLiteral("D"));
    QList<int> seen;
    a.setStatementHook([&](int statement) {
        seen.append(statement);
        if (statement != 2) return;
        // The batch has written P and compiled every statement against the old definitions.
        EXPECT_EQ(session->execute(QStringLiteral("select count(*) from P")).first().rows.first().first(), 2);
        session->execute(
            QStringLiteral("alter table T alter column X varchar(3) not null; alter table W drop column X; "
                           "alter table W add Y varchar(10) null"));
    });
    QStringList numbers;
    try {
        a.execute(batch);
    } catch (const embedded::EngineError& e) {
        for (const auto& m : e.messages()) numbers.append(QString::number(m.number));
    }
    EXPECT_EQ(seen, (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(numbers.join(u' '), QStringLiteral("8152 3621 515 3621 207"));
    EXPECT_EQ(session->execute(QStringLiteral("select count(*) from P")).first().rows.first().first(), 2);
    EXPECT_TRUE(session->execute(QStringLiteral("select K from T")).first().rows.isEmpty());
    EXPECT_TRUE(session->execute(QStringLiteral("select K from W")).first().rows.isEmpty());
}

// A column added after a drop takes a new id, so nothing written for the dropped one reaches it.
TEST_F(SessionTest, ADroppedColumnsIdIsNotHandedOutAgain) {
    session->execute(QStringLiteral("create table W (K int not null, X varchar(10) null)"));
    session->execute(QStringLiteral("alter table W drop column X; alter table W add Y varchar(10) null"));
    const auto rs = session->execute(QStringLiteral("select colid from syscolumns where name = 'Y'"));
    ASSERT_EQ(rs.first().rows.size(), 1);
    EXPECT_EQ(rs.first().rows.first().first().toLongLong(), 3);
}

// A failing statement in the middle of a batch: the result sets of the statements around it
// come back with its error, in order.
TEST_F(SessionTest, ResultSetsComeBackWithTheErrors) {
    session->execute(
        QStringLiteral("create table Q (K int not null, constraint PK_Q primary key (K)); "
                       "insert into Q values (1)"));
    try {
        session->execute(QStringLiteral("select 1 as a; insert into Q values (1); select 2 as b"));
        FAIL() << "no error";
    } catch (const embedded::EngineError& e) {
        ASSERT_EQ(e.messages().size(), 2);
        EXPECT_EQ(e.messages().first().number, 2627);
        EXPECT_EQ(e.messages().first().afterResults, 1);
        ASSERT_EQ(e.results().size(), 2);
        EXPECT_EQ(e.results().at(0).columns.first().name, QStringLiteral("a"));
        EXPECT_EQ(e.results().at(1).rows.first().first(), 2);
    }
}

// @@ERROR holds the number of the last statement's error until the next statement runs, as
// the checks after each statement in older procedures expect.
TEST_F(SessionTest, ErrorNumberLastsUntilTheNextStatement) {
    session->execute(
        QStringLiteral("create table E (K int not null, constraint PK_E primary key (K)); "
                       "insert into E values (1)"));
    try {
        session->execute(
            QStringLiteral("declare @after int, @again int; insert into E values (1); "
                           "set @after = @@ERROR; set @again = @@ERROR; select @after, @again; "
                           "raiserror('x', 16, 1); select @@ERROR; "
                           "raiserror('only a message', 10, 1); select @@ERROR"));
        FAIL() << "no error";
    } catch (const embedded::EngineError& e) {
        ASSERT_EQ(e.results().size(), 3);
        EXPECT_EQ(e.results().at(0).rows.first(), (QVector<QVariant>{2627, 0}));
        EXPECT_EQ(e.results().at(1).rows.first().first().toInt(), 50000);
        EXPECT_EQ(e.results().at(2).rows.first().first().toInt(), 0);
    }
}

int firstError(embedded::Session& s, const QString& sql) {
    try {
        s.execute(sql);
    } catch (const embedded::EngineError& e) {
        return e.messages().first().number;
    }
    return 0;
}

// A transaction that only read blocks no writer; its own later write then cannot follow the
// newer data and fails as a deadlock victim (1205), which ends the transaction. A writer
// waits for another one's lock only as long as SET LOCK_TIMEOUT says (1222).
TEST_F(SessionTest, ReadersDoNotBlockAndLockWaitsFollowTheTimeout) {
    session->execute(QStringLiteral("create table P (N int not null); create table R (N int not null)"));
    embedded::Session other(dir.filePath(QStringLiteral("data")), QStringLiteral("D"));
    session->execute(QStringLiteral("begin tran; select count(*) from R"));
    EXPECT_EQ(firstError(other, QStringLiteral("set lock_timeout 0; insert into P values (1)")), 0);
    EXPECT_EQ(firstError(*session, QStringLiteral("insert into P values (2)")), 1205);
    EXPECT_FALSE(session->inTransaction());

    session->execute(QStringLiteral("begin tran; insert into P values (3)"));
    EXPECT_EQ(firstError(other, QStringLiteral("insert into P values (4)")), 1222);
    EXPECT_EQ(firstError(other, QStringLiteral("set lock_timeout 50; insert into P values (4)")), 1222);
    session->execute(QStringLiteral("commit"));
    other.execute(QStringLiteral("set lock_timeout -1; insert into P values (5)"));
    EXPECT_EQ(other.execute(QStringLiteral("select N from P order by N")).first().rows.size(), 3);
}

// What the server refuses is refused here too, so that work tested on the engine does not
// fail on the server; the limits themselves still pass.
TEST_F(SessionTest, TheServersLimitsHold) {
    const QString longName(129, u'A');
    QString columns, rows;
    for (int k = 1; k <= 1025; ++k) columns += QStringLiteral("%1C%2 int null").arg(k > 1 ? ", " : "").arg(k);
    for (int k = 1; k <= 1001; ++k) rows += QStringLiteral("%1(%2)").arg(k > 1 ? ", " : "").arg(k);
    struct Case {
        QString sql;
        int number;  // 0: runs
    };
    const Case cases[] = {
        {QStringLiteral("create table A (X varchar(0) null)"), 1001},
        {QStringLiteral("create table A (X varchar(8001) null)"), 131},
        {QStringLiteral("create table A (X nvarchar(4001) null)"), 131},
        {QStringLiteral("create table A (X char(9000) null)"), 131},
        {QStringLiteral("create table A (X varchar(8000) null, Y nvarchar(4000) null, Z varchar(max) null)"), 0},
        {QStringLiteral("create table [ ] (X int null)"), 1038},
        {QStringLiteral("select 1 as []"), 1038},
        {QStringLiteral("create table %1 (X int null)").arg(longName), 103},
        {QStringLiteral("create table %1 (X int null)").arg(longName.left(128)), 0},
        {QStringLiteral("create table W (%1)").arg(columns), 1702},
        {QStringLiteral("create table W (%1)").arg(columns.left(columns.lastIndexOf(u','))), 0},
        {QStringLiteral("create table R (N int null); insert into R values %1").arg(rows), 10738},
        {QStringLiteral("create table R (N int null); insert into R values %1").arg(rows.left(rows.lastIndexOf(u','))),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.left(80).toStdString());
        EXPECT_EQ(firstError(*session, c.sql), c.number);
    }
    EXPECT_EQ(session->execute(QStringLiteral("select count(*) from R")).first().rows.first().first(), 1000);
}

TEST(SessionOpen, MissingInitialCatalogFailsAsALogin) {
    QTemporaryDir dir;
    try {
        embedded::Session s(dir.filePath(QStringLiteral("data")), QStringLiteral("Yok"));
        FAIL() << "opened a missing database";
    } catch (const embedded::EngineError& e) {
        ASSERT_EQ(e.messages().size(), 1);
        EXPECT_EQ(e.messages().first().number, 4060);
        EXPECT_EQ(e.messages().first().sqlState, QStringLiteral("42000"));
        EXPECT_EQ(e.messages().first().text,
                  QStringLiteral("Cannot open database \"Yok\" requested by the login. The login failed."));
    }
}

TEST(SessionOpen, UncreatableServerFolderIsAClearError) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("dosya")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(embedded::Session(dir.filePath(QStringLiteral("dosya/data")), QString()), embedded::EngineError);
}

// ---- Interrupts: what an attention (a client's cancel, its vanishing) leaves behind ----

// A check that says stop from its n-th question on; the first question of a batch comes at its
// first statement, the next ones from inside the statements.
std::shared_ptr<int> stopFromQuestion(embedded::Session& s, int n) {
    auto asked = std::make_shared<int>(0);
    s.setInterruptCheck([asked, n] { return ++*asked >= n; });
    return asked;
}

// The result sets of the statements before the interrupt, or -1 when the batch was not interrupted.
int interruptedAfterSets(embedded::Session& s, const QString& sql) {
    try {
        s.execute(sql);
    } catch (const embedded::BatchInterrupted& e) {
        EXPECT_TRUE(e.messages().isEmpty());
        return int(e.results().size());
    }
    return -1;
}

qlonglong countOf(embedded::Session& s, const QString& table) {
    s.setInterruptCheck({});
    return s.execute(QStringLiteral("select count(*) from ") + table).first().rows.first().first().toLongLong();
}

const QString kLongRead = QStringLiteral(
    "with n(i) as (select 1 union all select i + 1 from n where i < 100000000) "
    "select count(*) from n option (maxrecursion 0)");
const QString kLongInsert = QStringLiteral(
    "with n(i) as (select 1 union all select i + 1 from n where i < 20000) "
    "insert into T select i from n option (maxrecursion 0)");

TEST_F(SessionTest, AnInterruptStopsAReadAtOnceAndKeepsTheTransaction) {
    session->execute(QStringLiteral("create table T (N int not null); begin tran; insert into T values (1)"));
    stopFromQuestion(*session, 3);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(interruptedAfterSets(*session, QStringLiteral("select 1; insert into T values (2); ") + kLongRead), 1);
    EXPECT_LT(clock.elapsed(), 2000);
    // As on the server, the statements before the stop stay done and the transaction stays open.
    EXPECT_TRUE(session->inTransaction());
    EXPECT_EQ(countOf(*session, QStringLiteral("T")), 2);
    session->execute(QStringLiteral("rollback"));
    EXPECT_EQ(countOf(*session, QStringLiteral("T")), 0);

    // TRY...CATCH does not see an attention.
    stopFromQuestion(*session, 3);
    EXPECT_EQ(interruptedAfterSets(*session, QStringLiteral("begin try ") + kLongRead +
                                                 QStringLiteral(" end try begin catch select 'yakalandı' end catch")),
              0);
    EXPECT_EQ(countOf(*session, QStringLiteral("T")), 0);
}

// SQLite can stop a write midway only by rolling back its whole transaction, so a write is
// stopped midway only where that is what the server undoes; elsewhere it ends and is undone.
TEST_F(SessionTest, AnInterruptedWriteIsUndoneAndOnlyXactAbortEndsTheTransaction) {
    session->execute(QStringLiteral("create table T (N int not null)"));
    struct Case {
        const char* name;
        const char* before;  // run before the interrupted batch
        bool inTransaction;  // after the interrupt
        qlonglong rows;      // in T after the interrupt
    };
    const Case cases[] = {
        {"kendi işleminde", "", false, 0},
        {"açık işlemde", "begin tran; insert into T values (1)", true, 1},
        {"XACT_ABORT ON ile", "set xact_abort on; begin tran; insert into T values (1)", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.before) session->execute(QString::fromUtf8(c.before));
        stopFromQuestion(*session, 3);
        EXPECT_EQ(interruptedAfterSets(*session, kLongInsert), 0);
        EXPECT_EQ(session->inTransaction(), c.inTransaction);
        EXPECT_EQ(countOf(*session, QStringLiteral("T")), c.rows);
        session->execute(QStringLiteral("if @@trancount > 0 rollback; set xact_abort off; delete from T"));
    }
}

TEST_F(SessionTest, AnInterruptEndsALockWait) {
    session->execute(QStringLiteral("create table T (N int not null)"));
    embedded::Session other(dir.filePath(QStringLiteral("data")), QStringLiteral("D"));
    other.execute(QStringLiteral("begin tran; insert into T values (1)"));
    stopFromQuestion(*session, 20);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(interruptedAfterSets(*session, QStringLiteral("insert into T values (2)")), 0);
    EXPECT_LT(clock.elapsed(), 2000);
    other.execute(QStringLiteral("commit"));
    EXPECT_EQ(countOf(*session, QStringLiteral("T")), 1);
    EXPECT_EQ(firstError(*session, QStringLiteral("insert into T values (3)")), 0);
}

}  // namespace
