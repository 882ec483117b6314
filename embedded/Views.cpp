// Views: the definition is kept as written (kv_views) and bound again wherever the view is
// used, so a view follows its tables; its columns are written to kv_columns at creation, so
// syscolumns lists them as it lists a table's.
#include "embedded/Executor.h"

#include "embedded/Collation.h"
#include "embedded/Errors.h"
#include "embedded/Parser.h"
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

// A view a write can go through: one base table, each view column either one of its columns
// or derived (empty), and the view's own condition.
struct Writable {
    ObjectName base;
    QString alias;  // the base table's alias in the view, empty without one
    QHash<QString, QString> columns;  // folded view column -> base column, empty when derived
    QStringList order;                // the view's columns in order
    ExprPtr where;
};

Writable writableView(const CatalogTable& view, const Catalog& catalog) {
    std::unique_ptr<Batch> batch = parseBatch(view.definition);
    auto& definition = static_cast<CreateViewStmt&>(*batch->statements.front());
    SelectStmt& q = *definition.query;
    const QString refused = QStringLiteral("bu görünüm üzerinden veri değiştirme (%1)").arg(view.name);
    bool aggregated = false;
    for (const SelectItem& item : q.items) aggregated = aggregated || hasAggregate(item.expr.get());
    if (!q.unions.empty() || q.distinct || q.top || !q.groupBy.empty() || q.having || !q.with.empty() || aggregated ||
        q.sources.size() != 1 || q.sources.front()->kind != TableRef::Named)
        throw msg::notImplemented(refused);
    Writable w;
    w.base = q.sources.front()->name;
    w.alias = q.sources.front()->alias;
    const CatalogTable* base = catalog.findTable(w.base.name());
    if (!base || base->view || base->system || w.base.parts.size() > 2) throw msg::notImplemented(refused);
    QStringList names;
    QStringList targets;
    for (const SelectItem& item : q.items) {
        if (!item.expr) {
            for (const CatalogColumn& c : base->columns) {
                names.append(c.name);
                targets.append(c.name);
            }
            continue;
        }
        const Expr& e = *item.expr;
        const bool plain = e.kind == Expr::Column && base->findColumn(e.name.last()) >= 0;
        names.append(!item.alias.isEmpty() ? item.alias : e.kind == Expr::Column ? e.name.last() : QString());
        targets.append(plain ? base->columns.at(base->findColumn(e.name.last())).name : QString());
    }
    if (!definition.columns.isEmpty()) names = definition.columns;
    for (int k = 0; k < names.size() && k < targets.size(); ++k) {
        w.columns.insert(collation::foldKey(names.at(k)), targets.at(k));
        w.order.append(names.at(k));
    }
    w.where = std::move(q.where);
    return w;
}

// The user's names of the view's columns become the base table's; a name the view does not
// have is 207 here, since the base table may have a column of that name the view hides.
void renameColumns(Expr& e, const Writable& w, const QString& view) {
    if (e.kind == Expr::Column) {
        const bool own = e.name.size() == 1 ||
                         (e.name.size() == 2 && collation::foldKey(e.name.first()) == collation::foldKey(view));
        if (own) {
            const auto it = w.columns.constFind(collation::foldKey(e.name.last()));
            if (it == w.columns.cend()) throw msg::invalidColumn(e.name.last(), Abort::Batch);
            if (it->isEmpty())
                throw msg::notImplemented(QStringLiteral("görünümün türetilmiş sütununa koşul (%1)").arg(e.name.last()));
            e.name = QStringList{*it};
        }
    }
    for (ExprPtr& a : e.args)
        if (a) renameColumns(*a, w, view);
}

QString baseColumn(const Writable& w, const QString& name, const QString& view) {
    const auto it = w.columns.constFind(collation::foldKey(name));
    if (it == w.columns.cend()) throw msg::invalidColumn(name, Abort::Batch);
    if (it->isEmpty()) throw msg::error(4406, {view});
    return *it;
}

ExprPtr both(ExprPtr a, ExprPtr b) {
    if (!a) return b;
    if (!b) return a;
    auto e = std::make_unique<Expr>();
    e->kind = Expr::Logical;
    e->op = QStringLiteral("AND");
    e->args.push_back(std::move(a));
    e->args.push_back(std::move(b));
    return e;
}

}  // namespace

namespace {

ExprPtr cloneExpr(const Expr& e) {
    auto c = std::make_unique<Expr>();
    c->kind = e.kind;
    c->value = e.value;
    c->national = e.national;
    c->exact = e.exact;
    c->parameterIndex = e.parameterIndex;
    c->name = e.name;
    c->op = e.op;
    c->negated = e.negated;
    for (const ExprPtr& a : e.args) c->args.push_back(a ? cloneExpr(*a) : nullptr);
    c->subquery = e.subquery;  // read, never changed
    c->caseOperand = e.caseOperand;
    c->caseElse = e.caseElse;
    c->distinct = e.distinct;
    c->castType = e.castType;
    c->over = e.over;
    return c;
}

std::unique_ptr<TableRef> baseSource(const Writable& w) {
    auto source = std::make_unique<TableRef>();
    source->name = w.base;
    source->alias = w.alias;
    return source;
}

}  // namespace

// The write is made again against the view's base table whenever the catalog changed, so an
// altered view is followed; the statement itself stays as written.
Statement* Executor::throughView(Statement& st) {
    ObjectName* target = nullptr;
    ViewRedirect* redirect = nullptr;
    if (st.kind == Statement::Insert) {
        auto& s = static_cast<InsertStmt&>(st);
        target = &s.table;
        redirect = &s.throughView;
    } else if (st.kind == Statement::Update) {
        auto& s = static_cast<UpdateStmt&>(st);
        if (!s.sources.empty()) return nullptr;
        target = &s.table;
        redirect = &s.throughView;
    } else if (st.kind == Statement::Delete) {
        auto& s = static_cast<DeleteStmt&>(st);
        if (!s.sources.empty()) return nullptr;
        target = &s.table;
        redirect = &s.throughView;
    } else {
        return nullptr;
    }
    if (redirect->statement && redirect->version == s_.version) return redirect->statement.get();
    redirect->statement.reset();
    if (target->parts.size() > 2) return nullptr;
    const CatalogTable* view = s_.catalog.findTable(target->name());
    if (!view || !view->view || !schemaIsDbo(*target)) return nullptr;
    Writable w = writableView(*view, s_.catalog);
    if (st.kind == Statement::Insert) {
        const auto& s = static_cast<const InsertStmt&>(st);
        auto r = std::make_shared<InsertStmt>();
        r->table = w.base;
        r->columns = s.columns.isEmpty() ? w.order : s.columns;
        for (QString& c : r->columns) c = baseColumn(w, c, view->name);
        for (const auto& row : s.rows) {
            std::vector<ExprPtr> copy;
            for (const ExprPtr& e : row) copy.push_back(cloneExpr(*e));
            r->rows.push_back(std::move(copy));
        }
        r->defaultValues = s.defaultValues;
        r->query = s.query;
        redirect->statement = r;
    } else {
        // UPDATE and DELETE reach the base table's rows that the view's condition shows.
        const auto onBase = [&](const auto& s, const auto& r) {
            ExprPtr where = s.where ? cloneExpr(*s.where) : nullptr;
            if (where) renameColumns(*where, w, view->name);
            r->where = both(std::move(w.where), std::move(where));
            r->table = ObjectName{{w.alias.isEmpty() ? w.base.name() : w.alias}};
            r->sources.push_back(baseSource(w));
            redirect->statement = r;
        };
        if (st.kind == Statement::Update) {
            const auto& s = static_cast<const UpdateStmt&>(st);
            auto r = std::make_shared<UpdateStmt>();
            for (const auto& [name, e] : s.sets) {
                ExprPtr value = cloneExpr(*e);
                renameColumns(*value, w, view->name);
                r->sets.emplace_back(baseColumn(w, name, view->name), std::move(value));
            }
            onBase(s, r);
        } else {
            onBase(static_cast<const DeleteStmt&>(st), std::make_shared<DeleteStmt>());
        }
    }
    redirect->statement->line = st.line;
    redirect->version = s_.version;
    return redirect->statement.get();
}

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
