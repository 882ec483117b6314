// The embedded SQL Server stand-in: public surface used by the database layer's embedded
// driver. A server is a folder holding master.db (sysdatabases); each database is one SQLite
// file at the primary-file path its CREATE DATABASE named. Batches of T-SQL go in, result
// sets or SQL Server style errors come out. Stages live in their own files (tokenizer,
// parser, binder, executor); only the storage files include sqlite3.h.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace embedded {

// The SQL Server release the engine answers as, wherever a version shows (SERVERPROPERTY,
// @@VERSION, @@MICROSOFTVERSION, DATABASEPROPERTYEX, backup headers, the TDS front's LOGINACK
// and PRELOGIN): 2017 RTM, the first release with all the syntax the engine takes (TRIM,
// CONCAT_WS, TRANSLATE, STRING_AGG), so that scripts choosing a branch by version take one
// the engine runs. A database of that release has internal version 869.
struct ProductVersion {
    static constexpr int major = 14, minor = 0, build = 1000, revision = 169;
    static constexpr int databaseVersion = 869;
    static constexpr int compatibilityLevel = 140;
    static QString text() { return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(build).arg(revision); }
};

// The numbers are stored in database files: new types go at the end.
enum class SqlType {
    VarChar,
    Char,
    NVarChar,
    Int,
    SmallInt,
    Bit,
    DateTime,
    Image,
    NText,
    Text,
    TinyInt,
    BigInt,
    Float,
    Real,
    Decimal,
    Money,
    SmallMoney,
    Binary,
    VarBinary,
    UniqueIdentifier,
    Date,
    Time,
    DateTime2,
    SmallDateTime,
    NChar,  // after the others: a column's type is kept by its number
};

struct ResultSet;

// One message as SQL Server raises it (number, severity, state, text) plus the SQLSTATE a
// client library reports for it.
struct ServerMessage {
    int number = 0;
    int severity = 16;
    int state = 1;
    QString text;
    QString sqlState;
    int afterResults = 0;  // result sets of the batch a client receives before this message
    int line = 0;          // of the statement within its batch or module; 0 = not known
    QString procedure;     // the module the statement is in, empty in a batch
};

// A failed batch or statement: the messages in the order a client receives them
// (the real error first, companions such as 3621 or 1750 after it).
class EngineError : public std::runtime_error {
public:
    explicit EngineError(QList<ServerMessage> messages, QList<ResultSet> results = {});
    const QList<ServerMessage>& messages() const { return messages_; }
    // The result sets of the batch's statements that ran, in order, as a client receives them
    // around the errors.
    const QList<ResultSet>& results() const;

private:
    QList<ServerMessage> messages_;
    std::shared_ptr<const QList<ResultSet>> results_;
};

// A batch stopped by the session's interrupt check (Session::setInterruptCheck), as an
// attention stops one on the server: no message of its own; the statements before it stay
// done, the one it stopped is undone, an open transaction stays open (rolled back under SET
// XACT_ABORT ON). messages() and statementEnds() hold what the statements before it gave.
class BatchInterrupted : public EngineError {
public:
    explicit BatchInterrupted(QList<ResultSet> results) : EngineError({}, std::move(results)) {}
};

struct ColumnInfo {
    QString name;
    SqlType type = SqlType::VarChar;
    int size = 0;       // declared size: n of varchar(n) / char(n) / nvarchar(n); 0 otherwise
    int length = 0;     // syscolumns.length in bytes (varchar(n) n, nvarchar(n) 2n, int 4, image 16 ...)
    int precision = 0;  // decimal(p, s), money (19, 4), smallmoney (10, 4); 0 otherwise
    int scale = 0;      // also the fraction digits of time(n) and datetime2(n)
    bool nullable = true;
    bool identity = false;
};

struct TableInfo {
    QString name;
    QList<ColumnInfo> columns;
    QStringList primaryKey;  // column names of the primary key, empty when none
    QString primaryKeyName;
    bool primaryKeyClustered = true;
};

// Values: null = invalid QVariant; varchar/char/nvarchar/ntext/text = QString;
// tinyint/smallint/int/bigint = qlonglong; bit = bool; datetime and smalldatetime = QDateTime (local,
// millisecond); date = QDate; time and datetime2 = QString in the server's text ("10:20:30.1234567",
// "2024-01-31 10:20:30.1234567"), since their 100 ns exceed QTime;
// image/binary/varbinary = QByteArray; uniqueidentifier = QString (upper case); float and real = double;
// decimal/numeric/money/smallmoney = QString with exactly the type's scale ("3.500000", money "1.5000"), never a binary
// fraction.
struct ResultSet {
    QList<ColumnInfo> columns;
    QList<QVector<QVariant>> rows;
};

// How one statement of the last batch ended, in the order the statements ended: what the
// server reports with a DONE token each (all statements but DECLARE).
struct StatementEnd {
    enum Command { Other, Select, Insert, Update, Delete };
    Command command = Other;
    qlonglong rows = -1;    // rows read or changed; -1 for a statement without a count and under SET NOCOUNT ON
    int afterResults = 0;   // result sets of the batch a client receives before this end
    int afterMessages = 0;  // messages (Session::messages) a client receives before it
    bool nested = false;    // a statement of a procedure or of dynamic SQL
    bool error = false;     // the statement that stopped the batch
};

// One client session on the server in serverFolder (created with master.db when missing).
// Not thread-safe; one per connection.
class Session {
public:
    // initialCatalog empty = master. Throws EngineError when the database does not exist.
    Session(const QString& serverFolder, const QString& initialCatalog);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Runs one batch; values bind to the "?" placeholders in order. Returns the result sets
    // of its SELECT statements. Throws EngineError as SQL Server would fail the batch;
    // statements that ran before a statement-level error stay done.
    QList<ResultSet> execute(const QString& batch, const QList<QVariant>& parameters = {});

    // A variable the batch finds already declared, as `DECLARE name type = ?` with `value`
    // would declare it: what an RPC's typed parameters become. The batch text then stays the
    // same from call to call whatever lengths a client declares, so its parse is kept.
    struct Variable {
        QString name;  // "@x"
        QString type;  // as DECLARE writes it: "decimal(10,2)", "nvarchar(7)"
        QVariant value;
    };
    QList<ResultSet> execute(const QString& batch, const QList<Variable>& variables,
                             const QList<QVariant>& parameters);

    // BEGIN TRAN [name], COMMIT, ROLLBACK TRAN [name] (the whole transaction, or back to the
    // save point of that name) and SAVE TRAN name, with the server's errors.
    void beginTransaction(const QString& name = {});
    void commit();
    void rollback(const QString& name = {});
    void saveTransaction(const QString& name);
    bool inTransaction() const;

    QString currentDatabase() const;
    // True when SET IDENTITY_INSERT is ON for this table (a name as a client writes it).
    bool identityInsertOn(const QString& table);
    std::optional<TableInfo> describeTable(const QString& name);
    // Identity value generated by the last INSERT of this session (SCOPE_IDENTITY()).
    QVariant lastIdentity() const;
    // Rows the last statement of this session touched or returned (@@ROWCOUNT).
    qlonglong rowCount() const;
    // Every message of the last batch in the order a client receives them: PRINT and
    // RAISERROR under severity 11 (severity 0 / 10) and the errors of a failed batch, each
    // with the number of result sets before it.
    const QList<ServerMessage>& messages() const;
    // Every statement end of the last batch (see StatementEnd).
    const QList<StatementEnd>& statementEnds() const;
    // The value the last batch's own variable `name` ("@x") held when the batch ended, in the
    // API form of its type; null when the batch did not declare it.
    QVariant variable(const QString& name) const;

    // For tests that interleave sessions at a known point: called before each top-level
    // statement of this session's batches with its position (0 the first). From the second
    // statement on, outside a transaction of the batch's own, the session holds no lock there,
    // so another session may run in the hook. Empty = none.
    void setStatementHook(std::function<void(int statement)> hook);

    // The client this session speaks for, as its login named it: SUSER_SNAME() and SYSTEM_USER
    // give `login`, HOST_NAME() `host`, APP_NAME() `program`. Until set: "sa", this machine's
    // name and no program, as for a tool on the server's own machine.
    void setClient(const QString& login, const QString& host, const QString& program);

    // Asked on the session's own thread while a batch runs: at every statement, every few
    // thousand steps inside one and at every pause of a lock wait. True stops the batch, and
    // execute() throws BatchInterrupted. A statement that writes inside a transaction that must
    // survive the stop (SQLite could only roll back all of it) runs to its end first and is
    // then undone. Empty = never asked.
    void setInterruptCheck(std::function<bool()> check);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// What a look at a database file, read only and without any session, finds.
struct FileCheck {
    enum class Kind {
        Sound,         // opens, and SQLite's quick integrity check passes
        Missing,       // no such file
        NoPermission,  // there, but this process may not read it (or write it, or its folder)
        Empty,         // 0 bytes
        Damaged,       // shorter than its header says, not a database, or failing the check
    };
    Kind kind = Kind::Sound;
    QString detail;  // what was found, in Turkish, SQLite's own words quoted where it gave them
};
// Never throws; the file is not changed (nor its -wal/-shm companions created).
FileCheck checkFile(const QString& path);

}  // namespace embedded
