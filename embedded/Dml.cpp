// DML. Plans (SQLite text, prepared statement, bindings) are cached on the statement node
// and reused while the catalog version and the parameter types stay the same, so a loop of
// identical inserts or lookups neither reparses nor re-plans. Planning a statement (names,
// conversions, SQLite text) comes first; running it only binds values and steps.
#include "embedded/Executor.h"

#include "embedded/Collation.h"
#include "embedded/Errors.h"
#include "embedded/Parser.h"
#include "embedded/Values.h"

#include <cmath>
#include <optional>
#include <unordered_set>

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
    std::vector<bool> floats;  // per column: a float value, kept as it is
};

struct InsertPlan {
    CatalogTable table;
    std::shared_ptr<storage::Statement> insert;
    std::shared_ptr<storage::Statement> identity;   // null without an identity column
    std::vector<int> sourceOf;                      // per column: index into the row, or -1
    std::vector<std::vector<Binding>> rows;         // per row: one binding per value
    std::vector<std::vector<const Expr*>> complex;  // per row: expressions evaluated through SQLite
    std::shared_ptr<SelectPlan> query;              // INSERT ... SELECT: the rows' source
    std::vector<Binding> assign;                    // INSERT ... SELECT: per value, its conversion
};

struct UpdatePlan {
    CatalogTable table;
    std::shared_ptr<storage::Statement> stmt;
    std::vector<Binding> bindings;
    QList<int> keyBindings;  // per key column: the binding assigning it, or -1
    // A key update reads the new rows first (stmt is then that SELECT: the new values in SET
    // order, rowid, every column), deletes the old ones and inserts the new, so the key is
    // checked against the statement's end state, as the server does.
    bool movesKey = false;
    QList<int> setColumns;  // per SET item: the column it assigns
    std::shared_ptr<storage::Statement> remove;
    std::shared_ptr<storage::Statement> insert;
    // A key set only from values (no column of the row) moves every row it touches to the
    // same key: SQLite's row-by-row check then fails exactly when the end state does, so the
    // plain UPDATE runs, and only a refused one is run again the moving way for its message.
    std::shared_ptr<storage::Statement> inPlace;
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
    } else
        b = Binder::literalBinding(e);
    return b;
}

}  // namespace

void makeAssign(Binding& b, const CatalogColumn& c, const QString& table, bool update) {
    b.conversion = Binding::Assign;
    b.target = c.type;
    b.size = c.size;
    b.nullable = c.nullable;
    b.column = c.name;
    b.table = table;
    b.update = update;
}

template <typename Plan>
std::shared_ptr<Plan> Executor::cachedPlan(Statement& st) const {
    if (st.slot.plan && st.slot.version == s_.version && (st.slot.anySignature || st.slot.signature == signature_))
        return std::static_pointer_cast<Plan>(st.slot.plan);
    return nullptr;
}

template <typename Plan>
void Executor::storePlan(Statement& st, std::shared_ptr<Plan> plan) const {
    st.slot.plan = std::move(plan);
    st.slot.version = s_.version;
    st.slot.signature = signature_;
    st.slot.anySignature = false;
}

namespace {

std::shared_ptr<SelectPlan> makeSelectPlan(Binder& binder, const SelectStmt& st, storage::Database& db) {
    SelectShape shape = binder.select(st);
    auto plan = std::make_shared<SelectPlan>();
    plan->stmt = db.share(shape.sql);
    plan->bindings = std::move(binder.bindings);
    plan->columns = shape.columns;
    for (const ExprType& t : shape.types) plan->floats.push_back(t.isFloat);
    return plan;
}

// Steps a planned query to its end, or to `limit` rows when SET ROWCOUNT gives one, each row
// in the API form.
QList<QVector<QVariant>> readRows(SelectPlan& plan, const RunContext& ctx, qlonglong limit = 0) {
    storage::Statement& stmt = *plan.stmt;
    bindAll(stmt, plan.bindings, ctx);
    ResetGuard guard{stmt};
    QList<QVector<QVariant>> rows;
    const int n = int(plan.columns.size());
    while ((limit <= 0 || rows.size() < limit) && stmt.step()) {
        QVector<QVariant> row(n);
        for (int k = 0; k < n; ++k) {
            const QVariant v = stmt.column(k);
            const ColumnInfo& c = plan.columns.at(k);
            row[k] = plan.floats[k] && v.typeId() == QMetaType::Double && c.type != SqlType::Real
                         ? v
                         : values::fromStorage(v, c.type, values::decimalSize(c.precision, c.scale));
        }
        rows.append(std::move(row));
    }
    return rows;
}

}  // namespace

void Executor::planSelect(SelectStmt& st) {
    std::shared_ptr<SelectPlan> plan = cachedPlan<SelectPlan>(st);
    if (!plan) {
        Binder binder(s_.catalog, s_.database, *parameters_);
        plan = makeSelectPlan(binder, st, *s_.db);
        storePlan(st, plan);
    }
}

void Executor::describeSelect(SelectStmt& st, QList<ResultSet>& results) {
    planSelect(st);
    ResultSet rs;
    rs.columns = cachedPlan<SelectPlan>(st)->columns;
    s_.rowCount = 0;
    results.append(std::move(rs));
}

void Executor::executeSelect(SelectStmt& st, QList<ResultSet>& results) {
    planSelect(st);
    const std::shared_ptr<SelectPlan> plan = cachedPlan<SelectPlan>(st);
    ResultSet rs;
    rs.columns = plan->columns;
    rs.rows = readRows(*plan, context(), s_.rowLimit);
    s_.rowCount = rs.rows.size();
    results.append(std::move(rs));
}

// The identity's current value lives in kv_objects.ident_current; NULL until a first row (or
// after TRUNCATE), when the next row takes the seed.
void Executor::checkIdent(CheckIdentStmt& st, QList<ResultSet>& results) {
    Binder binder(s_.catalog, s_.database, *parameters_);
    const CatalogTable* t = binder.findTable(st.table);
    if (!t || t->system || t->view) throw msg::error(2501, {st.table.written()});
    if (t->identityColumn() < 0) throw msg::error(7997, {t->name});
    const CatalogColumn& c = t->columns.at(t->identityColumn());
    const QVariant current = storage::scalar(
        *s_.db, QStringLiteral("SELECT ident_current FROM kv_objects WHERE id = ?"), {qlonglong(t->id)});
    const QVariant highest = storage::scalar(
        *s_.db, QStringLiteral("SELECT %1(%2) FROM %3").arg(c.increment > 0 ? "max" : "min", c.sqlName, t->sqlName));
    auto text = [](const QVariant& v) { return v.isNull() ? QStringLiteral("NULL") : v.toString(); };
    auto store = [&](const QVariant& v) {
        storage::run(*s_.db, QStringLiteral("UPDATE kv_objects SET ident_current = ? WHERE id = ?"),
                     {v, qlonglong(t->id)});
    };
    QString report;
    if (st.mode == CheckIdentStmt::Reseed && st.value) {
        const QVariant value = evaluate(*st.value);
        bool ok = false;
        const qlonglong n = value.toString().trimmed().toLongLong(&ok);
        if (!ok) throw msg::error(245, {QStringLiteral("varchar"), value.toString(), QStringLiteral("bigint")});
        // Before a first row the next one takes the new value itself, after it the value plus the step.
        store(current.isNull() && highest.isNull() ? QVariant(n - c.increment) : QVariant(n));
        report = QStringLiteral("Checking identity information: current identity value '%1'.").arg(text(current));
    } else {
        report =
            QStringLiteral("Checking identity information: current identity value '%1', current column value '%2'.")
                .arg(text(current), text(highest));
        // Without a value it corrects a current value behind the column's, or sets it to it with RESEED.
        const bool behind =
            !highest.isNull() && (current.isNull() || c.increment * (highest.toLongLong() - current.toLongLong()) > 0);
        if ((st.mode == CheckIdentStmt::Check && behind) || (st.mode == CheckIdentStmt::Reseed && !highest.isNull()))
            store(highest);
    }
    if (st.quiet) return;
    for (const QString& line :
         {report, QStringLiteral("DBCC execution completed. If DBCC printed error messages, contact your system "
                                 "administrator.")}) {
        ServerMessage m = msg::make(0, 0, 1, line);
        m.afterResults = int(results.size());
        s_.messages.append(m);
    }
}

void Executor::selectInto(SelectStmt& st) {
    Binder binder(s_.catalog, s_.database, *parameters_);
    const SelectShape shape = binder.select(st);
    CreateTableStmt table;
    table.table = *st.into;
    // The server carries an identity over when it is read once, as itself, from one table,
    // neither grouped nor unioned.
    const CatalogColumn* identity = nullptr;
    const auto identities =
        std::count_if(shape.columns.cbegin(), shape.columns.cend(), [](const ColumnInfo& c) { return c.identity; });
    const bool aggregated =
        std::any_of(st.items.cbegin(), st.items.cend(), [](const SelectItem& i) { return hasAggregate(i.expr.get()); });
    if (st.from && st.groupBy.empty() && !st.having && st.unions.empty() && !aggregated && identities == 1)
        if (const CatalogTable* source = binder.findTable(*st.from);
            source && !source->view && source->identityColumn() >= 0)
            identity = &source->columns.at(source->identityColumn());
    const bool itemwise = std::none_of(st.items.cbegin(), st.items.cend(), [](const SelectItem& i) { return !i.expr; });
    for (int k = 0; k < shape.columns.size(); ++k) {
        const ColumnInfo& c = shape.columns.at(k);
        if (c.name.isEmpty()) throw msg::error(1038);
        ColumnDef def;
        def.name = c.name;
        def.type.type = c.type;
        def.type.size = Binder::catalogSize(c);
        // A constant other than NULL makes a column that holds no NULL, as the server decides.
        const Expr* e = itemwise && k < int(st.items.size()) ? st.items[k].expr.get() : nullptr;
        const bool constant = e && e->kind == Expr::Literal && e->value.isValid() && !e->value.isNull();
        def.nullability = c.nullable && !constant ? ColumnDef::Null : ColumnDef::NotNull;
        if (identity && c.identity) {
            def.identity = true;
            def.seed = identity->seed;
            def.increment = identity->increment;
        }
        table.columns.push_back(std::move(def));
    }
    InsertStmt insert;
    insert.table = *st.into;
    insert.copiesIdentity = identity != nullptr;
    // The insert reads the same query; the batch owns it for as long as this runs.
    insert.query = std::shared_ptr<SelectStmt>(&st, [](SelectStmt*) {});
    // One statement: a failed fill leaves no table behind.
    try {
        inStatementScope([&] {
            createTable(table);
            executeInsert(insert);
        });
    } catch (...) {
        reloadCatalog();
        throw;
    }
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

void Executor::planInsert(InsertStmt& st) {
    if (Statement* base = throughView(st)) return planInsert(static_cast<InsertStmt&>(*base));
    std::shared_ptr<InsertPlan> plan = cachedPlan<InsertPlan>(st);
    if (!plan) {
        Binder binder(s_.catalog, s_.database, *parameters_);
        const CatalogTable* table = binder.resolveTable(st.table);
        if (table->system) throw systemCatalogWrite();
        if (table->view) throw msg::notImplemented(QStringLiteral("görünüm üzerinden veri değiştirme"));
        plan = std::make_shared<InsertPlan>();
        plan->table = *table;
        const CatalogTable& t = plan->table;
        QList<int> targets;
        const bool explicitIdentity =
            st.copiesIdentity || (!s_.identityInsert.isEmpty() && s_.identityInsert == collation::foldKey(t.name));
        if (explicitIdentity && !st.copiesIdentity && t.identityColumn() >= 0) {
            if (st.columns.isEmpty() && !st.defaultValues) throw msg::error(8101, {t.name});
            bool listed = false;
            for (const QString& name : st.columns) listed = listed || t.findColumn(name) == t.identityColumn();
            if (!listed) throw msg::error(545, {t.name});
        }
        // A computed column is never a target: a list without names leaves it out.
        if (st.query && st.columns.isEmpty()) {
            for (int k = 0; k < t.columns.size(); ++k)
                if ((!t.columns.at(k).identity || st.copiesIdentity) && t.columns.at(k).computed.isEmpty())
                    targets.append(k);
        } else if (st.defaultValues) {
        } else if (st.columns.isEmpty()) {
            for (int k = 0; k < t.columns.size(); ++k)
                if (!t.columns.at(k).identity && t.columns.at(k).computed.isEmpty()) targets.append(k);
        } else {
            for (const QString& name : st.columns) {
                const int k = t.findColumn(name);
                if (k < 0) throw msg::invalidColumn(name, Abort::Batch);
                if (!t.columns.at(k).computed.isEmpty()) throw msg::error(271, {t.columns.at(k).name});
                if (t.columns.at(k).identity && !explicitIdentity) throw msg::error(544, {t.name});
                targets.append(k);
            }
        }
        if (st.query) {
            plan->query = makeSelectPlan(binder, *st.query, *s_.db);
            const int n = int(plan->query->columns.size());
            if (n != targets.size()) {
                if (st.columns.isEmpty()) throw msg::error(213);
                throw msg::error(n < targets.size() ? 120 : 121);
            }
            const QString tableName = qualifiedName(t.name);
            for (int k = 0; k < n; ++k) {
                Binding b;
                makeAssign(b, t.columns.at(targets.at(k)), tableName, false);
                plan->assign.push_back(b);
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
            if (!c.computed.isEmpty()) continue;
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
        // Values bound straight into columns are converted to the column's type when they run,
        // whatever their own type: a wide insert whose NULLs move from row to row keeps its plan.
        bool direct = !st.query;
        for (const auto& row : plan->complex)
            for (const Expr* e : row) direct = direct && !e;
        st.slot.anySignature = direct;
    }
}

void Executor::executeInsert(InsertStmt& st) {
    if (Statement* base = throughView(st)) return executeInsert(static_cast<InsertStmt&>(*base));
    planInsert(st);
    const std::shared_ptr<InsertPlan> plan = cachedPlan<InsertPlan>(st);

    const CatalogTable& t = plan->table;
    const RunContext ctx = context();
    // INSERT ... SELECT reads its rows first, so a query over the target sees none of them.
    std::vector<std::vector<Binding>> selected;
    if (plan->query) {
        for (const QVector<QVariant>& row : readRows(*plan->query, ctx, s_.rowLimit)) {
            std::vector<Binding> bindings = plan->assign;
            for (int k = 0; k < row.size(); ++k) {
                bindings[k].value = row[k];
                // A date or time goes over in its stored form, read with its own type: its text
                // is not what text into a datetime means under every DATEFORMAT. So does an exact
                // number, which converts as a number (money rounds into an integer), not as text.
                const ColumnInfo& from = plan->query->columns.at(k);
                if ((values::isDateTimeType(from.type) && from.type != SqlType::DateTime) ||
                    values::isExactDecimal(from.type)) {
                    const int size = values::decimalSize(from.precision, from.scale);
                    bindings[k].value = values::toStorage(row[k], from.type, size);
                    bindings[k].typed = true;
                    bindings[k].fromType = from.type;
                    bindings[k].fromSize = size;
                }
            }
            selected.push_back(std::move(bindings));
        }
    }
    const std::vector<std::vector<Binding>>& rows = plan->query ? selected : plan->rows;
    auto body = [&] {
        QVariant identity;
        for (size_t r = 0; r < rows.size(); ++r) {
            QVector<QVariant> values(t.columns.size());
            for (int k = 0; k < t.columns.size(); ++k) {
                const CatalogColumn& c = t.columns.at(k);
                const int source = plan->sourceOf[k];
                if (!c.computed.isEmpty()) continue;
                if (c.identity && source < 0) {
                    storage::Statement& id = *plan->identity;
                    ResetGuard guard{id};
                    id.bind(0, c.seed);
                    id.bind(1, c.increment);
                    id.bind(2, qlonglong(t.id));
                    if (id.step()) identity = values[k] = id.column(0);
                    const auto [lo, hi] = values::integerRange(c.type);
                    if (identity.isValid() && (identity.toLongLong() > hi || identity.toLongLong() < lo))
                        throw msg::error(8115, {values::typeName(c.type)}, 2);
                } else if (source >= 0) {
                    Binding b = rows[r][source];
                    if (const Expr* e = plan->query ? nullptr : plan->complex[r][source]) {
                        b.source = Binding::Constant;
                        ExprType type;
                        b.value = constantValue(*e, &type);
                        // A number keeps its stored form, read with its type (a decimal's scale); a
                        // date or time converts as a value, not through its text (datetime2's
                        // seven digits into a datetime column).
                        if (!type.null && values::isDateTimeType(type.type))
                            b.value = values::toStorage(b.value, type.type, type.size);
                        b.typed = !type.null && (values::isNumericType(type.type) || values::isDateTimeType(type.type));
                        if (b.typed) {
                            b.fromType = type.type;
                            b.fromSize = type.size;
                        }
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
                    values[k] = c.defaultFunction.isEmpty() ? c.defaultValue : functionDefault(c, qualifiedName(t.name));
                } else if (!c.nullable) {
                    throw msg::nullNotAllowed(c.name, qualifiedName(t.name), false);
                }
            }
            storage::Statement& ins = *plan->insert;
            ResetGuard guard{ins};
            for (int k = 0, mark = 0; k < values.size(); ++k)
                if (t.columns.at(k).computed.isEmpty()) ins.bind(mark++, values[k]);
            try {
                ins.step();
            } catch (const SqlError& e) {
                if (e.fault != StorageFault::UniqueViolation) throw;
                throw uniqueViolation(t, e, &values);
            }
        }
        if (identity.isValid()) s_.lastIdentity = identity;
        s_.rowCount = qlonglong(rows.size());
    };
    if (rows.size() > 1 || plan->identity)
        inStatementScope(body);
    else
        body();
}

namespace {

// What SQLite gives back for a value bound on its own, as storage::Statement binds and reads
// it; nothing for text with a surrogate, which SQLite's own translation may change.
std::optional<QVariant> boundAndRead(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QVariant();
    switch (v.typeId()) {
    case QMetaType::LongLong: return v;
    case QMetaType::Double: return std::isnan(v.toDouble()) ? QVariant() : v;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return b.isEmpty() ? QVariant(QByteArray(nullptr, 0)) : v;
    }
    default: {
        const QString text = v.toString();
        if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); })) return std::nullopt;
        return text;
    }
    }
}

}  // namespace

QVariant Executor::constantValue(const Expr& e, ExprType* type) {
    Binder binder(s_.catalog, s_.database, *parameters_);
    const Fragment f = binder.bind(e, TableScope{});
    if (type) *type = f.type;
    const auto fromColumn = [&](const QVariant& column) {
        if (type && !f.type.null && values::isNumericType(f.type.type)) return column;
        return values::fromStorage(column, f.type.null ? SqlType::VarChar : f.type.type, f.type.size);
    };
    // A value that is one bound value (a parameter, a variable, a literal) needs no SQLite
    // statement: RPC calls and procedure arguments are made of these.
    if (f.binding >= 0 && f.sql == Binder::mark(f.binding)) {
        const std::optional<QVariant> read = boundAndRead(evaluateBinding(binder.bindings[size_t(f.binding)], context()));
        if (read) return fromColumn(*read);
    }
    storage::Statement& stmt = s_.db->prepare(QStringLiteral("SELECT ") + f.sql);
    bindAll(stmt, binder.bindings, context());
    ResetGuard guard{stmt};
    if (!stmt.step()) return QVariant();
    return fromColumn(stmt.column(0));
}

namespace {

// The table an UPDATE or DELETE writes, and the names its expressions see. With a FROM
// clause the target is the source exposed under the target's name (an alias or the table's
// own name), or else one more source; the statement then finds its rows by rowid.
struct Target {
    const CatalogTable* table = nullptr;
    TableScope scope;
    QString from;   // the FROM clause in SQLite text, empty without one
    QString alias;  // the target's alias inside `from`
};

Target writeTarget(Binder& binder, const ObjectName& name, const std::vector<TableRefPtr>& sources) {
    Target t;
    if (sources.empty()) {
        t.table = binder.resolveTable(name);
        if (t.table->view) throw msg::notImplemented(QStringLiteral("görünüm üzerinden veri değiştirme"));
        if (t.table->system) throw msg::error(259);
        t.scope.table = t.table;
        t.scope.sqlAlias = t.table->sqlName;
        return t;
    }
    t.from = binder.from(sources, t.scope);
    const TableScope* found = nullptr;
    if (name.parts.size() == 1) {
        std::vector<const TableScope*> all{&t.scope};
        for (const TableScope& j : t.scope.joined) all.push_back(&j);
        for (const TableScope* src : all) {
            const QString exposed = src->alias.isEmpty() ? src->table->name : src->alias;
            if (collation::foldKey(exposed) == collation::foldKey(name.name())) found = src;
        }
    }
    if (!found) {
        t.from += QStringLiteral(", ") + binder.namedSource(name, QString(), t.scope);
        found = t.scope.joined.empty() ? &t.scope : &t.scope.joined.back();
    }
    if (found->table->system) throw msg::error(259);
    // A view or a derived table is a copy here, not a table to write.
    const CatalogTable* base = binder.findTable(ObjectName{{found->table->name}});
    if (!base || base->view || base->system || base->sqlName.isEmpty() || found->table->sqlName != base->sqlName)
        throw msg::notImplemented(QStringLiteral("görünüm ya da alt sorgu üzerinden veri değiştirme"));
    t.table = base;
    t.alias = found->sqlAlias;
    return t;
}

// Under SET ROWCOUNT n a write touches only the first n rows it finds: the condition keeps
// those rows of `owner` that the statement's own FROM and WHERE select, up to n.
QString withRowLimit(const QString& where, const QString& owner, const QString& from, qlonglong limit) {
    if (limit <= 0) return where;
    const QString first = QStringLiteral("%1.rowid IN (SELECT DISTINCT %1.rowid FROM %2%3 LIMIT %4)")
                              .arg(owner, from, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where)
                              .arg(limit);
    return where.isEmpty() ? first : QStringLiteral("(%1) AND %2").arg(where, first);
}

}  // namespace

void Executor::planUpdate(UpdateStmt& st) {
    if (Statement* base = throughView(st)) return planUpdate(static_cast<UpdateStmt&>(*base));
    std::shared_ptr<UpdatePlan> plan = cachedPlan<UpdatePlan>(st);
    if (!plan) {
        Binder binder(s_.catalog, s_.database, *parameters_);
        Target target = writeTarget(binder, st.table, st.sources);
        plan = std::make_shared<UpdatePlan>();
        plan->table = *target.table;
        const CatalogTable& t = plan->table;
        const TableScope& scope = target.scope;
        const QString tableName = qualifiedName(t.name);
        QStringList sets, fromValues;
        QStringList values;  // per set column, as a key-moving update reads it
        bool keyFromRow = false;
        for (int k = 0; k < t.keyColumns.size(); ++k) plan->keyBindings.append(-1);
        for (const auto& [name, e] : st.sets) {
            const int k = t.findColumn(name);
            if (k < 0) throw msg::invalidColumn(name, Abort::Batch);
            const CatalogColumn& c = t.columns.at(k);
            if (c.identity) throw msg::error(8102, {c.name});
            if (!c.computed.isEmpty()) throw msg::error(271, {c.name});
            if (isDirectValue(*e)) {
                Binding b = directBinding(*e);
                makeAssign(b, c, tableName, true);
                binder.bindings.push_back(b);
                const int keyPos = t.keyColumns.indexOf(k);
                if (keyPos >= 0) plan->keyBindings[keyPos] = int(binder.bindings.size()) - 1;
                sets.append(c.sqlName + QStringLiteral(" = ") + Binder::mark(int(binder.bindings.size()) - 1));
                values.append(Binder::mark(int(binder.bindings.size()) - 1));
            } else {
                Fragment f = binder.bind(*e, scope);
                // A number is converted with its own type, so a decimal's scale is read right.
                int typeCode = int(c.type);
                if (!f.type.null && (values::isNumericType(f.type.type) || values::isDateTimeType(f.type.type))) {
                    if (f.type.type != c.type || f.type.size != c.size) binder.convertSide(f, c.type, c.size);
                    typeCode = -1;
                }
                // With a FROM clause the values are computed in a query of their own, which
                // also finds the target rows by rowid (SQLite's UPDATE ... FROM hides it).
                QString value = f.sql;
                if (!target.from.isEmpty()) {
                    fromValues.append(QStringLiteral("%1 AS e%2").arg(f.sql).arg(fromValues.size() + 1));
                    value = QStringLiteral("kv_from.e%1").arg(fromValues.size());
                }
                Binding nameBinding;
                nameBinding.value = c.name;
                const int columnMark = binder.addBinding(nameBinding);
                nameBinding.value = tableName;
                const int tableMark = binder.addBinding(nameBinding);
                const QString conversion = QStringLiteral("kv_conv(%1, %2, %3, %4, %5, %6, 1)");
                sets.append(c.sqlName + QStringLiteral(" = ") +
                            conversion.arg(value)
                                .arg(typeCode)
                                .arg(c.size)
                                .arg(c.nullable ? 1 : 0)
                                .arg(Binder::mark(columnMark), Binder::mark(tableMark)));
                values.append(conversion.arg(f.sql)
                                  .arg(typeCode)
                                  .arg(c.size)
                                  .arg(c.nullable ? 1 : 0)
                                  .arg(Binder::mark(columnMark), Binder::mark(tableMark)));
            }
            plan->setColumns.append(k);
            if (t.keyColumns.contains(k)) {
                plan->movesKey = true;
                if (!isDirectValue(*e)) keyFromRow = true;
            }
        }
        // A key other tables reference is updated in place: moving its rows out and back would
        // look to those references like a delete.
        if (plan->movesKey && referencedByForeignKey(t.id)) plan->movesKey = false;
        QString sql = QStringLiteral("UPDATE %1 SET %2").arg(t.sqlName, sets.join(QStringLiteral(", ")));
        const QString where = withRowLimit(st.where ? binder.condition(*st.where, scope) : QString(),
                                           target.from.isEmpty() ? t.sqlName : target.alias,
                                           target.from.isEmpty() ? t.sqlName : target.from, s_.rowLimit);
        if (plan->movesKey) {
            if (!keyFromRow && target.from.isEmpty())
                plan->inPlace = s_.db->share(where.isEmpty() ? sql : sql + QStringLiteral(" WHERE ") + where);
            // Keys are checked once the whole statement has moved them: the rows are read with
            // their new values, deleted, then inserted again.
            const QString owner = target.from.isEmpty() ? t.sqlName : target.alias;
            QStringList names, read, marks{QStringLiteral("?")};
            for (const CatalogColumn& c : t.columns) {
                read.append(owner + u'.' + c.sqlName);
                if (!c.computed.isEmpty()) continue;  // SQLite works it out again
                names.append(c.sqlName);
                marks.append(QStringLiteral("?"));
            }
            sql = QStringLiteral("SELECT %1, %2.rowid, %3 FROM %4")
                      .arg(values.join(QStringLiteral(", ")), owner, read.join(QStringLiteral(", ")),
                           target.from.isEmpty() ? t.sqlName : target.from);
            if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
            plan->remove = s_.db->share(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(t.sqlName));
            plan->insert = s_.db->share(QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (%3)")
                                            .arg(t.sqlName, names.join(u','), marks.join(u',')));
        } else if (!target.from.isEmpty()) {
            fromValues.prepend(target.alias + QStringLiteral(".rowid AS kv_rid"));
            sql += QStringLiteral(" FROM (SELECT %1 FROM %2%3) AS kv_from WHERE %4.rowid = kv_from.kv_rid")
                       .arg(fromValues.join(QStringLiteral(", ")), target.from,
                            where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where, t.sqlName);
        } else if (!where.isEmpty()) {
            sql += QStringLiteral(" WHERE ") + where;
        }
        plan->stmt = s_.db->share(sql);
        plan->bindings = std::move(binder.bindings);
        storePlan(st, plan);
    }
}

void Executor::executeUpdate(UpdateStmt& st) {
    if (Statement* base = throughView(st)) return executeUpdate(static_cast<UpdateStmt&>(*base));
    planUpdate(st);
    const std::shared_ptr<UpdatePlan> plan = cachedPlan<UpdatePlan>(st);
    const RunContext ctx = context();
    std::vector<QVariant> bound;
    bound.reserve(plan->bindings.size());
    for (const Binding& b : plan->bindings) bound.push_back(evaluateBinding(b, ctx));
    storage::Statement& stmt = *plan->stmt;
    if (plan->inPlace) {
        storage::Statement& update = *plan->inPlace;
        ResetGuard guard{update};
        for (int k = 0; k < int(bound.size()); ++k) update.bind(k, bound[k]);
        try {
            update.step();
            s_.rowCount = s_.db->changes();
            return;
        } catch (const SqlError& e) {
            if (e.fault != StorageFault::UniqueViolation) throw;
        }
    }
    if (plan->movesKey) {
        const CatalogTable& t = plan->table;
        const int sets = int(plan->setColumns.size());
        const int width = int(t.columns.size());
        std::vector<std::pair<QVariant, QVector<QVariant>>> rows;
        inStatementScope([&] {
            {
                storage::Statement& read = *plan->stmt;
                ResetGuard guard{read};
                for (int k = 0; k < int(bound.size()); ++k) read.bind(k, bound[k]);
                // A FROM that matches a row several times still updates it once, with the
                // first match, as the server does.
                std::unordered_set<qlonglong> seen;
                while (read.step()) {
                    if (!seen.insert(read.column(sets).toLongLong()).second) continue;
                    QVector<QVariant> row(width);
                    for (int k = 0; k < width; ++k) row[k] = read.column(sets + 1 + k);
                    for (int k = 0; k < sets; ++k) row[plan->setColumns.at(k)] = read.column(k);
                    rows.emplace_back(read.column(sets), std::move(row));
                }
            }
            for (const auto& [rowid, row] : rows) {
                storage::Statement& remove = *plan->remove;
                ResetGuard guard{remove};
                remove.bind(0, rowid);
                remove.step();
            }
            for (const auto& [rowid, row] : rows) {
                storage::Statement& insert = *plan->insert;
                ResetGuard guard{insert};
                insert.bind(0, rowid);
                for (int k = 0, mark = 1; k < width; ++k)
                    if (t.columns.at(k).computed.isEmpty()) insert.bind(mark++, row[k]);
                try {
                    insert.step();
                } catch (const SqlError& e) {
                    if (e.fault != StorageFault::UniqueViolation) throw;
                    throw uniqueViolation(t, e, &row);
                }
            }
        });
        s_.rowCount = qlonglong(rows.size());
        return;
    }
    ResetGuard guard{stmt};
    for (int k = 0; k < int(bound.size()); ++k) stmt.bind(k, bound[k]);
    try {
        stmt.step();
    } catch (const SqlError& e) {
        if (e.fault != StorageFault::UniqueViolation) throw;
        QStringList key;
        bool known = true;
        const CatalogTable& t = plan->table;
        for (int k = 0; k < plan->keyBindings.size(); ++k) {
            const int b = plan->keyBindings.at(k);
            const CatalogColumn& c = t.columns.at(t.keyColumns.at(k));
            if (b < 0)
                known = false;
            else
                key.append(values::displayValue(bound[b], c.type, c.size));
        }
        if (!t.constraints.isEmpty()) throw uniqueViolation(t, e, nullptr);
        throw msg::duplicateKey(t.keyName, QStringLiteral("dbo.") + t.name,
                                known ? key.join(QStringLiteral(", ")) : QString());
    }
    s_.rowCount = s_.db->changes();
}

void Executor::planDelete(DeleteStmt& st) {
    if (Statement* base = throughView(st)) return planDelete(static_cast<DeleteStmt&>(*base));
    std::shared_ptr<SimplePlan> plan = cachedPlan<SimplePlan>(st);
    if (!plan) {
        Binder binder(s_.catalog, s_.database, *parameters_);
        const Target target = writeTarget(binder, st.table, st.sources);
        QString sql = QStringLiteral("DELETE FROM ") + target.table->sqlName;
        const QString where = withRowLimit(st.where ? binder.condition(*st.where, target.scope) : QString(),
                                           target.from.isEmpty() ? target.table->sqlName : target.alias,
                                           target.from.isEmpty() ? target.table->sqlName : target.from, s_.rowLimit);
        if (!target.from.isEmpty())
            sql += QStringLiteral(" WHERE rowid IN (SELECT %1.rowid FROM %2%3)")
                       .arg(target.alias, target.from, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
        else if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where;
        plan = std::make_shared<SimplePlan>();
        plan->stmt = s_.db->share(sql);
        plan->bindings = std::move(binder.bindings);
        storePlan(st, plan);
    }
}

void Executor::executeDelete(DeleteStmt& st) {
    if (Statement* base = throughView(st)) return executeDelete(static_cast<DeleteStmt&>(*base));
    planDelete(st);
    const std::shared_ptr<SimplePlan> plan = cachedPlan<SimplePlan>(st);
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
    if (table->view) throw msg::cannotFindObject(st.table.written(), false);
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

namespace embedded {

void Executor::plan(Statement& st) {
    switch (st.kind) {
    case Statement::Select: planSelect(static_cast<SelectStmt&>(st)); return;
    case Statement::Insert: planInsert(static_cast<InsertStmt&>(st)); return;
    case Statement::Update: planUpdate(static_cast<UpdateStmt&>(st)); return;
    case Statement::Delete: planDelete(static_cast<DeleteStmt&>(st)); return;
    default: return;
    }
}

}  // namespace embedded
