// Metadata layout: kv_objects (one row per table, key or default, as sysobjects shows them)
// and kv_columns (one row per column with the server's type, width and nullability plus what
// the engine needs: identity, default, key position). User tables live in SQLite as
// "t<object id>" with columns "c<colid>", so names never depend on SQLite's own casing rules.
#include "embedded/Catalog.h"

#include "embedded/Collation.h"
#include "embedded/Storage.h"
#include "embedded/Values.h"

namespace embedded {

int CatalogTable::findColumn(const QString& name) const {
    // A wide table is looked up column by column for every row written: fold each name once.
    const QString key = collation::foldKey(name);
    for (int k = 0; k < columns.size(); ++k) {
        const CatalogColumn& c = columns.at(k);
        if (c.folded.isEmpty()) c.folded = collation::foldKey(c.name);
        if (c.folded == key) return k;
    }
    return -1;
}

int CatalogTable::identityColumn() const {
    for (int k = 0; k < columns.size(); ++k)
        if (columns.at(k).identity) return k;
    return -1;
}

namespace {

CatalogColumn systemColumn(const char* name, SqlType type, int size, int colid) {
    CatalogColumn c;
    c.name = QString::fromLatin1(name);
    c.type = type;
    c.size = size;
    c.colid = colid;
    c.nullable = false;
    c.sqlName = storage::quote(c.name);
    return c;
}

CatalogTable systemView(const char* name, const QString& schema,
                        std::initializer_list<std::tuple<const char*, SqlType, int>> cols) {
    CatalogTable t;
    t.name = QString::fromLatin1(name);
    t.system = true;
    t.sqlName = schema + u'.' + storage::quote(t.name);
    int colid = 1;
    for (const auto& [n, type, size] : cols) t.columns.append(systemColumn(n, type, size, colid++));
    return t;
}

}  // namespace

// Reads every user table (id 0) or the one table `id` with its key and default objects.
void Catalog::read(storage::Database& db, int id) {
    const QString filter = id ? QStringLiteral(" WHERE id = ?1 OR parent_obj = ?1") : QString();
    storage::Statement& objects =
        db.prepare(QStringLiteral("SELECT id, name, xtype, parent_obj, clustered FROM kv_objects") + filter);
    if (id) objects.bind(0, qlonglong(id));
    QHash<int, CatalogTable> tablesById;
    QHash<int, bool> clusteredByParent;
    QList<CatalogObject> keys;
    QList<QPair<int, int>> children;  // parent, object
    QList<int> functions;
    while (objects.step()) {
        CatalogObject o;
        o.id = int(objects.column(0).toLongLong());
        o.name = objects.column(1).toString();
        o.xtype = objects.column(2).toString().trimmed();
        o.parent = int(objects.column(3).toLongLong());
        objects_.insert(collation::foldKey(o.name), o);
        byId_.insert(o.id, collation::foldKey(o.name));
        if (o.parent) children.append({o.parent, o.id});
        if (o.xtype == u"FN") functions.append(o.id);
        if (o.xtype == u"U" || o.xtype == u"V") {
            CatalogTable& t = tablesById[o.id];
            t.id = o.id;
            t.name = o.name;
            t.view = o.xtype == u"V";
            if (!t.view) t.sqlName = storage::quote(QStringLiteral("t%1").arg(o.id));
        } else if (o.xtype == u"PK") {
            keys.append(o);
            clusteredByParent.insert(o.parent, objects.column(4).toLongLong() != 0);
        }
    }
    objects.reset();
    for (int function : std::as_const(functions))
        functions_[function].definition =
            storage::scalar(db, QStringLiteral("SELECT definition FROM kv_modules WHERE id = ?"), {qlonglong(function)})
                .toString();
    for (const CatalogObject& o : std::as_const(keys)) {
        if (!tablesById.contains(o.parent)) continue;
        CatalogTable& t = tablesById[o.parent];
        t.keyId = o.id;
        t.keyName = o.name;
        t.keyClustered = clusteredByParent.value(o.parent, true);
    }

    storage::Statement& columns = db.prepare(
        QStringLiteral("SELECT id, colid, name, typecode, size, isnullable, is_identity, seed, incr, default_value, "
                       "default_id, key_ordinal, has_default FROM kv_columns") +
        (id ? QStringLiteral(" WHERE id = ?1") : QString()) + QStringLiteral(" ORDER BY id, colid"));
    if (id) columns.bind(0, qlonglong(id));
    while (columns.step()) {
        const int table = int(columns.column(0).toLongLong());
        if (!tablesById.contains(table)) continue;
        CatalogColumn col;
        col.colid = int(columns.column(1).toLongLong());
        col.name = columns.column(2).toString();
        col.type = SqlType(columns.column(3).toInt());
        col.size = columns.column(4).toInt();
        col.nullable = columns.column(5).toLongLong() != 0;
        col.identity = columns.column(6).toLongLong() != 0;
        col.seed = columns.column(7).toLongLong();
        col.increment = columns.column(8).toLongLong();
        col.defaultValue = columns.column(9);
        col.defaultId = int(columns.column(10).toLongLong());
        col.keyOrdinal = int(columns.column(11).toLongLong());
        col.hasDefault = columns.column(12).toLongLong() != 0;
        if (columns.column(12).toLongLong() == 2) col.defaultFunction = col.defaultValue.toString();
        col.sqlName = storage::quote(QStringLiteral("c%1").arg(col.colid));
        tablesById[table].columns.append(col);
    }
    columns.reset();
    for (CatalogTable& t : tablesById)
        if (t.view)
            t.definition =
                storage::scalar(db, QStringLiteral("SELECT definition FROM kv_views WHERE id = ?"), {qlonglong(t.id)})
                    .toString();
    for (const auto& [parent, child] : std::as_const(children))
        if (tablesById.contains(parent)) tablesById[parent].owned.append(child);
    catalog::readConstraints(db, id, tablesById);
    for (CatalogTable& t : tablesById) {
        QList<QPair<int, int>> key;
        for (int k = 0; k < t.columns.size(); ++k)
            if (t.columns.at(k).keyOrdinal > 0) key.append({t.columns.at(k).keyOrdinal, k});
        std::sort(key.begin(), key.end());
        for (const auto& [ordinal, index] : key) t.keyColumns.append(index);
        tables_.insert(collation::foldKey(t.name), t);
    }
}

void Catalog::forget(int id) {
    const auto name = byId_.constFind(id);
    if (name == byId_.constEnd()) return;
    // A table owns its key and its defaults, the only objects with a parent.
    QList<int> owned{id};
    if (const auto t = tables_.constFind(*name); t != tables_.constEnd()) {
        if (t->keyId) owned.append(t->keyId);
        owned += t->owned;
        for (const CatalogColumn& c : t->columns)
            if (c.defaultId) owned.append(c.defaultId);
    }
    tables_.remove(*name);
    for (int k : owned) {
        objects_.remove(byId_.value(k));
        byId_.remove(k);
        functions_.remove(k);
    }
}

void Catalog::reloadTable(storage::Database& db, int id) {
    forget(id);
    read(db, id);
}

Catalog Catalog::load(storage::Database& db, const QString& masterSchema) {
    Catalog c;
    c.read(db, 0);

    c.systemViews_.append(systemView("sysobjects", QStringLiteral("main"),
                                     {{"name", SqlType::NVarChar, 128},   {"id", SqlType::Int, 0},
                                      {"xtype", SqlType::Char, 2},        {"type", SqlType::Char, 2},
                                      {"uid", SqlType::SmallInt, 0},      {"info", SqlType::SmallInt, 0},
                                      {"status", SqlType::Int, 0},        {"base_schema_ver", SqlType::Int, 0},
                                      {"replinfo", SqlType::Int, 0},      {"parent_obj", SqlType::Int, 0},
                                      {"crdate", SqlType::DateTime, 0},   {"ftcatid", SqlType::SmallInt, 0},
                                      {"schema_ver", SqlType::Int, 0},    {"stats_schema_ver", SqlType::Int, 0},
                                      {"userstat", SqlType::SmallInt, 0}, {"sysstat", SqlType::SmallInt, 0},
                                      {"indexdel", SqlType::SmallInt, 0}, {"refdate", SqlType::DateTime, 0},
                                      {"version", SqlType::Int, 0},       {"deltrig", SqlType::Int, 0},
                                      {"instrig", SqlType::Int, 0},       {"updtrig", SqlType::Int, 0},
                                      {"seltrig", SqlType::Int, 0},       {"category", SqlType::Int, 0},
                                      {"cache", SqlType::SmallInt, 0}}));
    c.systemViews_.append(systemView("syscolumns", QStringLiteral("main"),
                                     {{"name", SqlType::NVarChar, 128},
                                      {"id", SqlType::Int, 0},
                                      {"xtype", SqlType::SmallInt, 0},
                                      {"length", SqlType::SmallInt, 0},
                                      {"colid", SqlType::SmallInt, 0},
                                      {"status", SqlType::SmallInt, 0},
                                      {"isnullable", SqlType::Int, 0}}));
    c.systemViews_.last().columns.append(systemColumn("prec", SqlType::SmallInt, 0, 8));
    c.systemViews_.last().columns.append(systemColumn("scale", SqlType::Int, 0, 9));
    c.systemViews_.last().columns.last().nullable = true;
    c.systemViews_.last().columns.append(systemColumn("iscomputed", SqlType::Int, 0, 10));
    c.systemViews_.append(
        systemView("sysindexes", QStringLiteral("main"),
                   {{"name", SqlType::NVarChar, 128}, {"id", SqlType::Int, 0}, {"indid", SqlType::SmallInt, 0}}));
    c.systemViews_ += catalog::systemViews(masterSchema);
    return c;
}

const CatalogTable* Catalog::findTable(const QString& name) const {
    auto it = tables_.constFind(collation::foldKey(name));
    return it == tables_.constEnd() ? nullptr : &*it;
}

const CatalogObject* Catalog::findObject(const QString& name) const {
    auto it = objects_.constFind(collation::foldKey(name));
    return it == objects_.constEnd() ? nullptr : &*it;
}

const CatalogFunction* Catalog::findFunction(int id) const {
    auto it = functions_.constFind(id);
    return it == functions_.constEnd() ? nullptr : &*it;
}

const CatalogObject* Catalog::findObject(int id) const {
    auto it = byId_.constFind(id);
    return it == byId_.constEnd() ? nullptr : findObject(*it);
}

const CatalogTable* Catalog::findSystemView(const QString& name) const {
    for (const CatalogTable& t : systemViews_)
        if (collation::asciiEquals(name, t.name.toLatin1().constData())) return &t;
    return nullptr;
}

namespace {

// The catalog views SQL Server 2000 scripts read. Their text is compared with what a file holds
// when it opens, so a file made by an earlier build gets the current columns.
struct BaseView {
    const char* name;
    const char* select;
};
const BaseView kBaseViews[] = {
    // sysstat's low four bits are the object's kind as scripts of SQL Server 6.5 to 2000 test it
    // (sysstat & 0xf = 3: a user table); the other 2000 columns hold what a fresh object has.
    {"sysobjects",
     "SELECT name, id, xtype, type, 1 AS uid, 0 AS info, 0 AS status, "
     "0 AS base_schema_ver, 0 AS replinfo, parent_obj, crdate, 0 AS ftcatid, 0 AS schema_ver, "
     "0 AS stats_schema_ver, (CASE WHEN xtype = 'U ' THEN 1 ELSE 0 END) AS userstat, "
     "(CASE rtrim(xtype) WHEN 'V' THEN 2 WHEN 'U' THEN 3 WHEN 'P' THEN 4 WHEN 'D' THEN 6 WHEN 'TR' THEN 8 "
     "ELSE 0 END) AS sysstat, 0 AS indexdel, crdate AS refdate, 0 AS version, "
     "(CASE WHEN xtype = 'TR' THEN parent_obj ELSE 0 END) AS deltrig, 0 AS instrig, 0 AS updtrig, "
     "0 AS seltrig, 0 AS category, 0 AS cache FROM kv_objects"},
    {"syscolumns",
     "SELECT name, id, xtype, length, colid, "
     "(CASE WHEN isnullable THEN 8 ELSE 0 END) + (CASE WHEN is_identity THEN 128 ELSE 0 END) AS status, "
     "isnullable, "
     // typecode is the engine's SqlType; prec and scale as the server shows them per type.
     "CASE typecode WHEN 0 THEN size WHEN 1 THEN size WHEN 2 THEN size WHEN 3 THEN 10 WHEN 4 THEN 5 "
     "WHEN 5 THEN 1 WHEN 6 THEN 23 WHEN 10 THEN 3 WHEN 11 THEN 19 WHEN 12 THEN 53 WHEN 13 THEN 24 "
     "WHEN 14 THEN size / 100 WHEN 15 THEN 19 WHEN 16 THEN 10 WHEN 17 THEN size WHEN 18 THEN size WHEN 20 THEN 10 "
     "WHEN 21 THEN size / 100 WHEN 22 THEN size / 100 WHEN 23 THEN 16 ELSE 0 END AS "
     "prec, "
     "CASE WHEN typecode IN (3, 4, 5, 10, 11) THEN 0 WHEN typecode = 14 THEN size % 100 "
     "WHEN typecode IN (15, 16) THEN 4 WHEN typecode IN (21, 22) THEN size % 100 END AS scale, "
     KV_IS_COMPUTED("kv_columns") " AS iscomputed FROM kv_columns"},
    // Numbered as sys.indexes numbers them (SystemViews.cpp).
    {"sysindexes", "SELECT name, object_id AS id, index_id AS indid FROM kv_index_ids"},
};

}  // namespace

namespace catalog {

void initialize(storage::Database& db, bool master) {
    db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS kv_objects(id INTEGER PRIMARY KEY, name TEXT NOT NULL COLLATE kv_tr, "
        "xtype TEXT NOT NULL, type TEXT NOT NULL, parent_obj INTEGER NOT NULL, crdate TEXT NOT NULL, "
        "clustered INTEGER, ident_current INTEGER);"
        // A table's key and defaults are found by parent when DDL rereads that one table.
        "CREATE INDEX IF NOT EXISTS kv_objects_parent ON kv_objects(parent_obj);"
        "CREATE TABLE IF NOT EXISTS kv_columns(id INTEGER NOT NULL, colid INTEGER NOT NULL, "
        "name TEXT NOT NULL COLLATE kv_tr, xtype INTEGER, length INTEGER, isnullable INTEGER, typecode INTEGER, "
        "size INTEGER, is_identity INTEGER, seed INTEGER, incr INTEGER, has_default INTEGER, default_value, "
        "default_id INTEGER, key_ordinal INTEGER, PRIMARY KEY(id, colid));"));
    for (const BaseView& v : kBaseViews)
        db.exec(
            QStringLiteral("CREATE VIEW IF NOT EXISTS %1 AS %2").arg(QLatin1String(v.name), QLatin1String(v.select)));
    catalog::createSystemViews(db, master);
    if (master)
        db.exec(
            QStringLiteral("CREATE TABLE IF NOT EXISTS sysdatabases(name TEXT NOT NULL COLLATE kv_tr, "
                           "dbid INTEGER NOT NULL, filename TEXT, crdate TEXT)"));
}

namespace {

// The catalog views whose stored text is not this build's (or that are missing).
QStringList staleViews(storage::Database& db, bool master) {
    QList<std::pair<QString, QString>> expected;
    for (const BaseView& v : kBaseViews) expected.append({QLatin1String(v.name), QLatin1String(v.select)});
    expected.append(systemViewTexts(master));
    QStringList stale;
    for (const auto& [name, select] : expected) {
        const QString stored =
            storage::scalar(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'view' AND name = ?"),
                            {name})
                .toString();
        // SQLite keeps a statement's text without its trailing blanks, which some selects end with:
        // compared with them, every open would find the view stale and rewrite the file.
        QString kept = select;
        while (kept.endsWith(u' ')) kept.chop(1);
        if (!stored.endsWith(QStringLiteral(" AS ") + kept)) stale.append(name);
    }
    return stale;
}

}  // namespace

void upgrade(storage::Database& db, bool master) {
    if (staleViews(db, master).isEmpty()) return;
    storage::run(db, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        // Read again under the write lock: another session may have done it meanwhile.
        for (const QString& name : staleViews(db, master))
            db.exec(QStringLiteral("DROP VIEW IF EXISTS %1").arg(storage::quote(name)));
        initialize(db, master);
        storage::run(db, QStringLiteral("COMMIT"));
    } catch (...) {
        if (db.inTransaction()) storage::run(db, QStringLiteral("ROLLBACK"));
        throw;
    }
}

int lengthOf(SqlType type, int size) {
    switch (type) {
    case SqlType::VarChar:
    case SqlType::Char: return size;
    case SqlType::NVarChar: return size < 0 ? -1 : 2 * size;
    case SqlType::NChar: return 2 * size;
    case SqlType::Int: return 4;
    case SqlType::SmallInt: return 2;
    case SqlType::Bit: return 1;
    case SqlType::DateTime: return 8;
    case SqlType::Image:
    case SqlType::NText:
    case SqlType::Text: return 16;
    case SqlType::TinyInt: return 1;
    case SqlType::BigInt:
    case SqlType::Float:
    case SqlType::Money: return 8;
    case SqlType::Real:
    case SqlType::SmallMoney: return 4;
    case SqlType::Binary:
    case SqlType::VarBinary: return size;
    case SqlType::UniqueIdentifier: return 16;
    case SqlType::Date: return 3;
    case SqlType::SmallDateTime: return 4;
    case SqlType::Time:
    case SqlType::DateTime2: {
        const int n = values::fractionDigits(type, size);
        return (n < 3 ? 3 : n < 5 ? 4 : 5) + (type == SqlType::DateTime2 ? 3 : 0);
    }
    case SqlType::Decimal: {
        const int p = size > 0 ? size / 100 : 18;
        return p <= 9 ? 5 : p <= 19 ? 9 : p <= 28 ? 13 : 17;
    }
    }
    return 0;
}

int xtypeOf(SqlType type) {
    switch (type) {
    case SqlType::VarChar: return 167;
    case SqlType::Char: return 175;
    case SqlType::NVarChar: return 231;
    case SqlType::NChar: return 239;
    case SqlType::Int: return 56;
    case SqlType::SmallInt: return 52;
    case SqlType::Bit: return 104;
    case SqlType::DateTime: return 61;
    case SqlType::Image: return 34;
    case SqlType::NText: return 99;
    case SqlType::Text: return 35;
    case SqlType::TinyInt: return 48;
    case SqlType::BigInt: return 127;
    case SqlType::Float: return 62;
    case SqlType::Real: return 59;
    case SqlType::Decimal: return 106;
    case SqlType::Money: return 60;
    case SqlType::SmallMoney: return 122;
    case SqlType::Binary: return 173;
    case SqlType::VarBinary: return 165;
    case SqlType::UniqueIdentifier: return 36;
    case SqlType::Date: return 40;
    case SqlType::Time: return 41;
    case SqlType::DateTime2: return 42;
    case SqlType::SmallDateTime: return 58;
    }
    return 0;
}

void insertObject(storage::Database& db, const CatalogObject& object, bool clustered) {
    QString type =
        object.xtype == u"PK" || object.xtype == u"UQ" ? QStringLiteral("K ") : object.xtype.leftJustified(2, u' ');
    storage::Statement& s = db.prepare(QStringLiteral(
        "INSERT INTO kv_objects(id, name, xtype, type, parent_obj, crdate, clustered) VALUES (?,?,?,?,?,?,?)"));
    s.bind(0, qlonglong(object.id));
    s.bind(1, object.name);
    s.bind(2, object.xtype.leftJustified(2, u' '));
    s.bind(3, type);
    s.bind(4, qlonglong(object.parent));
    s.bind(5, values::dateTimeText(QDateTime::currentDateTime()));
    s.bind(6, qlonglong(clustered ? 1 : 0));
    s.step();
    s.reset();
}

void deleteObject(storage::Database& db, int id) {
    storage::Statement& s = db.prepare(QStringLiteral("DELETE FROM kv_objects WHERE id = ?"));
    s.bind(0, qlonglong(id));
    s.step();
    s.reset();
}

void writeColumn(storage::Database& db, int tableId, const CatalogColumn& c) {
    storage::Statement& s = db.prepare(QStringLiteral(
        "INSERT OR REPLACE INTO kv_columns(id, colid, name, xtype, length, isnullable, typecode, size, is_identity, "
        "seed, incr, has_default, default_value, default_id, key_ordinal) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    s.bind(0, qlonglong(tableId));
    s.bind(1, qlonglong(c.colid));
    s.bind(2, c.name);
    s.bind(3, qlonglong(xtypeOf(c.type)));
    s.bind(4, qlonglong(lengthOf(c.type, c.size)));
    s.bind(5, qlonglong(c.nullable ? 1 : 0));
    s.bind(6, qlonglong(int(c.type)));
    s.bind(7, qlonglong(c.size));
    s.bind(8, qlonglong(c.identity ? 1 : 0));
    s.bind(9, c.seed);
    s.bind(10, c.increment);
    s.bind(11, qlonglong(!c.defaultFunction.isEmpty() ? 2 : c.hasDefault ? 1 : 0));
    s.bind(12, c.defaultValue);
    s.bind(13, qlonglong(c.defaultId));
    s.bind(14, qlonglong(c.keyOrdinal));
    s.step();
    s.reset();
}

void deleteColumns(storage::Database& db, int tableId) {
    storage::Statement& s = db.prepare(QStringLiteral("DELETE FROM kv_columns WHERE id = ?"));
    s.bind(0, qlonglong(tableId));
    s.step();
    s.reset();
}

}  // namespace catalog
}  // namespace embedded
