// DML. Plans (SQLite text, prepared statement, bindings) are cached on the statement node
// and reused while the catalog version and the parameter types stay the same, so a loop of
// identical inserts or lookups neither reparses nor re-plans. Planning a statement (names,
// conversions, SQLite text) comes first; running it only binds values and steps.
#include "embedded/Executor.h"

#include "embedded/Collation.h"
#include "embedded/Errors.h"
#include "embedded/Parser.h"
#include "embedded/Values.h"

namespace embedded {
namespace {

using storage::ResetGuard;

void bindAll(storage::Statement& stmt, const std::vector<Binding>& bindings, const RunContext& ctx) {
    for (int k = 0; k < int(bindings.size()); ++k) {
        try {
            stmt.bind(k, evaluateBinding(bindings[k], ctx));
        } catch (...) {
            stmt.reset();
            throw;
        }
    }
}

struct SelectPlan {
    std::shared_ptr<storage::Statement> stmt;
    std::vector<Binding> bindings;
    QList<ColumnInfo> columns;
};

struct InsertPlan {
    CatalogTable table;
    std::shared_ptr<storage::Statement> insert;
    std::shared_ptr<storage::Statement> identity;   // null without an identity column
    std::vector<int> sourceOf;                      // per column: index into the row, or -1
    std::vector<std::vector<Binding>> rows;         // per row: one binding per value
    std::vector<std::vector<const Expr*>> complex;  // per row: expressions evaluated through SQLite
};

struct UpdatePlan {
    CatalogTable table;
    std::shared_ptr<storage::Statement> stmt;
    std::vector<Binding> bindings;
    QList<int> keyBindings;  // per key column: the binding assigning it, or -1
};

struct SimplePlan {
    std::shared_ptr<storage::Statement> stmt;
    std::vector<Binding> bindings;
};

bool isDirectValue(const Expr& e) { return e.kind == Expr::Literal || e.kind == Expr::Parameter; }

Binding directBinding(const Expr& e) {
    Binding b;
    if (e.kind == Expr::Parameter) {
        b.source = Binding::Parameter;
        b.parameter = e.parameterIndex;
    } else {
        b.value = e.value;
        b.national = e.national;
    }
    return b;
}

void makeAssign(Binding& b, const CatalogColumn& c, const QString& table, bool update) {
    b.conversion = Binding::Assign;
    b.target = c.type;
    b.size = c.size;
    b.nullable = c.nullable;
    b.column = c.name;
    b.table = table;
    b.update = update;
}

}  // namespace

template <typename Plan>
std::shared_ptr<Plan> Executor::cachedPlan(Statement& st) const {
    if (st.slot.plan && st.slot.version == s_.version && st.slot.signature == signature_)
        return std::static_pointer_cast<Plan>(st.slot.plan);
    return nullptr;
}

template <typename Plan>
void Executor::storePlan(Statement& st, std::shared_ptr<Plan> plan) const {
    st.slot.plan = std::move(plan);
    st.slot.version = s_.version;
    st.slot.signature = signature_;
}

void Executor::executeSelect(SelectStmt& st, QList<ResultSet>& results) {
    std::shared_ptr<SelectPlan> plan = cachedPlan<SelectPlan>(st);
    if (!plan) {
        Binder binder(s_.catalog, s_.database, *parameters_);
        SelectShape shape = binder.select(st);
        plan = std::make_shared<SelectPlan>();
        plan->stmt = s_.db->share(shape.sql);
        plan->bindings = std::move(binder.bindings);
        plan->columns = shape.columns;
        storePlan(st, plan);
    }
    storage::Statement& stmt = *plan->stmt;
    bindAll(stmt, plan->bindings, context());
    ResetGuard guard{stmt};
    ResultSet rs;
    rs.columns = plan->columns;
    const int n = int(plan->columns.size());
    while (stmt.step()) {
        QVector<QVariant> row(n);
        for (int k = 0; k < n; ++k) row[k] = values::fromStorage(stmt.column(k), plan->columns.at(k).type);
        rs.rows.append(std::move(row));
    }
    s_.rowCount = rs.rows.size();
    results.append(std::move(rs));
}

bool Executor::evaluateCondition(IfStmt& st) {
    std::shared_ptr<SimplePlan> plan = cachedPlan<SimplePlan>(st);
    if (!plan) {
        Binder binder(s_.catalog, s_.database, *parameters_);
        const QString cond = binder.condition(*st.condition, TableScope{});
        plan = std::make_shared<SimplePlan>();
        plan->stmt = s_.db->share(QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END").arg(cond));
        plan->bindings = std::move(binder.bindings);
        storePlan(st, plan);
    }
    bindAll(*plan->stmt, plan->bindings, context());
    ResetGuard guard{*plan->stmt};
    return plan->stmt->step() && plan->stmt->column(0).toLongLong() == 1;
}

QString Executor::qualifiedName(const QString& table) const { return s_.database + QStringLiteral(".dbo.") + table; }

static SqlError systemCatalogWrite() { return msg::error(259); }

void Executor::executeInsert(InsertStmt& st) {
    std::shared_ptr<InsertPlan> plan = cachedPlan<InsertPlan>(st);
    if (!plan) {
        Binder binder(s_.catalog, s_.database, *parameters_);
        const CatalogTable* table = binder.resolveTable(st.table);
        if (table->system) throw systemCatalogWrite();
        plan = std::make_shared<InsertPlan>();
        plan->table = *table;
        const CatalogTable& t = plan->table;
        QList<int> targets;
        const bool explicitIdentity = !s_.identityInsert.isEmpty() && s_.identityInsert == collation::foldKey(t.name);
        if (explicitIdentity && t.identityColumn() >= 0) {
            if (st.columns.isEmpty() && !st.defaultValues) throw msg::error(8101, {t.name});
            bool listed = false;
            for (const QString& name : st.columns) listed = listed || t.findColumn(name) == t.identityColumn();
            if (!listed) throw msg::error(545, {t.name});
        }
        if (st.defaultValues) {
        } else if (st.columns.isEmpty()) {
            for (int k = 0; k < t.columns.size(); ++k)
                if (!t.columns.at(k).identity) targets.append(k);
        } else {
            for (const QString& name : st.columns) {
                const int k = t.findColumn(name);
                if (k < 0) throw msg::invalidColumn(name, Abort::Batch);
                if (t.columns.at(k).identity && !explicitIdentity) throw msg::error(544, {t.name});
                targets.append(k);
            }
        }
        for (const auto& row : st.rows) {
            if (int(row.size()) != targets.size()) {
                if (st.columns.isEmpty()) throw msg::error(213);
                if (int(row.size()) < targets.size()) throw msg::error(109);
                throw msg::error(110);
            }
        }
        plan->sourceOf.assign(t.columns.size(), -1);
        for (int k = 0; k < targets.size(); ++k) plan->sourceOf[targets.at(k)] = k;
        const QString tableName = qualifiedName(t.name);
        if (st.defaultValues) {
            plan->rows.emplace_back();
            plan->complex.emplace_back();
        }
        for (const auto& row : st.rows) {
            std::vector<Binding> bindings;
            std::vector<const Expr*> complex;
            for (int k = 0; k < int(row.size()); ++k) {
                const Expr& e = *row[k];
                Binding b = isDirectValue(e) ? directBinding(e) : Binding{};
                makeAssign(b, t.columns.at(targets.at(k)), tableName, false);
                bindings.push_back(b);
                complex.push_back(isDirectValue(e) ? nullptr : &e);
            }
            plan->rows.push_back(std::move(bindings));
            plan->complex.push_back(std::move(complex));
        }
        QStringList names, marks;
        for (const CatalogColumn& c : t.columns) {
            names.append(c.sqlName);
            marks.append(QStringLiteral("?"));
        }
        plan->insert = s_.db->share(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t.sqlName, names.join(u','), marks.join(u',')));
        if (t.identityColumn() >= 0)
            plan->identity = s_.db->share(QStringLiteral(
                "UPDATE kv_objects SET ident_current = CASE WHEN ident_current IS NULL THEN ? ELSE ident_current + ? "
                "END WHERE id = ? RETURNING ident_current"));
        storePlan(st, plan);
    }

    const CatalogTable& t = plan->table;
    const RunContext ctx = context();
    auto body = [&] {
        QVariant identity;
        for (size_t r = 0; r < plan->rows.size(); ++r) {
            QVector<QVariant> values(t.columns.size());
            for (int k = 0; k < t.columns.size(); ++k) {
                const CatalogColumn& c = t.columns.at(k);
                const int source = plan->sourceOf[k];
                if (c.identity && source < 0) {
                    storage::Statement& id = *plan->identity;
                    ResetGuard guard{id};
                    id.bind(0, c.seed);
                    id.bind(1, c.increment);
                    id.bind(2, qlonglong(t.id));
                    if (id.step()) identity = values[k] = id.column(0);
                    const qlonglong limit = c.type == SqlType::SmallInt ? 32767 : 2147483647LL;
                    if (identity.isValid() && (identity.toLongLong() > limit || identity.toLongLong() < -limit - 1))
                        throw msg::error(8115, {values::typeName(c.type)}, 2);
                } else if (source >= 0) {
                    Binding b = plan->rows[r][source];
                    if (const Expr* e = plan->complex[r][source]) {
                        b.source = Binding::Constant;
                        b.value = constantValue(*e);
                    }
                    values[k] = evaluateBinding(b, ctx);
                    if (c.identity) {
                        // An explicit value moves the identity on when it passes the last one given.
                        identity = values[k];
                        storage::run(*s_.db,
                                     QStringLiteral("UPDATE kv_objects SET ident_current = CASE WHEN ident_current "
                                                    "IS NULL OR ? * (? - ident_current) > 0 THEN ? ELSE "
                                                    "ident_current END WHERE id = ?"),
                                     {c.increment, values[k], values[k], qlonglong(t.id)});
                    }
                } else if (c.hasDefault) {
                    values[k] = c.defaultFunction.isEmpty() ? c.defaultValue : functionDefault(c);
                } else if (!c.nullable) {
                    throw msg::nullNotAllowed(c.name, qualifiedName(t.name), false);
                }
            }
            storage::Statement& ins = *plan->insert;
            ResetGuard guard{ins};
            for (int k = 0; k < values.size(); ++k) ins.bind(k, values[k]);
            try {
                ins.step();
            } catch (const SqlError& e) {
                if (e.fault != StorageFault::UniqueViolation) throw;
                throw uniqueViolation(t, e, &values);
            }
        }
        if (identity.isValid()) s_.lastIdentity = identity;
        s_.rowCount = qlonglong(plan->rows.size());
    };
    if (plan->rows.size() > 1 || plan->identity)
        inStatementScope(body);
    else
        body();
}

QVariant Executor::constantValue(const Expr& e) {
    Binder binder(s_.catalog, s_.database, *parameters_);
    const Fragment f = binder.bind(e, TableScope{});
    storage::Statement& stmt = s_.db->prepare(QStringLiteral("SELECT ") + f.sql);
    bindAll(stmt, binder.bindings, context());
    ResetGuard guard{stmt};
    if (!stmt.step()) return QVariant();
    return values::fromStorage(stmt.column(0), f.type.null ? SqlType::VarChar : f.type.type);
}

void Executor::executeUpdate(UpdateStmt& st) {
    std::shared_ptr<UpdatePlan> plan = cachedPlan<UpdatePlan>(st);
    if (!plan) {
        Binder binder(s_.catalog, s_.database, *parameters_);
        const CatalogTable* table = binder.resolveTable(st.table);
        if (table->system) throw systemCatalogWrite();
        plan = std::make_shared<UpdatePlan>();
        plan->table = *table;
        const CatalogTable& t = plan->table;
        const TableScope scope{&t, QString()};
        const QString tableName = qualifiedName(t.name);
        QStringList sets;
        for (int k = 0; k < t.keyColumns.size(); ++k) plan->keyBindings.append(-1);
        for (const auto& [name, e] : st.sets) {
            const int k = t.findColumn(name);
            if (k < 0) throw msg::invalidColumn(name, Abort::Batch);
            const CatalogColumn& c = t.columns.at(k);
            if (c.identity) throw msg::error(8102, {c.name});
            if (isDirectValue(*e)) {
                Binding b = directBinding(*e);
                makeAssign(b, c, tableName, true);
                binder.bindings.push_back(b);
                const int keyPos = t.keyColumns.indexOf(k);
                if (keyPos >= 0) plan->keyBindings[keyPos] = int(binder.bindings.size()) - 1;
                sets.append(c.sqlName + QStringLiteral(" = ?"));
            } else {
                const Fragment f = binder.bind(*e, scope);
                Binding nameBinding;
                nameBinding.value = c.name;
                binder.bindings.push_back(nameBinding);
                nameBinding.value = tableName;
                binder.bindings.push_back(nameBinding);
                sets.append(QStringLiteral("%1 = kv_conv(%2, %3, %4, %5, ?, ?, 1)")
                                .arg(c.sqlName, f.sql)
                                .arg(int(c.type))
                                .arg(c.size)
                                .arg(c.nullable ? 1 : 0));
            }
        }
        QString sql = QStringLiteral("UPDATE %1 SET %2").arg(t.sqlName, sets.join(QStringLiteral(", ")));
        if (st.where) sql += QStringLiteral(" WHERE ") + binder.condition(*st.where, scope);
        plan->stmt = s_.db->share(sql);
        plan->bindings = std::move(binder.bindings);
        storePlan(st, plan);
    }
    const RunContext ctx = context();
    std::vector<QVariant> bound;
    bound.reserve(plan->bindings.size());
    for (const Binding& b : plan->bindings) bound.push_back(evaluateBinding(b, ctx));
    storage::Statement& stmt = *plan->stmt;
    ResetGuard guard{stmt};
    for (int k = 0; k < int(bound.size()); ++k) stmt.bind(k, bound[k]);
    try {
        stmt.step();
    } catch (const SqlError& e) {
        if (e.fault != StorageFault::UniqueViolation) throw;
        QStringList key;
        bool known = true;
        for (int b : plan->keyBindings) {
            if (b < 0)
                known = false;
            else
                key.append(values::displayValue(bound[b]));
        }
        const CatalogTable& t = plan->table;
        if (!t.constraints.isEmpty()) throw uniqueViolation(t, e, nullptr);
        throw msg::duplicateKey(t.keyName, QStringLiteral("dbo.") + t.name,
                                known ? key.join(QStringLiteral(", ")) : QString());
    }
    s_.rowCount = s_.db->changes();
}

void Executor::executeDelete(DeleteStmt& st) {
    std::shared_ptr<SimplePlan> plan = cachedPlan<SimplePlan>(st);
    if (!plan) {
        Binder binder(s_.catalog, s_.database, *parameters_);
        const CatalogTable* table = binder.resolveTable(st.table);
        if (table->system) throw systemCatalogWrite();
        QString sql = QStringLiteral("DELETE FROM ") + table->sqlName;
        if (st.where) sql += QStringLiteral(" WHERE ") + binder.condition(*st.where, TableScope{table, QString()});
        plan = std::make_shared<SimplePlan>();
        plan->stmt = s_.db->share(sql);
        plan->bindings = std::move(binder.bindings);
        storePlan(st, plan);
    }
    bindAll(*plan->stmt, plan->bindings, context());
    ResetGuard guard{*plan->stmt};
    plan->stmt->step();
    s_.rowCount = s_.db->changes();
}

void Executor::executeTruncate(TruncateStmt& st) {
    Binder binder(s_.catalog, s_.database, *parameters_);
    const CatalogTable* table = binder.findTable(st.table);
    if (!table) throw msg::cannotFindObject(st.table.written(), false);
    if (table->system) throw systemCatalogWrite();
    const QString sqlName = table->sqlName;
    const qlonglong id = table->id;
    inStatementScope([&] {
        runSql(QStringLiteral("DELETE FROM ") + sqlName);
        storage::Statement& reset =
            s_.db->prepare(QStringLiteral("UPDATE kv_objects SET ident_current = NULL WHERE id = ?"));
        ResetGuard guard{reset};
        reset.bind(0, id);
        reset.step();
    });
}

}  // namespace embedded
