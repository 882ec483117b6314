// Most functions are a template over SQLite's own functions or the engine's kv_* functions
// (Storage.cpp); those that read the session (GETDATE, SCOPE_IDENTITY) or the catalog
// (OBJECT_ID, DB_NAME) become bound values, never text pasted into SQL.
#include "embedded/Functions.h"

#include "embedded/Collation.h"
#include "embedded/Errors.h"
#include "embedded/Values.h"

#include <QSysInfo>
#include <functional>

namespace embedded::functions {
namespace {

bool isText(const ExprType& t) {
    return !t.null && (t.type == SqlType::VarChar || t.type == SqlType::Char || t.type == SqlType::NVarChar ||
                       t.type == SqlType::NChar || t.type == SqlType::Text || t.type == SqlType::NText);
}

bool isNational(const ExprType& t) {
    return t.type == SqlType::NVarChar || t.type == SqlType::NChar || t.type == SqlType::NText;
}

Fragment session(Binder& binder, Binding::Source source, SqlType type) {
    Binding b;
    b.source = source;
    Fragment f;
    f.binding = binder.addBinding(b);
    f.sql = Binder::mark(f.binding);
    f.type.type = type;
    return f;
}

Fragment getDate(Binder& binder, const Expr&, const TableScope&) {
    return session(binder, Binding::Now, SqlType::DateTime);
}

// SYSDATETIME(): the clock as datetime2(7); the clock itself gives milliseconds.
Fragment sysDateTime(Binder& binder, const Expr&, const TableScope&) {
    Binding b;
    b.source = Binding::Now;
    b.conversion = Binding::Cast;
    b.target = SqlType::DateTime2;
    b.size = values::dateTimeSize(SqlType::DateTime2, 7);
    Fragment f;
    f.binding = binder.addBinding(b);
    f.sql = Binder::mark(f.binding);
    f.type.type = SqlType::DateTime2;
    f.type.size = b.size;
    return f;
}

Fragment newId(Binder&, const Expr&, const TableScope&) {
    Fragment f;
    f.sql = QStringLiteral("kv_newid()");
    f.type.type = SqlType::UniqueIdentifier;
    f.constant = false;
    return f;
}

Fragment scopeIdentity(Binder& binder, const Expr&, const TableScope&) {
    return session(binder, Binding::ScopeIdentity, SqlType::Int);
}

// IDENT_CURRENT, IDENT_SEED, IDENT_INCR of a table named by a constant: NULL for a table
// without an identity (or none at all); the current value is the seed before the first row.
Fragment identity(Binder& binder, const Expr& e, const TableScope&) {
    const QString function = e.name.first().toUpper();
    const Expr& a = *e.args[0];
    if (a.kind != Expr::Literal || a.value.typeId() != QMetaType::QString)
        throw msg::notImplemented(function + QStringLiteral(" yalnızca sabit bir tablo adıyla kullanılabilir"));
    Fragment f;
    f.type.type = SqlType::BigInt;
    f.sql = QStringLiteral("NULL");
    ObjectName name;
    name.parts = a.value.toString().split(u'.');
    for (QString& part : name.parts)
        if (part.startsWith(u'[') && part.endsWith(u']')) part = part.mid(1, part.size() - 2);
    const CatalogTable* t = binder.findTable(name);
    if (!t || t->system || t->view || t->identityColumn() < 0) return f;
    const CatalogColumn& c = t->columns.at(t->identityColumn());
    if (function == u"IDENT_SEED")
        f.sql = QString::number(c.seed);
    else if (function == u"IDENT_INCR")
        f.sql = QString::number(c.increment);
    else {
        f.sql =
            QStringLiteral("(SELECT ifnull(ident_current, %1) FROM kv_objects WHERE id = %2)").arg(c.seed).arg(t->id);
        f.constant = false;
    }
    return f;
}

Fragment dbName(Binder& binder, const Expr& e, const TableScope&) {
    if (!e.args.empty()) throw msg::notImplemented(QStringLiteral("DB_NAME(kimlik)"));
    Binding b;
    b.value = binder.database();
    Fragment f;
    f.binding = binder.addBinding(b);
    f.sql = Binder::mark(f.binding);
    f.type.type = SqlType::NVarChar;
    f.type.size = 128;
    return f;
}

Fragment objectId(Binder& binder, const Expr& e, const TableScope&) { return binder.objectId(e); }

Fragment constantText(Binder& binder, const QString& text, int size = 128) {
    Binding b;
    b.value = text;
    Fragment f;
    f.binding = binder.addBinding(b);
    f.sql = Binder::mark(f.binding);
    f.type.type = SqlType::NVarChar;
    f.type.size = size;
    return f;
}

// ERROR_NUMBER() and the like: the error the innermost running CATCH block caught, else NULL.
Fragment caughtError(Binder& binder, const Expr& e, const TableScope&) {
    Binding b;
    b.source = Binding::Caught;
    const QString name = e.name.first().toUpper();
    b.value = name == u"ERROR_MESSAGE"    ? QStringLiteral("message")
              : name == u"ERROR_SEVERITY" ? QStringLiteral("severity")
              : name == u"ERROR_STATE"    ? QStringLiteral("state")
                                          : QStringLiteral("number");
    Fragment f;
    f.binding = binder.addBinding(b);
    f.sql = Binder::mark(f.binding);
    f.type.type = name == u"ERROR_MESSAGE" ? SqlType::NVarChar : SqlType::Int;
    f.type.size = name == u"ERROR_MESSAGE" ? 4000 : 0;
    return f;
}

Fragment xactState(Binder& binder, const Expr&, const TableScope&) {
    return session(binder, Binding::XactState, SqlType::SmallInt);
}

// The one user and login of a one-file engine, as column defaults name it too.
Fragment userName(Binder& binder, const Expr& e, const TableScope&) {
    if (!e.args.empty()) throw msg::notImplemented(e.name.first().toUpper() + QStringLiteral("(kimlik)"));
    return constantText(binder, QStringLiteral("dbo"));
}

// Read when the statement runs: a plan outlives nothing but its session, yet stays free of who asked.
Fragment clientPart(Binder& binder, const char* part) {
    Binding b;
    b.source = Binding::Client;
    b.value = QLatin1String(part);
    Fragment f;
    f.binding = binder.addBinding(b);
    f.sql = Binder::mark(f.binding);
    f.type.type = SqlType::NVarChar;
    f.type.size = 128;
    return f;
}

Fragment loginName(Binder& binder, const Expr& e, const TableScope&) {
    if (!e.args.empty()) throw msg::notImplemented(e.name.first().toUpper() + QStringLiteral("(kimlik)"));
    return clientPart(binder, "login");
}

Fragment hostName(Binder& binder, const Expr&, const TableScope&) { return clientPart(binder, "host"); }

Fragment appName(Binder& binder, const Expr&, const TableScope&) { return clientPart(binder, "program"); }

// Every object of the engine is in dbo, schema 1.
Fragment schemaName(Binder& binder, const Expr& e, const TableScope& scope) {
    Fragment f;
    f.type = ExprType{SqlType::NVarChar, 128, false, false};
    if (e.args.empty()) return constantText(binder, QStringLiteral("dbo"));
    const Fragment id = binder.bind(*e.args[0], scope);
    f.sql = QStringLiteral("(CASE WHEN %1 = 1 THEN 'dbo' END)").arg(id.sql);
    f.constant = id.constant;
    return f;
}

Fragment schemaId(Binder& binder, const Expr& e, const TableScope& scope) {
    Fragment f;
    f.type.type = SqlType::Int;
    if (e.args.empty()) {
        f.sql = QStringLiteral("1");
        return f;
    }
    const Fragment name = binder.bind(*e.args[0], scope);
    f.sql = QStringLiteral("(CASE WHEN %1 = 'dbo' COLLATE kv_tr THEN 1 END)").arg(name.sql);
    f.constant = name.constant;
    return f;
}

// A lookup in a catalog view by one bound value: OBJECT_NAME(id), DB_ID(name).
Fragment catalogLookup(Binder& binder, const char* view, const char* wanted, const char* key, const Fragment& value,
                       SqlType type) {
    Fragment f;
    f.type.type = type;
    f.type.size = type == SqlType::NVarChar ? 128 : 0;
    f.constant = false;
    const CatalogTable* t = binder.findTable(ObjectName{{QString::fromLatin1(view)}});
    if (!t) {
        f.sql = QStringLiteral("NULL");
        return f;
    }
    f.sql = QStringLiteral("(SELECT %1 FROM %2 WHERE %3 = %4)")
                .arg(QLatin1String(wanted), t->sqlName, QLatin1String(key), value.sql);
    return f;
}

Fragment objectName(Binder& binder, const Expr& e, const TableScope& scope) {
    if (e.args.size() > 1) throw msg::notImplemented(QStringLiteral("OBJECT_NAME(kimlik, veritabanı)"));
    return catalogLookup(binder, "sysobjects", "name", "id", binder.bind(*e.args[0], scope), SqlType::NVarChar);
}

Fragment dbId(Binder& binder, const Expr& e, const TableScope& scope) {
    Fragment name = e.args.empty() ? constantText(binder, binder.database()) : binder.bind(*e.args[0], scope);
    name.sql += QStringLiteral(" COLLATE kv_tr");
    return catalogLookup(binder, "sysdatabases", "dbid", "name", name, SqlType::SmallInt);
}

// COL_LENGTH('table', 'column'): the column's length in bytes, NULL when either is missing.
// Scripts guard column additions with it; the names must be constants.
Fragment colLength(Binder& binder, const Expr& e, const TableScope&) {
    for (const ExprPtr& a : e.args)
        if (a->kind != Expr::Literal || a->value.typeId() != QMetaType::QString)
            throw msg::notImplemented(QStringLiteral("COL_LENGTH yalnızca sabit adlarla kullanılabilir"));
    Fragment f;
    f.type.type = SqlType::SmallInt;
    f.sql = QStringLiteral("NULL");
    ObjectName table;
    table.parts = e.args[0]->value.toString().split(u'.');
    for (QString& part : table.parts)
        if (part.startsWith(u'[') && part.endsWith(u']')) part = part.mid(1, part.size() - 2);
    const CatalogTable* t = binder.findTable(table);
    if (!t) return f;
    const int k = t->findColumn(e.args[1]->value.toString());
    if (k < 0) return f;
    const CatalogColumn& c = t->columns.at(k);
    f.sql = QString::number(c.size < 0 ? -1 : catalog::lengthOf(c.type, c.size));
    return f;
}

// COLUMNPROPERTY(id, 'column', 'property'): what upgrade scripts test before they change a
// column; NULL for a missing column or a property the engine does not keep.
Fragment columnProperty(Binder& binder, const Expr& e, const TableScope& scope) {
    const Expr& p = *e.args[2];
    if (p.kind != Expr::Literal || p.value.typeId() != QMetaType::QString)
        throw msg::notImplemented(QStringLiteral("COLUMNPROPERTY yalnızca sabit bir özellik adıyla kullanılabilir"));
    static const QHash<QString, QString> properties = {
        {QStringLiteral("allowsnull"), QStringLiteral("isnullable")},
        {QStringLiteral("isidentity"), QStringLiteral("(status & 128) / 128")},
        {QStringLiteral("columnid"), QStringLiteral("colid")},
        {QStringLiteral("precision"), QStringLiteral("prec")},
        {QStringLiteral("scale"), QStringLiteral("scale")},
        {QStringLiteral("iscomputed"), QStringLiteral("iscomputed")},
        {QStringLiteral("isrowguidcol"), QStringLiteral("0")},
        {QStringLiteral("isidnotforrepl"), QStringLiteral("0")},
        {QStringLiteral("isfulltextindexed"), QStringLiteral("0")},
        {QStringLiteral("issparse"), QStringLiteral("0")},
    };
    const Fragment id = binder.bind(*e.args[0], scope);
    const Fragment column = binder.bind(*e.args[1], scope);
    Fragment f;
    f.type.type = SqlType::Int;
    f.constant = false;
    const QString wanted = properties.value(p.value.toString().toLower());
    const CatalogTable* columns = binder.findTable(ObjectName{{QStringLiteral("syscolumns")}});
    f.sql = wanted.isEmpty() || !columns
                ? QStringLiteral("NULL")
                : QStringLiteral("(SELECT %1 FROM %2 WHERE id = %3 AND name = %4 COLLATE kv_tr)")
                      .arg(wanted, columns->sqlName, id.sql, column.sql);
    return f;
}

// POWER(x, y) has x's type: int for the smaller integers, bigint, decimal(38, s), money; else float.
Fragment power(Binder& binder, const Expr& e, const TableScope& scope) {
    const Fragment x = binder.bind(*e.args[0], scope);
    const Fragment y = binder.bind(*e.args[1], scope);
    // A decimal's stored form is its scaled digits: pow reads each side's value as a float.
    Fragment base = x, exponent = y;
    for (Fragment* side : {&base, &exponent})
        if (!side->type.null && values::isExactDecimal(side->type.type)) binder.convertSide(*side, SqlType::Float);
    Fragment f;
    f.sql = QStringLiteral("pow(%1, %2)").arg(base.sql, exponent.sql);
    f.type.type = SqlType::Float;
    f.type.isFloat = true;
    f.constant = x.constant && y.constant;
    if (x.type.null) return f;
    const SqlType t = x.type.type;
    if (values::isIntegerType(t))
        binder.convertSide(f, t == SqlType::BigInt ? SqlType::BigInt : SqlType::Int);
    else if (t == SqlType::Decimal)
        binder.convertSide(f, SqlType::Decimal, values::decimalSize(38, values::scaleOf(t, x.type.size)));
    else if (t == SqlType::Money || t == SqlType::SmallMoney)
        binder.convertSide(f, SqlType::Money);
    return f;
}

// CONCAT(a, b, ...): each value as text (the parser casts them), a NULL as empty text.
Fragment concat(Binder& binder, const Expr& e, const TableScope& scope) {
    Fragment f;
    f.type = ExprType{SqlType::NVarChar, -1, false, false};
    f.constant = true;
    QStringList parts;
    for (const ExprPtr& a : e.args) {
        Fragment part = binder.bind(*a, scope);
        if (part.type.null) continue;
        if (!part.constant) f.constant = false;
        parts.append(QStringLiteral("ifnull(%1, '')").arg(part.sql));
    }
    f.sql = parts.isEmpty() ? QStringLiteral("''") : u'(' + parts.join(QStringLiteral(" || ")) + u')';
    return f;
}

// IIF(condition, a, b) is CASE WHEN condition THEN a ELSE b END.
Fragment iif(Binder& binder, const Expr& e, const TableScope& scope) {
    std::vector<Fragment> results;
    results.push_back(binder.bind(*e.args[1], scope));
    results.push_back(binder.bind(*e.args[2], scope));
    return binder.caseOf({binder.condition(*e.args[0], scope)}, std::move(results), true);
}

// SERVERPROPERTY and FULLTEXTSERVICEPROPERTY answer what setup scripts ask before they act;
// a property the engine has no answer for is NULL, as an unknown one is on the server.
Fragment constantProperty(Binder& binder, const Expr& property, const std::function<QVariant(const QString&)>& answer) {
    if (property.kind != Expr::Literal || property.value.typeId() != QMetaType::QString)
        throw msg::notImplemented(QStringLiteral("sabit olmayan özellik adı"));
    const QVariant value = answer(property.value.toString().trimmed());
    Fragment f;
    if (value.isNull()) {
        f.sql = QStringLiteral("NULL");
        f.type.null = true;
        return f;
    }
    Binding b;
    b.value = value;
    f.binding = binder.addBinding(b);
    f.sql = Binder::mark(f.binding);
    f.type.type = value.typeId() == QMetaType::Int ? SqlType::Int : SqlType::NVarChar;
    f.type.size = value.typeId() == QMetaType::Int ? 0 : 128;
    return f;
}

Fragment serverProperty(Binder& binder, const Expr& e, const TableScope&) {
    return constantProperty(binder, *e.args[0], [&](const QString& name) -> QVariant {
        const std::pair<const char*, QString> texts[] = {
            {"ProductVersion", ProductVersion::text()},
            {"ProductMajorVersion", QString::number(ProductVersion::major)},
            {"ProductMinorVersion", QString::number(ProductVersion::minor)},
            {"ProductBuild", QString::number(ProductVersion::build)},
            {"ProductLevel", QStringLiteral("RTM")},
            {"Edition", QStringLiteral("KavanDB gömülü motoru")},
            {"Collation", QStringLiteral("Turkish_CI_AS")},
        };
        for (const auto& [key, text] : texts)
            if (collation::asciiEquals(name, key)) return text;
        if (collation::asciiEquals(name, "ServerName") || collation::asciiEquals(name, "MachineName"))
            return QSysInfo::machineHostName();
        if (collation::asciiEquals(name, "IsFullTextInstalled") || collation::asciiEquals(name, "IsSingleUser") ||
            collation::asciiEquals(name, "IsClustered") || collation::asciiEquals(name, "IsIntegratedSecurityOnly"))
            return 0;
        return QVariant();
    });
}

Fragment fullTextServiceProperty(Binder& binder, const Expr& e, const TableScope&) {
    return constantProperty(binder, *e.args[0], [](const QString& name) -> QVariant {
        // There is no full-text service: scripts that ask skip their full-text steps.
        if (collation::asciiEquals(name, "IsFullTextInstalled")) return 0;
        return QVariant();
    });
}

// OBJECTPROPERTY(id, 'IsView' | 'IsUserTable' | ...): 1 or 0 by the object's kind, NULL for
// an unknown id or property, as object guards in scripts use it.
Fragment objectProperty(Binder& binder, const Expr& e, const TableScope& scope) {
    const Expr& property = *e.args[1];
    if (property.kind != Expr::Literal || property.value.typeId() != QMetaType::QString)
        throw msg::notImplemented(QStringLiteral("OBJECTPROPERTY yalnızca sabit bir özellik adıyla kullanılabilir"));
    static const std::pair<const char*, const char*> kinds[] = {
        {"IsView", "'V'"},
        {"IsUserTable", "'U'"},
        {"IsTable", "'U'"},
        {"IsProcedure", "'P'"},
        {"IsTrigger", "'TR'"},
        {"IsScalarFunction", "'FN'"},
        {"IsTableFunction", "'IF', 'TF'"},
        {"IsInlineFunction", "'IF'"},
        {"IsPrimaryKey", "'PK'"},
        {"IsForeignKey", "'F'"},
        {"IsCheckCnst", "'C'"},
        {"IsDefaultCnst", "'D'"},
        {"IsUniqueCnst", "'UQ'"},
        {"IsConstraint", "'PK', 'UQ', 'F', 'C', 'D'"},
        {"IsMSShipped", "''"},
    };
    const char* xtypes = nullptr;
    for (const auto& [name, list] : kinds)
        if (collation::asciiEquals(property.value.toString().trimmed(), name)) xtypes = list;
    Fragment f;
    f.type.type = SqlType::Int;
    f.constant = false;
    const CatalogTable* objects = binder.findTable(ObjectName{{QStringLiteral("sysobjects")}});
    if (!xtypes || !objects) {
        f.sql = QStringLiteral("NULL");
        return f;
    }
    // The id stays outside the lookups: a column "id" of the caller's table must not bind to
    // the catalog's own. Each use is a binding of its own. The kinds are the fixed lists
    // above, never text from the statement.
    const Fragment id = binder.bind(*e.args[0], scope);
    const Fragment again = binder.bind(*e.args[0], scope);
    f.sql = QStringLiteral(
                "(CASE WHEN %3 IN (SELECT id FROM %2 WHERE trim(xtype) IN (%1)) THEN 1 "
                "WHEN %4 IN (SELECT id FROM %2) THEN 0 END)")
                .arg(QLatin1String(xtypes), objects->sqlName, id.sql, again.sql);
    return f;
}

// ISNULL takes the first argument's type, length included: the replacement is cast to it
// ('abcdef' beside a varchar(2) is 'ab', 2.7 beside an int 2).
Fragment isNull(Binder& binder, const Expr& e, const TableScope& scope) {
    Fragment a = binder.bind(*e.args[0], scope);
    Fragment b = binder.bind(*e.args[1], scope);
    bool cast = false;
    if (!a.type.null && !b.type.null && isText(a.type) && isText(b.type))
        cast = a.type.size > 0 && (b.type.size <= 0 || b.type.size > a.type.size || a.type.type == SqlType::Char);
    else if (!a.type.null && !b.type.null)
        cast = a.type.type != b.type.type || a.type.size != b.type.size;
    if (cast)
        b.sql = QStringLiteral("kv_convert(%1, %2, %3, %4, %5, -1)")
                    .arg(b.sql)
                    .arg(int(b.type.type))
                    .arg(b.type.size)
                    .arg(int(a.type.type))
                    .arg(a.type.size);
    Fragment f;
    f.sql = QStringLiteral("ifnull(%1, %2)").arg(a.sql, b.sql);
    f.type = a.type.null ? b.type : a.type;
    f.constant = a.constant && b.constant;
    return f;
}

// NULLIF compares as "=" does: under the server's collation, with its conversions.
Fragment nullIf(Binder& binder, const Expr& e, const TableScope& scope) {
    const Fragment equal = binder.compare(*e.args[0], *e.args[1], QStringLiteral("="), scope);
    Fragment a = binder.bind(*e.args[0], scope);
    Fragment f;
    f.sql = QStringLiteral("CASE WHEN %1 THEN NULL ELSE %2 END").arg(equal.sql, a.sql);
    f.type = a.type;
    f.constant = false;
    return f;
}

Fragment dataLength(Binder& binder, const Expr& e, const TableScope& scope) {
    Fragment a = binder.bind(*e.args[0], scope);
    Fragment f;
    f.type.type = SqlType::Int;
    f.constant = a.constant;
    if (isText(a.type) && isNational(a.type))
        f.sql = QStringLiteral("kv_nbytes(CAST(%1 AS TEXT))").arg(a.sql);
    else if (isText(a.type))
        f.sql = QStringLiteral("length(CAST(%1 AS TEXT))").arg(a.sql);
    else if (a.type.type == SqlType::Image || a.type.type == SqlType::Binary || a.type.type == SqlType::VarBinary)
        f.sql = QStringLiteral("length(CAST(%1 AS BLOB))").arg(a.sql);
    else {
        int size = 4;
        if (a.type.type == SqlType::Float || a.type.type == SqlType::DateTime || a.type.type == SqlType::BigInt ||
            a.type.type == SqlType::Money)
            size = 8;
        if (a.type.type == SqlType::SmallInt) size = 2;
        if (a.type.type == SqlType::TinyInt) size = 1;
        if (a.type.type == SqlType::UniqueIdentifier) size = 16;
        if (a.type.type == SqlType::Date || a.type.type == SqlType::Time || a.type.type == SqlType::DateTime2 ||
            a.type.type == SqlType::SmallDateTime)
            size = catalog::lengthOf(a.type.type, a.type.size);
        if (a.type.type == SqlType::Decimal) {
            const int p = values::precisionOf(a.type.type, a.type.size);
            size = p <= 9 ? 5 : p <= 19 ? 9 : p <= 28 ? 13 : 17;
        }
        if (a.type.type == SqlType::Bit) size = 1;
        f.sql = QStringLiteral("CASE WHEN %1 IS NULL THEN NULL ELSE %2 END").arg(a.sql).arg(size);
    }
    return f;
}

Fragment aggregate(Binder& binder, const Expr& e, const TableScope& scope) {
    const QString name = e.name.first().toLower();
    // Taken before the argument is bound: the window belongs to this call alone.
    const QString over = binder.takeWindow();
    Fragment a = binder.bind(*e.args[0], scope);
    Fragment f;
    f.constant = false;
    const QString distinct = e.distinct ? QStringLiteral("DISTINCT ") : QString();
    const QString collate = isText(a.type) ? QStringLiteral(" COLLATE kv_tr") : QString();
    // One aggregate call of the argument, windowed when the expression is.
    const auto call = [&](const char* function, const QString& argument) {
        return QStringLiteral("%1(%2%3)%4").arg(QLatin1String(function), distinct, argument, over);
    };
    // text, ntext and image hold no order to sum or compare; nor, to the server, does bit.
    const bool large = !a.type.null && (a.type.type == SqlType::Text || a.type.type == SqlType::NText ||
                                        a.type.type == SqlType::Image || a.type.type == SqlType::Bit);
    if (large && name != u"count" && name != u"count_big")
        throw msg::error(8117, {values::typeName(a.type.type), name});
    if (name == u"count" || name == u"count_big") {
        f.sql = call("count", a.sql + collate);
        f.type.type = name == u"count" ? SqlType::Int : SqlType::BigInt;
        return f;
    }
    const SqlType t = a.type.null ? SqlType::Int : a.type.type;
    const bool spread = name == u"stdev" || name == u"stdevp" || name == u"var" || name == u"varp";
    if ((name == u"avg" || name == u"sum" || spread) && !a.type.null && !values::isNumericType(t))
        throw msg::error(8117, {values::typeName(t), name});
    if (spread) {
        // A decimal's stored form is its scaled digits: the spread is of the values, as floats.
        if (!a.type.null && values::isExactDecimal(t)) binder.convertSide(a, SqlType::Float);
        const QByteArray function = QByteArray("kv_") + name.toLatin1();
        f.sql = call(function.constData(), a.sql);
        f.type.type = SqlType::Float;
        f.type.isFloat = true;
        return f;
    }
    // sum and avg of decimal(p, s) are decimal(38, s) and decimal(38, max(s, 6)); of tinyint and
    // smallint int; of money money; of real float.
    const int scale = values::scaleOf(t, a.type.size);
    if (name == u"avg") {
        if (t == SqlType::Decimal) {
            const int s6 = std::max(scale, 6);
            f.sql = QStringLiteral("kv_dec(%1, %2, '/', %3, 0, 38, %4, %5)")
                        .arg(call("kv_decsum", a.sql))
                        .arg(scale)
                        .arg(call("count", a.sql))
                        .arg(s6)
                        .arg(int(SqlType::Decimal));
            f.type.type = SqlType::Decimal;
            f.type.size = values::decimalSize(38, s6);
            return f;
        }
        if (values::isExactDecimal(t)) {
            f.sql = QStringLiteral("kv_dec(%1, 4, '/', %2, 0, 19, 4, %3)")
                        .arg(call("sum", a.sql), call("count", a.sql))
                        .arg(int(t));
            f.type.type = t;
            return f;
        }
        // An average of integers is an integer, cut toward zero as the server's division is.
        f.sql =
            values::isFloatType(t) ? call("avg", a.sql) : QStringLiteral("CAST(%1 AS INTEGER)").arg(call("avg", a.sql));
        f.type.type = values::isFloatType(t) ? SqlType::Float : t == SqlType::BigInt ? SqlType::BigInt : SqlType::Int;
        f.type.isFloat = values::isFloatType(t);
        return f;
    }
    if (name == u"sum") {
        f.sql = call("sum", a.sql);
        f.type.type = t == SqlType::TinyInt || t == SqlType::SmallInt || t == SqlType::Bit ? SqlType::Int
                      : t == SqlType::Real                                                 ? SqlType::Float
                                                                                           : t;
        if (t == SqlType::Decimal) {
            f.type.size = values::decimalSize(38, scale);
            f.sql = call("kv_decsum", a.sql);
        }
        if (t == SqlType::Int) f.sql = QStringLiteral("kv_arith(0, '+i', %1)").arg(call("sum", a.sql));
        f.type.isFloat = values::isFloatType(t);
        return f;
    }
    const QByteArray function = name.toLatin1();
    f.sql = call(function.constData(), a.sql + collate);
    // MIN and MAX of a type that may hold wide values pick among their sortable keys.
    if (values::mayBeWide(t, a.type.size) && !a.type.null)
        f.sql = QStringLiteral("kv_decvalue(%1)")
                    .arg(call(function.constData(), QStringLiteral("kv_deckey(%1)").arg(a.sql)));
    f.type = a.type;
    return f;
}

// ---- functions of the server's later versions ----

// A value as the text CAST makes of it (CONCAT_WS, STRING_AGG); text stays as it is.
void asText(Fragment& f, int size) {
    if (f.type.null || isText(f.type)) return;
    f.sql = QStringLiteral("kv_convert(%1, %2, %3, %4, %5, -1)")
                .arg(f.sql)
                .arg(int(f.type.type))
                .arg(f.type.size)
                .arg(int(SqlType::NVarChar))
                .arg(size);
    f.type = ExprType{SqlType::NVarChar, size, false, false};
}

// ISNUMERIC: text by the server's rules (kv_isnumeric), any number 1, any other type 0.
Fragment isNumeric(Binder& binder, const Expr& e, const TableScope& scope) {
    const Fragment a = binder.bind(*e.args[0], scope);
    Fragment f;
    f.type.type = SqlType::Int;
    f.constant = a.constant;
    if (a.type.null)
        f.sql = QStringLiteral("0");
    else if (isText(a.type))
        f.sql = QStringLiteral("kv_isnumeric(%1)").arg(a.sql);
    else if (values::isNumericType(a.type.type))
        f.sql = QStringLiteral("(CASE WHEN %1 IS NULL THEN 0 ELSE 1 END)").arg(a.sql);
    else  // still read, so that a bound value keeps its place in the statement
        f.sql = QStringLiteral("(CASE WHEN %1 IS NULL THEN 0 ELSE 0 END)").arg(a.sql);
    return f;
}

// CHOOSE(i, a, b, ...): the i-th value (i as an int), NULL out of range; the values meet at one
// type as CASE's do.
Fragment choose(Binder& binder, const Expr& e, const TableScope& scope) {
    Fragment index = binder.bind(*e.args[0], scope);
    if (!index.type.null && !values::isIntegerType(index.type.type)) binder.convertSide(index, SqlType::Int);
    QStringList whens;
    std::vector<Fragment> results;
    for (size_t k = 1; k < e.args.size(); ++k) {
        whens.append(QStringLiteral("%1 = %2").arg(index.sql).arg(k));
        results.push_back(binder.bind(*e.args[k], scope));
    }
    return binder.caseOf(whens, std::move(results), false);
}

// CONCAT_WS(separator, a, b, ...): the values that are not NULL, the separator between them.
Fragment concatWs(Binder& binder, const Expr& e, const TableScope& scope) {
    Fragment separator = binder.bind(*e.args[0], scope);
    asText(separator, 4000);
    const QString sep = separator.type.null ? QStringLiteral("''") : QStringLiteral("ifnull(%1, '')").arg(separator.sql);
    Fragment f;
    f.type = ExprType{SqlType::NVarChar, -1, false, false};
    f.constant = separator.constant;
    QStringList parts;
    for (size_t k = 1; k < e.args.size(); ++k) {
        Fragment part = binder.bind(*e.args[k], scope);
        if (part.type.null) continue;
        asText(part, 4000);
        if (!part.constant) f.constant = false;
        parts.append(QStringLiteral("ifnull(%1 || %2, '')").arg(sep, part.sql));
    }
    // The separator is read even when no value is there: each bound value appears in the text.
    f.sql = QStringLiteral("substr(%1, length(%2) + 1)")
                .arg(parts.isEmpty() ? QStringLiteral("''") : parts.join(QStringLiteral(" || ")), sep);
    return f;
}

// TRIM(text) drops spaces at both ends; TRIM(characters FROM text), which the parser gives as
// (characters, text), any of the characters.
Fragment trim(Binder& binder, const Expr& e, const TableScope& scope) {
    if (e.args.size() > 1 && e.op != u"FROM") throw msg::error(174, {QStringLiteral("trim"), QStringLiteral("1")});
    Fragment text = binder.bind(*e.args.back(), scope);
    Fragment f;
    f.type = isText(text.type) ? text.type : ExprType{SqlType::VarChar, 0, false, false};
    f.constant = text.constant;
    if (e.args.size() == 1) {
        f.sql = QStringLiteral("kv_ltrim(kv_rtrim(%1))").arg(text.sql);
        return f;
    }
    const Fragment characters = binder.bind(*e.args[0], scope);
    f.constant = f.constant && characters.constant;
    f.sql = QStringLiteral("kv_trimchars(%1, %2)").arg(text.sql, characters.sql);
    return f;
}

// A date argument of EOMONTH and the like: a date type or text read as datetime, else 8116.
Fragment dateArgument(Binder& binder, const Expr& e, size_t k, const TableScope& scope) {
    Fragment a = binder.bind(*e.args[k], scope);
    if (!a.type.null && isText(a.type)) binder.convertSide(a, SqlType::DateTime);
    if (!a.type.null && (!values::isDateTimeType(a.type.type) || a.type.type == SqlType::Time))
        throw msg::error(8116, {values::typeName(a.type.type), QString::number(k + 1), e.name.first().toUpper()});
    return a;
}

Fragment endOfMonth(Binder& binder, const Expr& e, const TableScope& scope) {
    const Fragment date = dateArgument(binder, e, 0, scope);
    Fragment months;
    months.sql = QStringLiteral("0");
    if (e.args.size() > 1) {
        months = binder.bind(*e.args[1], scope);
        if (!months.type.null && !values::isIntegerType(months.type.type)) binder.convertSide(months, SqlType::Int);
    }
    Fragment f;
    f.type.type = SqlType::Date;
    f.constant = date.constant && months.constant;
    f.sql = QStringLiteral("kv_eomonth(%1, %2)").arg(date.sql, months.sql);
    return f;
}

// DATEFROMPARTS and the others: each part an int; datetime2 and time take their precision from
// a constant last argument.
Fragment fromParts(Binder& binder, const Expr& e, const TableScope& scope) {
    const QString name = e.name.first().toUpper();
    const SqlType type = name == u"DATEFROMPARTS"        ? SqlType::Date
                         : name == u"DATETIMEFROMPARTS"  ? SqlType::DateTime
                         : name == u"DATETIME2FROMPARTS" ? SqlType::DateTime2
                         : name == u"TIMEFROMPARTS"      ? SqlType::Time
                                                         : SqlType::SmallDateTime;
    Fragment f;
    f.type.type = type;
    QStringList parts;
    const bool precise = type == SqlType::DateTime2 || type == SqlType::Time;
    for (size_t k = 0; k < e.args.size(); ++k) {
        if (precise && k + 1 == e.args.size()) {
            const Expr& p = *e.args[k];
            if (p.kind != Expr::Literal || p.value.typeId() != QMetaType::LongLong || p.value.toLongLong() < 0 ||
                p.value.toLongLong() > 7)
                throw msg::error(10760, {values::typeName(type)});
            f.type.size = values::dateTimeSize(type, int(p.value.toLongLong()));
            parts.append(p.value.toString());
            continue;
        }
        Fragment a = binder.bind(*e.args[k], scope);
        if (!a.type.null && !values::isIntegerType(a.type.type)) binder.convertSide(a, SqlType::Int);
        f.constant = f.constant && a.constant;
        parts.append(a.sql);
    }
    f.sql = QStringLiteral("kv_fromparts(%1, %2, %3)").arg(int(type)).arg(f.type.size).arg(parts.join(u", "));
    return f;
}

// DATABASEPROPERTYEX(database, 'property'): read from sys.databases, NULL for a database that
// is not there or a property the engine does not keep. The server's sql_variant is the
// value's own type here.
Fragment databaseProperty(Binder& binder, const Expr& e, const TableScope& scope) {
    const Expr& p = *e.args[1];
    if (p.kind != Expr::Literal || p.value.typeId() != QMetaType::QString)
        throw msg::notImplemented(QStringLiteral("DATABASEPROPERTYEX yalnızca sabit bir özellik adıyla kullanılabilir"));
    // clang-format off
    static const std::pair<const char*, const char*> properties[] = {
        {"Collation",              "collation_name"},
        {"Status",                 "state_desc"},
        {"Recovery",               "recovery_model_desc"},
        {"Updateability",          "CASE WHEN is_read_only THEN 'READ_ONLY' ELSE 'READ_WRITE' END"},
        {"UserAccess",             "user_access_desc"},
        {"Version",                "869"},
        {"IsAutoClose",            "is_auto_close_on"},
        {"IsAutoShrink",           "is_auto_shrink_on"},
        {"IsAutoCreateStatistics", "is_auto_create_stats_on"},
        {"IsAutoUpdateStatistics", "is_auto_update_stats_on"},
        {"IsFulltextEnabled",      "is_fulltext_enabled"},
        {"IsInStandBy",            "is_in_standby"},
    };
    // clang-format on
    const char* column = nullptr;
    for (const auto& [name, wanted] : properties)
        if (collation::asciiEquals(p.value.toString().trimmed(), name)) column = wanted;
    Fragment f;
    f.constant = false;
    const bool number = column && (column[0] == 'i' || column[0] == '8');
    f.type = number ? ExprType{SqlType::Int, 0, false, false} : ExprType{SqlType::NVarChar, 128, false, false};
    const CatalogTable* databases = binder.findTable(ObjectName{{QStringLiteral("sys"), QStringLiteral("databases")}});
    if (!column || !databases) {
        f.sql = QStringLiteral("NULL");
        return f;
    }
    const Fragment name = binder.bind(*e.args[0], scope);
    f.sql = QStringLiteral("(SELECT %1 FROM %2 WHERE name = %3 COLLATE kv_tr)")
                .arg(QLatin1String(column), databases->sqlName, name.sql);
    return f;
}

// STRING_AGG(value, separator) [WITHIN GROUP (ORDER BY ...)]: text of the values not NULL. Its
// type follows the value's: (n)varchar(max) stays max, other text is varchar(8000) or
// nvarchar(4000) (9829 past it), any other value nvarchar(4000).
Fragment stringAgg(Binder& binder, const Expr& e, const TableScope& scope) {
    Fragment value = binder.bind(*e.args[0], scope);
    Fragment separator = binder.bind(*e.args[1], scope);
    asText(value, 4000);
    asText(separator, 4000);
    Fragment f;
    f.constant = false;
    const bool national = value.type.null || isNational(value.type);
    const bool max = value.type.size < 0 || value.type.type == SqlType::Text || value.type.type == SqlType::NText;
    f.type = ExprType{national ? SqlType::NVarChar : SqlType::VarChar, max ? -1 : national ? 4000 : 8000, false, false};
    QStringList keys;
    if (e.withinGroup)
        for (const OrderItem& o : e.withinGroup->orderBy) {
            const Fragment k = binder.bind(*o.expr, scope);
            const bool wide = !k.type.null && values::mayBeWide(k.type.type, k.type.size);
            keys.append(QStringLiteral("%1, %2").arg(wide ? QStringLiteral("kv_deckey(%1)").arg(k.sql) : k.sql,
                                                       o.descending ? QStringLiteral("1") : QStringLiteral("0")));
        }
    f.sql = QStringLiteral("kv_stringagg(%1, %2, %3%4)")
                .arg(value.type.null ? QStringLiteral("NULL") : value.sql,
                     separator.type.null ? QStringLiteral("''") : separator.sql)
                .arg(max ? 0 : f.type.size)
                .arg(keys.isEmpty() ? QString() : QStringLiteral(", ") + keys.join(QStringLiteral(", ")));
    return f;
}

// clang-format off
const Function table[] = {
    // text
    {"LEN",        1, 1, false, "x",   Result::Int,      "kv_len(%1)",                         nullptr},
    {"DATALENGTH", 1, 1, false, "x",   Result::Custom,   nullptr,                              dataLength},
    {"LTRIM",      1, 1, false, "x",   Result::First,    "kv_ltrim(%1)",                       nullptr},
    {"RTRIM",      1, 1, false, "x",   Result::First,    "kv_rtrim(%1)",                       nullptr},
    {"UPPER",      1, 1, false, "x",   Result::First,    "kv_upper(%1)",                       nullptr},
    {"LOWER",      1, 1, false, "x",   Result::First,    "kv_lower(%1)",                       nullptr},
    {"SUBSTRING",  3, 3, false, "xnn", Result::First,    "kv_substring(%1, %2, %3)",           nullptr},
    {"LEFT",       2, 2, false, "xn",  Result::First,    "kv_substring(%1, 1, %2)",            nullptr},
    {"RIGHT",      2, 2, false, "xn",  Result::First,    "kv_right(%1, %2)",                   nullptr},
    {"REPLACE",    3, 3, false, "xxx", Result::First,    "kv_replace(%1, %2, %3)",             nullptr},
    {"CHARINDEX",  2, 3, false, "xxn", Result::Int,      "kv_charindex(%*)",                   nullptr},
    {"STR",        1, 3, false, "nnn", Result::Text,     "kv_str(%*)",                         nullptr},
    {"SPACE",      1, 1, false, "n",   Result::Text,     "kv_replicate(' ', %1)",              nullptr},
    {"REPLICATE",  2, 2, false, "xn",  Result::First,    "kv_replicate(%1, %2)",               nullptr},
    {"CHAR",       1, 1, false, "n",   Result::Text,     "kv_char(%1)",                        nullptr},
    {"NCHAR",      1, 1, false, "n",   Result::NText,    "(CASE WHEN %1 BETWEEN 0 AND 65535 THEN char(%1) END)", nullptr},
    {"ASCII",      1, 1, false, "x",   Result::Int,      "kv_ascii(%1)",                       nullptr},
    {"UNICODE",    1, 1, false, "x",   Result::Int,      "unicode(%1)",                        nullptr},
    {"REVERSE",    1, 1, false, "x",   Result::First,    "kv_reverse(%1)",                     nullptr},
    {"STUFF",      4, 4, false, "xnnx", Result::First,   "kv_stuff(%1, %2, %3, %4)",           nullptr},
    {"PATINDEX",   2, 2, false, "xx",  Result::Int,      "kv_patindex(%1, %2)",                nullptr},
    {"QUOTENAME",  1, 2, false, "xx",  Result::NText,    "kv_quotename(%*)",                   nullptr},
    {"CONCAT",     2, 254, false, "",  Result::Custom,   nullptr,                              concat},
    {"IIF",        3, 3, false, "",    Result::Custom,   nullptr,                              iif},
    {"CONCAT_WS",  3, 254, false, "",  Result::Custom,   nullptr,                              concatWs},
    {"TRIM",       1, 2, false, "",    Result::Custom,   nullptr,                              trim},
    {"TRANSLATE",  3, 3, false, "xxx", Result::First,    "kv_translate(%1, %2, %3)",           nullptr},
    {"CHOOSE",     2, 1000, false, "", Result::Custom,   nullptr,                              choose},
    {"ISNUMERIC",  1, 1, false, "",    Result::Custom,   nullptr,                              isNumeric},
    // null handling
    {"ISNULL",     2, 2, false, "xx",  Result::Custom,   nullptr,                              isNull},
    {"COALESCE",   2, 1000, false, "", Result::Highest,  "coalesce(%*)",                       nullptr},
    {"NULLIF",     2, 2, false, "xx",  Result::Custom,   nullptr,                              nullIf},
    // dates
    {"GETDATE",    0, 0, false, "",    Result::Custom,   nullptr,                              getDate},
    {"GETUTCDATE", 0, 0, false, "",    Result::DateTime, "strftime('%Y-%m-%d %H:%M:%f', 'now')", nullptr},
    {"SYSDATETIME", 0, 0, false, "",   Result::Custom,   nullptr,                              sysDateTime},
    {"NEWID",      0, 0, false, "",    Result::Custom,   nullptr,                              newId},
    {"DATEADD",    3, 3, false, "pnd", Result::DateTime, "kv_dateadd(%1, %2, %3)",             nullptr},
    {"DATEDIFF",   3, 3, false, "pdd", Result::Int,      "kv_datediff(%1, %2, %3)",            nullptr},
    {"DATEPART",   2, 2, false, "pd",  Result::Int,      "kv_datepart(%1, %2)",                nullptr},
    {"DATENAME",   2, 2, false, "pd",  Result::NText,    "kv_datename(%1, %2)",                nullptr},
    {"YEAR",       1, 1, false, "d",   Result::Int,      "kv_datepart('year', %1)",            nullptr},
    {"MONTH",      1, 1, false, "d",   Result::Int,      "kv_datepart('month', %1)",           nullptr},
    {"DAY",        1, 1, false, "d",   Result::Int,      "kv_datepart('day', %1)",             nullptr},
    {"EOMONTH",    1, 2, false, "",    Result::Custom,   nullptr,                              endOfMonth},
    {"DATEFROMPARTS", 3, 3, false, "", Result::Custom,   nullptr,                              fromParts},
    {"DATETIMEFROMPARTS", 7, 7, false, "", Result::Custom, nullptr,                            fromParts},
    {"DATETIME2FROMPARTS", 8, 8, false, "", Result::Custom, nullptr,                           fromParts},
    {"SMALLDATETIMEFROMPARTS", 5, 5, false, "", Result::Custom, nullptr,                       fromParts},
    {"TIMEFROMPARTS", 5, 5, false, "", Result::Custom,   nullptr,                              fromParts},
    // numbers
    {"ROUND",      2, 3, false, "nnn", Result::First,    "kv_round(%*)",                       nullptr},
    {"ABS",        1, 1, false, "n",   Result::First,    "abs(%1)",                            nullptr},
    {"FLOOR",      1, 1, false, "n",   Result::First,    "kv_floor(%1)",                       nullptr},
    {"CEILING",    1, 1, false, "n",   Result::First,    "kv_ceiling(%1)",                     nullptr},
    {"SIGN",       1, 1, false, "n",   Result::First,    "sign(%1)",                           nullptr},
    {"POWER",      2, 2, false, "nn",  Result::Custom,   nullptr,                              power},
    {"SQRT",       1, 1, false, "n",   Result::Float,    "kv_sqrt(%1)",                        nullptr},
    {"SQUARE",     1, 1, false, "n",   Result::Float,    "(CAST(%1 AS REAL) * %1)",            nullptr},
    {"EXP",        1, 1, false, "n",   Result::Float,    "kv_exp(%1)",                         nullptr},
    {"LOG",        1, 1, false, "n",   Result::Float,    "kv_log(%1)",                         nullptr},
    {"LOG10",      1, 1, false, "n",   Result::Float,    "kv_log10(%1)",                       nullptr},
    {"PI",         0, 0, false, "",    Result::Float,    "pi()",                               nullptr},
    // system
    {"OBJECT_ID",  1, 2, false, "xx",  Result::Custom,   nullptr,                              objectId},
    {"OBJECTPROPERTY", 2, 2, false, "xx", Result::Custom, nullptr,                             objectProperty},
    {"DB_NAME",    0, 1, false, "",    Result::Custom,   nullptr,                              dbName},
    {"DB_ID",      0, 1, false, "x",   Result::Custom,   nullptr,                              dbId},
    {"OBJECT_NAME", 1, 2, false, "xx", Result::Custom,   nullptr,                              objectName},
    {"SCHEMA_NAME", 0, 1, false, "x",  Result::Custom,   nullptr,                              schemaName},
    {"SCHEMA_ID",  0, 1, false, "x",   Result::Custom,   nullptr,                              schemaId},
    {"COL_LENGTH", 2, 2, false, "xx",  Result::Custom,   nullptr,                              colLength},
    {"COLUMNPROPERTY", 3, 3, false, "xxx", Result::Custom, nullptr,                              columnProperty},
    {"SUSER_SNAME", 0, 1, false, "x",  Result::Custom,   nullptr,                              loginName},
    {"SUSER_NAME", 0, 1, false, "x",   Result::Custom,   nullptr,                              loginName},
    {"USER_NAME",  0, 1, false, "x",   Result::Custom,   nullptr,                              userName},
    {"HOST_NAME",  0, 0, false, "",    Result::Custom,   nullptr,                              hostName},
    {"APP_NAME",   0, 0, false, "",    Result::Custom,   nullptr,                              appName},
    {"ERROR_NUMBER", 0, 0, false, "",  Result::Custom,   nullptr,                              caughtError},
    {"ERROR_MESSAGE", 0, 0, false, "", Result::Custom,   nullptr,                              caughtError},
    {"ERROR_SEVERITY", 0, 0, false, "", Result::Custom,  nullptr,                              caughtError},
    {"ERROR_STATE", 0, 0, false, "",   Result::Custom,   nullptr,                              caughtError},
    {"XACT_STATE", 0, 0, false, "",    Result::Custom,   nullptr,                              xactState},
    {"SCOPE_IDENTITY", 0, 0, false, "", Result::Custom,  nullptr,                              scopeIdentity},
    {"IDENT_CURRENT",  1, 1, false, "x", Result::Custom, nullptr,                              identity},
    {"IDENT_SEED",     1, 1, false, "x", Result::Custom, nullptr,                              identity},
    {"IDENT_INCR",     1, 1, false, "x", Result::Custom, nullptr,                              identity},
    {"SERVERPROPERTY", 1, 1, false, "x", Result::Custom, nullptr,                              serverProperty},
    {"FULLTEXTSERVICEPROPERTY", 1, 1, false, "x", Result::Custom, nullptr,                     fullTextServiceProperty},
    {"DATABASEPROPERTYEX", 2, 2, false, "xx", Result::Custom, nullptr,                         databaseProperty},
    // aggregates
    {"COUNT",      1, 1, true,  "x",   Result::Custom,   nullptr,                              aggregate},
    {"COUNT_BIG",  1, 1, true,  "x",   Result::Custom,   nullptr,                              aggregate},
    {"SUM",        1, 1, true,  "x",   Result::Custom,   nullptr,                              aggregate},
    {"AVG",        1, 1, true,  "x",   Result::Custom,   nullptr,                              aggregate},
    {"MIN",        1, 1, true,  "x",   Result::Custom,   nullptr,                              aggregate},
    {"MAX",        1, 1, true,  "x",   Result::Custom,   nullptr,                              aggregate},
    {"STDEV",      1, 1, true,  "x",   Result::Custom,   nullptr,                              aggregate},
    {"STDEVP",     1, 1, true,  "x",   Result::Custom,   nullptr,                              aggregate},
    {"VAR",        1, 1, true,  "x",   Result::Custom,   nullptr,                              aggregate},
    {"VARP",       1, 1, true,  "x",   Result::Custom,   nullptr,                              aggregate},
    {"STRING_AGG", 2, 2, true,  "xx",  Result::Custom,   nullptr,                              stringAgg},
};
// clang-format on

struct PartName {
    const char* canonical;
    std::initializer_list<const char*> words;
};

}  // namespace

const Function* find(const QString& name) {
    for (const Function& f : table)
        if (collation::asciiEquals(name, f.name)) return &f;
    return nullptr;
}

bool isAggregate(const Expr& e) {
    if (e.over) return false;  // a windowed function gives every row its own value
    if (e.kind == Expr::CountStar) return true;
    if (e.kind != Expr::Function) return false;
    const Function* f = find(e.name.first());
    return f && f->aggregate;
}

bool isDatePartArgument(const Expr& e, size_t k) {
    if (e.kind != Expr::Function || e.name.size() != 1) return false;
    const Function* f = find(e.name.first());
    return f && k < qstrlen(f->arguments) && f->arguments[k] == 'p';
}

QString datePart(const QString& word) {
    static const PartName parts[] = {
        {"year", {"year", "yy", "yyyy"}},
        {"quarter", {"quarter", "qq", "q"}},
        {"month", {"month", "mm", "m"}},
        {"dayofyear", {"dayofyear", "dy", "y"}},
        {"day", {"day", "dd", "d"}},
        {"week", {"week", "wk", "ww"}},
        {"weekday", {"weekday", "dw", "w"}},
        {"hour", {"hour", "hh"}},
        {"minute", {"minute", "mi", "n"}},
        {"second", {"second", "ss", "s"}},
        {"millisecond", {"millisecond", "ms"}},
        {"microsecond", {"microsecond", "mcs"}},
        {"nanosecond", {"nanosecond", "ns"}},
    };
    for (const PartName& p : parts)
        for (const char* w : p.words)
            if (collation::asciiEquals(word, w)) return QString::fromLatin1(p.canonical);
    return QString();
}

Fragment call(Binder& binder, const Expr& e, const TableScope& scope) {
    const QString& name = e.name.first();
    const Function* fn = find(name);
    // Only a uniqueidentifier column's default may call it, and that never reaches here.
    if (collation::asciiEquals(name, "NEWSEQUENTIALID")) throw msg::error(302);
    if (!fn) {
        // The server's own functions the engine lacks are named as such, not as unknown names.
        static const char* const lacking[] = {"FORMAT",
                                              "TRY_PARSE",
                                              "PARSE",
                                              "STRING_SPLIT",
                                              "ISDATE",
                                              "CHECKSUM",
                                              "BINARY_CHECKSUM",
                                              "CHECKSUM_AGG",
                                              "HASHBYTES",
                                              "SOUNDEX",
                                              "DIFFERENCE",
                                              "RAND",
                                              "ATN2",
                                              "ATAN",
                                              "ACOS",
                                              "ASIN",
                                              "COS",
                                              "COT",
                                              "SIN",
                                              "TAN",
                                              "DEGREES",
                                              "RADIANS",
                                              "DATETIMEOFFSETFROMPARTS",
                                              "SYSDATETIME",
                                              "SYSUTCDATETIME",
                                              "SYSDATETIMEOFFSET",
                                              "SWITCHOFFSET",
                                              "TODATETIMEOFFSET",
                                              "DATEDIFF_BIG",
                                              "ROW_NUMBER",
                                              "RANK",
                                              "DENSE_RANK",
                                              "NTILE",
                                              "LAG",
                                              "LEAD",
                                              "FIRST_VALUE",
                                              "LAST_VALUE",
                                              "PERCENT_RANK",
                                              "CUME_DIST",
                                              "PERCENTILE_CONT",
                                              "PERCENTILE_DISC",
                                              "GROUPING_ID",
                                              "INDEXPROPERTY",
                                              "TYPEPROPERTY",
                                              "DATABASEPROPERTY",
                                              "TYPE_NAME",
                                              "TYPE_ID",
                                              "COL_NAME",
                                              "INDEX_COL",
                                              "OBJECT_DEFINITION",
                                              "OBJECT_SCHEMA_NAME",
                                              "USER_ID",
                                              "SUSER_ID",
                                              "SUSER_SID",
                                              "IS_MEMBER",
                                              "IS_SRVROLEMEMBER",
                                              "HAS_PERMS_BY_NAME",
                                              "PERMISSIONS",
                                              "ERROR_LINE",
                                              "ERROR_PROCEDURE",
                                              "NEWSEQUENTIALID",
                                              "COMPRESS",
                                              "DECOMPRESS",
                                              "JSON_VALUE",
                                              "JSON_QUERY",
                                              "JSON_MODIFY",
                                              "ISJSON",
                                              "OPENJSON",
                                              "OPENXML",
                                              "OPENROWSET",
                                              "OPENQUERY",
                                              "TEXTPTR",
                                              "TEXTVALID",
                                              "CONTEXT_INFO",
                                              "SESSION_CONTEXT",
                                              "CURRENT_REQUEST_ID",
                                              "FILE_ID",
                                              "FILE_NAME",
                                              "FILEGROUP_ID",
                                              "FILEGROUP_NAME",
                                              "FILEPROPERTY",
                                              "FULLTEXTCATALOGPROPERTY",
                                              "UNICODE_COMPRESS",
                                              "SQL_VARIANT_PROPERTY"};
        for (const char* known : lacking)
            if (collation::asciiEquals(name, known))
                throw msg::notImplemented(QStringLiteral("yerleşik işlev %1").arg(name.toUpper()));
        throw msg::error(195, {name});
    }
    const int n = int(e.args.size());
    if (n < fn->minArgs || n > fn->maxArgs) {
        if (fn->minArgs == fn->maxArgs) throw msg::error(174, {name.toLower(), QString::number(fn->minArgs)});
        if (fn->maxArgs >= 1000)
            throw msg::error(189, {name.toLower(), QString::number(fn->minArgs), QStringLiteral("n")});
        throw msg::error(189, {name.toLower(), QString::number(fn->minArgs), QString::number(fn->maxArgs)});
    }
    if (e.distinct && !fn->aggregate) throw msg::syntaxNear(QStringLiteral("DISTINCT"), true);
    if (fn->custom) return fn->custom(binder, e, scope);

    Fragment f;
    std::vector<Fragment> args;
    QStringList sqls;
    for (int k = 0; k < n; ++k) {
        const char kind = k < int(qstrlen(fn->arguments)) ? fn->arguments[k] : 'x';
        if (kind == 'p') {
            const Expr& word = *e.args[k];
            const QString part =
                word.kind == Expr::Column && word.name.size() == 1 ? datePart(word.name.first()) : QString();
            if (part.isEmpty())
                throw msg::error(155, {word.name.isEmpty() ? QString() : word.name.join(u'.'), name.toLower()});
            // The part is one of the fixed words above, never text from the statement.
            sqls.append(u'\'' + part + u'\'');
            args.emplace_back();
            continue;
        }
        Fragment a = binder.bind(*e.args[k], scope);
        if (kind == 'd' && isText(a.type)) binder.convertSide(a, SqlType::DateTime);
        // A decimal's scaled digits mean nothing to the other numeric functions: they read a float.
        const bool onDigits = k == 0 && (qstrcmp(fn->name, "ROUND") == 0 || qstrcmp(fn->name, "FLOOR") == 0 ||
                                         qstrcmp(fn->name, "CEILING") == 0 || qstrcmp(fn->name, "ABS") == 0);
        if (!a.type.null && values::isExactDecimal(a.type.type) && !onDigits && kind == 'n')
            binder.convertSide(a, SqlType::Float);
        if (!a.constant) f.constant = false;
        sqls.append(a.sql);
        args.push_back(std::move(a));
    }
    // A date has no clock and a time no calendar: DATEADD and DATEPART refuse such a part.
    const bool dateAdd = qstrcmp(fn->name, "DATEADD") == 0;
    if (dateAdd || qstrcmp(fn->name, "DATEPART") == 0 || qstrcmp(fn->name, "DATENAME") == 0) {
        const ExprType& t = args.back().type;
        const QString part = sqls.front().mid(1, sqls.front().size() - 2);
        static const QStringList clock = {QStringLiteral("hour"),        QStringLiteral("minute"),
                                          QStringLiteral("second"),      QStringLiteral("millisecond"),
                                          QStringLiteral("microsecond"), QStringLiteral("nanosecond")};
        if (!t.null &&
            ((t.type == SqlType::Date && clock.contains(part)) || (t.type == SqlType::Time && !clock.contains(part))))
            throw msg::error(9810, {part, name.toLower(), values::typeName(t.type)});
    }
    QString sql = QString::fromLatin1(fn->sql);
    sql.replace(QStringLiteral("%*"), sqls.join(QStringLiteral(", ")));
    for (int k = n; k >= 1; --k) sql.replace(u'%' + QString::number(k), sqls.at(k - 1));
    f.sql = sql;
    switch (fn->result) {
    case Result::Int: f.type.type = SqlType::Int; break;
    case Result::Float:
        f.type.type = SqlType::Float;
        f.type.isFloat = true;
        break;
    case Result::Text: f.type.type = SqlType::VarChar; break;
    case Result::NText: f.type.type = SqlType::NVarChar; break;
    case Result::DateTime:
        f.type.type = SqlType::DateTime;
        // DATEADD keeps the type of the value it adds to.
        if (dateAdd && !args.back().type.null && values::isDateTimeType(args.back().type.type) &&
            args.back().type.type != SqlType::DateTime) {
            f.type = args.back().type;
            f.sql = QStringLiteral("kv_dateadd(%1, %2, %3, %4, %5)")
                        .arg(sqls.at(0), sqls.at(1), sqls.at(2))
                        .arg(int(f.type.type))
                        .arg(f.type.size);
        }
        break;
    case Result::First: {
        const ExprType& t = args.front().type;
        const bool textual = fn->arguments[0] == 'x';
        if (textual)
            f.type = isText(t) ? t : ExprType{SqlType::VarChar, 0, false, false};
        else
            f.type = t.null ? ExprType{SqlType::Int, 0, false, false} : t;
        break;
    }
    case Result::Highest: {
        f.type = args.front().type;
        for (const Fragment& a : args)
            if (f.type.null || Binder::rank(a.type) > Binder::rank(f.type)) f.type = a.type;
        // Stored digits carry their scale: every number is read at the result's type.
        if (!f.type.null && f.type.type == SqlType::Decimal) {
            int integral = 1, scale = 0;
            for (const Fragment& a : args)
                if (!a.type.null && values::isNumericType(a.type.type) && !values::isFloatType(a.type.type)) {
                    const int s = values::scaleOf(a.type.type, a.type.size);
                    integral = std::max(integral, values::precisionOf(a.type.type, a.type.size) - s);
                    scale = std::max(scale, s);
                }
            integral = std::min(integral, 38);
            f.type.size =
                values::decimalSize(integral + std::min(scale, 38 - integral), std::min(scale, 38 - integral));
        }
        QStringList parts;
        for (Fragment& a : args) {
            if (Binder::needsConversion(a.type, f.type)) binder.convertSide(a, f.type.type, f.type.size);
            parts.append(a.sql);
        }
        f.sql = QStringLiteral("coalesce(%1)").arg(parts.join(QStringLiteral(", ")));
        break;
    }
    case Result::Custom: break;
    }
    // ROUND, FLOOR and CEILING of a decimal work on its scaled digits.
    if (!args.empty() && !args.front().type.null && values::isExactDecimal(args.front().type.type)) {
        const char* fname = fn->name;
        const int mode = qstrcmp(fname, "ROUND") == 0     ? 0
                         : qstrcmp(fname, "FLOOR") == 0   ? 1
                         : qstrcmp(fname, "CEILING") == 0 ? 2
                                                          : -1;
        if (mode >= 0) {
            const ExprType& t = args.front().type;
            const int scale = values::scaleOf(t.type, t.size);
            f.sql = QStringLiteral("kv_decround(%1, %2, %3, %4)")
                        .arg(sqls.at(0))
                        .arg(scale)
                        .arg(mode == 0 ? sqls.at(1) : QStringLiteral("0"))
                        .arg(mode == 0 && sqls.size() > 2
                                 ? QStringLiteral("CASE WHEN %1 <> 0 THEN 3 ELSE 0 END").arg(sqls.at(2))
                                 : QString::number(mode));
            if (mode > 0 && t.type == SqlType::Decimal)
                f.type.size = values::decimalSize(values::precisionOf(t.type, t.size), 0);
            else
                f.type = t;
            // FLOOR and CEILING leave scale 0: the digits are then whole numbers.
            if (mode > 0 && t.type == SqlType::Decimal)
                f.sql = QStringLiteral("kv_dec(kv_decround(%1, %2, 0, %3), %2, '+', 0, 0, %4, 0, %5)")
                            .arg(sqls.at(0))
                            .arg(scale)
                            .arg(mode)
                            .arg(values::precisionOf(t.type, t.size))
                            .arg(int(SqlType::Decimal));
        }
        // SQLite's abs() knows no blob, and the smallest 64-bit value's magnitude is wide.
        if (qstrcmp(fname, "ABS") == 0 && values::mayBeWide(f.type.type, f.type.size))
            f.sql = QStringLiteral("kv_decround(%1, 0, 0, 4)").arg(sqls.at(0));
    }
    return f;
}

}  // namespace embedded::functions
