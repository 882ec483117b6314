// DDL and databases. Tables change in place inside one statement scope (a savepoint or a
// transaction): SQLite's own ALTER TABLE adds and drops columns, a primary key is a unique
// index under the kv_tr collation, ALTER COLUMN converts every value through the server's
// conversion rules. A failure anywhere rolls the table and its metadata back together.
#include "embedded/Executor.h"
#include "embedded/Databases.h"

#include "embedded/Collation.h"
#include "embedded/Errors.h"
#include "embedded/Parser.h"
#include "embedded/Tokenizer.h"
#include "embedded/Values.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace embedded {
namespace {

// The highest column id each table ever dropped; files from before it get the table on first use.
constexpr const char* kDroppedColids =
    "CREATE TABLE IF NOT EXISTS kv_dropped_colids(id INTEGER PRIMARY KEY, colid INTEGER NOT NULL)";

QString hex(int digits) {
    QString out;
    for (int k = 0; k < digits; ++k) out += QString::number(QRandomGenerator::global()->bounded(16), 16).toUpper();
    return out;
}

bool isCharacterType(SqlType t) {
    return t == SqlType::VarChar || t == SqlType::Char || t == SqlType::NVarChar || t == SqlType::Text ||
           t == SqlType::NText;
}

// ALTER COLUMN converts implicitly: a pair that needs CAST or CONVERT on the server is 257 there.
bool explicitOnly(SqlType from, SqlType to) {
    const bool fromDateTime = from == SqlType::DateTime || from == SqlType::SmallDateTime;
    if (fromDateTime && values::isNumericType(to)) return true;
    return isCharacterType(from) && (to == SqlType::Binary || to == SqlType::VarBinary || to == SqlType::Image);
}

// 5074 with 4922 after it: the column is held by a key or a default.
SqlError dependentColumn(const QString& object, const QString& column, const QString& verb) {
    SqlError e = msg::error(5074, {object, column});
    e.messages += msg::error(4922, {verb, column}).messages;
    return e;
}

bool schemaOk(const ObjectName& name) {
    if (name.parts.size() < 2) return true;
    const QString schema = name.parts.at(name.parts.size() - 2);
    return schema.isEmpty() || collation::asciiEquals(schema, "dbo");
}

QString columnListSql(const CatalogTable& t, const QList<int>& indexes) {
    QStringList names;
    for (int k : indexes) names.append(t.columns.at(k).sqlName);
    return names.join(u',');
}

}  // namespace

int Executor::newObjectId() {
    while (true) {
        const int id = int(QRandomGenerator::global()->bounded(100000000, 2100000000));
        if (!s_.catalog.idInUse(id) &&
            storage::scalar(*s_.db, QStringLiteral("SELECT count(*) FROM kv_objects WHERE id = ?"), {qlonglong(id)})
                    .toLongLong() == 0)
            return id;
    }
}

CatalogColumn Executor::columnFromDef(const ColumnDef& def, int colid) {
    CatalogColumn c;
    c.name = def.name;
    c.colid = colid;
    c.type = def.type.type;
    c.size = def.type.size;
    c.identity = def.identity;
    c.seed = def.seed;
    c.increment = def.increment;
    c.nullable = def.nullability != ColumnDef::NotNull && !def.identity;
    c.sqlName = storage::quote(QStringLiteral("c%1").arg(colid));
    if (def.computed) {
        // Typed, and made in SQLite, once the table's other columns are known (computeColumn).
        if (def.identity || def.defaultValue)
            throw msg::notImplemented(QStringLiteral("hesaplanan sütunda IDENTITY ya da DEFAULT (%1)").arg(def.name));
        c.computed = def.computedText;
        c.persisted = def.persisted;
        return c;
    }
    if (def.identity && !values::isIntegerType(c.type)) throw msg::error(2749, {def.name});
    if (def.defaultValue) {
        const Expr* e = def.defaultValue.get();
        while (e->kind == Expr::Unary) e = e->args.front().get();
        // Defaults the server computes at each insert: the function's name is kept instead of a value.
        static const char* const computed[][2] = {{"GETDATE", "getdate"},
                                                  {"CURRENT_TIMESTAMP", "getdate"},
                                                  {"GETUTCDATE", "getutcdate"},
                                                  {"SUSER_SNAME", "login"},
                                                  {"USER_NAME", "user"},
                                                  {"CURRENT_USER", "user"},
                                                  {"SYSTEM_USER", "login"},
                                                  {"USER", "user"},
                                                  {"HOST_NAME", "host_name"},
                                                  {"APP_NAME", "app_name"},
                                                  {"DB_NAME", "db_name"},
                                                  {"SYSDATETIME", "getdate"},
                                                  {"NEWID", "newid"}};
        if ((e->kind == Expr::Function && e->args.empty()) || (e->kind == Expr::Column && e->name.size() == 1)) {
            for (const auto& f : computed) {
                if (!collation::asciiEquals(e->name.first(), f[0])) continue;
                c.hasDefault = true;
                c.defaultFunction = QString::fromLatin1(f[1]);
                c.defaultValue = c.defaultFunction;
                return c;
            }
        }
        if (e->kind == Expr::Function && e->args.empty() && e->name.size() == 1 &&
            collation::asciiEquals(e->name.first(), "NEWSEQUENTIALID")) {
            if (c.type != SqlType::UniqueIdentifier) throw msg::error(302);
            c.hasDefault = true;
            c.defaultFunction = QStringLiteral("newsequentialid");
            c.defaultValue = c.defaultFunction;
            return c;
        }
        refuseInConstraint(*def.defaultValue, true);
        if (e->kind != Expr::Literal) {
            if (def.defaultText.isEmpty())
                throw msg::notImplemented(QStringLiteral("sabit olmayan DEFAULT değeri (%1 sütunu)").arg(def.name));
            // Bound now, so that a name or a function the server would refuse fails with the table.
            Binder binder(s_.catalog, s_.database, *parameters_);
            binder.bind(*def.defaultValue, TableScope{});
            c.hasDefault = true;
            c.defaultFunction = u'=' + def.defaultText;
            c.defaultValue = c.defaultFunction;
            return c;
        }
        c.hasDefault = true;
        c.defaultValue = values::toStorage(constantValue(*def.defaultValue), c.type, c.size);
    }
    return c;
}

void Executor::createTable(CreateTableStmt& st) {
    const QString name = st.table.name();
    if (!schemaOk(st.table)) throw msg::notImplemented(QStringLiteral("dbo dışında bir şema"));
    if (s_.catalog.findObject(name) || s_.catalog.findSystemView(name)) throw msg::objectExists(name, false);

    if (st.columns.size() > 1024) throw msg::error(1702, {st.columns[1024].name, name});
    CatalogTable t;
    t.name = name;
    QSet<QString> names;
    int identities = 0;
    for (int k = 0; k < int(st.columns.size()); ++k) {
        const ColumnDef& def = st.columns[k];
        if (names.contains(collation::foldKey(def.name))) throw msg::error(2705, {def.name, name});
        names.insert(collation::foldKey(def.name));
        if (def.identity && ++identities > 1) throw msg::error(2744, {name});
    }

    std::vector<KeyDef> keys = st.keys;
    for (const ColumnDef& def : st.columns)
        if (def.primaryKey) keys.push_back(KeyDef{def.keyName, def.keyClustered, {def.name}});
    if (keys.size() > 1) throw msg::error(8110, {name});

    inDdlScope([&] {
        t.id = newObjectId();
        t.sqlName = storage::quote(QStringLiteral("t%1").arg(t.id));
        catalog::insertObject(*s_.db, CatalogObject{t.id, name, QStringLiteral("U"), 0}, false);
        QStringList sqlColumns;
        QSet<QString> taken;
        for (int k = 0; k < int(st.columns.size()); ++k) {
            const ColumnDef& def = st.columns[k];
            CatalogColumn c = columnFromDef(def, k + 1);
            if (c.hasDefault) {
                const QString dfName =
                    def.defaultName.isEmpty()
                        ? QStringLiteral("DF__%1__%2__%3").arg(name.left(9), def.name.left(5), hex(8))
                        : def.defaultName;
                if (s_.catalog.findObject(dfName) || taken.contains(collation::foldKey(dfName)))
                    throw msg::objectExists(dfName, true);
                taken.insert(collation::foldKey(dfName));
                c.defaultId = newObjectId();
                catalog::insertObject(*s_.db, CatalogObject{c.defaultId, dfName, QStringLiteral("D"), t.id}, false);
            }
            t.columns.append(c);
            sqlColumns.append(c.sqlName + QStringLiteral(" COLLATE kv_tr"));
        }
        for (int k = 0; k < int(st.columns.size()); ++k)
            if (st.columns[k].computed) sqlColumns[k] += computeColumn(t.columns[k], st.columns[k], t);
        if (!keys.empty()) {
            const KeyDef& key = keys.front();
            const QString keyName =
                key.name.isEmpty() ? QStringLiteral("PK__%1__%2").arg(name.left(8), hex(16)) : key.name;
            if (s_.catalog.findObject(keyName) || taken.contains(collation::foldKey(keyName)) ||
                collation::foldKey(keyName) == collation::foldKey(name))
                throw msg::objectExists(keyName, true);
            for (int pos = 0; pos < key.columns.size(); ++pos) {
                const int k = t.findColumn(key.columns.at(pos));
                if (k < 0) throw msg::error(1911, {key.columns.at(pos)});
                if (st.columns[k].nullability == ColumnDef::Null) throw msg::error(8111, {name});
                t.columns[k].nullable = false;
                t.columns[k].keyOrdinal = pos + 1;
                t.keyColumns.append(k);
            }
            t.keyId = newObjectId();
            t.keyName = keyName;
            catalog::insertObject(*s_.db, CatalogObject{t.keyId, keyName, QStringLiteral("PK"), t.id}, key.clustered);
        }
        for (const CatalogColumn& c : t.columns) catalog::writeColumn(*s_.db, t.id, c);
        writeComputed(t);
        s_.db->exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(t.sqlName, sqlColumns.join(QStringLiteral(", "))));
        if (t.keyId)
            s_.db->exec(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                            .arg(storage::quote(QStringLiteral("k%1").arg(t.keyId)), t.sqlName,
                                 columnListSql(t, t.keyColumns)));
        for (const ColumnDef& def : st.columns)
            for (const ConstraintDef& k : def.constraints) addConstraint(k, t, false);
        for (const ConstraintDef& k : st.constraints) addConstraint(k, t, false);
        return t.id;
    });
}

void Executor::dropTable(DropTableStmt& st) {
    Binder binder(s_.catalog, s_.database, *parameters_);
    for (const ObjectName& name : st.tables) {
        const CatalogTable* table = binder.findTable(name);
        if (!table) {
            if (st.ifExists) continue;
            throw msg::error(3701, {name.written()});
        }
        if (table->system) throw msg::error(3708, {table->name});
        if (table->view)
            throw msg::error(3705,
                             {name.written(), QStringLiteral("TABLE"), QStringLiteral("view"), QStringLiteral("VIEW")});
        const qlonglong id = table->id;
        const QString sqlName = table->sqlName;
        const CatalogTable dropped = *table;
        inDdlScope([&] {
            beforeDropTable(dropped);
            s_.db->exec(QStringLiteral("DROP TABLE ") + sqlName);
            storage::run(*s_.db, QStringLiteral("DELETE FROM kv_objects WHERE id = ? OR parent_obj = ?"), {id, id});
            catalog::deleteColumns(*s_.db, int(id));
            return int(id);
        });
    }
}

void Executor::alterTable(AlterTableStmt& st) {
    Binder binder(s_.catalog, s_.database, *parameters_);
    const CatalogTable* found = binder.findTable(st.table);
    if (!found) throw msg::cannotFindObject(st.table.written(), false);
    if (found->system) throw msg::error(259);
    if (found->view) throw msg::notImplemented(QStringLiteral("görünüm üzerinde ALTER TABLE"));
    const CatalogTable table = *found;  // the catalog is reloaded underneath during the change
    switch (st.action) {
    case AlterTableStmt::AddColumns: addColumns(st, table); return;
    case AlterTableStmt::AlterColumn: alterColumn(st, table); return;
    case AlterTableStmt::AddKey:
        inDdlScope([&] {
            addKey(st.key, table);
            return table.id;
        });
        return;
    case AlterTableStmt::DropConstraint: dropConstraint(st, table); return;
    case AlterTableStmt::DropColumn: dropColumn(st, table); return;
    case AlterTableStmt::AddConstraints: addConstraints(st, table); return;
    case AlterTableStmt::NoCheckConstraints: setConstraintsEnabled(st, table, false); return;
    case AlterTableStmt::CheckConstraints: setConstraintsEnabled(st, table, true); return;
    }
}

void Executor::addColumns(AlterTableStmt& st, const CatalogTable& table) {
    const bool hasRows =
        storage::scalar(*s_.db, QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(table.sqlName)).toLongLong() !=
        0;
    int nextColid = 1;
    for (const CatalogColumn& c : table.columns) nextColid = std::max(nextColid, c.colid + 1);
    inDdlScope([&] {
        // As the server does, a new column takes the next id, never the id of a dropped one:
        // a statement planned against the dropped column cannot reach the new one.
        runSql(QLatin1String(kDroppedColids));
        nextColid = std::max(nextColid, int(storage::scalar(*s_.db,
                                                            QStringLiteral("SELECT colid FROM kv_dropped_colids "
                                                                           "WHERE id = ?"),
                                                            {qlonglong(table.id)})
                                                .toLongLong()) +
                                            1);
        QSet<QString> names;
        for (const CatalogColumn& c : table.columns) names.insert(collation::foldKey(c.name));
        qsizetype count = table.columns.size();
        CatalogTable grown = table;  // with the columns added so far
        for (const ColumnDef& def : st.columns) {
            if (++count > 1024) throw msg::error(1702, {def.name, table.name});
            if (names.contains(collation::foldKey(def.name))) throw msg::error(2705, {def.name, table.name});
            names.insert(collation::foldKey(def.name));
            if (def.primaryKey) throw msg::notImplemented(QStringLiteral("ADD ile sütun düzeyinde PRIMARY KEY"));
            if (def.identity && hasRows)
                throw msg::notImplemented(QStringLiteral("dolu tabloya identity sütunu eklemek"));
            CatalogColumn c = columnFromDef(def, nextColid++);
            QString generated;
            if (def.computed) {
                generated = computeColumn(c, def, grown);
                grown.columns.append(c);
                writeComputed(grown, c.colid);
                grown.columns.removeLast();
            }
            if (!c.nullable && !c.hasDefault && !c.identity && hasRows && !def.computed)
                throw msg::error(4901, {def.name, table.name});
            if (c.hasDefault) {
                const QString dfName =
                    def.defaultName.isEmpty()
                        ? QStringLiteral("DF__%1__%2__%3").arg(table.name.left(9), def.name.left(5), hex(8))
                        : def.defaultName;
                if (s_.catalog.findObject(dfName)) throw msg::objectExists(dfName, true);
                c.defaultId = newObjectId();
                catalog::insertObject(*s_.db, CatalogObject{c.defaultId, dfName, QStringLiteral("D"), table.id}, false);
            }
            catalog::writeColumn(*s_.db, table.id, c);
            s_.db->exec(
                QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 COLLATE kv_tr%3").arg(table.sqlName, c.sqlName, generated));
            // Existing rows take the default only WITH VALUES or when the column refuses NULL.
            if (c.hasDefault && (st.withValues || !c.nullable)) {
                const QString tableName = s_.database + QStringLiteral(".dbo.") + table.name;
                if (c.defaultFunction.contains(QLatin1String("newid"), Qt::CaseInsensitive) ||
                    c.defaultFunction.contains(QLatin1String("newsequentialid"), Qt::CaseInsensitive)) {
                    // Every row gets a value of its own, as each insert would.
                    QList<qlonglong> rows;
                    storage::Statement& read = s_.db->prepare(QStringLiteral("SELECT rowid FROM %1").arg(table.sqlName));
                    {
                        storage::ResetGuard guard{read};
                        while (read.step()) rows.append(read.column(0).toLongLong());
                    }
                    for (qlonglong row : std::as_const(rows))
                        storage::run(*s_.db,
                                     QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(table.sqlName, c.sqlName),
                                     {functionDefault(c, tableName), row});
                } else {
                    storage::run(*s_.db, QStringLiteral("UPDATE %1 SET %2 = ?").arg(table.sqlName, c.sqlName),
                                 {c.defaultFunction.isEmpty() ? c.defaultValue : functionDefault(c, tableName)});
                }
            }
            grown.columns.append(c);
        }
        // A column's own UNIQUE, REFERENCES and CHECK come with it, checked against the rows
        // there are unless WITH NOCHECK says otherwise.
        for (const ColumnDef& def : st.columns)
            for (const ConstraintDef& k : def.constraints) addConstraint(k, grown, st.check != AlterTableStmt::WithNoCheck);
        return table.id;
    });
}

void Executor::alterColumn(AlterTableStmt& st, const CatalogTable& table) {
    const ColumnDef& def = st.columns.front();
    const int k = table.findColumn(def.name);
    if (k < 0) throw msg::error(4924, {QStringLiteral("ALTER COLUMN"), def.name, table.name});
    CatalogColumn c = table.columns.at(k);
    if (c.keyOrdinal > 0) throw dependentColumn(table.keyName, c.name, QStringLiteral("ALTER COLUMN"));
    if (c.hasDefault && c.type != def.type.type) {
        const CatalogObject* df = s_.catalog.findObject(c.defaultId);
        throw dependentColumn(df ? df->name : QString(), c.name, QStringLiteral("ALTER COLUMN"));
    }
    if (c.identity) throw msg::notImplemented(QStringLiteral("identity sütununda ALTER COLUMN"));
    if (!c.computed.isEmpty()) throw msg::notImplemented(QStringLiteral("hesaplanan sütunda ALTER COLUMN"));
    for (const CatalogConstraint& k : table.constraints)
        if (k.columns.contains(c.colid)) throw dependentColumn(k.name, c.name, QStringLiteral("ALTER COLUMN"));
    const bool nullable = def.nullability != ColumnDef::NotNull;
    const bool changed = c.type != def.type.type || c.size != def.type.size || c.nullable != nullable;
    // Every value goes the way CAST takes it, read with the type it had (a decimal's stored
    // digits carry its scale). Only the width of text and bytes is checked as an assignment
    // checks it: what no longer fits fails with 8152 rather than being cut, and so does an
    // integer that CAST would write as '*'; other numbers fail as CAST fails them (8115), and
    // a number's bytes are cut and padded as CAST does.
    const bool character = isCharacterType(def.type.type);
    const bool bytes = def.type.type == SqlType::Binary || def.type.type == SqlType::VarBinary;
    const bool integral = values::isIntegerType(c.type) || c.type == SqlType::Bit;
    const bool starred = integral && (def.type.type == SqlType::Char || def.type.type == SqlType::VarChar);
    const bool castWidth = (!character && !bytes) || (values::isNumericType(c.type) && !starred);
    if (c.type != def.type.type && explicitOnly(c.type, def.type.type))
        throw msg::error(257, {values::typeName(c.type), values::typeName(def.type.type)});
    const QString value = QStringLiteral("kv_convert(%1, %2, %3, %4, %5, -1)")
                              .arg(c.sqlName)
                              .arg(int(c.type))
                              .arg(c.size)
                              .arg(int(def.type.type))
                              .arg(castWidth ? def.type.size : 0);
    const int typeCode = character || bytes ? int(def.type.type) : -1;
    c.type = def.type.type;
    c.size = def.type.size;
    c.nullable = nullable;
    if (c.hasDefault && c.defaultFunction.isEmpty())
        c.defaultValue =
            values::convert(c.defaultValue, table.columns.at(k).type, table.columns.at(k).size, c.type, c.size);
    inDdlScope([&] {
        if (changed)
            storage::run(*s_.db,
                         QStringLiteral("UPDATE %1 SET %2 = kv_conv(%3, %4, %5, %6, ?, ?, 1)")
                             .arg(table.sqlName, c.sqlName, value)
                             .arg(typeCode)
                             .arg(c.size)
                             .arg(nullable ? 1 : 0),
                         {c.name, qualifiedName(table.name)});
        catalog::writeColumn(*s_.db, table.id, c);
        return table.id;
    });
}

void Executor::addKey(const KeyDef& key, const CatalogTable& table) {
    if (table.keyId) throw msg::error(1779, {table.name});
    const QString keyName =
        key.name.isEmpty() ? QStringLiteral("PK__%1__%2").arg(table.name.left(8), hex(16)) : key.name;
    if (s_.catalog.findObject(keyName)) throw msg::objectExists(keyName, true);
    QList<int> columns;
    for (const QString& name : key.columns) {
        const int k = table.findColumn(name);
        if (k < 0) throw msg::error(1911, {name});
        columns.append(k);
    }
    for (int k : columns)
        if (table.columns.at(k).nullable) throw msg::error(8111, {table.name});
    const int keyId = newObjectId();
    catalog::insertObject(*s_.db, CatalogObject{keyId, keyName, QStringLiteral("PK"), table.id}, key.clustered);
    for (int pos = 0; pos < columns.size(); ++pos) {
        CatalogColumn c = table.columns.at(columns.at(pos));
        c.keyOrdinal = pos + 1;
        catalog::writeColumn(*s_.db, table.id, c);
    }
    try {
        s_.db->exec(
            QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                .arg(storage::quote(QStringLiteral("k%1").arg(keyId)), table.sqlName, columnListSql(table, columns)));
    } catch (const SqlError& e) {
        if (e.fault != StorageFault::UniqueViolation) throw;
        const QString cols = columnListSql(table, columns);
        storage::Statement& dup = s_.db->prepare(
            QStringLiteral("SELECT %1 FROM %2 GROUP BY %1 HAVING count(*) > 1 LIMIT 1").arg(cols, table.sqlName));
        QStringList shown;
        if (dup.step())
            for (int k = 0; k < columns.size(); ++k) {
                const CatalogColumn& c = table.columns.at(columns.at(k));
                shown.append(values::displayValue(dup.column(k), c.type, c.size));
            }
        dup.reset();
        throw msg::error(1505, {QStringLiteral("dbo.") + table.name, keyName, shown.join(QStringLiteral(", "))});
    }
}

void Executor::dropConstraint(AlterTableStmt& st, const CatalogTable& table) {
    const CatalogObject* o = s_.catalog.findObject(st.name);
    if (o && o->parent == table.id && (o->xtype == u"UQ" || o->xtype == u"F" || o->xtype == u"C")) {
        dropOtherConstraint(CatalogObject(*o), table);
        return;
    }
    if (!o || o->parent != table.id || (o->xtype != u"PK" && o->xtype != u"D")) throw msg::error(3728, {st.name});
    const CatalogObject object = *o;
    inDdlScope([&] {
        if (object.xtype == u"PK") {
            s_.db->exec(
                QStringLiteral("DROP INDEX IF EXISTS %1").arg(storage::quote(QStringLiteral("k%1").arg(object.id))));
            for (int k : table.keyColumns) {
                CatalogColumn c = table.columns.at(k);
                c.keyOrdinal = 0;
                catalog::writeColumn(*s_.db, table.id, c);
            }
        } else {
            for (CatalogColumn c : table.columns) {
                if (c.defaultId != object.id) continue;
                c.hasDefault = false;
                c.defaultId = 0;
                c.defaultValue = QVariant();
                catalog::writeColumn(*s_.db, table.id, c);
            }
        }
        catalog::deleteObject(*s_.db, object.id);
        return table.id;
    });
}

void Executor::dropColumn(AlterTableStmt& st, const CatalogTable& table) {
    const int k = table.findColumn(st.name);
    if (k < 0) throw msg::error(4924, {QStringLiteral("DROP COLUMN"), st.name, table.name});
    const CatalogColumn c = table.columns.at(k);
    if (table.columns.size() == 1) throw msg::error(4923, {c.name, table.name});
    if (c.keyOrdinal > 0) throw dependentColumn(table.keyName, c.name, QStringLiteral("DROP COLUMN"));
    if (c.hasDefault) {
        const CatalogObject* df = s_.catalog.findObject(c.defaultId);
        throw dependentColumn(df ? df->name : QString(), c.name, QStringLiteral("DROP COLUMN"));
    }
    for (const CatalogConstraint& k : table.constraints) {
        if (k.kind == u"CC") {
            // Another computed column that reads this one keeps it.
            if (k.columns != QList<int>{c.colid} && computedReads(k.definition, c.name))
                for (const CatalogColumn& reader : table.columns)
                    if (reader.colid == k.columns.value(0))
                        throw dependentColumn(reader.name, c.name, QStringLiteral("DROP COLUMN"));
            continue;
        }
        if (k.columns.contains(c.colid) ||
            (k.kind == u"C" && k.columns.isEmpty() && k.definition.contains(c.name, Qt::CaseInsensitive)))
            throw dependentColumn(k.name, c.name, QStringLiteral("DROP COLUMN"));
    }
    inDdlScope([&] {
        s_.db->exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table.sqlName, c.sqlName));
        storage::run(*s_.db, QStringLiteral("DELETE FROM kv_columns WHERE id = ? AND colid = ?"),
                     {qlonglong(table.id), qlonglong(c.colid)});
        storage::run(*s_.db, QStringLiteral("DELETE FROM kv_constraints WHERE table_id = ? AND kind = 'CC' AND columns = ?"),
                     {qlonglong(table.id), QString::number(c.colid)});
        runSql(QLatin1String(kDroppedColids));
        storage::run(*s_.db,
                     QStringLiteral("INSERT INTO kv_dropped_colids(id, colid) VALUES (?, ?) "
                                    "ON CONFLICT(id) DO UPDATE SET colid = max(colid, excluded.colid)"),
                     {qlonglong(table.id), qlonglong(c.colid)});
        return table.id;
    });
}

namespace {

// The server names a database's default files after it; a name may hold anything a bracket
// allows, so the file name keeps only what cannot leave the data folder.
QString defaultFileName(const QString& database, const QString& suffix) {
    QString name = database;
    for (QChar& c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20) c = u'_';
    return name + suffix;
}

}  // namespace

void Executor::createDatabase(CreateDatabaseStmt& st) {
    if (s_.tranCount > 0) throw msg::error(226);
    const QString sysdb = s_.masterSchema + QStringLiteral(".sysdatabases");
    if (storage::scalar(*s_.db, QStringLiteral("SELECT count(*) FROM %1 WHERE name = ? COLLATE kv_tr").arg(sysdb),
                        {st.name})
            .toLongLong() > 0)
        throw msg::error(1801, {st.name});
    const QDir folder(s_.serverFolder);
    const QString primary = st.dataFiles.empty() || st.dataFiles.front().fileName.isEmpty()
                                ? folder.filePath(defaultFileName(st.name, QStringLiteral(".mdf")))
                                : st.dataFiles.front().fileName;
    const QString log = st.logFiles.empty() || st.logFiles.front().fileName.isEmpty()
                            ? folder.filePath(defaultFileName(st.name, QStringLiteral("_log.ldf")))
                            : st.logFiles.front().fileName;
    // The server resolves no file name against its working folder.
    for (const QString& path : {primary, log})
        if (QFileInfo(path).isRelative()) throw msg::error(5105, {path});
    // A creation killed before master recorded it leaves only files under the pending name,
    // which are this engine's own and go before a retry.
    const QString pendingPrimary = databases::pendingName(primary);
    const QString pendingLog = databases::pendingName(log);
    for (const QString& pending : {pendingPrimary, pendingLog})
        for (const QString& suffix :
             {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
            QFile::remove(pending + suffix);
    for (const QString& path : {primary, log}) {
        const QFileInfo info(path);
        if (!info.absoluteDir().exists()) throw msg::error(5133, {path});
        if (info.exists()) throw msg::error(5170, {path});
    }
    const auto removePending = [&] {
        for (const QString& suffix :
             {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
            QFile::remove(pendingPrimary + suffix);
        QFile::remove(pendingLog);
    };
    try {
        storage::Database fresh(pendingPrimary, true);
        storage::run(fresh, QStringLiteral("BEGIN IMMEDIATE"));
        catalog::initialize(fresh, false);
        storage::run(fresh, QStringLiteral("COMMIT"));
    } catch (const SqlError&) {
        removePending();
        throw;
    }
    QFile logFile(pendingLog);
    if (!logFile.open(QIODevice::WriteOnly)) {
        removePending();
        throw msg::error(5133, {log});
    }
    logFile.close();
    logFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    try {
        storage::run(*s_.db, QStringLiteral("SAVEPOINT kv_create_database"));
        try {
            const qlonglong dbid = std::max<qlonglong>(
                5, storage::scalar(*s_.db, QStringLiteral("SELECT max(dbid) FROM %1").arg(sysdb)).toLongLong() + 1);
            storage::run(*s_.db,
                         QStringLiteral("INSERT INTO %1(name, dbid, filename, crdate) VALUES (?, ?, ?, ?)").arg(sysdb),
                         {st.name, dbid, storage::recordedFile(s_.serverFolder, primary),
                          values::dateTimeText(QDateTime::currentDateTime())});
            databases::recordFiles(*s_.db, s_.masterSchema, dbid, {storage::recordedFile(s_.serverFolder, log)});
            storage::run(*s_.db, QStringLiteral("RELEASE kv_create_database"));
        } catch (...) {
            storage::run(*s_.db, QStringLiteral("ROLLBACK TO kv_create_database"));
            storage::run(*s_.db, QStringLiteral("RELEASE kv_create_database"));
            throw;
        }
    } catch (...) {
        removePending();
        throw;
    }
    // Recorded: from here a kill leaves a listed database whose files still carry the pending
    // name, and opening it finishes the rename.
    databases::finishPending(primary);
    databases::finishPending(log);
}

namespace {

// The ids of tables whose foreign keys reference `tableId`.
QList<int> referencingTables(storage::Database& db, int tableId) {
    QList<int> ids;
    if (storage::scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'kv_constraints'"))
            .toLongLong() == 0)
        return ids;
    storage::Statement& q =
        db.prepare(QStringLiteral("SELECT DISTINCT table_id FROM kv_constraints WHERE kind = 'F' AND ref_table = ?"));
    q.bind(0, qlonglong(tableId));
    while (q.step()) ids.append(int(q.column(0).toLongLong()));
    q.reset();
    return ids;
}

}  // namespace

// A constraint's trigger carries the table, column and constraint names its message gives: after
// a rename the triggers of the table's own checks and keys, and of the keys that reference it,
// are written again.
void Executor::rewriteConstraintTriggers(int tableId) {
    s_.catalog.reloadTable(*s_.db, tableId);
    QList<int> tables = referencingTables(*s_.db, tableId);
    if (!tables.contains(tableId)) tables.prepend(tableId);
    for (int id : std::as_const(tables)) {
        const CatalogObject* o = s_.catalog.findObject(id);
        const CatalogTable* t = o ? s_.catalog.findTable(o->name) : nullptr;
        if (!t) continue;
        const CatalogTable table = *t;
        for (const CatalogConstraint& c : table.constraints) {
            const bool mine = id == tableId && (c.kind == u"C" || c.kind == u"F");
            if (c.disabled || !(mine || (c.kind == u"F" && c.refTable == tableId))) continue;
            const CatalogObject* p = c.kind == u"F" ? s_.catalog.findObject(c.refTable) : nullptr;
            const CatalogTable* parent = c.refTable == table.id ? &table : p ? s_.catalog.findTable(p->name) : nullptr;
            dropTriggers(c.id);
            createTriggers(c, table, parent);
        }
    }
}

// sp_rename 'name', 'new name' [, 'OBJECT' | 'COLUMN' | 'INDEX']: metadata only, since the
// engine's own tables, columns and indexes are named by number. As on the server, views and
// modules keep the text they were written with.
void Executor::rename(ExecStmt& st, QList<ResultSet>& results) {
    static const char* const parameters[] = {"@objname", "@newname", "@objtype"};
    QString values[3];
    for (size_t k = 0; k < st.args.size(); ++k) {
        const ExecArg& a = st.args[k];
        int at = int(k);
        if (!a.name.isEmpty()) {
            at = -1;
            for (int p = 0; p < 3; ++p)
                if (collation::asciiEquals(a.name, parameters[p])) at = p;
            if (at < 0) throw msg::error(8145, {a.name, QStringLiteral("sp_rename")});
        }
        if (at > 2) throw msg::error(8144, {QStringLiteral("sp_rename")});
        if (!a.isDefault && a.value) values[at] = evaluate(*a.value).toString();
    }
    for (int p = 0; p < 2; ++p)
        if (values[p].isEmpty()) throw msg::error(201, {QStringLiteral("sp_rename"), QLatin1String(parameters[p])});
    const QString& newName = values[1];
    const QString kind = values[2].trimmed().toUpper();
    if (!kind.isEmpty() && kind != u"OBJECT" && kind != u"COLUMN" && kind != u"INDEX")
        throw msg::notImplemented(QStringLiteral("sp_rename ") + kind);
    const std::optional<ObjectName> name = parseObjectName(values[0]);
    const auto notFound = [&] { return msg::error(15248, {kind.isEmpty() ? QStringLiteral("(null)") : values[2]}); };
    if (!name) throw notFound();
    if (newName.size() > 128) throw msg::error(103, {newName.left(128)});
    const auto inUse = [&](const char* what) { return msg::error(15335, {newName, QLatin1String(what)}); };

    if (kind == u"COLUMN" || kind == u"INDEX") {
        if (name->parts.size() < 2) throw notFound();
        ObjectName tableName = *name;
        const QString item = tableName.parts.takeLast();
        Binder binder(s_.catalog, s_.database, *parameters_);
        const CatalogTable* t = binder.findTable(tableName);
        if (!t || t->system || t->view) throw notFound();
        const CatalogTable table = *t;
        if (kind == u"COLUMN") {
            const int k = table.findColumn(item);
            if (k < 0) throw notFound();
            const int other = table.findColumn(newName);
            if (other >= 0 && other != k) throw inUse("column");
            // A CHECK keeps the text it was written with; renaming a column it reads would leave
            // that text naming a column the table no longer has.
            for (const CatalogConstraint& c : table.constraints)
                if (c.kind == u"C" || c.kind == u"CC")
                    for (const Token& token : tokenize(c.definition))
                        if ((token.kind == TokenKind::Identifier || token.kind == TokenKind::QuotedIdentifier) &&
                            collation::foldKey(token.text) == collation::foldKey(item))
                            throw msg::notImplemented(
                                QStringLiteral("CHECK kısıtlamasında geçen sütunu yeniden adlandırma (%1)")
                                    .arg(c.name));
            inDdlScope([&] {
                storage::run(*s_.db, QStringLiteral("UPDATE kv_columns SET name = ? WHERE id = ? AND colid = ?"),
                             {newName, qlonglong(table.id), qlonglong(table.columns.at(k).colid)});
                rewriteConstraintTriggers(table.id);
                return table.id;
            });
        } else {
            int id = 0;
            for (const CatalogConstraint& c : table.constraints)
                if (collation::foldKey(c.name) == collation::foldKey(item) &&
                    (c.kind == u"IX" || c.kind == u"UQ" || c.kind == u"PK"))
                    id = c.id;
            if (!id && table.keyId && collation::foldKey(table.keyName) == collation::foldKey(item)) id = table.keyId;
            if (!id) throw notFound();
            for (const CatalogConstraint& c : table.constraints)
                if (c.id != id && collation::foldKey(c.name) == collation::foldKey(newName)) throw inUse("index");
            if (table.keyId != id && collation::foldKey(table.keyName) == collation::foldKey(newName))
                throw inUse("index");
            // A key or unique constraint is also an object: its index takes the name with it.
            if (const CatalogObject* o = s_.catalog.findObject(newName); o && o->id != id) throw inUse("object");
            inDdlScope([&] {
                storage::run(*s_.db, QStringLiteral("UPDATE kv_constraints SET name = ? WHERE id = ?"),
                             {newName, qlonglong(id)});
                storage::run(*s_.db, QStringLiteral("UPDATE kv_objects SET name = ? WHERE id = ?"),
                             {newName, qlonglong(id)});
                return table.id;
            });
        }
    } else {
        if (name->parts.size() > 1 &&
            !(name->parts.size() == 2 &&
              (name->parts.first().isEmpty() || collation::asciiEquals(name->parts.first(), "dbo"))))
            throw notFound();
        const CatalogObject* o = s_.catalog.findObject(name->name());
        if (!o) throw notFound();
        const CatalogObject object = *o;
        if (const CatalogObject* other = s_.catalog.findObject(newName); other && other->id != object.id)
            throw inUse("object");
        inDdlScope([&] {
            storage::run(*s_.db, QStringLiteral("UPDATE kv_objects SET name = ? WHERE id = ?"),
                         {newName, qlonglong(object.id)});
            storage::run(*s_.db, QStringLiteral("UPDATE kv_constraints SET name = ? WHERE id = ?"),
                         {newName, qlonglong(object.id)});
            if (object.xtype == u"U") rewriteConstraintTriggers(object.id);
            if ((object.xtype == u"F" || object.xtype == u"C") && object.parent)
                rewriteConstraintTriggers(object.parent);
            return object.parent ? object.parent : object.id;
        });
    }
    ServerMessage caution = msg::make(
        0, 0, 1,
        QStringLiteral("Caution: Changing any part of an object name could break scripts and stored procedures."));
    caution.afterResults = int(results.size());
    s_.messages.append(caution);
}

}  // namespace embedded
