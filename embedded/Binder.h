// Binds syntax trees to the catalog: resolves table and column names (208 / 207), decides
// SQL Server's implicit conversions by type precedence, and writes the SQLite text of an
// expression. Every literal and parameter becomes a "?" with a Binding that says how its
// value is produced and converted at run time; no value is ever pasted into SQL text.
#pragma once

#include "embedded/Ast.h"
#include "embedded/Catalog.h"

#include <functional>

namespace embedded {

struct ExprType {
    SqlType type = SqlType::VarChar;
    int size = 0;
    bool null = false;  // the NULL literal: no type of its own
    bool isFloat = false;
};

struct Binding {
    enum Source { Constant, Parameter, ScopeIdentity, RowCount, TranCount, Now, Variable } source = Constant;
    QVariant value;         // Constant
    int parameter = -1;     // Parameter
    bool national = false;  // N'...' literal
    enum Conversion { Natural, Cast, Assign } conversion = Natural;
    SqlType target = SqlType::VarChar;
    int size = 0;           // Assign: width to enforce
    bool nullable = true;   // Assign
    QString column, table;  // Assign: names for 515
    bool update = false;    // Assign: "UPDATE fails." rather than "INSERT fails."
};

struct Fragment {
    QString sql;
    ExprType type;
    int binding = -1;  // index of the single Binding this fragment is, or -1
    const CatalogColumn* column = nullptr;
    bool constant = true;     // no column references
    int arithmeticTerms = 0;  // operands of the open kv_arith(...) call sql is, or 0
};

struct TableScope {
    const CatalogTable* table = nullptr;
    QString alias;
};

// Values the binder needs from the session at run time.
struct RunContext {
    const QList<QVariant>* parameters = nullptr;
    QVariant scopeIdentity;
    qlonglong rowCount = 0;
    int tranCount = 0;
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
    SelectShape select(const SelectStmt& s);

    std::vector<Binding> bindings;

    static ExprType typeOfParameter(const QVariant& v);
    static ColumnInfo columnInfo(const QString& name, SqlType type, int size, bool nullable, bool identity);

private:
    Fragment compare(const Expr& e, const TableScope& scope);
    Fragment combine(Fragment a, Fragment b, const QString& op);
    Fragment function(const Expr& e, const TableScope& scope);
    std::optional<QString> objectProperty(const Expr& e, const TableScope& scope);  // SystemViews.cpp
    Fragment column(const Expr& e, const TableScope& scope);
    int addBinding(Binding b);
    void convertSide(Fragment& side, SqlType target);

    const Catalog& catalog_;
    QString database_;
    const QList<QVariant>& parameterTypes_;
};

// Refuses a plain column beside an aggregate without GROUP BY (8120 in the select list, 8127
// in ORDER BY).
void checkAggregates(const SelectStmt& s, const TableScope& scope);

// Name checks done before a batch runs (207 on tables that exist at that moment).
void checkColumnNames(const Expr* e, const TableScope& scope, const Binder& binder);

}  // namespace embedded
