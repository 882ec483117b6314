// Type precedence decides which side of a comparison converts: datetime over numbers over
// bit over text, as the server does, so "KODU = 123" converts the column (and can fail with
// 245) while "IPTAL = 'true'" converts the literal. Text against text compares with kv_tr.
#include "embedded/Binder.h"

#include "embedded/Collation.h"
#include "embedded/Errors.h"
#include "embedded/Parser.h"
#include "embedded/Storage.h"
#include "embedded/Values.h"

namespace embedded {
namespace {

bool isStringType(SqlType t) {
    return t == SqlType::VarChar || t == SqlType::Char || t == SqlType::NVarChar || t == SqlType::Text ||
           t == SqlType::NText;
}

int rank(const ExprType& t) {
    if (t.null) return -1;
    if (t.isFloat) return 13;
    switch (t.type) {
    case SqlType::DateTime: return 20;
    case SqlType::Int: return 12;
    case SqlType::SmallInt: return 11;
    case SqlType::Bit: return 10;
    case SqlType::Image: return 5;
    default: return 0;
    }
}

bool schemaAllowed(const ObjectName& name, bool system) {
    if (name.parts.size() < 2) return true;
    const QString schema = name.parts.at(name.parts.size() - 2);
    return schema.isEmpty() || collation::asciiEquals(schema, "dbo") ||
           (system && collation::asciiEquals(schema, "sys"));
}

bool isAggregate(const Expr& e) {
    if (e.kind == Expr::CountStar) return true;
    if (e.kind != Expr::Function) return false;
    static const char* const aggregates[] = {"MAX", "MIN", "SUM", "COUNT"};
    for (const char* a : aggregates)
        if (collation::asciiEquals(e.name.first(), a)) return true;
    return false;
}

bool containsAggregate(const Expr* e) {
    if (!e || e->kind == Expr::Exists) return false;
    if (isAggregate(*e)) return true;
    for (const ExprPtr& a : e->args)
        if (containsAggregate(a.get())) return true;
    return false;
}

// The first column referenced outside every aggregate, or null.
const Expr* bareColumn(const Expr* e) {
    if (!e || e->kind == Expr::Exists || isAggregate(*e)) return nullptr;
    if (e->kind == Expr::Column) return e;
    for (const ExprPtr& a : e->args)
        if (const Expr* c = bareColumn(a.get())) return c;
    return nullptr;
}

}  // namespace

void checkAggregates(const SelectStmt& s, const TableScope& scope) {
    bool aggregated = false;
    for (const SelectItem& item : s.items) aggregated = aggregated || containsAggregate(item.expr.get());
    if (!aggregated) return;
    // Without GROUP BY, an aggregate makes the whole table one group: a plain column has no
    // single value in it, and SQL Server refuses rather than pick one.
    const QString qualifier = !scope.alias.isEmpty() ? scope.alias : scope.table ? scope.table->name : QString();
    auto named = [&](const QString& column) {
        const int k = scope.table ? scope.table->findColumn(column) : -1;
        return qualifier + u'.' + (k >= 0 ? scope.table->columns.at(k).name : column);
    };
    for (const SelectItem& item : s.items) {
        if (!item.expr && scope.table && !scope.table->columns.isEmpty())
            throw msg::error(8120, {named(scope.table->columns.first().name)});
        if (const Expr* c = bareColumn(item.expr.get())) throw msg::error(8120, {named(c->name.last())});
    }
    for (const OrderItem& o : s.orderBy)
        if (const Expr* c = bareColumn(o.expr.get())) throw msg::error(8127, {named(c->name.last())});
}

thread_local VariableFrame* currentVariables = nullptr;

QVariant evaluateBinding(const Binding& b, const RunContext& ctx) {
    QVariant v;
    switch (b.source) {
    case Binding::Variable:
        if (currentVariables) v = currentVariables->value(b.value.toString()).value;
        break;
    case Binding::Constant: v = b.value; break;
    case Binding::Parameter:
        v = b.parameter < ctx.parameters->size() ? ctx.parameters->at(b.parameter) : QVariant();
        break;
    case Binding::ScopeIdentity: v = ctx.scopeIdentity; break;
    case Binding::RowCount: v = ctx.rowCount; break;
    case Binding::TranCount: v = qlonglong(ctx.tranCount); break;
    case Binding::Now: v = QDateTime::currentDateTime(); break;
    }
    switch (b.conversion) {
    case Binding::Natural: return values::naturalStorage(v);
    case Binding::Cast: return values::toStorage(v, b.target, 0, b.national);
    case Binding::Assign: {
        if (v.isNull() && !b.nullable) throw msg::nullNotAllowed(b.column, b.table, b.update);
        return values::toStorage(v, b.target, b.size, b.national);
    }
    }
    return v;
}

Binder::Binder(const Catalog& catalog, const QString& databaseName, const QList<QVariant>& parameterTypes)
    : catalog_(catalog), database_(databaseName), parameterTypes_(parameterTypes) {}

const CatalogTable* Binder::findTable(const ObjectName& name) const {
    if (name.parts.size() == 3 && !name.parts.first().isEmpty() &&
        collation::foldKey(name.parts.first()) != collation::foldKey(database_) &&
        !collation::asciiEquals(name.parts.first(), "master"))
        return nullptr;
    if (name.parts.size() >= 2) {
        const QString schema = name.parts.at(name.parts.size() - 2);
        if (collation::asciiEquals(schema, "sys") || collation::asciiEquals(schema, "INFORMATION_SCHEMA"))
            if (const CatalogTable* view = catalog_.findSystemView(schema + u'.' + name.name())) return view;
    }
    if (const CatalogTable* view = catalog_.findSystemView(name.name()))
        if (schemaAllowed(name, true)) return view;
    if (!schemaAllowed(name, false)) return nullptr;
    return catalog_.findTable(name.name());
}

const CatalogTable* Binder::resolveTable(const ObjectName& name) const {
    const CatalogTable* t = findTable(name);
    if (!t) throw msg::error(208, {name.written()});
    return t;
}

ExprType Binder::typeOfParameter(const QVariant& v) {
    ExprType t;
    if (!v.isValid() || v.isNull()) {
        t.null = true;
        return t;
    }
    switch (v.typeId()) {
    case QMetaType::Bool: t.type = SqlType::Bit; break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: t.type = SqlType::Int; break;
    case QMetaType::Double:
        t.type = SqlType::Int;
        t.isFloat = true;
        break;
    case QMetaType::QDateTime:
    case QMetaType::QDate: t.type = SqlType::DateTime; break;
    case QMetaType::QByteArray: t.type = SqlType::Image; break;
    default:
        t.type = SqlType::VarChar;
        t.size = int(v.toString().size());
        break;
    }
    return t;
}

ColumnInfo Binder::columnInfo(const QString& name, SqlType type, int size, bool nullable, bool identity) {
    ColumnInfo c;
    c.name = name;
    c.type = type;
    c.size = (type == SqlType::VarChar || type == SqlType::Char || type == SqlType::NVarChar) ? size : 0;
    c.length = catalog::lengthOf(type, c.size);
    c.nullable = nullable;
    c.identity = identity;
    return c;
}

int Binder::addBinding(Binding b) {
    bindings.push_back(std::move(b));
    return int(bindings.size()) - 1;
}

void Binder::convertSide(Fragment& side, SqlType target) {
    if (side.binding >= 0 && bindings[side.binding].conversion == Binding::Natural) {
        bindings[side.binding].conversion = Binding::Cast;
        bindings[side.binding].target = target;
    } else {
        side.sql = QStringLiteral("kv_cast(%1, %2)").arg(side.sql).arg(int(target));
        side.arithmeticTerms = 0;
    }
    side.type.type = target;
    side.type.isFloat = false;
}

namespace {

// A column's qualifier names the table in scope, or its alias when it has one.
bool qualifierMatches(const Expr& e, const TableScope& scope) {
    if (e.name.size() < 2) return true;
    const QString qualifier = e.name.at(e.name.size() - 2);
    return scope.alias.isEmpty()
               ? (collation::foldKey(qualifier) == collation::foldKey(scope.table->name) ||
                  (scope.table->system && collation::asciiEquals(qualifier, scope.table->name.toLatin1().constData())))
               : collation::foldKey(qualifier) == collation::foldKey(scope.alias);
}

}  // namespace

Fragment Binder::column(const Expr& e, const TableScope& scope) {
    const QString columnName = e.name.last();
    if (!scope.table) throw msg::invalidColumn(columnName, Abort::Batch);
    if (!qualifierMatches(e, scope)) throw msg::error(4104, {e.name.join(u'.')});
    const int index = scope.table->findColumn(columnName);
    if (index < 0) throw msg::invalidColumn(columnName, Abort::Batch);
    const CatalogColumn& c = scope.table->columns.at(index);
    Fragment f;
    f.sql = c.sqlName;
    f.type.type = c.type;
    f.type.size = c.size;
    f.column = &c;
    f.constant = false;
    return f;
}

Fragment Binder::compare(const Expr& e, const TableScope& scope) {
    Fragment a = bind(*e.args[0], scope);
    Fragment b = bind(*e.args[1], scope);
    return combine(std::move(a), std::move(b), e.op);
}

Fragment Binder::combine(Fragment a, Fragment b, const QString& op) {
    Fragment f;
    f.type.type = SqlType::Bit;
    f.constant = a.constant && b.constant;
    const bool textual = isStringType(a.type.type) && isStringType(b.type.type) && !a.type.null && !b.type.null;
    if (!a.type.null && !b.type.null && !textual) {
        const int ra = rank(a.type), rb = rank(b.type);
        Fragment& lower = ra < rb ? a : b;
        const Fragment& higher = ra < rb ? b : a;
        const bool numericTarget = rank(higher.type) >= 10 && rank(higher.type) <= 13;
        if (rank(lower.type) == 0 && (numericTarget || higher.type.type == SqlType::DateTime))
            convertSide(lower, higher.type.isFloat ? SqlType::Int : higher.type.type);
    }
    f.sql =
        QStringLiteral("(%1 %2 %3%4)").arg(a.sql, op, b.sql, textual ? QStringLiteral(" COLLATE kv_tr") : QString());
    return f;
}

Fragment Binder::function(const Expr& e, const TableScope& scope) {
    if (e.name.size() > 1)
        throw msg::notImplemented(QStringLiteral("kullanıcı tanımlı işlev (%1)").arg(e.name.join(u'.')));
    const QString& name = e.name.first();
    if (std::optional<QString> sql = objectProperty(e, scope)) {
        Fragment p;
        p.sql = *sql;
        p.type.type = SqlType::Int;
        p.constant = false;
        return p;
    }
    auto argument = [&](int k) {
        if (int(e.args.size()) <= k) throw msg::error(174, {name.toLower(), QString::number(k + 1)});
        return bind(*e.args[k], scope);
    };
    Fragment f;
    if (collation::asciiEquals(name, "LEN")) {
        Fragment a = argument(0);
        f.sql = QStringLiteral("kv_len(%1)").arg(a.sql);
        f.type.type = SqlType::Int;
        f.constant = a.constant;
        return f;
    }
    static const char* const textFunctions[][2] = {
        {"LTRIM", "kv_ltrim"}, {"RTRIM", "kv_rtrim"}, {"UPPER", "kv_upper"}, {"LOWER", "kv_lower"}};
    for (const auto& tf : textFunctions) {
        if (!collation::asciiEquals(name, tf[0])) continue;
        Fragment a = argument(0);
        f.sql = QStringLiteral("%1(%2)").arg(QLatin1String(tf[1]), a.sql);
        f.type = isStringType(a.type.type) && !a.type.null ? a.type : ExprType{SqlType::VarChar, 0, false, false};
        f.constant = a.constant;
        return f;
    }
    if (collation::asciiEquals(name, "OBJECT_ID")) {
        if (e.args.empty() || e.args[0]->kind != Expr::Literal || e.args[0]->value.typeId() != QMetaType::QString)
            throw msg::notImplemented(QStringLiteral("object_id yalnızca sabit bir adla kullanılabilir"));
        Binding b;
        const std::optional<ObjectName> n = parseObjectName(e.args[0]->value.toString());
        if (n && schemaAllowed(*n, false) &&
            (n->parts.size() < 3 || n->parts.first().isEmpty() ||
             collation::foldKey(n->parts.first()) == collation::foldKey(database_))) {
            if (const CatalogObject* o = catalog_.findObject(n->name())) {
                bool typeOk = true;
                if (e.args.size() > 1 && e.args[1]->kind == Expr::Literal)
                    typeOk =
                        collation::asciiEquals(o->xtype, e.args[1]->value.toString().trimmed().toLatin1().constData());
                if (typeOk) b.value = qlonglong(o->id);
            }
        }
        f.binding = addBinding(b);
        f.sql = QStringLiteral("?");
        f.type.type = SqlType::Int;
        return f;
    }
    if (collation::asciiEquals(name, "SCOPE_IDENTITY") || collation::asciiEquals(name, "IDENT_CURRENT")) {
        if (collation::asciiEquals(name, "IDENT_CURRENT")) throw msg::notImplemented(QStringLiteral("IDENT_CURRENT"));
        Binding b;
        b.source = Binding::ScopeIdentity;
        f.binding = addBinding(b);
        f.sql = QStringLiteral("?");
        f.type.type = SqlType::Int;
        return f;
    }
    if (collation::asciiEquals(name, "GETDATE")) {
        Binding b;
        b.source = Binding::Now;
        f.binding = addBinding(b);
        f.sql = QStringLiteral("?");
        f.type.type = SqlType::DateTime;
        return f;
    }
    if (collation::asciiEquals(name, "DB_NAME")) {
        Binding b;
        b.value = database_;
        f.binding = addBinding(b);
        f.sql = QStringLiteral("?");
        f.type.type = SqlType::NVarChar;
        f.type.size = 128;
        return f;
    }
    static const char* const aggregates[] = {"MAX", "MIN", "SUM", "COUNT"};
    for (const char* aggregate : aggregates) {
        if (!collation::asciiEquals(name, aggregate)) continue;
        Fragment a = argument(0);
        const bool text = isStringType(a.type.type) && !a.type.null;
        f.sql = QStringLiteral("%1(%2%3)")
                    .arg(QString::fromLatin1(aggregate).toLower(), a.sql,
                         text ? QStringLiteral(" COLLATE kv_tr") : QString());
        f.type = a.type;
        if (collation::asciiEquals(name, "COUNT") || collation::asciiEquals(name, "SUM")) {
            f.type = ExprType{};
            f.type.type = SqlType::Int;
            f.type.isFloat = a.type.isFloat && collation::asciiEquals(name, "SUM");
        }
        f.constant = false;
        return f;
    }
    if (collation::asciiEquals(name, "ISNULL")) {
        Fragment a = argument(0);
        Fragment b = argument(1);
        f.sql = QStringLiteral("ifnull(%1, %2)").arg(a.sql, b.sql);
        f.type = a.type.null ? b.type : a.type;
        f.constant = a.constant && b.constant;
        return f;
    }
    if (const CatalogObject* o = catalog_.findObject(name))
        if (o->xtype == u"FN" || o->xtype == u"IF" || o->xtype == u"TF")
            throw msg::notImplemented(QStringLiteral("kullanıcı tanımlı işlev (%1)").arg(name));
    throw msg::error(195, {name});
}

Fragment Binder::bind(const Expr& e, const TableScope& scope) {
    Fragment f;
    switch (e.kind) {
    case Expr::Literal: {
        if (!e.value.isValid()) {
            f.sql = QStringLiteral("NULL");
            f.type.null = true;
            return f;
        }
        Binding b;
        b.value = e.value;
        b.national = e.national;
        f.binding = addBinding(b);
        f.sql = QStringLiteral("?");
        if (e.value.typeId() == QMetaType::QString) {
            f.type.type = e.national ? SqlType::NVarChar : SqlType::VarChar;
            f.type.size = int(e.value.toString().size());
        } else {
            f.type.type = SqlType::Int;
            f.type.isFloat = e.value.typeId() == QMetaType::Double;
        }
        return f;
    }
    case Expr::Parameter: {
        Binding b;
        b.source = Binding::Parameter;
        b.parameter = e.parameterIndex;
        f.binding = addBinding(b);
        f.sql = QStringLiteral("?");
        f.type = typeOfParameter(e.parameterIndex < parameterTypes_.size() ? parameterTypes_.at(e.parameterIndex)
                                                                           : QVariant());
        return f;
    }
    case Expr::Column: return column(e, scope);
    case Expr::Variable: {
        Binding b;
        const QString& v = e.name.first();
        if (collation::asciiEquals(v, "@@IDENTITY"))
            b.source = Binding::ScopeIdentity;
        else if (collation::asciiEquals(v, "@@ROWCOUNT"))
            b.source = Binding::RowCount;
        else if (collation::asciiEquals(v, "@@TRANCOUNT"))
            b.source = Binding::TranCount;
        else if (currentVariables && currentVariables->contains(collation::foldKey(v))) {
            const VariableSlot& slot = currentVariables->value(collation::foldKey(v));
            b.source = Binding::Variable;
            b.value = collation::foldKey(v);
            f.binding = addBinding(b);
            f.sql = QStringLiteral("?");
            f.type.type = slot.type;
            f.type.size = slot.size;
            return f;
        } else
            throw msg::error(137, {v});
        f.binding = addBinding(b);
        f.sql = QStringLiteral("?");
        f.type.type = SqlType::Int;
        return f;
    }
    case Expr::Unary: {
        Fragment a = bind(*e.args[0], scope);
        f.sql = QStringLiteral("(-%1)").arg(a.sql);
        f.type = a.type;
        f.constant = a.constant;
        return f;
    }
    case Expr::Binary: {
        Fragment a = bind(*e.args[0], scope);
        Fragment b = bind(*e.args[1], scope);
        f.constant = a.constant && b.constant;
        const bool textA = isStringType(a.type.type) && !a.type.null;
        const bool textB = isStringType(b.type.type) && !b.type.null;
        if (e.op == u"+" && (textA || a.type.null) && (textB || b.type.null)) {
            f.sql = QStringLiteral("(%1 || %2)").arg(a.sql, b.sql);
            f.type.type = SqlType::VarChar;
            f.type.size = a.type.size + b.type.size;
            return f;
        }
        if (textA && rank(b.type) >= 10) convertSide(a, SqlType::Int);
        if (textB && rank(a.type) >= 10) convertSide(b, SqlType::Int);
        static const QStringList kArithmetic = {QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("*"),
                                                QStringLiteral("/"), QStringLiteral("%")};
        // A chain of operators is one call evaluated left to right: nested calls would hit
        // SQLite's parser depth long before the server's limits. A call holds at most
        // kTermsPerCall operands (SQLite's argument limit), a longer chain nests a call per block.
        constexpr int kTermsPerCall = 40;
        if (kArithmetic.contains(e.op) && a.type.type != SqlType::DateTime && b.type.type != SqlType::DateTime) {
            if (a.arithmeticTerms > 0 && a.arithmeticTerms < kTermsPerCall && a.sql.startsWith(u"kv_arith(") &&
                a.sql.endsWith(u')')) {
                f.sql = a.sql.chopped(1) + QStringLiteral(", '%1', %2)").arg(e.op, b.sql);
                f.arithmeticTerms = a.arithmeticTerms + 1;
            } else {
                f.sql = QStringLiteral("kv_arith(%1, '%2', %3)").arg(a.sql, e.op, b.sql);
                f.arithmeticTerms = 2;
            }
        } else
            f.sql = QStringLiteral("(%1 %2 %3)").arg(a.sql, e.op, b.sql);
        f.type = rank(a.type) >= rank(b.type) ? a.type : b.type;
        if (f.type.type == SqlType::Bit) f.type.type = SqlType::Int;
        return f;
    }
    case Expr::Compare: return compare(e, scope);
    case Expr::Logical: {
        Fragment a = bind(*e.args[0], scope);
        Fragment b = bind(*e.args[1], scope);
        f.sql = QStringLiteral("(%1 %2 %3)").arg(a.sql, e.op, b.sql);
        f.type.type = SqlType::Bit;
        f.constant = a.constant && b.constant;
        return f;
    }
    case Expr::Not: {
        Fragment a = bind(*e.args[0], scope);
        f.sql = QStringLiteral("(NOT %1)").arg(a.sql);
        f.type.type = SqlType::Bit;
        f.constant = a.constant;
        return f;
    }
    case Expr::IsNull: {
        Fragment a = bind(*e.args[0], scope);
        f.sql = QStringLiteral("(%1 IS %2NULL)").arg(a.sql, e.negated ? QStringLiteral("NOT ") : QString());
        f.type.type = SqlType::Bit;
        f.constant = a.constant;
        return f;
    }
    case Expr::Like: {
        Fragment a = bind(*e.args[0], scope);
        Fragment b = bind(*e.args[1], scope);
        f.sql = QStringLiteral("%1kv_like(%2, %3)%4")
                    .arg(e.negated ? QStringLiteral("(NOT ") : QString(), a.sql, b.sql,
                         e.negated ? QStringLiteral(")") : QString());
        f.type.type = SqlType::Bit;
        f.constant = a.constant && b.constant;
        return f;
    }
    case Expr::In: {
        // The left side is bound once per item, so each comparison converts as "=" would.
        QStringList terms;
        for (size_t k = 1; k < e.args.size(); ++k) {
            Fragment a = bind(*e.args[0], scope);
            terms.append(combine(std::move(a), bind(*e.args[k], scope), QStringLiteral("=")).sql);
        }
        f.sql = QStringLiteral("%1(%2)").arg(e.negated ? QStringLiteral("NOT ") : QString(),
                                             terms.join(QStringLiteral(" OR ")));
        f.type.type = SqlType::Bit;
        f.constant = false;
        return f;
    }
    case Expr::Between: {
        Fragment low = combine(bind(*e.args[0], scope), bind(*e.args[1], scope), QStringLiteral(">="));
        Fragment high = combine(bind(*e.args[0], scope), bind(*e.args[2], scope), QStringLiteral("<="));
        f.sql = QStringLiteral("%1(%2 AND %3)").arg(e.negated ? QStringLiteral("NOT ") : QString(), low.sql, high.sql);
        f.type.type = SqlType::Bit;
        f.constant = false;
        return f;
    }
    case Expr::Function: return function(e, scope);
    case Expr::CountStar:
        f.sql = QStringLiteral("count(*)");
        f.type.type = SqlType::Int;
        f.constant = false;
        return f;
    case Expr::Exists: {
        const SelectShape inner = select(*e.subquery);
        f.sql = QStringLiteral("%1EXISTS (%2)").arg(e.negated ? QStringLiteral("NOT ") : QString(), inner.sql);
        f.type.type = SqlType::Bit;
        f.constant = false;
        return f;
    }
    }
    return f;
}

QString Binder::condition(const Expr& e, const TableScope& scope) { return bind(e, scope).sql; }

SelectShape Binder::select(const SelectStmt& s) {
    SelectShape shape;
    TableScope scope;
    if (s.from) {
        scope.table = resolveTable(*s.from);
        scope.alias = s.alias;
    }
    checkAggregates(s, scope);
    QStringList items;
    for (const SelectItem& item : s.items) {
        if (!item.expr) {
            if (!scope.table) throw msg::error(263);
            for (const CatalogColumn& c : scope.table->columns) {
                items.append(c.sqlName);
                shape.columns.append(columnInfo(c.name, c.type, c.size, c.nullable, c.identity));
            }
            continue;
        }
        const Fragment f = bind(*item.expr, scope);
        items.append(f.sql);
        QString name = item.alias;
        if (name.isEmpty() && f.column) name = f.column->name;
        const SqlType type = f.type.null ? SqlType::Int : f.type.type;
        shape.columns.append(columnInfo(name, type, f.type.size, f.column ? f.column->nullable : true,
                                        f.column ? f.column->identity : false));
    }
    QString sql = (s.distinct ? QStringLiteral("SELECT DISTINCT ") : QStringLiteral("SELECT ")) +
                  items.join(QStringLiteral(", "));
    if (scope.table) sql += QStringLiteral(" FROM ") + scope.table->sqlName;
    if (s.where) sql += QStringLiteral(" WHERE ") + condition(*s.where, scope);
    if (!s.orderBy.empty()) {
        QStringList order;
        for (const OrderItem& o : s.orderBy) {
            QString term;
            if (o.expr->kind == Expr::Literal && o.expr->value.typeId() == QMetaType::LongLong) {
                const qlonglong n = o.expr->value.toLongLong();
                if (n < 1 || n > items.size()) throw msg::error(108, {QString::number(n)});
                term = QString::number(n);
            } else {
                const Fragment f = bind(*o.expr, scope);
                term = f.sql;
                if (isStringType(f.type.type) && !f.type.null) term += QStringLiteral(" COLLATE kv_tr");
            }
            if (o.descending) term += QStringLiteral(" DESC");
            order.append(term);
        }
        sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    }
    if (s.top) {
        Fragment t = bind(*s.top, TableScope{});
        if (t.binding >= 0) {
            bindings[t.binding].conversion = Binding::Cast;
            bindings[t.binding].target = SqlType::Int;
        }
        sql += QStringLiteral(" LIMIT ") + t.sql;
    }
    shape.sql = sql;
    return shape;
}

void checkColumnNames(const Expr* e, const TableScope& scope, const Binder& binder) {
    if (!e) return;
    if (e->kind == Expr::Column && scope.table) {
        if (!qualifierMatches(*e, scope)) {
            SqlError unbound = msg::error(4104, {e->name.join(u'.')});
            unbound.scope = Abort::Compile;
            throw unbound;
        }
        if (scope.table->findColumn(e->name.last()) < 0) throw msg::invalidColumn(e->name.last(), Abort::Compile);
    }
    if (e->kind == Expr::Exists && e->subquery && e->subquery->from) {
        TableScope inner{binder.findTable(*e->subquery->from), e->subquery->alias};
        if (inner.table) {
            for (const SelectItem& item : e->subquery->items) checkColumnNames(item.expr.get(), inner, binder);
            checkColumnNames(e->subquery->where.get(), inner, binder);
        }
    }
    for (const ExprPtr& a : e->args) checkColumnNames(a.get(), scope, binder);
}

}  // namespace embedded
