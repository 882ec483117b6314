// The syntax tree of a batch. Nodes hold names as written (for error texts) and nothing
// resolved; the binder resolves them against the catalog. Statements own a slot for the
// plan the executor caches between runs of the same batch text.
#pragma once

#include "embedded/Engine.h"

#include <memory>
#include <vector>

namespace embedded {

struct ObjectName {
    QStringList parts;  // [database.][schema.]name, brackets removed
    QString name() const { return parts.isEmpty() ? QString() : parts.last(); }
    QString written() const { return parts.join(u'.'); }
};

struct SelectStmt;
struct TypeSpec;
struct Window;

struct Expr {
    enum Kind {
        Literal,
        Parameter,
        Column,
        Variable,
        Unary,
        Binary,
        Compare,
        Logical,
        Not,
        IsNull,
        Like,
        Function,
        CountStar,
        Exists,
        In,
        Between,
        Case,      // args: [operand?] when, then, ..., [else]; see caseOperand / caseElse
        Cast,      // CAST / CONVERT: args[0] the value, args[1] the style; castType the target
        Subquery,  // a scalar subquery
    };
    Kind kind = Literal;
    QVariant value;          // Literal: qlonglong, double, QString, or null
    bool national = false;   // Literal: N'...'
    bool exact = false;      // Literal: a number with a point or past bigint, value its text: numeric(p, s)
    bool money = false;      // Literal: a $ constant, value its digits (exact too)
    int parameterIndex = 0;  // Parameter
    QStringList name;        // Column: [qualifier.]column; Variable: @@NAME; Function: name
    QString op;              // Unary/Binary/Compare/Logical operator; IsNull: "NOT" when negated
    bool negated = false;    // IsNull / Like / Exists negation
    std::vector<std::unique_ptr<Expr>> args;
    std::shared_ptr<SelectStmt> subquery;  // Exists, In (with a query), Subquery
    bool caseOperand = false;              // Case: args[0] is the operand of a simple CASE
    bool caseElse = false;                 // Case: the last argument is the ELSE value
    bool distinct = false;                 // Function: an aggregate over distinct values
    std::shared_ptr<TypeSpec> castType;
    std::shared_ptr<Window> over;  // Function / CountStar: OVER (...), a windowed function
    std::shared_ptr<Window> withinGroup;  // Function: STRING_AGG's WITHIN GROUP (ORDER BY ...)
};
using ExprPtr = std::unique_ptr<Expr>;

struct TypeSpec {
    SqlType type = SqlType::Int;
    int size = 0;  // -1 = max
    QString written;
};

// A constraint of CREATE TABLE or ALTER TABLE ADD (part of the block further down).
struct ConstraintDef {
    enum Kind { PrimaryKey, Unique, ForeignKey, Check, Default } kind = PrimaryKey;
    QString name;  // empty: generated
    bool clustered = true;
    QStringList columns;  // key, unique, foreign key; Default: the FOR column
    ObjectName refTable;
    QStringList refColumns;
    ExprPtr expr;          // Check, Default
    QString text;          // Check, Default: as written
    // ON DELETE / ON UPDATE of a foreign key, as the server numbers them in sys.foreign_keys:
    // 0 NO ACTION, 1 CASCADE, 2 SET NULL, 3 SET DEFAULT.
    int onDelete = 0, onUpdate = 0;
};

struct ColumnDef {
    QString name;
    TypeSpec type;
    enum Nullability { Unspecified, Null, NotNull } nullability = Unspecified;
    bool identity = false;
    qlonglong seed = 1, increment = 1;
    ExprPtr defaultValue;
    QString defaultText;      // the default as written, kept for one that is worked out at each insert
    std::shared_ptr<Expr> computed;  // name AS expression: a computed column
    QString computedText;            // its expression as written
    bool persisted = false;
    QString defaultName;      // CONSTRAINT name DEFAULT ...
    bool primaryKey = false;  // column-level PRIMARY KEY
    QString keyName;
    bool keyClustered = true;
    std::vector<ConstraintDef> constraints;  // column-level UNIQUE, REFERENCES, CHECK
};

struct KeyDef {
    QString name;  // empty: generated
    bool clustered = true;
    QStringList columns;
};

// A plan owns its prepared statements; `version` (the catalog version it was made against)
// only says whether it is still right for the schema, never whether its pointers are alive.
struct PlanSlot {
    std::shared_ptr<void> plan;
    quint64 version = 0;
    QByteArray signature;
    bool anySignature = false;  // the plan reads no parameter's type: any values fit it
};

// A write whose target is a view: the same write made against the view's base table, kept
// with the catalog version it was made for.
struct Statement;
struct ViewRedirect {
    std::shared_ptr<Statement> statement;
    quint64 version = 0;
};

struct Statement {
    enum Kind {
        Select,
        Insert,
        Update,
        Delete,
        Truncate,
        CreateTable,
        DropTable,
        AlterTable,
        CreateDatabase,
        Use,
        If,
        Block,
        BeginTran,
        CommitTran,
        SaveTran,
        RollbackTran,
        DropDatabase,
        CreateView,
        DropView,
        SetLockTimeout,
        CreateIndex,
        DropIndex,
        Declare,
        SetVariable,
        While,
        Break,
        Continue,
        Print,
        Raiserror,
        Try,
        Throw,
        CheckIdent,
        SetOption,
        NoEffect,
        CreateModule,
        DropModule,
        Exec,
        Return,
        Backup,
        UserAccess
    };
    explicit Statement(Kind k) : kind(k) {}
    virtual ~Statement() = default;
    const Kind kind;
    int line = 0;  // where it starts in its batch or module, 1-based
    PlanSlot slot;
};
using StatementPtr = std::unique_ptr<Statement>;

struct SelectItem {
    ExprPtr expr;  // null for *
    QString alias;
};

struct OrderItem {
    ExprPtr expr;
    bool descending = false;
};

// OVER ([PARTITION BY ...] [ORDER BY ...]) of a windowed function.
struct Window {
    std::vector<ExprPtr> partitionBy;
    std::vector<OrderItem> orderBy;
    QString frame;  // ROWS / RANGE ..., as SQLite writes it (only fixed words and whole numbers); empty: none
};

// ---- queries: FROM sources, grouping, unions ----

// One source of a FROM clause: a table or view by name, a derived table, or a join of two.
struct TableRef {
    enum Kind { Named, Derived, Join, Call } kind = Named;  // Call: a table-valued built-in function
    ObjectName name;                    // Named
    QString alias;                      // Named, Derived
    std::shared_ptr<SelectStmt> query;  // Derived
    QStringList columns;                // Derived: the column names written after its alias
    std::vector<std::unique_ptr<Expr>> args;  // Call
    enum JoinType { Inner, Left, Right, Full, Cross, CrossApply, OuterApply } joinType = Inner;
    std::unique_ptr<TableRef> left, right;  // Join
    ExprPtr on;                             // Join (not Cross)
};
using TableRefPtr = std::unique_ptr<TableRef>;

// WITH name [(columns)] AS (query): a named query of the statement that follows.
struct CommonTable {
    QString name;
    QStringList columns;
    std::shared_ptr<SelectStmt> query;
};

struct SelectStmt : Statement {
    SelectStmt() : Statement(Select) {}
    std::vector<CommonTable> with;   // the statement's common tables, each seeing those before it
    std::optional<ObjectName> into;  // SELECT ... INTO table: a new table of the result
    ExprPtr top;
    bool topPercent = false;
    bool withTies = false;  // TOP ... WITH TIES
    bool distinct = false;
    std::vector<SelectItem> items;
    std::optional<ObjectName> from;  // the single named table of a plain FROM, else empty
    QString alias;
    std::vector<TableRefPtr> sources;  // the FROM clause, comma-separated parts
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    std::vector<std::pair<bool, std::shared_ptr<SelectStmt>>> unions;  // UNION [ALL] (true = ALL)
    std::vector<OrderItem> orderBy;
    ExprPtr offset, fetch;  // ORDER BY ... OFFSET n ROWS [FETCH NEXT m ROWS ONLY]
    // GROUP BY ... WITH ROLLUP / ROLLUP (...), WITH CUBE / CUBE (...).
    enum class Grouping { Plain, Rollup, Cube } grouping = Grouping::Plain;
    // A member of `unions`: the operator that joins it to the members before it.
    enum class SetOperator { Union, Except, Intersect } joinedBy = SetOperator::Union;
    int maxRecursion = 100;  // OPTION (MAXRECURSION n); 0: no bound
};

struct InsertStmt : Statement {
    InsertStmt() : Statement(Insert) {}
    ObjectName table;
    QStringList columns;
    std::vector<std::vector<ExprPtr>> rows;
    bool defaultValues = false;
    std::shared_ptr<SelectStmt> query;  // INSERT ... SELECT
    bool copiesIdentity = false;        // SELECT ... INTO: identity values go in as read
    ViewRedirect throughView;
};

struct UpdateStmt : Statement {
    UpdateStmt() : Statement(Update) {}
    ObjectName table;
    std::vector<std::pair<QString, ExprPtr>> sets;
    std::vector<TableRefPtr> sources;  // UPDATE ... FROM
    ExprPtr where;
    ViewRedirect throughView;
};

struct DeleteStmt : Statement {
    DeleteStmt() : Statement(Delete) {}
    ObjectName table;
    std::vector<TableRefPtr> sources;  // DELETE ... FROM
    ExprPtr where;
    ViewRedirect throughView;
};

struct CreateViewStmt : Statement {
    CreateViewStmt() : Statement(CreateView) {}
    ObjectName view;
    QStringList columns;  // optional column names
    std::shared_ptr<SelectStmt> query;
    QString text;  // the CREATE VIEW statement as written, stored as the view's definition
    bool alter = false;
    bool orAlter = false;  // CREATE OR ALTER: alters the view when it exists
};

struct DropViewStmt : Statement {
    DropViewStmt() : Statement(DropView) {}
    std::vector<ObjectName> views;
    bool ifExists = false;
};

struct TruncateStmt : Statement {
    TruncateStmt() : Statement(Truncate) {}
    ObjectName table;
};

struct CreateTableStmt : Statement {
    CreateTableStmt() : Statement(CreateTable) {}
    ObjectName table;
    std::vector<ColumnDef> columns;
    std::vector<KeyDef> keys;
    std::vector<ConstraintDef> constraints;
};

struct DropTableStmt : Statement {
    DropTableStmt() : Statement(DropTable) {}
    std::vector<ObjectName> tables;
    bool ifExists = false;
};

struct DropDatabaseStmt : Statement {
    DropDatabaseStmt() : Statement(DropDatabase) {}
    std::vector<QString> names;
};

struct AlterTableStmt : Statement {
    AlterTableStmt() : Statement(AlterTable) {}
    enum Action {
        AddColumns,
        AlterColumn,
        AddKey,
        DropConstraint,
        DropColumn,
        AddConstraints,
        NoCheckConstraints,
        CheckConstraints
    } action = AddColumns;
    ObjectName table;
    std::vector<ColumnDef> columns;  // AddColumns, AlterColumn (one)
    bool withValues = false;
    KeyDef key;                              // AddKey
    QString name;                            // DropConstraint / DropColumn
    std::vector<ConstraintDef> constraints;  // AddConstraints
    enum Check { Default, WithCheck, WithNoCheck } check = Default;
    bool all = false;   // NOCHECK / CHECK CONSTRAINT ALL
    QStringList names;  // NOCHECK / CHECK CONSTRAINT a, b
};

struct FileSpec {
    QString logicalName;
    QString fileName;
};

struct CreateDatabaseStmt : Statement {
    CreateDatabaseStmt() : Statement(CreateDatabase) {}
    QString name;
    std::vector<FileSpec> dataFiles;
    std::vector<FileSpec> logFiles;
};

struct UseStmt : Statement {
    UseStmt() : Statement(Use) {}
    QString name;
};

struct IfStmt : Statement {
    IfStmt() : Statement(If) {}
    ExprPtr condition;
    StatementPtr thenBranch;
    StatementPtr elseBranch;
};

struct BlockStmt : Statement {
    BlockStmt() : Statement(Block) {}
    std::vector<StatementPtr> statements;
};

struct TranStmt : Statement {
    explicit TranStmt(Kind k) : Statement(k) {}
    QString name;  // BEGIN / SAVE / ROLLBACK TRAN name
};

// Statements of the session's own settings.
struct SetLockTimeoutStmt : Statement {
    SetLockTimeoutStmt() : Statement(SetLockTimeout) {}
    qlonglong milliseconds = -1;  // -1 waits as long as it takes
};

// ---- constraints, indexes, variables, procedures ----

struct IndexDef {
    QString name;
    bool unique = false;
    bool clustered = false;
    QStringList columns;
    std::shared_ptr<Expr> filter;  // WHERE of a filtered index
};

struct CreateIndexStmt : Statement {
    CreateIndexStmt() : Statement(CreateIndex) {}
    ObjectName table;
    IndexDef index;
};

struct DropIndexStmt : Statement {
    DropIndexStmt() : Statement(DropIndex) {}
    std::vector<std::pair<ObjectName, QString>> indexes;  // table, index
    bool ifExists = false;
};

struct VariableDef {
    QString name;
    TypeSpec type;
    ExprPtr value;
};

struct DeclareStmt : Statement {
    DeclareStmt() : Statement(Declare) {}
    std::vector<VariableDef> variables;
};

// SET @v = e, and SELECT @a = e1, @b = e2 [FROM ...] as one or more assignments.
struct SetVariableStmt : Statement {
    SetVariableStmt() : Statement(SetVariable) {}
    std::vector<std::pair<QString, ExprPtr>> assignments;
    std::shared_ptr<SelectStmt> source;  // SELECT form: the query the values come from
};

struct WhileStmt : Statement {
    WhileStmt() : Statement(While) {}
    ExprPtr condition;
    StatementPtr body;
};

struct PrintStmt : Statement {
    PrintStmt() : Statement(Print) {}
    ExprPtr value;
};

// DBCC CHECKIDENT (table [, NORESEED | RESEED [, value]]) [WITH NO_INFOMSGS]
struct CheckIdentStmt : Statement {
    CheckIdentStmt() : Statement(CheckIdent) {}
    ObjectName table;
    enum Mode { Check, NoReseed, Reseed } mode = Check;
    ExprPtr value;  // RESEED's new value; without it the column's highest value
    bool quiet = false;
};

// BEGIN TRY ... END TRY BEGIN CATCH ... END CATCH
struct TryStmt : Statement {
    TryStmt() : Statement(Try) {}
    std::unique_ptr<BlockStmt> body, handler;
};

// THROW [number, message, state]; without arguments, inside CATCH, the caught error again.
struct ThrowStmt : Statement {
    ThrowStmt() : Statement(Throw) {}
    std::vector<ExprPtr> args;
};

struct RaiserrorStmt : Statement {
    RaiserrorStmt() : Statement(Raiserror) {}
    std::vector<ExprPtr> args;  // message, severity, state, substitutions
};

struct SetOptionStmt : Statement {
    SetOptionStmt() : Statement(SetOption) {}
    QString option;    // upper case
    QString value;     // ON / OFF / a number / a date order
    ObjectName table;  // IDENTITY_INSERT
    ExprPtr expr;      // ROWCOUNT
};

// BACKUP DATABASE ... TO DISK and the RESTORE forms FROM DISK; options keep their upper-case
// name, a value after "=", and MOVE's two values.
struct BackupOption {
    QString name;
    ExprPtr value;
    ExprPtr target;  // MOVE 'logical' TO target
};
struct BackupStmt : Statement {
    enum Action { BackupDatabase, RestoreDatabase, VerifyOnly, HeaderOnly, FileListOnly };
    BackupStmt() : Statement(Backup) {}
    Action action = BackupDatabase;
    QString database;  // empty for the ...ONLY forms
    ExprPtr disk;
    std::vector<BackupOption> options;
};

// ALTER DATABASE name SET SINGLE_USER [WITH ROLLBACK IMMEDIATE | NO_WAIT] / MULTI_USER.
struct UserAccessStmt : Statement {
    UserAccessStmt() : Statement(UserAccess) {}
    QString database;  // empty: CURRENT
    bool single = false;
};

// A statement accepted for compatibility that changes nothing in a one-file engine.
struct NoEffectStmt : Statement {
    NoEffectStmt() : Statement(NoEffect) {}
    QString form;
    QString database;  // ALTER DATABASE name: it must exist (empty: CURRENT or none)
};

struct ModuleParam {
    QString name;
    TypeSpec type;
    ExprPtr defaultValue;
    bool output = false;
};

// CREATE / ALTER PROCEDURE, FUNCTION, TRIGGER: kept with its text.
struct CreateModuleStmt : Statement {
    CreateModuleStmt() : Statement(CreateModule) {}
    QString xtype;  // P, FN, IF, TF, TR
    bool alter = false;
    bool orAlter = false;  // CREATE OR ALTER: alters the module when it exists
    ObjectName name;
    ObjectName table;  // TR: the table it is on
    QString text;      // the whole CREATE statement as written
    std::vector<ModuleParam> params;
    QString bodyText;    // P: the statements after AS
    QStringList events;  // TR: INSERT, UPDATE, DELETE
};

struct DropModuleStmt : Statement {
    DropModuleStmt() : Statement(DropModule) {}
    QString xtype;
    std::vector<ObjectName> names;
    bool ifExists = false;
};

struct ExecArg {
    QString name;  // @name = value, empty when positional
    ExprPtr value;
    bool isDefault = false;
    bool output = false;  // marked OUTPUT: only then does the caller's variable take the value back
};

struct ExecStmt : Statement {
    ExecStmt() : Statement(Exec) {}
    ObjectName procedure;
    QString resultVariable;  // EXEC @r = proc
    std::vector<ExecArg> args;
};

// BREAK, CONTINUE, RETURN [value].
struct SimpleStmt : Statement {
    explicit SimpleStmt(Kind k) : Statement(k) {}
    ExprPtr value;
};

struct Batch {
    std::vector<StatementPtr> statements;
    int parameterCount = 0;
    quint64 checkedVersion = 0;  // catalog version the compile checks last passed against
};

}  // namespace embedded
