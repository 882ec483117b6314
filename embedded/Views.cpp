// Views: the definition is kept as written (kv_views) and bound again wherever the view is
// used, so a view follows its tables; its columns are written to kv_columns at creation, so
// syscolumns lists them as it lists a table's.
#include "embedded/Executor.h"

#include "embedded/Collation.h"
#include "embedded/Errors.h"
#include "embedded/Values.h"

namespace embedded {
namespace {

void ensureViewTable(storage::Database& db) {
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS kv_views(id INTEGER PRIMARY KEY, definition TEXT NOT NULL)"));
}

bool schemaIsDbo(const ObjectName& name) {
    if (name.parts.size() < 2) return true;
    const QString schema = name.parts.at(name.parts.size() - 2);
    return schema.isEmpty() || collation::asciiEquals(schema, "dbo");
}

}  // namespace

void Executor::createView(CreateViewStmt& st) {
    const QString name = st.view.name();
    if (!schemaIsDbo(st.view)) throw msg::notImplemented(QStringLiteral("dbo dışında bir şema"));
    const CatalogTable* existing = s_.catalog.findTable(name);
    if (st.alter || (st.orAlter && existing && existing->view)) {
        if (!existing || !existing->view) throw msg::error(208, {st.view.written()});
    } else if (s_.catalog.findObject(name) || s_.catalog.findSystemView(name)) {
        throw msg::objectExists(name, false);
    }
    if (!st.query->orderBy.empty() && !st.query->top) throw msg::error(1033);

    // Binding checks every name the view uses now (208 for a missing table), as the server does.
    Binder binder(s_.catalog, s_.database, *parameters_);
    const SelectShape shape = binder.select(*st.query);
    QStringList names;
    if (!st.columns.isEmpty()) {
        if (st.columns.size() < shape.columns.size()) throw msg::error(8158, {name});
        if (st.columns.size() > shape.columns.size()) throw msg::error(8159, {name});
        names = st.columns;
    } else {
        for (const ColumnInfo& c : shape.columns) names.append(c.name);
    }
    QSet<QString> seen;
    for (int k = 0; k < names.size(); ++k) {
        if (names.at(k).isEmpty()) throw msg::error(4511, {QString::number(k + 1)});
        if (seen.contains(collation::foldKey(names.at(k)))) throw msg::error(4506, {names.at(k), name});
        seen.insert(collation::foldKey(names.at(k)));
    }

    const int keptId = existing ? existing->id : 0;
    inDdlScope([&] {
        ensureViewTable(*s_.db);
        const int id = keptId ? keptId : newObjectId();
        if (!keptId) catalog::insertObject(*s_.db, CatalogObject{id, name, QStringLiteral("V"), 0}, false);
        catalog::deleteColumns(*s_.db, id);
        for (int k = 0; k < names.size(); ++k) {
            const ColumnInfo& info = shape.columns.at(k);
            CatalogColumn c;
            c.name = names.at(k);
            c.colid = k + 1;
            c.type = info.type;
            c.size = Binder::catalogSize(info);
            c.nullable = info.nullable;
            catalog::writeColumn(*s_.db, id, c);
        }
        storage::run(*s_.db, QStringLiteral("INSERT OR REPLACE INTO kv_views(id, definition) VALUES (?, ?)"),
                     {qlonglong(id), st.text});
        return id;
    });
}

void Executor::dropView(DropViewStmt& st) {
    for (const ObjectName& name : st.views) {
        const CatalogTable* view = schemaIsDbo(name) ? s_.catalog.findTable(name.name()) : nullptr;
        if (view && !view->view)
            throw msg::error(
                3705, {name.written(), QStringLiteral("VIEW"), QStringLiteral("table"), QStringLiteral("TABLE")});
        if (!view) {
            if (st.ifExists) continue;
            throw msg::error(3701, {name.written()}, 2);
        }
        const qlonglong id = view->id;
        inDdlScope([&] {
            storage::run(*s_.db, QStringLiteral("DELETE FROM kv_objects WHERE id = ?"), {id});
            storage::run(*s_.db, QStringLiteral("DELETE FROM kv_views WHERE id = ?"), {id});
            catalog::deleteColumns(*s_.db, int(id));
            return int(id);
        });
    }
}

}  // namespace embedded
