// Runs parsed batches against the session's current database: compile checks first (so a
// compile error runs nothing), then statement by statement with SQL Server's abort rules.
// Writes run inside a statement scope (a savepoint in a transaction, else its own
// transaction) so that each statement is atomic and committed when it returns. The class
// is defined over Executor.cpp (batches), Dml.cpp, Ddl.cpp and Server.cpp.
#pragma once

#include "embedded/Ast.h"
#include "embedded/Binder.h"
#include "embedded/Catalog.h"
#include "embedded/Storage.h"

#include <QHash>
#include <functional>

namespace embedded {

// RETURN: ends the procedure (or the batch) that runs it.
struct ReturnSignal {
    QVariant value;
};

struct SessionState {
    QString serverFolder;
    QString masterPath;
    std::unique_ptr<storage::Database> db;
    QString database;      // current database name
    QString masterSchema;  // "main" in master, else the attached alias
    Catalog catalog;
    quint64 version = 1;         // bumped whenever the catalog or the database changes
    qlonglong catalogStamp = 0;  // the file's schema generation the catalog was read at
    // The last check found the generation equal to checkedStamp at SQLite's data version
    // checkedDataVersion: while both still hold, the file's generation cannot have moved.
    qlonglong checkedStamp = -1;
    qlonglong checkedDataVersion = -1;
    int tranCount = 0;
    QString tranName;        // BEGIN TRAN name of the outermost transaction
    QStringList savepoints;  // SAVE TRAN names in the order they were set
    // The errors the CATCH blocks now running caught, innermost last (ERROR_NUMBER() and the like).
    QList<ServerMessage> caught;
    // A transaction an error inside TRY left uncommittable: XACT_STATE() -1, COMMIT 3930.
    bool doomed = false;
    int lockTimeout = -1;  // SET LOCK_TIMEOUT in ms; -1 waits as long as it takes, as the server does
    QVariant lastIdentity;
    qlonglong rowCount = 0;
    QHash<QString, std::shared_ptr<Batch>> batches;
    qsizetype batchesText = 0;        // characters of the batches kept
    QHash<QString, QString> options;  // SET options kept for the session: name -> ON/OFF/value
    QString identityInsert;           // the table with IDENTITY_INSERT ON (folded), or empty
    int lastError = 0;                // @@ERROR: the number of the last statement's error, 0 when it succeeded
    qlonglong rowLimit = 0;           // SET ROWCOUNT: rows a statement reads or writes at most, 0 for all
    QList<ServerMessage> messages;    // the last batch's messages in order (Session::messages)
    QList<StatementEnd> ends;         // the last batch's statement ends in order (Session::statementEnds)
    VariableFrame lastVariables;      // the last batch's own variables as it left them
    std::function<void(int)> statementHook;  // Session::setStatementHook
    ClientInfo client;                       // Session::setClient
    std::function<bool()> interruptCheck;    // Session::setInterruptCheck
};

// A binding that writes into column c of table as INSERT (or UPDATE) converts a value: its
// width enforced, 515 for a NULL it does not allow (Dml.cpp).
void makeAssign(Binding& b, const CatalogColumn& c, const QString& table, bool update);

class Executor {
public:
    explicit Executor(SessionState& state) : s_(state) {}

    // Throws SqlError with every message of a failed batch.
    QList<ResultSet> run(const QString& text, const QList<QVariant>& parameters,
                         const QList<Session::Variable>& variables = {});

    // Opens master (creating the server folder and master.db when missing).
    void openServer();
    // Switches the session to a database; throws SqlError 911 when it does not exist.
    void useDatabase(const QString& name);

    // Rereads the catalog when another connection changed the schema since it was read.
    void refreshCatalog();

    // Hands the session's interrupt check to the current database's connection.
    void attachInterruptCheck();
    // The result sets of the statements that ran before run() was interrupted (it then
    // throws storage::Interrupted).
    QList<ResultSet> interruptedResults;

    void beginTransaction(const QString& name = {});
    // SET IMPLICIT_TRANSACTIONS ON: the transaction a listed statement opens when none is open,
    // left open until COMMIT or ROLLBACK.
    void openImplicitTransaction();
    void commitTransaction();
    // ROLLBACK TRAN [name]: the whole transaction, or back to the savepoint `name`.
    void rollbackTransaction(const QString& name = {});
    // SELECT ... INTO t: t made from the result's columns, then filled as INSERT ... SELECT fills it.
    void selectInto(SelectStmt& st);
    void saveTransaction(const QString& name);
    void checkIdent(CheckIdentStmt& st, QList<ResultSet>& results);
    // BACKUP DATABASE and the RESTORE forms; ALTER DATABASE SET SINGLE_USER / MULTI_USER (Backup.cpp).
    void backupOrRestore(BackupStmt& st, QList<ResultSet>& results);
    void userAccess(UserAccessStmt& st);
    // sp_rename: a table, view, module or constraint, a column or an index.
    void rename(ExecStmt& st, QList<ResultSet>& results);
    void rewriteConstraintTriggers(int tableId);
    // A stored procedure's parsed text (2812 when there is none).
    std::shared_ptr<Batch> procedureText(ExecStmt& st, const QString& name);
    // The parse of a module's or a nested batch's text, kept with the session's batches: a
    // procedure called once per row is read once.
    std::shared_ptr<Batch> parsedOnce(const QString& text);
    // Declares a batch's preset variables in the current frame, each as DECLARE would with
    // its value given as a parameter.
    void declarePresets(const QList<Session::Variable>& variables, QSet<QString>& declared);
    // Runs `body` (a procedure's statements) with st.args from firstArg bound to the
    // module's parameters.
    void callModule(const CreateModuleStmt& module, const QString& body, ExecStmt& st, size_t firstArg,
                    const QString& name, QList<ResultSet>& results);

private:
    QList<ResultSet> runBatch(const QString& text, const QList<QVariant>& parameters,
                              const QList<Session::Variable>& variables);
    // What a statement needs from its own transaction: nothing of its own (transaction
    // control, databases, blocks), a read snapshot, or the write lock from the start.
    enum class Access { None, Read, Write };
    static Access accessOf(const Statement& st);
    // Runs body in the statement's transaction (or the open one), with the catalog checked
    // against the file's schema generation inside it.
    void inSchemaScope(Access access, const std::function<void()>& body);
    void endAheadTransaction(bool commit);
    // Whether the session's interrupt check stops the running statement now: one that writes
    // only where SQLite's rollback of the whole transaction is what the server would undo (the
    // statement's own transaction, or any under XACT_ABORT ON).
    bool interruptWanted(bool writing);
    // Throws storage::Interrupted when the interrupt check says stop.
    void checkInterrupt();
    // After an interrupt: what the server keeps of the transaction, as an attention leaves it.
    void afterInterrupt();
    void beginWrite();  // a transaction holding the current database's write lock from its start
    void commitSql();   // COMMIT of the session's own transaction, keeping the schema check valid

    void compileCheck(Statement& st, QSet<QString>& created);
    void checkPlanned(const std::function<void()>& planning);
    void plan(Statement& st);  // plans a DML statement into its slot (Dml.cpp)
    void execute(Statement& st, QList<ResultSet>& results);
    void noteEnd(const Statement& st, const QList<ResultSet>& results);
    // Gives a message of statement st without a place the statement's line and module.
    void placeMessage(ServerMessage& m, const Statement& st) const;
    void executeOne(Statement& st, QList<ResultSet>& results);
    void planSelect(SelectStmt& st);
    void planInsert(InsertStmt& st);
    void planUpdate(UpdateStmt& st);
    void planDelete(DeleteStmt& st);
    void executeSelect(SelectStmt& st, QList<ResultSet>& results);
    // SET FMTONLY ON: the query's columns as an empty result, nothing read.
    void describeSelect(SelectStmt& st, QList<ResultSet>& results);
    // SET NOEXEC, PARSEONLY or FMTONLY ON: true when the statement is checked but not run (a
    // query under FMTONLY gives its columns); false when it runs as usual.
    bool withheld(Statement& st, QList<ResultSet>& results);
    void executeInsert(InsertStmt& st);
    void executeUpdate(UpdateStmt& st);
    void executeDelete(DeleteStmt& st);
    void executeTruncate(TruncateStmt& st);
    bool evaluateCondition(IfStmt& st);

    void createTable(CreateTableStmt& st);
    void dropTable(DropTableStmt& st);
    void alterTable(AlterTableStmt& st);
    void addColumns(AlterTableStmt& st, const CatalogTable& table);
    void alterColumn(AlterTableStmt& st, const CatalogTable& table);
    void addKey(const KeyDef& key, const CatalogTable& table);
    void dropConstraint(AlterTableStmt& st, const CatalogTable& table);
    void dropColumn(AlterTableStmt& st, const CatalogTable& table);
    void createDatabase(CreateDatabaseStmt& st);
    void dropDatabase(DropDatabaseStmt& st);  // Databases.cpp
    void createView(CreateViewStmt& st);
    void dropView(DropViewStmt& st);

    // Runs body as one atomic statement.
    void inStatementScope(const std::function<void()>& body);
    // Same for DDL: body returns the id of the table it changed, which the catalog rereads;
    // the schema generation moves on so that other sessions reread theirs.
    void inDdlScope(const std::function<int()>& body);
    void reloadCatalog();
    qlonglong schemaGeneration();
    void runSql(const QString& sql);
    int newObjectId();
    QString qualifiedName(const QString& table) const;  // db.dbo.T, as 515 names it
    CatalogColumn columnFromDef(const ColumnDef& def, int colid);
    // `type`, when given, receives the expression's type; a number then stays in its stored form.
    QVariant constantValue(const Expr& e, ExprType* type = nullptr);

    // ---- constraints and indexes (Constraints.cpp) ----
    void addConstraint(const ConstraintDef& def, CatalogTable& table, bool validate);
    void addConstraints(AlterTableStmt& st, const CatalogTable& table);
    void validateConstraint(const CatalogConstraint& c, const CatalogTable& table, const CatalogTable* parent,
                            const QString& statement);
    void createTriggers(const CatalogConstraint& c, const CatalogTable& table, const CatalogTable* parent);
    void dropTriggers(int id);
    // `where`: a filtered index's condition in SQLite text, its constants written in.
    void createUniqueIndex(const CatalogConstraint& c, const CatalogTable& table, const QString& object,
                           const QString& where = {});
    // A condition bound against `table` with every constant written into the text, for a
    // schema object that holds no parameters (a trigger, a partial index); `what` names the
    // object when a value is not a constant.
    QString inlineCondition(const Expr& e, const CatalogTable& table, const QString& what);
    // SQLite text with each numbered mark replaced by its binding's constant; `what` names the
    // object refused when a binding is not a constant; the clock is read where a row is
    // written when `clock` allows it.
    QString inlineBindings(const QString& text, const std::vector<Binding>& bindings, const QString& what,
                           bool clock = true);
    void setConstraintsEnabled(AlterTableStmt& st, const CatalogTable& table, bool enabled);
    void dropOtherConstraint(const CatalogObject& object, const CatalogTable& table);
    void beforeDropTable(const CatalogTable& table);
    bool referencedByForeignKey(int tableId);
    void createIndex(CreateIndexStmt& st);
    void dropIndex(DropIndexStmt& st);
    SqlError uniqueViolation(const CatalogTable& t, const SqlError& e, const QVector<QVariant>* row);
    // The value of a default worked out at each insert, in the column's stored form; `table`
    // names the table in a conversion's error.
    QVariant functionDefault(const CatalogColumn& c, const QString& table = {});
    // The server's refusals in a CHECK or DEFAULT that do not depend on names: a subquery
    // (1046); in a default a column (128) or NEWSEQUENTIALID() within a larger expression (302).
    static void refuseInConstraint(const Expr& e, bool inDefault);
    // Types computed column `c` from its expression over the other columns of `t` and returns
    // what follows its name in SQLite's column list (a virtual generated column); 1759 when it
    // reads another computed column, 8183 for NOT NULL or a CHECK or FOREIGN KEY on one that is
    // not PERSISTED, refused by name when the expression is not deterministic.
    QString computeColumn(CatalogColumn& c, const ColumnDef& def, const CatalogTable& t);
    // Records the expressions of t's computed columns (or of the one with `colid`).
    void writeComputed(const CatalogTable& t, int colid = 0);
    static bool computedReads(const QString& definition, const QString& column);
    // The same INSERT, UPDATE or DELETE against the base table when its target is a view over
    // one table (4406 for a derived column; other views refused by name), else null.
    Statement* throughView(Statement& st);
    // 1785 when a foreign key with these actions (0 NO ACTION) from childId to parentId would
    // make a cycle or a second path of actions.
    void refuseCascadePaths(const QString& name, const QString& table, int parentId, int childId, int onDelete,
                            int onUpdate);
    static ExprPtr parseCheck(const QString& definition);
    static ExprPtr parseDefault(const QString& definition);
    static QString constraintName(const ConstraintDef& def, const CatalogTable& table);

    // ---- variables, control flow, modules, session options (Procedural.cpp) ----
    void executeProcedural(Statement& st, QList<ResultSet>& results);
    void compileCheckProcedural(const Statement& st, QSet<QString>& created);
    void assignVariables(SetVariableStmt& st);
    void setOption(SetOptionStmt& st);
    void createModule(CreateModuleStmt& st);
    void dropModule(DropModuleStmt& st);
    void executeProcedure(ExecStmt& st, QList<ResultSet>& results);
    QVariant evaluate(const Expr& e);

    template <typename Plan>
    std::shared_ptr<Plan> cachedPlan(Statement& st) const;
    template <typename Plan>
    void storePlan(Statement& st, std::shared_ptr<Plan> plan) const;

    void runNested(const QString& text, QList<ResultSet>& results);
    int nesting_ = 0;

    SessionState& s_;
    const QList<QVariant>* parameters_ = nullptr;
    QByteArray signature_;
    bool compileStopped_ = false;  // a USE ahead: later statements bind against another database
    bool openedAhead_ = false;     // run() opened the first statement's transaction
    QString moduleName_;           // the procedure whose body runs, empty in a batch or dynamic SQL
    int moduleLineOffset_ = 0;     // lines of the module's text before its body
    bool executingLeaf_ = false;   // inside a statement's own transaction
    RunContext context() const;
};

}  // namespace embedded
