// Binds syntax trees to the catalog: resolves table and column names (208 / 207), decides
// SQL Server's implicit conversions by type precedence, and writes the SQLite text of an
// expression. Every literal and parameter becomes a "?" with a Binding that says how its
// value is produced and converted at run time; no value is ever pasted into SQL text.
#pragma once

#include "embedded/Ast.h"
#include "embedded/Catalog.h"

#include <deque>
#include <functional>

namespace embedded {

struct InlineFunction;

struct ExprType {
    SqlType type = SqlType::VarChar;
    int size = 0;       // character width, or a decimal's precision and scale (values::decimalSize)
    bool null = false;  // the NULL literal: no type of its own
    bool isFloat = false;
};

struct Binding {
    enum Source {
        Constant,
        Parameter,
        ScopeIdentity,
        RowCount,
        TranCount,
        Now,
        Variable,
        LastError,
        Caught,     // value: "number", "message", "severity" or "state" of ERROR_*()
        XactState,  // XACT_STATE()
        Client,     // value: "login", "host" or "program" of the session's client
    } source = Constant;
    QVariant value;         // Constant
    int parameter = -1;     // Parameter
    bool national = false;  // N'...' literal
    enum Conversion { Natural, Cast, Assign } conversion = Natural;
    SqlType target = SqlType::VarChar;
    int size = 0;           // Assign: width to enforce
    bool nullable = true;   // Assign
    QString column, table;  // Assign: names for 515
    bool update = false;    // Assign: "UPDATE fails." rather than "INSERT fails."
    // A value whose stored form needs its type to be read (a decimal literal's scaled integer).
    bool typed = false;
    SqlType fromType = SqlType::Int;
    int fromSize = 0;
};

struct Fragment {
    QString sql;
    ExprType type;
    int binding = -1;  // index of the single Binding this fragment is, or -1
    const CatalogColumn* column = nullptr;
    bool constant = true;     // no column references
    int arithmeticTerms = 0;  // operands of the open kv_arith(...) call sql is, or 0
};

// The names a query can see: its FROM sources (the first in table/alias, the others in
// `joined`) and, through `outer`, those of the queries around it.
struct TableScope {
    const CatalogTable* table = nullptr;
    QString alias;
    QString sqlAlias;                   // qualifier of this source's columns in SQLite text; empty: none
    std::vector<TableScope> joined;     // the other sources of the same FROM
    const TableScope* outer = nullptr;  // the enclosing query's scope (correlated subqueries)
};

// Values the binder needs from the session at run time.
// Who the session speaks for, as its login told it: SUSER_SNAME(), HOST_NAME(), APP_NAME().
struct ClientInfo {
    QString login = QStringLiteral("sa");
    QString host;
    QString program;
};

struct RunContext {
    const QList<QVariant>* parameters = nullptr;
    const ClientInfo* client = nullptr;
    QVariant scopeIdentity;
    qlonglong rowCount = 0;
    int tranCount = 0;
    int lastError = 0;
    const ServerMessage* caught = nullptr;  // the error the innermost running CATCH caught
    bool doomed = false;
};

QVariant evaluateBinding(const Binding& b, const RunContext& ctx);

// The variables of the running batch or procedure, by folded name: declared type and value
// (API form). Set by the executor for the time a batch runs; the binder reads the types, a
// Variable binding the value.
struct VariableSlot {
    QString name;
    SqlType type = SqlType::Int;
    int size = 0;
    QVariant value;
};
using VariableFrame = QHash<QString, VariableSlot>;
extern thread_local VariableFrame* currentVariables;

struct SelectShape {
    QString sql;
    QList<ColumnInfo> columns;
    std::vector<ExprType> types;  // per column, as the binder typed it (floats included)
};

class Binder {
public:
    Binder(const Catalog& catalog, const QString& databaseName, const QList<QVariant>& parameterTypes);

    // Resolves a table or catalog view. Throws 208 (batch abort) when missing.
    const CatalogTable* resolveTable(const ObjectName& name) const;
    // Same, without throwing.
    const CatalogTable* findTable(const ObjectName& name) const;

    Fragment bind(const Expr& e, const TableScope& scope);
    // A boolean condition, with text comparisons under the server's collation.
    QString condition(const Expr& e, const TableScope& scope);
    // A query; result columns are named r1, r2, ... in the SQLite text.
    SelectShape select(const SelectStmt& s, const TableScope* outer = nullptr);
    SelectShape selectBody(const SelectStmt& s, const TableScope* outer);
    // The FROM clause of `sources` in SQLite text, each source entered into `scope`.
    QString from(const std::vector<TableRefPtr>& sources, TableScope& scope);
    // A source by name entered into `scope`: a table as it is, a view as its query.
    QString namedSource(const ObjectName& name, const QString& alias, TableScope& scope);

    std::vector<Binding> bindings;
    // Variables a SELECT @v = ... FROM assigns: read per row through kv_live(binding) rather than bound once.
    QSet<QString> liveVariables;

    static ExprType typeOfParameter(const QVariant& v);
    static ColumnInfo columnInfo(const QString& name, SqlType type, int size, bool nullable, bool identity);
    // The catalog's size of a result column (a decimal's precision and scale included): what
    // a view or derived table keeps of it.
    static int catalogSize(const ColumnInfo& c);
    // The placeholder of binding `index`: numbered, so text can be assembled in any order.
    static QString mark(int index);
    // Precedence of a type in implicit conversions (higher wins).
    static int rank(const ExprType& t);

    // Whether a value of type `from` must be converted where it meets a result of type `to`
    // (CASE, COALESCE, a union's column): text into any other type (245 / 8114 for what is
    // not a number, as CAST), numbers where a decimal's scale differs, another date type.
    static bool needsConversion(const ExprType& from, const ExprType& to);

    int addBinding(Binding b);
    void convertSide(Fragment& side, SqlType target, int size = 0);
    void alignNumbers(Fragment& a, Fragment& b);
    // The binding of a literal, as the binder and the executor's direct values read it.
    static Binding literalBinding(const Expr& e, ExprType* type = nullptr);
    Fragment objectId(const Expr& e);
    // CASE WHEN whens[k] THEN results[k] ... [ELSE results.back()]: the results brought to one type.
    Fragment caseOf(const QStringList& whens, std::vector<Fragment> results, bool withElse);
    // Two expressions compared as a comparison operator compares them.
    Fragment compare(const Expr& a, const Expr& b, const QString& op, const TableScope& scope) {
        return combine(bind(a, scope), bind(b, scope), op);
    }
    const QString& database() const { return database_; }
    // " OVER (...)" for the aggregate call being bound as a windowed function, once; else empty.
    QString takeWindow() { return std::exchange(window_, QString()); }

    // Where a column name leads: the source and its column index.
    struct Resolved {
        const TableScope* source = nullptr;
        int index = -1;
        bool outer = false;  // found in an enclosing query
    };
    // Resolves a column: 207 unknown, 209 ambiguous, 4104 unknown qualifier.
    Resolved resolve(const Expr& e, const TableScope& scope) const;

private:
    Fragment compare(const Expr& e, const TableScope& scope);
    Fragment bindExpr(const Expr& e, const TableScope& scope);
    Fragment combine(Fragment a, Fragment b, const QString& op);
    void nullsAsValues(Fragment& f, const Fragment& a, const Fragment& b, const QString& op) const;
    Fragment column(const Expr& e, const TableScope& scope);
    Fragment caseExpr(const Expr& e, const TableScope& scope);
    Fragment castExpr(const Expr& e, const TableScope& scope);
    QString source(const TableRef& r, TableScope& scope);
    QString core(const SelectStmt& s, TableScope& scope, SelectShape& shape, QStringList& names, bool& grouped);
    void checkGroups(const SelectStmt& s, const TableScope& scope);
    bool sameExpr(const Expr& a, const Expr& b, const TableScope& scope) const;
    const Expr* ungrouped(const Expr* e, const std::vector<const Expr*>& groups, const TableScope& scope) const;
    QString newAlias() { return QStringLiteral("s%1").arg(++aliases_); }

    const Catalog& catalog_;
    QString database_;
    const QList<QVariant>& parameterTypes_;
    int aliases_ = 0;
    std::deque<CatalogTable> derived_;  // derived tables and views bound in this statement
    int viewDepth_ = 0;
    // Common tables of the statements being bound, innermost last; those at and past
    // visibleCommon_ are not yet defined where the binder is.
    std::vector<const CommonTable*> common_;
    size_t visibleCommon_ = 0;
    const CommonTable* defining_ = nullptr;
    QString commonSource(const CommonTable& c, const QString& alias, TableScope& scope);
    // A common table that names itself: its anchor, then members that read the rows before them.
    struct Recursion {
        const CommonTable* table = nullptr;
        QString sqlName;                         // the SQLite common table
        const CatalogTable* rows = nullptr;      // the anchor's columns, as the members read them
        std::vector<ExprType> types;             // the anchor's types, which every member must give
        std::vector<const SelectStmt*> members;  // the members that read the rows so far
        QHash<const SelectStmt*, QString> read;  // where each member read them
    };
    Recursion* recursion_ = nullptr;
    int maxRecursion_ = 100;
    const SelectStmt* core_ = nullptr;  // the query whose own clauses are being bound
    // Windowed functions: allowed while a select list or ORDER BY is bound, never nested.
    bool windowAllowed_ = false;
    int windowDepth_ = 0;
    QString window_;
    Fragment windowed(const Expr& e, const TableScope& scope);
    // A user's function written into the query: its parameters stand for the call's arguments.
    std::vector<QHash<QString, Fragment>> inlineArguments_;
    Fragment inlineCall(const InlineFunction& fn, const QString& name, const Expr& e, const TableScope& scope);
    SelectShape recursiveShape(const CommonTable& c);
    // A common table's column list names its query's columns (8158, 8159).
    void nameColumns(const CommonTable& c, SelectShape& shape);
    void nameColumns(const TableRef& r, SelectShape& shape);
    // The right side of CROSS / OUTER APPLY: a query that reads the sources before it.
    QString appliedSource(const TableRef& r, TableScope& scope);
    QString splitSource(const TableRef& r, const TableScope& arguments, TableScope& scope);
    // The hidden last column of a recursive query's rows: its depth, checked against MAXRECURSION.
    QString recursionLevel(const SelectStmt& s, const SelectShape& shape);
    // A query's result as a source named `name`: its columns checked (8155, 8156) and entered into `scope`.
    QString derivedSource(const SelectShape& shape, const QString& name, const QString& alias, TableScope& scope);
    // While one grouping set of a ROLLUP or CUBE is written: the GROUP BY expressions it leaves
    // out (NULL in its rows, GROUPING() 1) and the depth of aggregate calls being bound.
    std::vector<const Expr*> rolledUp_;
    bool groupingSets_ = false;
    int aggregateDepth_ = 0;
    QString groupingSets(const SelectStmt& s, const TableScope* outer, SelectShape& shape, QStringList& names);
};

// True when e holds an aggregate outside a subquery (147 in WHERE, 157 in SET).
bool hasAggregate(const Expr* e);

}  // namespace embedded
