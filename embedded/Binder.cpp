// Type precedence decides which side of a comparison converts: datetime over numbers over
// bit over text, as the server does, so "KODU = 123" converts the column (and can fail with
// 245) while "IPTAL = 'true'" converts the literal. Text against text compares with kv_tr.
#include "embedded/Binder.h"

#include "embedded/Collation.h"
#include "embedded/Errors.h"
#include "embedded/Functions.h"
#include "embedded/Parser.h"
#include "embedded/SessionOptions.h"
#include "embedded/Storage.h"
#include "embedded/Values.h"

#include <QScopeGuard>
#include <QSysInfo>
#include <sqlite3.h>
#include <algorithm>

namespace embedded {
namespace {

bool isStringType(SqlType t) {
    return t == SqlType::VarChar || t == SqlType::Char || t == SqlType::NVarChar || t == SqlType::NChar ||
           t == SqlType::Text || t == SqlType::NText;
}

bool schemaAllowed(const ObjectName& name, bool system) {
    if (name.parts.size() < 2) return true;
    const QString schema = name.parts.at(name.parts.size() - 2);
    return schema.isEmpty() || collation::asciiEquals(schema, "dbo") ||
           (system && collation::asciiEquals(schema, "sys"));
}

// The server's own @@ values the engine has no answer for: named as such, not as undeclared.
bool lackingSystemVariable(const QString& v) {
    static const char* const lacking[] = {
        "@@SPID",      "@@NESTLEVEL",    "@@PROCID",       "@@FETCH_STATUS",  "@@CURSOR_ROWS",    "@@OPTIONS",
        "@@LANGID",    "@@DBTS",         "@@LOCK_TIMEOUT", "@@TEXTSIZE",      "@@REMSERVER",      "@@CONNECTIONS",
        "@@CPU_BUSY",  "@@IDLE",         "@@IO_BUSY",      "@@PACKET_ERRORS", "@@PACK_RECEIVED",  "@@PACK_SENT",
        "@@TIMETICKS", "@@TOTAL_ERRORS", "@@TOTAL_READ",   "@@TOTAL_WRITE",   "@@MAX_CONNECTIONS"};
    for (const char* known : lacking)
        if (collation::asciiEquals(v, known)) return true;
    return false;
}

}  // namespace

thread_local VariableFrame* currentVariables = nullptr;

QVariant evaluateBinding(const Binding& b, const RunContext& ctx) {
    QVariant v;
    switch (b.source) {
    case Binding::Variable:
        if (currentVariables) {
            const VariableSlot slot = currentVariables->value(b.value.toString());
            v = slot.value;
            // A number or date variable holds its API form; expressions read the stored one.
            if (values::isNumericType(slot.type) ||
                (values::isDateTimeType(slot.type) && slot.type != SqlType::DateTime)) {
                v = values::toStorage(v, slot.type, slot.size);
                Binding typed = b;
                typed.source = Binding::Constant;
                typed.value = v;
                typed.typed = true;
                typed.fromType = slot.type;
                typed.fromSize = slot.size;
                return evaluateBinding(typed, ctx);
            }
        }
        break;
    case Binding::Constant: v = b.value; break;
    case Binding::Parameter:
        v = b.parameter < ctx.parameters->size() ? ctx.parameters->at(b.parameter) : QVariant();
        break;
    case Binding::ScopeIdentity: v = ctx.scopeIdentity; break;
    case Binding::RowCount: v = ctx.rowCount; break;
    case Binding::TranCount: v = qlonglong(ctx.tranCount); break;
    case Binding::LastError: v = qlonglong(ctx.lastError); break;
    case Binding::Caught:
        if (ctx.caught) {
            const QString part = b.value.toString();
            if (part == u"message")
                v = ctx.caught->text;
            else
                v = qlonglong(part == u"number"     ? ctx.caught->number
                              : part == u"severity" ? ctx.caught->severity
                                                    : ctx.caught->state);
        }
        break;
    case Binding::XactState: v = qlonglong(ctx.doomed ? -1 : ctx.tranCount > 0 ? 1 : 0); break;
    case Binding::Client:
        if (ctx.client) {
            const QString part = b.value.toString();
            v = part == u"login" ? ctx.client->login : part == u"host" ? ctx.client->host : ctx.client->program;
        }
        break;
    case Binding::Now: v = QDateTime::currentDateTime(); break;
    }
    switch (b.conversion) {
    case Binding::Natural: return b.typed ? v : values::naturalStorage(v);
    case Binding::Cast:
        if (b.typed) return values::convert(v, b.fromType, b.fromSize, b.target, b.size);
        return values::toStorage(
            v, b.target, values::isNumericType(b.target) || values::isDateTimeType(b.target) ? b.size : 0, b.national);
    case Binding::Assign: {
        if (v.isNull() && !b.nullable) throw msg::nullNotAllowed(b.column, b.table, b.update);
        if (b.typed) return values::convert(v, b.fromType, b.fromSize, b.target, b.size);
        return values::toStorage(v, b.target, b.size, b.national);
    }
    }
    return v;
}

// The server's data type precedence; text is 0, numbers 10 to 19.
int Binder::rank(const ExprType& t) {
    if (t.null) return -1;
    switch (t.type) {
    case SqlType::DateTime2: return 24;
    case SqlType::DateTime: return 23;
    case SqlType::SmallDateTime: return 22;
    case SqlType::Date: return 21;
    case SqlType::Time: return 20;
    case SqlType::Float: return 19;
    case SqlType::Real: return 18;
    case SqlType::Decimal: return 17;
    case SqlType::Money: return 16;
    case SqlType::SmallMoney: return 15;
    case SqlType::BigInt: return 14;
    case SqlType::Int: return 13;
    case SqlType::SmallInt: return 12;
    case SqlType::TinyInt: return 11;
    case SqlType::Bit: return 10;
    case SqlType::Image: return 5;
    case SqlType::UniqueIdentifier: return 4;
    default: return 0;
    }
}

Binding Binder::literalBinding(const Expr& e, ExprType* type) {
    Binding b;
    b.value = e.value;
    b.national = e.national;
    ExprType t;
    if (e.value.typeId() == QMetaType::QString && !e.exact) {
        t.type = e.national ? SqlType::NVarChar : SqlType::VarChar;
        t.size = int(e.value.toString().size());
    } else if (e.value.typeId() == QMetaType::QByteArray) {
        t.type = SqlType::VarBinary;
        t.size = int(e.value.toByteArray().size());
    } else if (e.value.typeId() == QMetaType::Double) {
        t.type = SqlType::Float;
        t.isFloat = true;
    } else if (e.money) {
        t.type = SqlType::Money;
        try {
            b.value = values::toStorage(e.value.toString(), SqlType::Money, 0);
        } catch (const SqlError&) {
            throw msg::error(8115, {QStringLiteral("money")});
        }
        b.typed = true;
        b.fromType = t.type;
    } else if (e.exact || e.value.toLongLong() > 2147483647LL || e.value.toLongLong() < -2147483648LL) {
        // numeric(p, s) from the digits as written: 0.5 is (1, 1), 12.50 (4, 2), 3000000000 (10, 0).
        QString digits = e.value.toString();
        if (digits.startsWith(u'-')) digits.remove(0, 1);
        const qsizetype point = digits.indexOf(u'.');
        const int scale = point < 0 ? 0 : int(digits.size() - point - 1);
        digits.remove(u'.');
        while (digits.size() > 1 && digits.startsWith(u'0')) digits.remove(0, 1);
        const int precision = std::max<int>(int(digits.size()), std::max(scale, 1));
        if (precision > 38) throw msg::error(1007, {e.value.toString(), QStringLiteral("numeric")});
        t.type = SqlType::Decimal;
        t.size = values::decimalSize(precision, scale);
        b.value = values::toStorage(e.value.toString(), SqlType::Decimal, t.size);
        b.typed = true;
        b.fromType = t.type;
        b.fromSize = t.size;
    } else
        t.type = SqlType::Int;
    if (type) *type = t;
    return b;
}

QString Binder::mark(int index) { return u'?' + QString::number(index + 1); }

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
    if (!t) {
        // A catalog view the engine lacks is named as such rather than reported missing.
        const QString schema = name.parts.size() >= 2 ? name.parts.at(name.parts.size() - 2) : QString();
        if ((collation::asciiEquals(schema, "sys") || collation::asciiEquals(schema, "INFORMATION_SCHEMA")) &&
            !catalog_.findSystemView(schema + u'.' + name.name()) && !catalog_.findSystemView(name.name()))
            throw msg::notImplemented(QStringLiteral("sistem görünümü ") + name.written());
        throw msg::error(208, {name.written()});
    }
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
    case QMetaType::Float:
    case QMetaType::Double:
        t.type = SqlType::Float;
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
    c.size = (type == SqlType::VarChar || type == SqlType::Char || type == SqlType::NVarChar ||
              type == SqlType::NChar || type == SqlType::Binary || type == SqlType::VarBinary)
                 ? size
                 : 0;
    c.length = catalog::lengthOf(type, type == SqlType::Decimal ? size : c.size);
    if (values::isExactDecimal(type)) {
        c.precision = values::precisionOf(type, size);
        c.scale = values::scaleOf(type, size);
    }
    if (type == SqlType::Time || type == SqlType::DateTime2) {
        c.precision = values::precisionOf(type, size);
        c.scale = values::fractionDigits(type, size);
    }
    c.nullable = nullable;
    c.identity = identity;
    return c;
}

int Binder::catalogSize(const ColumnInfo& c) {
    if (c.type == SqlType::Decimal) return values::decimalSize(c.precision, c.scale);
    if (c.type == SqlType::Time || c.type == SqlType::DateTime2) return values::dateTimeSize(c.type, c.scale);
    return c.size;
}

int Binder::addBinding(Binding b) {
    bindings.push_back(std::move(b));
    return int(bindings.size()) - 1;
}

void Binder::convertSide(Fragment& side, SqlType target, int size) {
    if (side.binding >= 0 && bindings[side.binding].conversion == Binding::Natural) {
        bindings[side.binding].conversion = Binding::Cast;
        bindings[side.binding].target = target;
        bindings[side.binding].size = size;
    } else if (!side.type.null && (values::isNumericType(side.type.type) || values::isExactDecimal(target) ||
                                   values::isDateTimeType(side.type.type))) {
        // A number's stored form is read with its type (a decimal's scale).
        side.sql = QStringLiteral("kv_convert(%1, %2, %3, %4, %5, -1)")
                       .arg(side.sql)
                       .arg(int(side.type.type))
                       .arg(side.type.size)
                       .arg(int(target))
                       .arg(size);
        side.arithmeticTerms = 0;
    } else {
        side.sql = QStringLiteral("kv_cast(%1, %2)").arg(side.sql).arg(int(target));
        side.arithmeticTerms = 0;
    }
    side.type.type = target;
    side.type.size = size;
    side.type.isFloat = values::isFloatType(target);
}

bool Binder::needsConversion(const ExprType& from, const ExprType& to) {
    if (from.null || to.null || isStringType(to.type)) return false;
    if (isStringType(from.type)) return to.type != SqlType::Binary && to.type != SqlType::VarBinary;
    if (values::isNumericType(from.type) && values::isNumericType(to.type))
        return (values::isExactDecimal(from.type) || values::isExactDecimal(to.type)) &&
               (from.type != to.type || from.size != to.size);
    return values::isDateTimeType(from.type) && values::isDateTimeType(to.type) && from.type != to.type;
}

// Two numbers meet in one type: a decimal and an integer or a decimal of another scale at the
// larger scale, a float and a decimal as floats. Integers and floats compare as they are.
void Binder::alignNumbers(Fragment& a, Fragment& b) {
    const SqlType ta = a.type.type, tb = b.type.type;
    const bool exactA = values::isExactDecimal(ta), exactB = values::isExactDecimal(tb);
    if (!exactA && !exactB) return;
    if (values::isFloatType(ta) || values::isFloatType(tb)) {
        if (exactA) convertSide(a, SqlType::Float);
        if (exactB) convertSide(b, SqlType::Float);
        return;
    }
    const int sa = values::scaleOf(ta, a.type.size), sb = values::scaleOf(tb, b.type.size);
    const int scale = std::max(sa, sb);
    // The precision a side needs at the larger scale: a narrow side keeps SQLite's own order.
    const auto widened = [&](const Fragment& side, int s) {
        return values::decimalSize(std::min(38, values::precisionOf(side.type.type, side.type.size) - s + scale),
                                   scale);
    };
    if (sa < scale || !exactA) convertSide(a, SqlType::Decimal, widened(a, sa));
    if (sb < scale || !exactB) convertSide(b, SqlType::Decimal, widened(b, sb));
}

namespace {

// A column's qualifier names a source by its alias when it has one, else by its table's name.
bool qualifierMatches(const QString& qualifier, const TableScope& source) {
    if (!source.alias.isEmpty()) return collation::foldKey(qualifier) == collation::foldKey(source.alias);
    return collation::foldKey(qualifier) == collation::foldKey(source.table->name) ||
           (source.table->system && collation::asciiEquals(qualifier, source.table->name.toLatin1().constData()));
}

std::vector<const TableScope*> sourcesOf(const TableScope& scope) {
    std::vector<const TableScope*> out;
    if (scope.table) out.push_back(&scope);
    for (const TableScope& j : scope.joined)
        if (j.table) out.push_back(&j);
    return out;
}

QString exposedName(const TableScope& source) { return source.alias.isEmpty() ? source.table->name : source.alias; }

}  // namespace

Binder::Resolved Binder::resolve(const Expr& e, const TableScope& scope) const {
    const QString columnName = e.name.last();
    const bool qualified = e.name.size() >= 2;
    const QString qualifier = qualified ? e.name.at(e.name.size() - 2) : QString();
    bool anySource = false;
    for (const TableScope* level = &scope; level; level = level->outer) {
        Resolved hit;
        bool qualifierSeen = false;
        for (const TableScope* src : sourcesOf(*level)) {
            anySource = true;
            if (qualified && !qualifierMatches(qualifier, *src)) continue;
            qualifierSeen = true;
            const int k = src->table->findColumn(columnName);
            if (k < 0) continue;
            if (hit.source) throw msg::error(209, {columnName});
            hit.source = src;
            hit.index = k;
            hit.outer = level != &scope;
        }
        if (hit.source) return hit;
        if (qualified && qualifierSeen) throw msg::invalidColumn(columnName, Abort::Batch);
    }
    if (qualified && anySource) throw msg::error(4104, {e.name.join(u'.')});
    throw msg::invalidColumn(columnName, Abort::Batch);
}

Fragment Binder::column(const Expr& e, const TableScope& scope) {
    if (e.name.last() == u"*") throw msg::syntaxNear(QStringLiteral("*"), false);
    const Resolved r = resolve(e, scope);
    const CatalogColumn& c = r.source->table->columns.at(r.index);
    Fragment f;
    f.sql = r.source->sqlAlias.isEmpty() ? c.sqlName : r.source->sqlAlias + u'.' + c.sqlName;
    f.type.type = c.type;
    f.type.size = c.size;
    f.type.isFloat = values::isFloatType(c.type);
    f.column = &c;
    f.constant = false;
    return f;
}

namespace {

// text, ntext and image hold no order: the server compares them only with IS NULL and LIKE.
bool isLargeType(const ExprType& t) {
    return !t.null && (t.type == SqlType::Text || t.type == SqlType::NText || t.type == SqlType::Image);
}

QString operatorName(const QString& op) {
    if (op == u"=") return QStringLiteral("equal to");
    if (op == u"<>" || op == u"!=") return QStringLiteral("not equal to");
    if (op == u"<") return QStringLiteral("less than");
    if (op == u">") return QStringLiteral("greater than");
    if (op == u"<=") return QStringLiteral("less than or equal to");
    if (op == u">=") return QStringLiteral("greater than or equal to");
    return op;
}

}  // namespace

Fragment Binder::compare(const Expr& e, const TableScope& scope) {
    Fragment a = bind(*e.args[0], scope);
    Fragment b = bind(*e.args[1], scope);
    return combine(std::move(a), std::move(b), e.op);
}

Fragment Binder::combine(Fragment a, Fragment b, const QString& op) {
    Fragment f;
    if (isLargeType(a.type) || isLargeType(b.type))
        throw msg::error(402, {a.type.null ? QStringLiteral("NULL") : values::typeName(a.type.type),
                               b.type.null ? QStringLiteral("NULL") : values::typeName(b.type.type), operatorName(op)});
    f.type.type = SqlType::Bit;
    f.constant = a.constant && b.constant;
    const bool textual = isStringType(a.type.type) && isStringType(b.type.type) && !a.type.null && !b.type.null;
    if (!a.type.null && !b.type.null && !textual) {
        const int ra = rank(a.type), rb = rank(b.type);
        Fragment& lower = ra < rb ? a : b;
        const Fragment& higher = ra < rb ? b : a;
        const bool numericTarget = rank(higher.type) >= 10 && rank(higher.type) <= 19;
        const bool dates = values::isDateTimeType(lower.type.type) && values::isDateTimeType(higher.type.type);
        if (dates && ((lower.type.type == SqlType::Time && higher.type.type == SqlType::Date) ||
                      (lower.type.type == SqlType::Date && higher.type.type == SqlType::Time)))
            throw msg::error(402, {values::typeName(a.type.type), values::typeName(b.type.type), operatorName(op)});
        if ((rank(lower.type) == 0 && (numericTarget || values::isDateTimeType(higher.type.type) ||
                                       higher.type.type == SqlType::UniqueIdentifier)) ||
            (dates && lower.type.type != higher.type.type))
            convertSide(lower, higher.type.type, higher.type.size);
        if (values::isNumericType(a.type.type) && values::isNumericType(b.type.type)) alignNumbers(a, b);
        // Wide decimals are blobs that SQLite sorts after every integer: kv_deccmp orders both.
        if (op != u"=" && op != u"<>" && op != u"!=" && values::isExactDecimal(a.type.type) &&
            values::isExactDecimal(b.type.type) &&
            (values::mayBeWide(a.type.type, a.type.size) || values::mayBeWide(b.type.type, b.type.size))) {
            f.sql = QStringLiteral("(kv_deccmp(%1, %2) %3 0)").arg(a.sql, b.sql, op);
            return f;
        }
    }
    f.sql =
        QStringLiteral("(%1 %2 %3%4)").arg(a.sql, op, b.sql, textual ? QStringLiteral(" COLLATE kv_tr") : QString());
    if (!currentOptions.ansiNulls && (op == u"=" || op == u"<>" || op == u"!=")) nullsAsValues(f, a, b, op);
    return f;
}

// SET ANSI_NULLS OFF: = and <> against a NULL literal or a variable that holds NULL compare
// NULL as a value; between columns or expressions the comparison stays as it is.
void Binder::nullsAsValues(Fragment& f, const Fragment& a, const Fragment& b, const QString& op) const {
    const QString is = op == u"=" ? QStringLiteral("IS") : QStringLiteral("IS NOT");
    if (a.type.null || b.type.null) {
        f.sql = QStringLiteral("(%1 %2 %3)").arg(a.sql, is, b.sql);
        return;
    }
    const auto variable = [&](const Fragment& side) {
        return side.binding >= 0 && (bindings.at(side.binding).source == Binding::Variable ||
                                     bindings.at(side.binding).source == Binding::Parameter);
    };
    QStringList nullSides;
    if (variable(a)) nullSides.append(a.sql + QStringLiteral(" IS NULL"));
    if (variable(b)) nullSides.append(b.sql + QStringLiteral(" IS NULL"));
    if (nullSides.isEmpty()) return;
    f.sql = QStringLiteral("(CASE WHEN %1 THEN (%2 %3 %4) ELSE %5 END)")
                .arg(nullSides.join(QStringLiteral(" OR ")), a.sql, is, b.sql, f.sql);
}

Fragment Binder::objectId(const Expr& e) {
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
                typeOk = collation::asciiEquals(o->xtype, e.args[1]->value.toString().trimmed().toLatin1().constData());
            if (typeOk) b.value = qlonglong(o->id);
        }
    }
    Fragment f;
    f.binding = addBinding(b);
    f.sql = mark(f.binding);
    f.type.type = SqlType::Int;
    return f;
}

namespace {

// The type of text + text: Unicode when either side is, max when either is, else the two
// lengths up to 8 000 bytes.
ExprType concatType(const ExprType& a, const ExprType& b) {
    const auto is = [](const ExprType& x, SqlType t) { return !x.null && x.type == t; };
    const bool national =
        is(a, SqlType::NVarChar) || is(b, SqlType::NVarChar) || is(a, SqlType::NChar) || is(b, SqlType::NChar);
    const bool fixed = (is(a, SqlType::Char) || is(a, SqlType::NChar)) && (is(b, SqlType::Char) || is(b, SqlType::NChar));
    ExprType t;
    t.type = national ? (fixed ? SqlType::NChar : SqlType::NVarChar) : fixed ? SqlType::Char : SqlType::VarChar;
    const int sizeA = a.null ? 0 : a.size, sizeB = b.null ? 0 : b.size;
    t.size = sizeA < 0 || sizeB < 0 ? -1 : std::min(sizeA + sizeB, national ? 4000 : 8000);
    return t;
}

// The terms of one AND or OR chain grouped as a balanced tree: SQLite's parser stack and its
// expression depth then grow with the logarithm of the chain, not with its length.
QString balanced(const QStringList& terms, const QString& op, qsizetype from, qsizetype to) {
    if (to - from == 1) return terms.at(from);
    const qsizetype mid = from + (to - from) / 2;
    return u'(' + balanced(terms, op, from, mid) + u' ' + op + u' ' + balanced(terms, op, mid, to) + u')';
}

// The deepest nesting of parentheses in SQLite text, quoted text skipped.
int parenDepth(const QString& sql) {
    int depth = 0, deepest = 0;
    bool quoted = false;
    for (const QChar c : sql) {
        if (c == u'\'') quoted = !quoted;
        if (quoted) continue;
        if (c == u'(') deepest = std::max(deepest, ++depth);
        if (c == u')') --depth;
    }
    return deepest;
}

// One AND or OR chain. SQLite's parser holds about a hundred symbols on its stack and its
// trees nest a thousand deep: runs of up to 16 terms are written flat (a left-deep tree the
// parser folds as it reads), the runs grouped as a balanced tree. A term that nests far deeper
// than the others goes first, where each of its parentheses costs the parser's stack one
// symbol rather than three; the server promises no order of evaluation either.
QString chained(QStringList terms, const QString& op) {
    constexpr int kRun = 16, kDeep = 12;
    qsizetype deepest = 0;
    int most = 0;
    for (qsizetype k = 0; k < terms.size(); ++k)
        if (const int d = parenDepth(terms.at(k)); d > most) most = d, deepest = k;
    if (most > kDeep && deepest > 0) terms.move(deepest, 0);
    QStringList runs;
    for (qsizetype k = 0; k < terms.size(); k += kRun) {
        const QStringList run = terms.mid(k, kRun);
        runs.append(run.size() == 1 ? run.first() : u'(' + run.join(u' ' + op + u' ') + u')');
    }
    return balanced(runs, op, 0, runs.size());
}

bool isDayCounted(const ExprType& t) {
    return !t.null && (t.type == SqlType::DateTime || t.type == SqlType::SmallDateTime);
}

// datetime and smalldatetime take a number of days (a fraction is time of day) and each other
// through + and -, the result of the higher type; * / % are 8117, as on the server.
Fragment dayArithmetic(const Fragment& a, const Fragment& b, const QString& op) {
    const ExprType& date = isDayCounted(a.type) ? a.type : b.type;
    static const QHash<QString, QString> names = {{QStringLiteral("*"), QStringLiteral("multiply")},
                                                  {QStringLiteral("/"), QStringLiteral("divide")},
                                                  {QStringLiteral("%"), QStringLiteral("modulo")}};
    if (names.contains(op)) throw msg::error(8117, {values::typeName(date.type), names.value(op)});
    const auto kind = [](const ExprType& t) {
        if (t.null || isDayCounted(t)) return values::kDayMoment;
        if (t.type == SqlType::Bit || !values::isNumericType(t.type))
            throw msg::notImplemented(QStringLiteral("datetime ile %1 aritmetiği").arg(values::typeName(t.type)));
        return values::isFloatType(t.type) ? values::kDayFloat : values::scaleOf(t.type, t.size);
    };
    Fragment f;
    f.constant = a.constant && b.constant;
    f.type.type = a.type.type == SqlType::DateTime || b.type.type == SqlType::DateTime ? SqlType::DateTime
                                                                                       : SqlType::SmallDateTime;
    f.sql = QStringLiteral("kv_dayarith(%1, %2, '%3', %4, %5, %6)")
                .arg(a.sql)
                .arg(kind(a.type))
                .arg(op, b.sql)
                .arg(kind(b.type))
                .arg(int(f.type.type));
    return f;
}

}  // namespace

Fragment Binder::bind(const Expr& e, const TableScope& scope) {
    if (e.over) return windowed(e, scope);
    Fragment f;
    if (groupingSets_ && aggregateDepth_ == 0) {
        if (e.kind == Expr::Function && e.name.size() == 1 && collation::asciiEquals(e.name.first(), "GROUPING")) {
            if (e.args.size() != 1) throw msg::error(174, {QStringLiteral("GROUPING"), QStringLiteral("1")});
            bool rolled = false;
            for (const Expr* g : rolledUp_) rolled = rolled || sameExpr(*e.args[0], *g, scope);
            f.sql = rolled ? QStringLiteral("1") : QStringLiteral("0");
            f.type.type = SqlType::Int;
            return f;
        }
        for (const Expr* g : rolledUp_)
            if (sameExpr(e, *g, scope)) {
                // The grouping set leaves this expression out: its rows carry NULL, of its type.
                const int before = int(bindings.size());
                Fragment typed = bindExpr(e, scope);
                bindings.resize(size_t(before));
                f.sql = QStringLiteral("NULL");
                f.type = typed.type;
                f.constant = false;
                return f;
            }
    }
    if (functions::isAggregate(e)) {
        ++aggregateDepth_;
        const auto leave = qScopeGuard([&] { --aggregateDepth_; });
        return bindExpr(e, scope);
    }
    return bindExpr(e, scope);
}

Fragment Binder::bindExpr(const Expr& e, const TableScope& scope) {
    Fragment f;
    switch (e.kind) {
    case Expr::Literal: {
        if (!e.value.isValid()) {
            f.sql = QStringLiteral("NULL");
            f.type.null = true;
            return f;
        }
        f.binding = addBinding(literalBinding(e, &f.type));
        f.sql = mark(f.binding);
        return f;
    }
    case Expr::Parameter: {
        Binding b;
        b.source = Binding::Parameter;
        b.parameter = e.parameterIndex;
        f.binding = addBinding(b);
        f.sql = mark(f.binding);
        f.type = typeOfParameter(e.parameterIndex < parameterTypes_.size() ? parameterTypes_.at(e.parameterIndex)
                                                                           : QVariant());
        return f;
    }
    case Expr::Column: return column(e, scope);
    case Expr::Variable: {
        Binding b;
        const QString& v = e.name.first();
        if (!inlineArguments_.empty() && !v.startsWith(QStringLiteral("@@"))) {
            // A function's body sees its parameters only.
            const auto argument = inlineArguments_.back().constFind(collation::foldKey(v));
            if (argument == inlineArguments_.back().cend()) throw msg::error(137, {v});
            return *argument;
        }
        if (collation::asciiEquals(v, "@@IDENTITY"))
            b.source = Binding::ScopeIdentity;
        else if (collation::asciiEquals(v, "@@ROWCOUNT"))
            b.source = Binding::RowCount;
        else if (collation::asciiEquals(v, "@@TRANCOUNT"))
            b.source = Binding::TranCount;
        else if (collation::asciiEquals(v, "@@ERROR"))
            b.source = Binding::LastError;
        else if (collation::asciiEquals(v, "@@SERVERNAME") || collation::asciiEquals(v, "@@SERVICENAME") ||
                 collation::asciiEquals(v, "@@LANGUAGE")) {
            b.value = collation::asciiEquals(v, "@@LANGUAGE")      ? QStringLiteral("us_english")
                      : collation::asciiEquals(v, "@@SERVICENAME") ? QStringLiteral("MSSQLSERVER")
                                                                   : QSysInfo::machineHostName();
            f.binding = addBinding(b);
            f.sql = mark(f.binding);
            f.type.type = SqlType::NVarChar;
            f.type.size = 128;
            return f;
        } else if (collation::asciiEquals(v, "@@MICROSOFTVERSION")) {
            // The version as the server packs it: major in the top byte, build in the low word.
            b.value = qlonglong((ProductVersion::major << 24) | (ProductVersion::minor << 16) | ProductVersion::build);
            f.binding = addBinding(b);
            f.sql = mark(f.binding);
            f.type.type = SqlType::Int;
            return f;
        } else if (collation::asciiEquals(v, "@@DATEFIRST") || collation::asciiEquals(v, "@@MAX_PRECISION")) {
            // us_english starts the week on Sunday; decimals hold 38 digits on the server.
            b.value = qlonglong(collation::asciiEquals(v, "@@DATEFIRST") ? 7 : 38);
            f.binding = addBinding(b);
            f.sql = mark(f.binding);
            f.type.type = SqlType::TinyInt;
            return f;
        } else if (lackingSystemVariable(v)) {
            throw msg::notImplemented(QStringLiteral("sistem değişkeni ") + v.toUpper());
        } else if (collation::asciiEquals(v, "@@VERSION")) {
            // Scripts read it to tell releases apart; this says what answers them.
            b.value = QStringLiteral("KavanDB gömülü motoru: SQL Server %1 uyumlu, SQLite %2")
                          .arg(ProductVersion::text(), QLatin1String(sqlite3_libversion()));
            f.binding = addBinding(b);
            f.sql = mark(f.binding);
            f.type.type = SqlType::NVarChar;
            f.type.size = 300;
            return f;
        } else if (currentVariables && currentVariables->contains(collation::foldKey(v))) {
            const VariableSlot& slot = currentVariables->value(collation::foldKey(v));
            b.source = Binding::Variable;
            b.value = collation::foldKey(v);
            f.binding = addBinding(b);
            f.sql = liveVariables.contains(b.value.toString()) ? QStringLiteral("kv_live(%1)").arg(f.binding)
                                                               : mark(f.binding);
            f.type.type = slot.type;
            f.type.size = slot.size;
            return f;
        } else
            throw msg::error(137, {v});
        f.binding = addBinding(b);
        f.sql = mark(f.binding);
        f.type.type = SqlType::Int;
        return f;
    }
    case Expr::Unary: {
        Fragment a = bind(*e.args[0], scope);
        f.sql = QStringLiteral("(%1%2)").arg(e.op == u"~" ? QStringLiteral("~") : QStringLiteral("-"), a.sql);
        if (e.op != u"~" && values::mayBeWide(a.type.type, a.type.size)) {
            const int scale = values::scaleOf(a.type.type, a.type.size);
            f.sql = QStringLiteral("kv_dec(0, %1, '-', %2, %1, 38, %1, %3)")
                        .arg(scale)
                        .arg(a.sql)
                        .arg(int(SqlType::Decimal));
        }
        f.type = a.type;
        f.constant = a.constant;
        return f;
    }
    case Expr::Binary: {
        // A chain of operators is walked, not recursed: each link's left operand is the link
        // before it, and operands are bound in the order a recursion would bind them.
        std::vector<const Expr*> links;
        const Expr* first = &e;
        while (first->kind == Expr::Binary) {
            links.push_back(first);
            first = first->args[0].get();
        }
        const auto link = [&](Fragment a, Fragment b, const QString& op) {
            Fragment f;
            f.constant = a.constant && b.constant;
            // Text + text reaches here only under CONCAT_NULL_YIELDS_NULL OFF: the loop below
            // collects it otherwise.
            const bool textA = isStringType(a.type.type) && !a.type.null;
            const bool textB = isStringType(b.type.type) && !b.type.null;
            if (op == u"+" && (textA || a.type.null) && (textB || b.type.null)) {
                // A NULL side counts as empty text (NULL + NULL stays NULL).
                f.sql = QStringLiteral("coalesce(%1 || ifnull(%2, ''), %2)").arg(a.sql, b.sql);
                f.type = concatType(a.type, b.type);
                return f;
            }
            // Only datetime and smalldatetime take numbers of days; the newer types take none.
            for (const Fragment* side : {&a, &b}) {
                const SqlType t = side->type.type;
                if (side->type.null || (t != SqlType::Date && t != SqlType::Time && t != SqlType::DateTime2)) continue;
                const Fragment& other = side == &a ? b : a;
                throw msg::error(206, {values::typeName(t),
                                       other.type.null ? QStringLiteral("int") : values::typeName(other.type.type)});
            }
            if (textA && rank(b.type) >= 10)
                convertSide(a, values::isIntegerType(b.type.type) ? SqlType::Int : b.type.type, b.type.size);
            if (textB && rank(a.type) >= 10)
                convertSide(b, values::isIntegerType(a.type.type) ? SqlType::Int : a.type.type, a.type.size);
            if ((isDayCounted(a.type) || isDayCounted(b.type)) && op != u"&" && op != u"|" && op != u"^")
                return dayArithmetic(a, b, op);
            // The remainder is defined on exact numbers only: a float or real side is 402.
            if (op == u"%" && ((!a.type.null && values::isFloatType(a.type.type)) ||
                               (!b.type.null && values::isFloatType(b.type.type))))
                throw msg::error(402, {a.type.null ? QStringLiteral("int") : values::typeName(a.type.type),
                                       b.type.null ? QStringLiteral("int") : values::typeName(b.type.type),
                                       QStringLiteral("modulo")});
            if (op == u"&" || op == u"|" || op == u"^") {
                // SQLite has no exclusive or: a ^ b is (a | b) - (a & b), each operand written twice.
                if (op == u"^")
                    f.sql = QStringLiteral("((%1 | %2) - (%1 & %2))").arg(a.sql, b.sql);
                else
                    f.sql = QStringLiteral("(%1 %2 %3)").arg(a.sql, op, b.sql);
                f.type = rank(a.type) >= rank(b.type) ? a.type : b.type;
                if (f.type.null) f.type = b.type;
                return f;
            }
            static const QStringList kArithmetic = {QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("*"),
                                                    QStringLiteral("/"), QStringLiteral("%")};
            f.type = rank(a.type) >= rank(b.type) ? a.type : b.type;
            if (f.type.null) f.type = b.type.null ? a.type : b.type;
            if (f.type.type == SqlType::Bit) f.type.type = SqlType::Int;
            const bool numeric = kArithmetic.contains(op) && !a.type.null && !b.type.null &&
                                 values::isNumericType(a.type.type) && values::isNumericType(b.type.type);
            if (numeric && values::isExactDecimal(f.type.type)) {
                // Exact arithmetic on scaled integers; the result's precision and scale as the
                // server derives them, capped at 38 with the scale given up first.
                const int p1 = values::precisionOf(a.type.type, a.type.size),
                          s1 = values::scaleOf(a.type.type, a.type.size);
                const int p2 = values::precisionOf(b.type.type, b.type.size),
                          s2 = values::scaleOf(b.type.type, b.type.size);
                int p = 0, sc = 0;
                const QChar o = op.at(0);
                if (o == u'+' || o == u'-') {
                    sc = std::max(s1, s2);
                    p = sc + std::max(p1 - s1, p2 - s2) + 1;
                } else if (o == u'*') {
                    p = p1 + p2 + 1;
                    sc = s1 + s2;
                } else if (o == u'/') {
                    sc = std::max(6, s1 + p2 + 1);
                    p = p1 - s1 + s2 + sc;
                } else {
                    sc = std::max(s1, s2);
                    p = std::min(p1 - s1, p2 - s2) + sc;
                }
                if (p > 38) {
                    const int integral = p - sc;
                    if (o == u'*' || o == u'/')
                        sc = integral < 32 ? std::min(sc, 38 - integral) : std::min(sc, 6);
                    else
                        sc = std::min(sc, 38 - integral < 0 ? 0 : 38 - integral);
                    p = 38;
                }
                if (f.type.type == SqlType::Decimal)
                    f.type.size = values::decimalSize(p, sc);
                else
                    p = values::precisionOf(f.type.type, 0), sc = 4;
                // Floats meet money in float, so both operands here are stored scaled.
                f.sql = QStringLiteral("kv_dec(%1, %2, '%3', %4, %5, %6, %7, %8)")
                            .arg(a.sql)
                            .arg(values::scaleOf(a.type.type, a.type.size))
                            .arg(op, b.sql)
                            .arg(values::scaleOf(b.type.type, b.type.size))
                            .arg(p)
                            .arg(sc)
                            .arg(int(f.type.type));
                return f;
            }
            if (numeric && values::isFloatType(f.type.type)) {
                if (values::isExactDecimal(a.type.type)) convertSide(a, SqlType::Float);
                if (values::isExactDecimal(b.type.type)) convertSide(b, SqlType::Float);
            }
            // The result type's letter tells kv_arith where the result overflows.
            QChar kind = u'i';
            switch (f.type.type) {
            case SqlType::TinyInt: kind = u't'; break;
            case SqlType::SmallInt: kind = u's'; break;
            case SqlType::BigInt: kind = u'b'; break;
            case SqlType::Float: kind = u'f'; break;
            case SqlType::Real: kind = u'r'; break;
            default: break;
            }
            const QString code = op + kind;
            // A chain of operators is one call evaluated left to right: nested calls would hit
            // SQLite's parser depth long before the server's limits. A call holds at most
            // kTermsPerCall operands (SQLite's argument limit), a longer chain nests a call per block.
            constexpr int kTermsPerCall = 40;
            if (kArithmetic.contains(op) && a.type.type != SqlType::DateTime && b.type.type != SqlType::DateTime) {
                if (a.arithmeticTerms > 0 && a.arithmeticTerms < kTermsPerCall && a.sql.startsWith(u"kv_arith(") &&
                    a.sql.endsWith(u')')) {
                    // Extended in place: copying the call for every operand would cost the square of the chain.
                    f.sql = std::move(a.sql);
                    f.sql.chop(1);
                    f.sql += QStringLiteral(", '%1', %2)").arg(code, b.sql);
                    f.arithmeticTerms = a.arithmeticTerms + 1;
                } else {
                    f.sql = QStringLiteral("kv_arith(%1, '%2', %3)").arg(a.sql, code, b.sql);
                    f.arithmeticTerms = 2;
                }
            } else
                f.sql = QStringLiteral("(%1 %2 %3)").arg(a.sql, op, b.sql);
            return f;
        };
        // A run of text concatenations keeps its terms and is written once, as a balanced tree:
        // one nested "||" per link would copy the text for every term and nest past SQLite's limits.
        QStringList concatenated;
        const auto settle = [&](Fragment& f) {
            if (concatenated.isEmpty()) return;
            f.sql = balanced(concatenated, QStringLiteral("||"), 0, concatenated.size());
            concatenated.clear();
        };
        Fragment a = bind(*first, scope);
        for (auto it = links.rbegin(); it != links.rend(); ++it) {
            Fragment b = bind(*(*it)->args[1], scope);
            const bool textA = isStringType(a.type.type) && !a.type.null;
            const bool textB = isStringType(b.type.type) && !b.type.null;
            if ((*it)->op == u"+" && currentOptions.concatNullYieldsNull && (textA || a.type.null) &&
                (textB || b.type.null)) {
                Fragment joined;
                joined.constant = a.constant && b.constant;
                joined.type = concatType(a.type, b.type);
                if (concatenated.isEmpty()) concatenated.append(std::move(a.sql));
                concatenated.append(std::move(b.sql));
                a = std::move(joined);
                continue;
            }
            settle(a);
            a = link(std::move(a), std::move(b), (*it)->op);
        }
        settle(a);
        return a;
    }
    case Expr::Compare: return compare(e, scope);
    case Expr::Logical: {
        // A chain of one operator is walked, not recursed, parenthesised links of the same
        // operator included: its terms are bound in order.
        QStringList terms;
        f.constant = true;
        std::vector<const Expr*> pending{&e};
        while (!pending.empty()) {
            const Expr* x = pending.back();
            pending.pop_back();
            if (x->kind == Expr::Logical && x->op == e.op) {
                pending.push_back(x->args[1].get());
                pending.push_back(x->args[0].get());
                continue;
            }
            Fragment b = bind(*x, scope);
            terms.append(std::move(b.sql));
            f.constant = f.constant && b.constant;
        }
        f.sql = chained(std::move(terms), e.op);
        f.type.type = SqlType::Bit;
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
        QString escape;
        if (e.args.size() > 2) {
            const Fragment c = bind(*e.args[2], scope);
            escape = QStringLiteral(", ") + c.sql;
            f.constant = c.constant;
        }
        f.sql = QStringLiteral("%1kv_like(%2, %3%4)%5")
                    .arg(e.negated ? QStringLiteral("(NOT ") : QString(), a.sql, b.sql, escape,
                         e.negated ? QStringLiteral(")") : QString());
        f.type.type = SqlType::Bit;
        f.constant = f.constant && a.constant && b.constant;
        return f;
    }
    case Expr::In: {
        if (e.subquery) {
            Fragment a = bind(*e.args[0], scope);
            const SelectShape inner = select(*e.subquery, &scope);
            if (inner.columns.size() != 1) throw msg::error(116);
            const bool text = isStringType(a.type.type) && !a.type.null;
            // Numbers meet at one type and scale first, as "=" makes them: a decimal's stored
            // digits carry its scale.
            Fragment r;
            r.sql = QStringLiteral("r1");
            r.type = inner.types.empty() ? ExprType{} : inner.types.front();
            r.constant = false;
            if (!a.type.null && !r.type.null && values::isNumericType(a.type.type) &&
                values::isNumericType(r.type.type))
                alignNumbers(a, r);
            // The query is read as it is unless its column needs converting: each query level
            // costs SQLite's parser stack, which nested subqueries soon fill.
            const QString rows = r.sql == u"r1" ? inner.sql : QStringLiteral("SELECT %1 FROM (%2)").arg(r.sql, inner.sql);
            f.sql = QStringLiteral("(%1%2 %3IN (%4))")
                        .arg(a.sql, text ? QStringLiteral(" COLLATE kv_tr") : QString(),
                             e.negated ? QStringLiteral("NOT ") : QString(), rows);
            f.type.type = SqlType::Bit;
            f.constant = false;
            return f;
        }
        // The left side is bound once per item, so each comparison converts as "=" would.
        QStringList terms;
        for (size_t k = 1; k < e.args.size(); ++k) {
            Fragment a = bind(*e.args[0], scope);
            terms.append(combine(std::move(a), bind(*e.args[k], scope), QStringLiteral("=")).sql);
        }
        f.sql = QStringLiteral("%1(%2)").arg(e.negated ? QStringLiteral("NOT ") : QString(),
                                             chained(std::move(terms), QStringLiteral("OR")));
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
    case Expr::Function: {
        // A user's scalar function whose body is one RETURN is written into the query; any
        // other is kept with its text but not run: the call fails by name.
        const bool qualified = e.name.size() > 1;
        if (qualified || !functions::find(e.name.first())) {
            const CatalogObject* o = nullptr;
            if (e.name.size() <= 2 &&
                (!qualified || e.name.first().isEmpty() || collation::asciiEquals(e.name.first(), "dbo")))
                o = catalog_.findObject(e.name.last());
            if (const CatalogFunction* fn = o && o->xtype == u"FN" ? catalog_.findFunction(o->id) : nullptr) {
                if (!fn->parsed) {
                    fn->inlined = parseInlineFunction(fn->definition);
                    fn->parsed = true;
                }
                if (fn->inlined) return inlineCall(*fn->inlined, o->name, e, scope);
            }
            if (qualified && !o && e.name.size() == 2) throw msg::error(4121, {e.name.first(), e.name.join(u'.')});
            if (qualified || (o && (o->xtype == u"FN" || o->xtype == u"IF" || o->xtype == u"TF")))
                throw msg::notImplemented(QStringLiteral("kullanıcı tanımlı işlev (%1)").arg(e.name.join(u'.')));
        }
        return functions::call(*this, e, scope);
    }
    case Expr::CountStar:
        f.sql = QStringLiteral("count(*)") + takeWindow();
        f.type.type = e.name.isEmpty() ? SqlType::Int : SqlType::BigInt;
        f.constant = false;
        return f;
    case Expr::Exists: {
        const SelectShape inner = select(*e.subquery, &scope);
        f.sql = QStringLiteral("%1EXISTS (%2)").arg(e.negated ? QStringLiteral("NOT ") : QString(), inner.sql);
        f.type.type = SqlType::Bit;
        f.constant = false;
        return f;
    }
    case Expr::Subquery: {
        const SelectShape inner = select(*e.subquery, &scope);
        if (inner.columns.size() != 1) throw msg::error(116);
        // More than one row is the server's 512, found while the statement runs.
        f.sql = QStringLiteral(
                    "(SELECT CASE WHEN count(*) > 1 THEN kv_error(512) ELSE min(r1) END FROM "
                    "(SELECT r1 FROM (%1) LIMIT 2))")
                    .arg(inner.sql);
        f.type = inner.types.front();
        f.constant = false;
        return f;
    }
    case Expr::Case: return caseExpr(e, scope);
    case Expr::Cast: return castExpr(e, scope);
    }
    return f;
}

QString Binder::condition(const Expr& e, const TableScope& scope) { return bind(e, scope).sql; }

namespace {

bool isOutputName(const Expr& e, const QStringList& names, int* position) {
    if (e.kind != Expr::Column || e.name.size() != 1) return false;
    for (int k = 0; k < names.size(); ++k) {
        if (!names.at(k).isEmpty() && collation::foldKey(names.at(k)) == collation::foldKey(e.name.first())) {
            *position = k + 1;
            return true;
        }
    }
    return false;
}

bool containsAggregate(const Expr* e) {
    if (!e || e->kind == Expr::Exists || e->kind == Expr::Subquery) return false;
    if (functions::isAggregate(*e)) return true;
    for (const ExprPtr& a : e->args)
        if (containsAggregate(a.get())) return true;
    if (e->over) {
        for (const ExprPtr& p : e->over->partitionBy)
            if (containsAggregate(p.get())) return true;
        for (const OrderItem& o : e->over->orderBy)
            if (containsAggregate(o.expr.get())) return true;
    }
    return false;
}

QString joinWord(TableRef::JoinType type) {
    switch (type) {
    case TableRef::Inner: return QStringLiteral(" JOIN ");
    case TableRef::Left: return QStringLiteral(" LEFT JOIN ");
    case TableRef::Right: return QStringLiteral(" RIGHT JOIN ");
    case TableRef::Full: return QStringLiteral(" FULL JOIN ");
    case TableRef::Cross: return QStringLiteral(" CROSS JOIN ");
    case TableRef::CrossApply: return QStringLiteral(" JOIN ");
    case TableRef::OuterApply: return QStringLiteral(" LEFT JOIN ");
    }
    return QString();
}

// Enters a source into a FROM's scope; two sources may not be exposed under one name (1013).
void enter(TableScope& scope, TableScope source) {
    for (const TableScope* s : sourcesOf(scope))
        if (collation::foldKey(exposedName(*s)) == collation::foldKey(exposedName(source)))
            throw msg::error(1013, {exposedName(*s), exposedName(source)});
    if (!scope.table) {
        scope.table = source.table;
        scope.alias = source.alias;
        scope.sqlAlias = source.sqlAlias;
    } else {
        scope.joined.push_back(std::move(source));
    }
}

// A derived table or a view as a table whose columns are the query's r1, r2, ...
CatalogTable derivedTable(const QString& name, const SelectShape& shape) {
    CatalogTable t;
    t.name = name;
    for (int k = 0; k < shape.columns.size(); ++k) {
        const ColumnInfo& info = shape.columns.at(k);
        CatalogColumn c;
        c.name = info.name;
        c.colid = k + 1;
        c.type = info.type;
        c.size = Binder::catalogSize(info);
        c.nullable = info.nullable;
        c.sqlName = QStringLiteral("r%1").arg(k + 1);
        t.columns.append(c);
    }
    t.sqlName = name;
    return t;
}

}  // namespace

bool hasAggregate(const Expr* e) { return containsAggregate(e); }

namespace {

// Every column of a query used as a source needs a name of its own (8155, 8156).
void checkColumnNames(const SelectShape& shape, const QString& name) {
    QSet<QString> seen;
    for (int k = 0; k < shape.columns.size(); ++k) {
        const QString& n = shape.columns.at(k).name;
        if (n.isEmpty()) throw msg::error(8155, {QString::number(k + 1), name});
        if (seen.contains(collation::foldKey(n))) throw msg::error(8156, {n, name});
        seen.insert(collation::foldKey(n));
    }
}

}  // namespace

QString Binder::derivedSource(const SelectShape& shape, const QString& name, const QString& alias, TableScope& scope) {
    checkColumnNames(shape, name);
    TableScope src;
    src.alias = alias;
    src.sqlAlias = newAlias();
    src.table = &derived_.emplace_back(derivedTable(name, shape));
    const QString sql = QStringLiteral("(%1) AS %2").arg(shape.sql, src.sqlAlias);
    enter(scope, std::move(src));
    return sql;
}

namespace {

// Where a member's FROM names the common table `name`, outside subqueries.
bool readsCommon(const TableRef& r, const QString& name, bool* outer = nullptr, bool underOuter = false) {
    switch (r.kind) {
    case TableRef::Named: {
        const bool found = r.name.parts.size() == 1 && collation::foldKey(r.name.name()) == name;
        if (found && outer) *outer = *outer || underOuter;
        return found;
    }
    case TableRef::Derived:
    case TableRef::Call: return false;
    case TableRef::Join: {
        const bool nowOuter =
            underOuter || r.joinType == TableRef::Left || r.joinType == TableRef::Right || r.joinType == TableRef::Full;
        const bool left = readsCommon(*r.left, name, outer, nowOuter);
        const bool right = readsCommon(*r.right, name, outer, nowOuter);
        return left || right;
    }
    }
    return false;
}

bool readsCommon(const SelectStmt& s, const QString& name, bool* outer = nullptr) {
    bool found = false;
    for (const TableRefPtr& r : s.sources) found = readsCommon(*r, name, outer) || found;
    return found;
}

}  // namespace

QString Binder::commonSource(const CommonTable& c, const QString& alias, TableScope& scope) {
    // Bound again at each use, as a view is, seeing only the common tables defined before it.
    const auto at = std::find(common_.begin(), common_.end(), &c);
    const size_t visible = visibleCommon_;
    const CommonTable* defining = defining_;
    visibleCommon_ = size_t(at - common_.begin());
    defining_ = &c;
    const auto restore = qScopeGuard([&] {
        visibleCommon_ = visible;
        defining_ = defining;
    });
    const QString key = collation::foldKey(c.name);
    bool recursive = false;
    for (const auto& member : c.query->unions) recursive = recursive || readsCommon(*member.second, key);
    SelectShape shape;
    if (recursive || readsCommon(*c.query, key)) {
        shape = recursiveShape(c);
    } else {
        shape = select(*c.query);
        nameColumns(c, shape);
    }
    return derivedSource(shape, c.name, alias.isEmpty() ? c.name : alias, scope);
}

namespace {

void renameColumns(const QStringList& columns, const QString& name, SelectShape& shape) {
    if (columns.isEmpty()) return;
    if (columns.size() < shape.columns.size()) throw msg::error(8158, {name});
    if (columns.size() > shape.columns.size()) throw msg::error(8159, {name});
    for (int k = 0; k < columns.size(); ++k) shape.columns[k].name = columns.at(k);
}

}  // namespace

void Binder::nameColumns(const CommonTable& c, SelectShape& shape) { renameColumns(c.columns, c.name, shape); }

void Binder::nameColumns(const TableRef& r, SelectShape& shape) { renameColumns(r.columns, r.alias, shape); }

// STRING_SPLIT(text, separator): a row per piece, in column `value` of the text's type, made by
// kv_splitjson as a JSON array that json_each walks (its arguments may read the row before it).
QString Binder::splitSource(const TableRef& r, const TableScope& arguments, TableScope& scope) {
    if (r.args.size() != 2) throw msg::error(174, {QStringLiteral("STRING_SPLIT"), QStringLiteral("2")});
    const Fragment text = bind(*r.args[0], arguments);
    const Fragment separator = bind(*r.args[1], arguments);
    CatalogTable t;
    t.name = QStringLiteral("STRING_SPLIT");
    CatalogColumn c;
    c.name = QStringLiteral("value");
    c.colid = 1;
    const bool national = !text.type.null && (text.type.type == SqlType::NVarChar || text.type.type == SqlType::NChar ||
                                              text.type.type == SqlType::NText);
    c.type = national ? SqlType::NVarChar : SqlType::VarChar;
    c.size = text.type.null || !isStringType(text.type.type) ? 8000 / (national ? 2 : 1) : text.type.size;
    if (!text.type.null && (text.type.type == SqlType::Text || text.type.type == SqlType::NText)) c.size = -1;
    c.nullable = false;
    c.sqlName = QStringLiteral("value");
    t.columns.append(c);
    TableScope src;
    src.alias = r.alias;
    src.sqlAlias = newAlias();
    src.table = &derived_.emplace_back(std::move(t));
    const QString sql = QStringLiteral("json_each(kv_splitjson(%1, %2)) AS %3").arg(text.sql, separator.sql, src.sqlAlias);
    enter(scope, std::move(src));
    return sql;
}

// SQLite has no lateral join, but a table-valued function's arguments may read the sources
// before it: the applied query's rows for the current row travel as one JSON array that
// json_each walks. A float goes as the text of its 17 digits, which JSON would round.
QString Binder::appliedSource(const TableRef& r, TableScope& scope) {
    SelectShape shape = select(*r.query, &scope);
    nameColumns(r, shape);
    QStringList values;
    for (int k = 0; k < shape.columns.size(); ++k) {
        const ExprType& t = shape.types[size_t(k)];
        if (!t.null && (t.type == SqlType::Binary || t.type == SqlType::VarBinary || t.type == SqlType::Image ||
                        values::mayBeWide(t.type, t.size)))
            throw msg::notImplemented(QStringLiteral("APPLY ile %1 sütunu").arg(values::typeName(t.type)));
        values.append(!t.null && values::isFloatType(t.type)
                          ? QStringLiteral("CASE WHEN r%1 IS NULL THEN NULL ELSE printf('%!.17g', r%1) END").arg(k + 1)
                          : QStringLiteral("r%1").arg(k + 1));
    }
    const QString rows = newAlias();
    CatalogTable t = derivedTable(r.alias, shape);
    for (int k = 0; k < t.columns.size(); ++k) {
        const ExprType& type = shape.types[size_t(k)];
        const QString value = QStringLiteral("json_extract(%1.value, '$[%2]')").arg(rows).arg(k);
        t.columns[k].sqlName =
            !type.null && values::isFloatType(type.type) ? QStringLiteral("CAST(%1 AS REAL)").arg(value) : value;
    }
    TableScope src;
    src.alias = r.alias;
    src.table = &derived_.emplace_back(std::move(t));
    checkColumnNames(shape, r.alias);
    enter(scope, std::move(src));
    return QStringLiteral("json_each((SELECT json_group_array(json_array(%1)) FROM (%2))) AS %3")
        .arg(values.join(QStringLiteral(", ")), shape.sql, rows);
}

SelectShape Binder::recursiveShape(const CommonTable& c) {
    SelectStmt& anchor = *c.query;
    const QString key = collation::foldKey(c.name);
    if (readsCommon(anchor, key)) throw msg::error(246, {c.name});
    Recursion recursion;
    recursion.table = &c;
    for (const auto& [all, member] : anchor.unions) {
        bool outer = false;
        if (!readsCommon(*member, key, &outer)) {
            if (recursion.members.empty())
                throw msg::notImplemented(QStringLiteral("birden çok başlangıç üyesi olan özyinelemeli WITH"));
            throw msg::error(246, {c.name});
        }
        if (!all || member->joinedBy != SelectStmt::SetOperator::Union) throw msg::error(252, {c.name});
        if (member->distinct) throw msg::error(460, {c.name});
        if (member->top) throw msg::error(461, {c.name});
        if (outer) throw msg::error(462, {c.name});
        bool aggregated = !member->groupBy.empty() || member->having ||
                          member->grouping != SelectStmt::Grouping::Plain || !member->with.empty() || member->into;
        for (const SelectItem& item : member->items) aggregated = aggregated || hasAggregate(item.expr.get());
        if (aggregated) throw msg::error(467, {c.name});
        recursion.members.push_back(member.get());
    }

    // The anchor alone first, for the columns the members read.
    Recursion* enclosing = recursion_;
    const auto restore = qScopeGuard([&] { recursion_ = enclosing; });
    SelectShape first;
    {
        auto members = std::move(anchor.unions);
        const auto putBack = qScopeGuard([&] { anchor.unions = std::move(members); });
        recursion_ = nullptr;
        first = select(anchor);
    }
    nameColumns(c, first);
    recursion.sqlName = QStringLiteral("w%1").arg(++aliases_);
    recursion.rows = &derived_.emplace_back(derivedTable(c.name, first));
    recursion.types = first.types;
    recursion_ = &recursion;
    SelectShape shape = select(anchor);
    for (int k = 0; k < shape.columns.size(); ++k) shape.columns[k].name = first.columns.at(k).name;

    // SQLite's recursive common table, inside the derived table this use reads; its last column
    // is the depth, left out of what the query sees.
    QStringList columns, visibleColumns;
    for (int k = 1; k <= shape.columns.size() + 1; ++k) {
        columns.append(QStringLiteral("r%1").arg(k));
        if (k <= shape.columns.size()) visibleColumns.append(columns.last());
    }
    shape.sql = QStringLiteral("WITH RECURSIVE %1(%2) AS (%3) SELECT %4 FROM %1")
                    .arg(recursion.sqlName, columns.join(u','), shape.sql, visibleColumns.join(u','));
    return shape;
}

QString Binder::recursionLevel(const SelectStmt& s, const SelectShape& shape) {
    if (&s == recursion_->table->query.get()) return QStringLiteral("0");
    const auto read = recursion_->read.constFind(&s);
    if (read == recursion_->read.cend()) return QString();
    // Every member gives the anchor's types, as the server requires.
    for (size_t k = 0; k < shape.types.size() && k < recursion_->types.size(); ++k) {
        const ExprType &was = recursion_->types[k], &now = shape.types[k];
        const SqlType wasType = was.null ? SqlType::Int : was.type, nowType = now.null ? SqlType::Int : now.type;
        if (wasType != nowType || (!was.null && !now.null && was.size != now.size))
            throw msg::error(240, {recursion_->rows->columns.at(int(k)).name, recursion_->table->name});
    }
    const int column = int(recursion_->types.size()) + 1;
    return QStringLiteral("kv_recursion(%1.r%2 + 1, %3)").arg(*read).arg(column).arg(maxRecursion_);
}

QString Binder::namedSource(const ObjectName& name, const QString& alias, TableScope& scope) {
    if (name.parts.size() == 1) {
        if (recursion_ && collation::foldKey(recursion_->table->name) == collation::foldKey(name.name())) {
            // Only a recursive member's own FROM reads the rows so far, and only once.
            const auto& members = recursion_->members;
            if (std::find(members.cbegin(), members.cend(), core_) == members.cend()) throw msg::error(465);
            if (recursion_->read.contains(core_)) throw msg::error(253, {recursion_->table->name});
            TableScope src;
            src.alias = alias.isEmpty() ? recursion_->table->name : alias;
            src.sqlAlias = newAlias();
            src.table = recursion_->rows;
            recursion_->read.insert(core_, src.sqlAlias);
            const QString sql = recursion_->sqlName + QStringLiteral(" AS ") + src.sqlAlias;
            enter(scope, std::move(src));
            return sql;
        }
        if (defining_ && collation::foldKey(defining_->name) == collation::foldKey(name.name())) throw msg::error(465);
        for (size_t k = visibleCommon_; k-- > 0;)
            if (collation::foldKey(common_[k]->name) == collation::foldKey(name.name()))
                return commonSource(*common_[k], alias, scope);
    }
    const CatalogTable* t = resolveTable(name);
    TableScope src;
    src.alias = alias;
    src.sqlAlias = newAlias();
    QString sql;
    if (t->view) {
        // A view over views nests as deep as its definitions do; a loop is cut off as the
        // server cuts off nesting.
        if (viewDepth_ >= 32) throw msg::error(217);
        if (!t->parsed) t->parsed = parseBatch(t->definition);
        if (t->parsed->statements.empty() || t->parsed->statements.front()->kind != Statement::CreateView)
            throw msg::error(4413, {t->name});
        const auto& view = static_cast<const CreateViewStmt&>(*t->parsed->statements.front());
        ++viewDepth_;
        const SelectShape shape = select(*view.query);
        --viewDepth_;
        if (shape.columns.size() < t->columns.size()) throw msg::error(4413, {t->name});
        CatalogTable& d = derived_.emplace_back(*t);
        for (CatalogColumn& c : d.columns) {
            c.sqlName = QStringLiteral("r%1").arg(c.colid);
            // A decimal's scale is the query's (earlier builds kept none for a view's column).
            const ColumnInfo& info = shape.columns.at(c.colid - 1);
            if (c.type == SqlType::Decimal && info.type == SqlType::Decimal)
                c.size = values::decimalSize(info.precision, info.scale);
        }
        d.view = false;
        sql = QStringLiteral("(%1) AS %2").arg(shape.sql, src.sqlAlias);
        src.table = &d;
    } else {
        src.table = t;
        sql = t->sqlName + QStringLiteral(" AS ") + src.sqlAlias;
    }
    enter(scope, std::move(src));
    return sql;
}

QString Binder::source(const TableRef& r, TableScope& scope) {
    switch (r.kind) {
    case TableRef::Named: return namedSource(r.name, r.alias, scope);
    case TableRef::Derived: {
        // A derived table sees the queries around its own, never the other sources of its FROM.
        SelectShape shape = select(*r.query, scope.outer);
        nameColumns(r, shape);
        return derivedSource(shape, r.alias, r.alias, scope);
    }
    case TableRef::Call: {
        // Its arguments see the queries around this one, not the other sources of the FROM.
        TableScope around;
        around.outer = scope.outer;
        return splitSource(r, around, scope);
    }
    case TableRef::Join: {
        const QString left = source(*r.left, scope);
        const bool apply = r.joinType == TableRef::CrossApply || r.joinType == TableRef::OuterApply;
        const QString on = r.joinType == TableRef::OuterApply ? QStringLiteral(" ON 1") : QString();
        if (apply && r.right->kind == TableRef::Derived)
            return left + joinWord(r.joinType) + appliedSource(*r.right, scope) + on;
        if (apply && r.right->kind == TableRef::Call)
            return left + joinWord(r.joinType) + splitSource(*r.right, scope, scope) + on;
        QString right = source(*r.right, scope);
        if (r.right->kind == TableRef::Join) right = u'(' + right + u')';
        QString sql = left + joinWord(r.joinType) + right;
        if (r.on) sql += QStringLiteral(" ON ") + condition(*r.on, scope);
        sql += on;
        return sql;
    }
    }
    return QString();
}

QString Binder::from(const std::vector<TableRefPtr>& sources, TableScope& scope) {
    QStringList parts;
    for (const TableRefPtr& r : sources) parts.append(source(*r, scope));
    return parts.join(QStringLiteral(", "));
}

bool Binder::sameExpr(const Expr& a, const Expr& b, const TableScope& scope) const {
    if (a.kind != b.kind || a.op != b.op || a.negated != b.negated || a.distinct != b.distinct ||
        a.args.size() != b.args.size() || a.subquery || b.subquery || a.over || b.over)
        return false;
    if (a.kind == Expr::Column) {
        const Resolved ra = resolve(a, scope), rb = resolve(b, scope);
        return ra.source == rb.source && ra.index == rb.index;
    }
    if (a.kind == Expr::Literal && (a.value != b.value || a.value.typeId() != b.value.typeId() ||
                                    a.exact != b.exact || a.money != b.money))
        return false;
    if (a.kind == Expr::Parameter && a.parameterIndex != b.parameterIndex) return false;
    if (a.name.size() != b.name.size()) return false;
    for (int k = 0; k < a.name.size(); ++k)
        if (collation::foldKey(a.name.at(k)) != collation::foldKey(b.name.at(k))) return false;
    if (bool(a.castType) != bool(b.castType) ||
        (a.castType && (a.castType->type != b.castType->type || a.castType->size != b.castType->size)))
        return false;
    for (size_t k = 0; k < a.args.size(); ++k) {
        if (functions::isDatePartArgument(a, k)) {
            // A date part is a word of the call: "yy" and "year" are one part.
            const Expr &pa = *a.args[k], &pb = *b.args[k];
            if (pa.kind != Expr::Column || pb.kind != Expr::Column || pa.name.size() != 1 || pb.name.size() != 1 ||
                functions::datePart(pa.name.first()) != functions::datePart(pb.name.first()) ||
                functions::datePart(pa.name.first()).isEmpty())
                return false;
            continue;
        }
        if (!sameExpr(*a.args[k], *b.args[k], scope)) return false;
    }
    return true;
}

// The first column used outside every aggregate and every grouping expression, or null.
const Expr* Binder::ungrouped(const Expr* e, const std::vector<const Expr*>& groups, const TableScope& scope) const {
    if (!e || e->kind == Expr::Exists || e->kind == Expr::Subquery) return nullptr;
    if (functions::isAggregate(*e)) return nullptr;
    for (const Expr* g : groups)
        if (sameExpr(*e, *g, scope)) return nullptr;
    if (e->kind == Expr::Column) {
        if (e->name.last() == u"*") return e;
        return resolve(*e, scope).outer ? nullptr : e;
    }
    for (size_t k = 0; k < e->args.size(); ++k)
        if (!functions::isDatePartArgument(*e, k))
            if (const Expr* c = ungrouped(e->args[k].get(), groups, scope)) return c;
    if (e->over) {
        for (const ExprPtr& p : e->over->partitionBy)
            if (const Expr* c = ungrouped(p.get(), groups, scope)) return c;
        for (const OrderItem& o : e->over->orderBy)
            if (const Expr* c = ungrouped(o.expr.get(), groups, scope)) return c;
    }
    return nullptr;
}

SelectShape Binder::select(const SelectStmt& s, const TableScope* outer) {
    if (!s.with.empty()) {
        // The statement's common tables are visible to all of it, subqueries included.
        const std::vector<const CommonTable*> saved = common_;
        const size_t visible = visibleCommon_;
        QSet<QString> names;
        for (const CommonTable& c : s.with) {
            if (names.contains(collation::foldKey(c.name))) throw msg::error(239, {c.name});
            names.insert(collation::foldKey(c.name));
        }
        common_.resize(visibleCommon_);
        for (const CommonTable& c : s.with) common_.push_back(&c);
        visibleCommon_ = common_.size();
        const int maxRecursion = maxRecursion_;
        maxRecursion_ = s.maxRecursion;
        const auto restore = qScopeGuard([&] {
            common_ = saved;
            visibleCommon_ = visible;
            maxRecursion_ = maxRecursion;
        });
        return selectBody(s, outer);
    }
    return selectBody(s, outer);
}

SelectShape Binder::selectBody(const SelectStmt& s, const TableScope* outer) {
    SelectShape shape;
    TableScope scope;
    scope.outer = outer;
    QStringList names;
    bool grouped = false;
    QString sql = s.grouping == SelectStmt::Grouping::Plain ? core(s, scope, shape, names, grouped)
                                                            : groupingSets(s, outer, shape, names);
    auto topLimit = [&](const SelectStmt& q) {
        Fragment t = bind(*q.top, TableScope{});
        if (t.binding >= 0 && !q.topPercent) {
            bindings[t.binding].conversion = Binding::Cast;
            bindings[t.binding].target = SqlType::Int;
        }
        return t.sql;
    };
    auto percentLimit = [&](const SelectStmt& q, const QString& body) {
        // TOP n PERCENT: n percent of the rows, rounded up.
        return QStringLiteral(
                   "(SELECT CAST(x AS INTEGER) + (x > CAST(x AS INTEGER)) FROM (SELECT count(*) * "
                   "(%1) / 100.0 AS x FROM (%2)))")
            .arg(topLimit(q), body);
    };
    const bool compound = !s.unions.empty();
    if (s.withTies && s.orderBy.empty()) throw msg::error(1062);
    if (s.withTies && compound) throw msg::notImplemented(QStringLiteral("birleşik sorguda TOP WITH TIES"));
    if (compound) {
        if (s.top)
            sql = QStringLiteral("SELECT * FROM (%1 LIMIT %2)")
                      .arg(sql, s.topPercent ? percentLimit(s, sql) : topLimit(s));
        struct Member {
            QString sql;
            std::vector<ExprType> types;
            const SelectStmt* stmt;
            bool all;
        };
        std::vector<Member> members{{sql, shape.types, nullptr, false}};
        for (const auto& [all, member] : s.unions) {
            TableScope memberScope;
            memberScope.outer = outer;
            SelectShape memberShape;
            QStringList memberNames;
            bool memberGrouped = false;
            QString memberSql = core(*member, memberScope, memberShape, memberNames, memberGrouped);
            if (memberShape.columns.size() != shape.columns.size()) throw msg::error(205);
            if (member->top)
                memberSql =
                    QStringLiteral("SELECT * FROM (%1 LIMIT %2)")
                        .arg(memberSql, member->topPercent ? percentLimit(*member, memberSql) : topLimit(*member));
            for (int k = 0; k < shape.columns.size(); ++k) {
                const ExprType &was = shape.types[k], &now = memberShape.types[k];
                const auto newerDate = [](const ExprType& t) {
                    return !t.null && values::isDateTimeType(t.type) && t.type != SqlType::DateTime;
                };
                if ((newerDate(was) || newerDate(now)) && !was.null && !now.null && was.type != now.type)
                    throw msg::notImplemented(QStringLiteral("farklı tarih ve saat türlerini birleştiren UNION"));
                if (rank(memberShape.types[k]) > rank(shape.types[k]) || shape.types[k].null) {
                    shape.types[k] = memberShape.types[k];
                    shape.columns[k].type = memberShape.columns[k].type;
                }
                shape.columns[k].nullable = shape.columns[k].nullable || memberShape.columns[k].nullable;
            }
            members.push_back({memberSql, memberShape.types, member.get(), all});
        }
        // UNION without ALL, EXCEPT and INTERSECT compare whole rows, which text, ntext and image cannot.
        bool comparesRows = false;
        for (const Member& m : members) comparesRows = comparesRows || (m.stmt && !m.all);
        for (int k = 0; comparesRows && k < shape.columns.size(); ++k)
            for (const Member& m : members)
                if (isLargeType(m.types[size_t(k)]))
                    throw msg::error(421, {values::typeName(m.types[size_t(k)].type)});
        // A decimal column takes the widest integral part and scale of its members, and every
        // member's stored numbers are read at the compound's type and scale.
        for (int k = 0; k < shape.columns.size(); ++k) {
            ExprType& t = shape.types[k];
            if (t.null || t.type != SqlType::Decimal) continue;
            int integral = 1, scale = 0;
            for (const Member& m : members) {
                const ExprType& mt = m.types[size_t(k)];
                if (mt.null || !values::isNumericType(mt.type) || values::isFloatType(mt.type)) continue;
                const int ms = values::scaleOf(mt.type, mt.size);
                integral = std::max(integral, values::precisionOf(mt.type, mt.size) - ms);
                scale = std::max(scale, ms);
            }
            integral = std::min(integral, 38);
            scale = std::min(scale, 38 - integral);
            t.size = values::decimalSize(integral + scale, scale);
            shape.columns[k].precision = integral + scale;
            shape.columns[k].scale = scale;
        }
        for (Member& m : members) {
            QStringList columns;
            bool converted = false;
            for (int k = 0; k < shape.columns.size(); ++k) {
                const ExprType& to = shape.types[k];
                const ExprType& from = m.types[size_t(k)];
                QString column = QStringLiteral("r%1").arg(k + 1);
                if (needsConversion(from, to)) {
                    column = QStringLiteral("kv_convert(r%1, %2, %3, %4, %5, -1) AS r%1")
                                 .arg(k + 1)
                                 .arg(int(from.type))
                                 .arg(from.size)
                                 .arg(int(to.type))
                                 .arg(to.size);
                    converted = true;
                }
                columns.append(column);
            }
            if (converted) m.sql = QStringLiteral("SELECT %1 FROM (%2)").arg(columns.join(QStringLiteral(", ")), m.sql);
        }
        // INTERSECT binds tighter than UNION and EXCEPT, while SQLite reads every compound
        // operator left to right: a run of INTERSECT members becomes one member of its own.
        QString group = members.front().sql;
        int groupMembers = 1;
        QString joined;
        const auto closeGroup = [&] {
            joined += groupMembers > 1 ? QStringLiteral("SELECT * FROM (%1)").arg(group) : group;
        };
        for (size_t i = 1; i < members.size(); ++i) {
            const Member& m = members[i];
            if (m.stmt->joinedBy == SelectStmt::SetOperator::Intersect) {
                group += QStringLiteral(" INTERSECT ") + m.sql;
                ++groupMembers;
                continue;
            }
            closeGroup();
            joined += m.stmt->joinedBy == SelectStmt::SetOperator::Except ? QStringLiteral(" EXCEPT ")
                      : m.all                                             ? QStringLiteral(" UNION ALL ")
                                                                          : QStringLiteral(" UNION ");
            group = m.sql;
            groupMembers = 1;
        }
        closeGroup();
        sql = joined;
    }
    const QString unordered = sql;
    QStringList tieOrder;  // the ORDER BY over the query's own columns r1, r2, ...: TOP WITH TIES ranks by it
    QStringList hidden;    // TOP WITH TIES: the order terms that are no column of the query's own
    if (!s.orderBy.empty()) {
        QStringList order;
        bool wrapped = false;
        for (const OrderItem& o : s.orderBy) {
            QString term;
            int position = 0;
            if (o.expr->kind == Expr::Literal && o.expr->value.typeId() == QMetaType::LongLong) {
                const qlonglong n = o.expr->value.toLongLong();
                if (n < 1 || n > names.size()) throw msg::error(108, {QString::number(n)});
                position = int(n);
            } else if (!isOutputName(*o.expr, names, &position)) {
                if (s.grouping != SelectStmt::Grouping::Plain)
                    throw msg::notImplemented(QStringLiteral("ROLLUP / CUBE ile seçim listesinde olmayan ORDER BY"));
                if (compound) throw msg::error(104);
                if (s.distinct) throw msg::error(145);
                if (grouped) {
                    std::vector<const Expr*> groups;
                    for (const ExprPtr& g : s.groupBy) groups.push_back(g.get());
                    if (const Expr* c = ungrouped(o.expr.get(), groups, scope)) {
                        const Resolved r = resolve(*c, scope);
                        throw msg::error(8127,
                                         {exposedName(*r.source) + u'.' + r.source->table->columns.at(r.index).name});
                    }
                }
                const bool windowAllowed = std::exchange(windowAllowed_, true);
                const Fragment f = bind(*o.expr, scope);
                windowAllowed_ = windowAllowed;
                if (isLargeType(f.type)) throw msg::error(306);
                term = f.sql;
                if (isStringType(f.type.type) && !f.type.null) term += QStringLiteral(" COLLATE kv_tr");
                if (!f.type.null && values::mayBeWide(f.type.type, f.type.size))
                    term = QStringLiteral("kv_deckey(%1)").arg(term);
                if (s.withTies) {
                    // Ranked outside the query, the term goes along as a hidden column of its own.
                    const QString name = QStringLiteral("kv_t%1").arg(hidden.size() + 1);
                    const bool wide = !f.type.null && values::mayBeWide(f.type.type, f.type.size);
                    hidden.append(QStringLiteral("%1 AS %2").arg(wide ? QStringLiteral("kv_deckey(%1)").arg(f.sql) : f.sql, name));
                    const QString tie = isStringType(f.type.type) && !f.type.null ? name + QStringLiteral(" COLLATE kv_tr") : name;
                    tieOrder.append(o.descending ? tie + QStringLiteral(" DESC") : tie);
                }
            }
            if (position > 0) {
                term = QString::number(position);
                const ExprType& t = shape.types[position - 1];
                if (isLargeType(t)) throw msg::error(306);
                if (isStringType(t.type) && !t.null) term += QStringLiteral(" COLLATE kv_tr");
                if (!t.null && values::mayBeWide(t.type, t.size)) {
                    // A compound orders only by its own columns: the key needs a query around it.
                    if ((compound || s.grouping != SelectStmt::Grouping::Plain) && !wrapped) {
                        sql = QStringLiteral("SELECT * FROM (%1)").arg(sql);
                        wrapped = true;
                    }
                    term = QStringLiteral("kv_deckey(r%1)").arg(position);
                }
            }
            if (s.withTies && position > 0) {
                const ExprType& t = shape.types[position - 1];
                QString tie = QStringLiteral("r%1").arg(position);
                if (isStringType(t.type) && !t.null) tie += QStringLiteral(" COLLATE kv_tr");
                if (!t.null && values::mayBeWide(t.type, t.size)) tie = QStringLiteral("kv_deckey(r%1)").arg(position);
                tieOrder.append(o.descending ? tie + QStringLiteral(" DESC") : tie);
            }
            if (o.descending) term += QStringLiteral(" DESC");
            order.append(term);
        }
        sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
        if (s.offset) {
            if (s.top) throw msg::error(10741);
            // A negative offset or a fetch of no rows is the server's error, not SQLite's "no limit".
            auto rows = [&](const Expr& e, int least, int error) {
                Fragment t = bind(e, TableScope{});
                if (t.binding >= 0) {
                    bindings[t.binding].conversion = Binding::Cast;
                    bindings[t.binding].target = SqlType::BigInt;
                }
                return QStringLiteral("(CASE WHEN %1 < %2 THEN kv_error(%3) ELSE %1 END)")
                    .arg(t.sql)
                    .arg(least)
                    .arg(error);
            };
            sql += QStringLiteral(" LIMIT %1 OFFSET %2")
                       .arg(s.fetch ? rows(*s.fetch, 1, 10744) : QStringLiteral("-1"), rows(*s.offset, 0, 10742));
        }
    }
    if (s.withTies) {
        // The rows ranked at most n are the first n and every row tied with the last of them.
        QStringList columns;
        for (int k = 1; k <= shape.columns.size(); ++k) columns.append(QStringLiteral("r%1").arg(k));
        const QString ties = tieOrder.join(QStringLiteral(", "));
        QString ranked = unordered;
        if (!hidden.isEmpty()) {
            const QString plain = QStringLiteral("SELECT ");
            if (!ranked.startsWith(plain) || s.distinct || s.grouping != SelectStmt::Grouping::Plain)
                throw msg::notImplemented(QStringLiteral("TOP WITH TIES ile seçim listesinde olmayan ORDER BY"));
            ranked = plain + hidden.join(QStringLiteral(", ")) + QStringLiteral(", ") + ranked.mid(plain.size());
        }
        // Rows tied in every term share their rank: ordering by it is ordering by the terms.
        sql = QStringLiteral("SELECT %1 FROM (SELECT *, rank() OVER (ORDER BY %2) AS kv_tie FROM (%3)) "
                             "WHERE kv_tie <= %4 ORDER BY kv_tie")
                  .arg(columns.join(QStringLiteral(", ")), ties, ranked,
                       s.topPercent ? percentLimit(s, unordered) : topLimit(s));
    } else if (s.top && !compound) {
        if (s.topPercent) {
            const QString body = sql;
            sql += QStringLiteral(" LIMIT ") + percentLimit(s, body);
        } else {
            sql += QStringLiteral(" LIMIT ") + topLimit(s);
        }
    }
    shape.sql = sql;
    return shape;
}

// ROLLUP and CUBE: one grouped query per grouping set, joined with UNION ALL. ROLLUP's sets are
// the GROUP BY list and each of its prefixes down to the empty one; CUBE's every subset.
QString Binder::groupingSets(const SelectStmt& s, const TableScope* outer, SelectShape& shape, QStringList& names) {
    if (!s.unions.empty() || s.distinct)
        throw msg::notImplemented(QStringLiteral("ROLLUP / CUBE ile birleşik sorgu ya da DISTINCT"));
    const int n = int(s.groupBy.size());
    if (n > 10) throw msg::notImplemented(QStringLiteral("10'dan çok sütunlu ROLLUP / CUBE"));
    std::vector<unsigned> sets;  // bit k: the set keeps GROUP BY expression k
    if (s.grouping == SelectStmt::Grouping::Rollup)
        for (int k = n; k >= 0; --k) sets.push_back((1u << k) - 1);
    else
        for (unsigned m = (1u << n); m-- > 0;) sets.push_back(m);
    QStringList members;
    // A ROLLUP inside another one's select list leaves the outer grouping set as it found it.
    const bool outerSets = groupingSets_;
    const std::vector<const Expr*> outerRolledUp = rolledUp_;
    groupingSets_ = true;
    const auto done = qScopeGuard([&] {
        groupingSets_ = outerSets;
        rolledUp_ = outerRolledUp;
    });
    for (unsigned set : sets) {
        rolledUp_.clear();
        for (int k = 0; k < n; ++k)
            if (!(set & (1u << k))) rolledUp_.push_back(s.groupBy[size_t(k)].get());
        TableScope scope;
        scope.outer = outer;
        SelectShape memberShape;
        QStringList memberNames;
        bool grouped = false;
        // The set that keeps every expression goes first: its names and types are the query's.
        members.append(
            core(s, scope, members.isEmpty() ? shape : memberShape, members.isEmpty() ? names : memberNames, grouped));
        // The grand total of no rows is no row, as the server gives it.
        if (set == 0 && n > 0)
            members.last() += s.having ? QStringLiteral(" AND count(*) > 0") : QStringLiteral(" HAVING count(*) > 0");
    }
    return members.join(QStringLiteral(" UNION ALL "));
}

QString Binder::core(const SelectStmt& s, TableScope& scope, SelectShape& shape, QStringList& names, bool& grouped) {
    const SelectStmt* enclosing = core_;
    const bool windowAllowed = windowAllowed_;
    const int windowDepth = windowDepth_;
    core_ = &s;
    windowAllowed_ = false;
    windowDepth_ = 0;
    const auto restore = qScopeGuard([&] {
        core_ = enclosing;
        windowAllowed_ = windowAllowed;
        windowDepth_ = windowDepth;
    });
    // A grouping set's NULLs stand for its rolled-up expressions only once rows are grouped:
    // FROM, WHERE and the GROUP BY terms see the data, the select list and HAVING the NULLs.
    const bool substituting = groupingSets_;
    const bool rollingUp = s.grouping != SelectStmt::Grouping::Plain;
    const auto substitute = qScopeGuard([&] { groupingSets_ = substituting; });
    if (rollingUp) groupingSets_ = false;
    QString fromSql;
    if (!s.sources.empty()) fromSql = from(s.sources, scope);
    groupingSets_ = substituting;

    grouped = !s.groupBy.empty() || s.having;
    for (const SelectItem& item : s.items) grouped = grouped || containsAggregate(item.expr.get());
    std::vector<const Expr*> groups;
    for (const ExprPtr& g : s.groupBy) groups.push_back(g.get());
    auto named = [&](const Expr& c) {
        const Resolved r = resolve(c, scope);
        return exposedName(*r.source) + u'.' + r.source->table->columns.at(r.index).name;
    };

    // DISTINCT and UNION compare text under the server's collation, whatever expression or
    // derived column made it; SQLite takes a UNION's collation from its leftmost SELECT.
    const bool setCompare = s.distinct || !s.unions.empty();
    QStringList items;
    auto addColumn = [&](const QString& sqlText, const QString& name, const ExprType& type, bool nullable,
                         bool identity) {
        items.append(QStringLiteral("%1 AS r%2").arg(sqlText).arg(items.size() + 1));
        names.append(name);
        shape.types.push_back(type);
        shape.columns.append(columnInfo(name, type.null ? SqlType::Int : type.type, type.size, nullable, identity));
    };
    auto addSource = [&](const TableScope& src) {
        for (const CatalogColumn& c : src.table->columns) {
            if (grouped) {
                // A grouped query has no single value for a plain column.
                Expr e;
                e.kind = Expr::Column;
                e.name = QStringList{exposedName(src), c.name};
                if (ungrouped(&e, groups, scope)) throw msg::error(8120, {exposedName(src) + u'.' + c.name});
            }
            if (s.distinct && (c.type == SqlType::Text || c.type == SqlType::NText || c.type == SqlType::Image))
                throw msg::error(421, {values::typeName(c.type)});
            QString sqlText = src.sqlAlias.isEmpty() ? c.sqlName : src.sqlAlias + u'.' + c.sqlName;
            if (setCompare && isStringType(c.type)) sqlText += QStringLiteral(" COLLATE kv_tr");
            addColumn(sqlText, c.name, ExprType{c.type, c.size, false, false}, c.nullable, c.identity);
        }
    };
    for (const SelectItem& item : s.items) {
        if (!item.expr) {
            const std::vector<const TableScope*> sources = sourcesOf(scope);
            if (sources.empty()) throw msg::error(263);
            for (const TableScope* src : sources) addSource(*src);
            continue;
        }
        if (item.expr->kind == Expr::Column && item.expr->name.last() == u"*") {
            const TableScope* found = nullptr;
            for (const TableScope* src : sourcesOf(scope))
                if (qualifierMatches(item.expr->name.first(), *src)) found = src;
            if (!found) throw msg::error(4104, {item.expr->name.join(u'.')});
            addSource(*found);
            continue;
        }
        if (grouped)
            if (const Expr* c = ungrouped(item.expr.get(), groups, scope)) throw msg::error(8120, {named(*c)});
        windowAllowed_ = true;
        const Fragment f = bind(*item.expr, scope);
        windowAllowed_ = false;
        if (s.distinct && isLargeType(f.type)) throw msg::error(421, {values::typeName(f.type.type)});
        QString name = item.alias;
        if (name.isEmpty() && f.column) name = f.column->name;
        const bool collate = setCompare && isStringType(f.type.type) && !f.type.null;
        addColumn(collate ? f.sql + QStringLiteral(" COLLATE kv_tr") : f.sql, name, f.type,
                  f.column ? f.column->nullable : true, f.column ? f.column->identity : false);
    }
    if (recursion_) {
        const QString level = recursionLevel(s, shape);
        if (!level.isEmpty()) items.append(QStringLiteral("%1 AS r%2").arg(level).arg(items.size() + 1));
    }
    if (s.having && s.groupBy.empty() && !items.isEmpty()) {
        // Without GROUP BY the whole input is one group, also when the list aggregates nothing;
        // SQLite allows HAVING only when the list holds an aggregate, so the first item gets one
        // that changes nothing.
        const QString alias = QStringLiteral(" AS r1");
        items.first() =
            QStringLiteral("CASE WHEN count(*) >= 0 THEN %1 END").arg(items.first().chopped(alias.size())) + alias;
    }
    QString sql = (s.distinct ? QStringLiteral("SELECT DISTINCT ") : QStringLiteral("SELECT ")) +
                  items.join(QStringLiteral(", "));
    if (!fromSql.isEmpty()) sql += QStringLiteral(" FROM ") + fromSql;
    if (rollingUp) groupingSets_ = false;
    if (s.where) sql += QStringLiteral(" WHERE ") + condition(*s.where, scope);
    if (!s.groupBy.empty()) {
        QStringList terms;
        for (const ExprPtr& g : s.groupBy) {
            if (std::find(rolledUp_.cbegin(), rolledUp_.cend(), g.get()) != rolledUp_.cend()) continue;
            const Fragment f = bind(*g, scope);
            if (isLargeType(f.type)) throw msg::error(306);
            terms.append(isStringType(f.type.type) && !f.type.null ? f.sql + QStringLiteral(" COLLATE kv_tr") : f.sql);
        }
        if (!terms.isEmpty()) sql += QStringLiteral(" GROUP BY ") + terms.join(QStringLiteral(", "));
    }
    groupingSets_ = substituting;
    if (s.having) {
        if (const Expr* c = ungrouped(s.having.get(), groups, scope)) throw msg::error(8121, {named(*c)});
        sql += QStringLiteral(" HAVING ") + condition(*s.having, scope);
    }
    return sql;
}

Fragment Binder::caseExpr(const Expr& e, const TableScope& scope) {
    const size_t first = e.caseOperand ? 1 : 0;
    const size_t end = e.args.size() - (e.caseElse ? 1 : 0);
    QStringList whens;
    std::vector<Fragment> results;
    for (size_t k = first; k + 1 < end; k += 2) {
        if (e.caseOperand)
            whens.append(combine(bind(*e.args[0], scope), bind(*e.args[k], scope), QStringLiteral("=")).sql);
        else
            whens.append(condition(*e.args[k], scope));
        results.push_back(bind(*e.args[k + 1], scope));
    }
    if (e.caseElse) results.push_back(bind(*e.args.back(), scope));
    return caseOf(whens, std::move(results), e.caseElse);
}

Fragment Binder::caseOf(const QStringList& whens, std::vector<Fragment> results, bool withElse) {
    Fragment f;
    f.constant = false;
    f.type.null = true;
    int scale = 0;
    for (const Fragment& r : results) {
        if (r.type.null) continue;
        if (f.type.null || rank(r.type) > rank(f.type)) f.type = r.type;
        if (isStringType(r.type.type) && isStringType(f.type.type)) f.type.size = std::max(f.type.size, r.type.size);
        if (values::isNumericType(r.type.type)) scale = std::max(scale, values::scaleOf(r.type.type, r.type.size));
    }
    // Every branch of a decimal result carries the same scale.
    if (!f.type.null && f.type.type == SqlType::Decimal) f.type.size = values::decimalSize(38, scale);
    for (Fragment& r : results)
        if (needsConversion(r.type, f.type)) convertSide(r, f.type.type, f.type.size);
    QString sql = QStringLiteral("CASE");
    for (qsizetype k = 0; k < whens.size(); ++k)
        sql += QStringLiteral(" WHEN %1 THEN %2").arg(whens.at(k), results.at(size_t(k)).sql);
    if (withElse) sql += QStringLiteral(" ELSE ") + results.back().sql;
    sql += QStringLiteral(" END");
    f.sql = sql;
    return f;
}

Fragment Binder::inlineCall(const InlineFunction& fn, const QString& name, const Expr& e, const TableScope& scope) {
    if (e.args.size() < fn.params.size()) throw msg::error(313, {name});
    if (e.args.size() > fn.params.size()) throw msg::error(8144, {name});
    if (inlineArguments_.size() >= 32) throw msg::error(217);
    // Each argument takes its parameter's type, as the server converts it on the call.
    QHash<QString, Fragment> arguments;
    for (size_t k = 0; k < fn.params.size(); ++k) {
        Fragment a = bind(*e.args[k], scope);
        const TypeSpec& t = fn.params[k].type;
        if (a.type.null) {
            a.type.type = t.type;
            a.type.size = t.size;
            a.type.null = false;
        } else if (a.type.type != t.type || a.type.size != t.size ||
                   (a.binding >= 0 && bindings[a.binding].conversion == Binding::Natural)) {
            // A bound value is given its type now: every use in the body shares the binding, so
            // no use may change how it is read.
            convertSide(a, t.type, t.size);
        }
        a.column = nullptr;
        arguments.insert(collation::foldKey(fn.params[k].name), a);
    }
    inlineArguments_.push_back(std::move(arguments));
    const auto leave = qScopeGuard([&] { inlineArguments_.pop_back(); });
    Fragment v = bind(*fn.value, TableScope{});
    if (!v.type.null && (v.type.type != fn.returns.type || v.type.size != fn.returns.size))
        convertSide(v, fn.returns.type, fn.returns.size);
    v.type.type = fn.returns.type;
    v.type.size = fn.returns.size;
    v.type.null = false;
    v.column = nullptr;
    return v;
}

Fragment Binder::windowed(const Expr& e, const TableScope& scope) {
    const QString name = e.kind == Expr::CountStar ? QStringLiteral("COUNT") : e.name.first().toUpper();
    if (!windowAllowed_) throw msg::error(4108);
    if (windowDepth_ > 0 || aggregateDepth_ > 0) throw msg::error(4109);
    if (e.distinct) throw msg::error(10759);
    ++windowDepth_;
    const bool allowed = std::exchange(windowAllowed_, false);
    const auto restore = qScopeGuard([&] {
        --windowDepth_;
        windowAllowed_ = allowed;
    });
    QStringList partitions, orders;
    for (const ExprPtr& p : e.over->partitionBy) {
        const Fragment f = bind(*p, scope);
        if (isLargeType(f.type)) throw msg::error(306);
        partitions.append(isStringType(f.type.type) && !f.type.null ? f.sql + QStringLiteral(" COLLATE kv_tr") : f.sql);
    }
    for (const OrderItem& o : e.over->orderBy) {
        if (o.expr->kind == Expr::Literal)
            throw msg::error(o.expr->value.typeId() == QMetaType::LongLong ? 5308 : 5309);
        const Fragment f = bind(*o.expr, scope);
        if (isLargeType(f.type)) throw msg::error(306);
        QString term = f.sql;
        if (isStringType(f.type.type) && !f.type.null) term += QStringLiteral(" COLLATE kv_tr");
        if (!f.type.null && values::mayBeWide(f.type.type, f.type.size))
            term = QStringLiteral("kv_deckey(%1)").arg(term);
        orders.append(o.descending ? term + QStringLiteral(" DESC") : term);
    }
    QString over = QStringLiteral(" OVER (");
    if (!partitions.isEmpty()) over += QStringLiteral("PARTITION BY ") + partitions.join(QStringLiteral(", "));
    if (!orders.isEmpty())
        over += (partitions.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("ORDER BY ") +
                orders.join(QStringLiteral(", "));
    const bool ntile = name == u"NTILE";
    const bool distribution = name == u"PERCENT_RANK" || name == u"CUME_DIST";
    const bool ranking = ntile || distribution || name == u"ROW_NUMBER" || name == u"RANK" || name == u"DENSE_RANK";
    if (!e.over->frame.isEmpty()) {
        if (ranking || name == u"LAG" || name == u"LEAD") throw msg::error(10752, {name});
        if (orders.isEmpty()) throw msg::notImplemented(QStringLiteral("ORDER BY olmadan pencere çerçevesi"));
        // The frame is made of fixed words and whole numbers only (see the parser).
        over += u' ' + e.over->frame;
    }
    over += u')';

    Fragment f;
    f.constant = false;
    if (ranking) {
        if (orders.isEmpty()) throw msg::error(4112, {name});
        if (distribution) {
            if (!e.args.empty()) throw msg::error(174, {name, QStringLiteral("0")});
            f.sql = name.toLower() + QStringLiteral("()") + over;
            f.type.type = SqlType::Float;
            f.type.isFloat = true;
            return f;
        }
        if (int(e.args.size()) != (ntile ? 1 : 0)) throw msg::error(174, {name, ntile ? "1" : "0"});
        QString argument;
        if (ntile) {
            // The group count is a positive whole number written in the query.
            const Expr& n = *e.args[0];
            if (n.kind != Expr::Literal || n.value.typeId() != QMetaType::LongLong || n.value.toLongLong() < 1)
                throw msg::notImplemented(QStringLiteral("NTILE için sabit, pozitif olmayan grup sayısı"));
            argument = QString::number(n.value.toLongLong());
        }
        f.sql = name.toLower() + u'(' + argument + u')' + over;
        f.type.type = SqlType::BigInt;
        return f;
    }
    const bool shift = name == u"LAG" || name == u"LEAD";
    if (shift || name == u"FIRST_VALUE" || name == u"LAST_VALUE") {
        if (orders.isEmpty()) throw msg::error(4112, {name});
        const size_t most = shift ? 3 : 1;
        if (e.args.empty() || e.args.size() > most)
            throw msg::error(174, {name, shift ? QStringLiteral("1 - 3") : QStringLiteral("1")});
        const Fragment value = bind(*e.args[0], scope);
        QString sql = name.toLower() + u'(' + value.sql;
        if (e.args.size() > 1) {
            // The offset is a whole number written in the query, as the rows it counts are.
            const Expr& n = *e.args[1];
            if (n.kind != Expr::Literal || n.value.typeId() != QMetaType::LongLong || n.value.toLongLong() < 0)
                throw msg::notImplemented(name + QStringLiteral(" için sabit olmayan ya da negatif uzaklık"));
            sql += u',' + QString::number(n.value.toLongLong());
        }
        if (e.args.size() > 2) {
            // The value for no such row is given the value's own type, which the result keeps.
            Fragment otherwise = bind(*e.args[2], scope);
            if (!otherwise.type.null && !value.type.null &&
                (otherwise.type.type != value.type.type || otherwise.type.size != value.type.size))
                convertSide(otherwise, value.type.type, value.type.size);
            sql += u',' + otherwise.sql;
        }
        f.sql = sql + u')' + over;
        f.type = value.type;
        return f;
    }
    // An aggregate: its calls take the window (see takeWindow).
    window_ = over;
    const auto clear = qScopeGuard([&] { window_.clear(); });
    return bindExpr(e, scope);
}

namespace {

// The pairs the server's conversion chart never converts, not even explicitly (529): TRY_CAST
// and TRY_CONVERT refuse them as they bind, whatever the value.
bool neverConverts(SqlType from, SqlType to) {
    const auto text = [](SqlType t) { return isStringType(t); };
    const auto bytes = [](SqlType t) { return t == SqlType::Binary || t == SqlType::VarBinary || t == SqlType::Image; };
    const auto newDate = [](SqlType t) { return t == SqlType::Date || t == SqlType::Time || t == SqlType::DateTime2; };
    if (to == SqlType::UniqueIdentifier) return !text(from) && !bytes(from) && from != to;
    if (from == SqlType::UniqueIdentifier) return !text(to) && !bytes(to) && from != to;
    if ((from == SqlType::Date && to == SqlType::Time) || (from == SqlType::Time && to == SqlType::Date)) return true;
    if (newDate(to) && values::isNumericType(from)) return true;
    if (newDate(from) && values::isNumericType(to)) return true;
    if ((from == SqlType::Text || from == SqlType::NText) && !text(to)) return true;
    return bytes(from) && values::isFloatType(to);
}

}  // namespace

Fragment Binder::castExpr(const Expr& e, const TableScope& scope) {
    Fragment a = bind(*e.args[0], scope);
    const TypeSpec& target = *e.castType;
    const bool attempt = e.name.first().startsWith(QLatin1String("TRY_"), Qt::CaseInsensitive);
    if (attempt && !a.type.null && neverConverts(a.type.type, target.type))
        throw msg::error(529, {values::typeName(a.type.type), values::typeName(target.type)});
    int style = -1;
    if (e.args.size() > 1) {
        if (e.args[1]->kind != Expr::Literal || e.args[1]->value.typeId() != QMetaType::LongLong)
            throw msg::notImplemented(QStringLiteral("CONVERT yalnızca sabit bir biçim numarasıyla kullanılabilir"));
        style = int(e.args[1]->value.toLongLong());
    }
    const int size = target.size;
    Fragment f;
    f.sql = QStringLiteral("kv_convert(%1, %2, %3, %4, %5, %6%7)")
                .arg(a.sql)
                .arg(a.type.null ? -1 : int(a.type.type))
                .arg(a.type.size)
                .arg(int(target.type))
                .arg(size)
                .arg(style)
                .arg(attempt ? QStringLiteral(", 1") : QString());
    f.type.type = target.type;
    f.type.size = size;
    f.type.isFloat = values::isFloatType(target.type);
    f.constant = a.constant;
    return f;
}

}  // namespace embedded
