// UNIQUE, FOREIGN KEY and CHECK constraints and indexes. A unique constraint or index is a
// unique SQLite index "k<id>"; a foreign key or a check is a set of SQLite triggers "x<id>_..."
// that raise the server's 547 text, so every writer of the file (plans, ALTER COLUMN's
// conversion, a later session) is held to them. NOCHECK drops the triggers and keeps the
// definition; CHECK CONSTRAINT makes them again.
#include "embedded/Executor.h"

#include "embedded/Collation.h"
#include "embedded/Errors.h"
#include "embedded/Parser.h"
#include "embedded/Values.h"

#include <QSysInfo>
#include <QUuid>
#include <QRandomGenerator>

namespace embedded {
namespace {

QString hexTail(int digits) {
    QString out;
    for (int k = 0; k < digits; ++k) out += QString::number(QRandomGenerator::global()->bounded(16), 16).toUpper();
    return out;
}

QString joinColids(const QList<int>& ids) {
    QStringList parts;
    for (int id : ids) parts.append(QString::number(id));
    return parts.join(u',');
}

QList<int> splitColids(const QString& text) {
    QList<int> ids;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) ids.append(part.toInt());
    return ids;
}

// The colids of a key's or an index's columns, named as written; 1911 for a name the table lacks.
QList<int> colidsOf(const CatalogTable& t, const QStringList& names) {
    QList<int> colids;
    for (const QString& name : names) {
        const int k = t.findColumn(name);
        if (k < 0) throw msg::error(1911, {name});
        colids.append(t.columns.at(k).colid);
    }
    return colids;
}

const CatalogColumn* byColid(const CatalogTable& t, int colid) {
    for (const CatalogColumn& c : t.columns)
        if (c.colid == colid) return &c;
    return nullptr;
}

QString sqlLiteral(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int: return QString::number(v.toLongLong());
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QByteArray: return QStringLiteral("X'%1'").arg(QString::fromLatin1(v.toByteArray().toHex()));
    default: return u'\'' + v.toString().replace(u'\'', QStringLiteral("''")) + u'\'';
    }
}

QString raiseText(const QString& text) {
    QString marked = QStringLiteral("kv547|") + text;
    return u'\'' + marked.replace(u'\'', QStringLiteral("''")) + u'\'';
}

QString conflictText(const QString& statement, const QString& kind, const QString& name, const QString& database,
                     const QString& table, const QString& column) {
    QString text = QStringLiteral(
                       "The %1 statement conflicted with the %2 constraint \"%3\". The conflict occurred in "
                       "database \"%4\", table \"dbo.%5\"")
                       .arg(statement, kind, name, database, table);
    if (!column.isEmpty()) text += QStringLiteral(", column '%1'").arg(column);
    return text + u'.';
}

// The one column a check refers to, or empty when it refers to none or several.
void collectColumns(const Expr* e, QSet<QString>& names) {
    if (!e) return;
    if (e->kind == Expr::Column) names.insert(collation::foldKey(e->name.last()));
    for (const ExprPtr& a : e->args) collectColumns(a.get(), names);
}

// A constant of a filter as the server writes it back: numbers in parentheses.
QString filterConstant(const Expr& e) {
    if (e.kind == Expr::Unary && e.op == u"-" && e.args.size() == 1 && e.args[0]->kind == Expr::Literal &&
        e.args[0]->value.typeId() != QMetaType::QString)
        return QStringLiteral("(-%1)").arg(e.args[0]->value.toString());
    if (e.kind != Expr::Literal || e.value.isNull()) return QString();
    if (e.value.typeId() == QMetaType::QString && !e.exact)
        return (e.national ? QStringLiteral("N'") : QStringLiteral("'")) +
               e.value.toString().replace(u'\'', QStringLiteral("''")) + u'\'';
    return u'(' + e.value.toString() + u')';
}

// The server's text of a filtered index's condition; empty for what its grammar lacks (a
// column compared with a constant, IS [NOT] NULL, IN a list of constants, joined by AND).
QString filterText(const Expr& e, const CatalogTable& t) {
    const auto column = [&](const Expr& c) -> QString {
        if (c.kind != Expr::Column || c.name.size() != 1) return QString();
        const int k = t.findColumn(c.name.first());
        if (k < 0) throw msg::error(207, {c.name.first()});
        return u'[' + t.columns.at(k).name + u']';
    };
    if (e.kind == Expr::Logical && e.op == u"AND") {
        QString a = filterText(*e.args[0], t), b = filterText(*e.args[1], t);
        if (a.isEmpty() || b.isEmpty()) return QString();
        // An IN list of several values is a disjunction of its own.
        for (QString* side : {&a, &b})
            if (side->contains(QLatin1String(" OR "))) *side = u'(' + *side + u')';
        return a + QStringLiteral(" AND ") + b;
    }
    if (e.kind == Expr::IsNull) {
        const QString c = column(*e.args[0]);
        if (c.isEmpty()) return QString();
        return c + (e.negated || e.op == u"NOT" ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
    }
    if (e.kind == Expr::Compare) {
        const QString c = column(*e.args[0]), value = filterConstant(*e.args[1]);
        if (c.isEmpty() || value.isEmpty()) return QString();
        return c + (e.op == u"!=" ? QStringLiteral("<>") : e.op) + value;
    }
    if (e.kind == Expr::In && !e.negated && !e.subquery) {
        const QString c = column(*e.args[0]);
        if (c.isEmpty()) return QString();
        QStringList terms;
        for (size_t k = 1; k < e.args.size(); ++k) {
            const QString value = filterConstant(*e.args[k]);
            if (value.isEmpty()) return QString();
            terms.append(c + u'=' + value);
        }
        return terms.join(QStringLiteral(" OR "));
    }
    return QString();
}

}  // namespace

namespace catalog {

void ensureConstraintTable(storage::Database& db) {
    db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS kv_constraints(id INTEGER PRIMARY KEY, table_id INTEGER NOT NULL, "
        "kind TEXT NOT NULL, name TEXT NOT NULL COLLATE kv_tr, columns TEXT, is_unique INTEGER, clustered INTEGER, "
        "disabled INTEGER, ref_table INTEGER, ref_columns TEXT, definition TEXT);"
        "CREATE INDEX IF NOT EXISTS kv_constraints_table ON kv_constraints(table_id);"
        "CREATE INDEX IF NOT EXISTS kv_constraints_ref ON kv_constraints(ref_table);"));
}

void readConstraints(storage::Database& db, int id, QHash<int, CatalogTable>& tables) {
    if (storage::scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'kv_constraints'"))
            .toLongLong() == 0)
        return;
    storage::Statement& s = db.prepare(
        QStringLiteral("SELECT id, table_id, kind, name, columns, is_unique, clustered, disabled, ref_table, "
                       "ref_columns, definition FROM kv_constraints") +
        (id ? QStringLiteral(" WHERE table_id = ?1") : QString()) + QStringLiteral(" ORDER BY id"));
    if (id) s.bind(0, qlonglong(id));
    storage::ResetGuard guard{s};
    while (s.step()) {
        const int table = int(s.column(1).toLongLong());
        if (!tables.contains(table)) continue;
        CatalogConstraint c;
        c.id = int(s.column(0).toLongLong());
        c.kind = s.column(2).toString();
        c.name = s.column(3).toString();
        c.columns = splitColids(s.column(4).toString());
        c.unique = s.column(5).toLongLong() != 0;
        c.clustered = s.column(6).toLongLong() != 0;
        c.disabled = s.column(7).toLongLong() != 0;
        c.refTable = int(s.column(8).toLongLong());
        c.refColumns = splitColids(s.column(9).toString());
        c.definition = s.column(10).toString();
        // A computed column's expression lives here, on the column it computes.
        if (c.kind == u"CC") {
            for (CatalogColumn& col : tables[table].columns)
                if (!c.columns.isEmpty() && col.colid == c.columns.first()) {
                    col.computed = c.definition;
                    col.persisted = c.clustered;
                }
        }
        tables[table].constraints.append(c);
    }
}

void writeConstraint(storage::Database& db, int tableId, const CatalogConstraint& c) {
    storage::run(
        db,
        QStringLiteral("INSERT OR REPLACE INTO kv_constraints(id, table_id, kind, name, columns, is_unique, "
                       "clustered, disabled, ref_table, ref_columns, definition) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
        {qlonglong(c.id), qlonglong(tableId), c.kind, c.name, joinColids(c.columns), qlonglong(c.unique),
         qlonglong(c.clustered), qlonglong(c.disabled), qlonglong(c.refTable), joinColids(c.refColumns), c.definition});
}

void deleteConstraint(storage::Database& db, int id) {
    storage::run(db, QStringLiteral("DELETE FROM kv_constraints WHERE id = ?"), {qlonglong(id)});
}

}  // namespace catalog

// Each value sorts after the one before it, as the engine sorts uniqueidentifier (as text),
// also across restarts: the first twelve digits count from the clock.
QString sequentialGuid() {
    static quint64 last = 0;
    last = std::max(last + 1, quint64(QDateTime::currentMSecsSinceEpoch()) * 100);
    const QString random = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString head = QStringLiteral("%1").arg(last & 0xFFFFFFFFFFFFull, 12, 16, QLatin1Char('0')).toUpper();
    return head.left(8) + u'-' + head.mid(8) + random.mid(13);
}

void Executor::refuseInConstraint(const Expr& e, bool inDefault) {
    if (e.subquery || e.kind == Expr::Subquery || e.kind == Expr::Exists) throw msg::error(1046);
    if (e.kind == Expr::Function && e.name.size() == 1 && collation::asciiEquals(e.name.first(), "NEWSEQUENTIALID"))
        throw msg::error(302);
    if (inDefault && e.kind == Expr::Column) {
        // The niladic functions the parser reads as names count as the functions they are.
        for (const char* niladic : {"CURRENT_TIMESTAMP", "CURRENT_USER", "SESSION_USER", "SYSTEM_USER", "USER"})
            if (e.name.size() == 1 && collation::asciiEquals(e.name.first(), niladic))
                throw msg::notImplemented(QStringLiteral("DEFAULT ifadesi içinde %1").arg(e.name.first().toUpper()));
        throw msg::error(128, {e.name.last()});
    }
    for (const ExprPtr& a : e.args)
        if (a) refuseInConstraint(*a, inDefault);
}

QVariant Executor::functionDefault(const CatalogColumn& c, const QString& table) {
    const QString& f = c.defaultFunction;
    QVariant v;
    if (f.startsWith(u'=')) {
        // Converted into the column as an INSERT converts a value it was given.
        const ExprPtr e = parseDefault(f.mid(1));
        ExprType type;
        Binding b;
        b.value = constantValue(*e, &type);
        if (!type.null && values::isDateTimeType(type.type)) b.value = values::toStorage(b.value, type.type, type.size);
        b.typed = !type.null && (values::isNumericType(type.type) || values::isDateTimeType(type.type));
        if (b.typed) {
            b.fromType = type.type;
            b.fromSize = type.size;
        }
        makeAssign(b, c, table, false);
        return evaluateBinding(b, context());
    }
    if (f == u"newsequentialid")
        v = sequentialGuid();
    else if (f == u"getdate")
        v = QDateTime::currentDateTime();
    else if (f == u"getutcdate")
        v = QDateTime::currentDateTimeUtc();
    else if (f == u"user")
        v = QStringLiteral("dbo");
    else if (f == u"login")
        v = s_.client.login;
    else if (f == u"host_name")
        v = s_.client.host;
    else if (f == u"app_name")
        v = s_.client.program;
    else if (f == u"db_name")
        v = s_.database;
    else if (f == u"newid")
        v = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return values::toStorage(v, c.type, c.size);
}

// Triggers raise the server's text; the database's name is the one it has when the constraint is made.
void Executor::createTriggers(const CatalogConstraint& c, const CatalogTable& table, const CatalogTable* parent) {
    const QString id = QString::number(c.id);
    auto trigger = [&](const QString& suffix, const QString& event, const CatalogTable& on, const QString& when,
                       const QString& text) {
        s_.db->exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW WHEN %4 BEGIN SELECT RAISE(ABORT, "
                                   "%5); END")
                        .arg(storage::quote(QStringLiteral("x%1_%2").arg(id, suffix)), event, on.sqlName, when,
                             raiseText(text)));
    };
    if (c.kind == u"C") {
        // The check is bound again with every column read from the row being written.
        for (const QString& row : {QStringLiteral("INSERT"), QStringLiteral("UPDATE")}) {
            CatalogTable view = table;
            for (CatalogColumn& col : view.columns) col.sqlName = QStringLiteral("NEW.") + col.sqlName;
            const auto parsed = parseCheck(c.definition);
            const QString sql =
                inlineCondition(*parsed, view, QStringLiteral("sabit olmayan değer içeren CHECK kısıtı (%1)").arg(c.name));
            QSet<QString> names;
            collectColumns(parsed.get(), names);
            QString column;
            if (names.size() == 1) {
                const int k = table.findColumn(*names.begin());
                if (k >= 0) column = table.columns.at(k).name;
            }
            // An update is held only to the checks that read a column it sets, as on the server;
            // so a column added WITH VALUES does not test the rows against the table's checks.
            QStringList read;
            QSet<QString> written = names;
            // A computed column changes with the columns it reads.
            for (const QString& name : std::as_const(names))
                if (const int k = table.findColumn(name); k >= 0 && !table.columns.at(k).computed.isEmpty())
                    collectColumns(parseDefault(table.columns.at(k).computed).get(), written);
            for (const QString& name : std::as_const(written))
                if (const int k = table.findColumn(name); k >= 0) read.append(table.columns.at(k).sqlName);
            read.sort();
            const QString event = row == u"UPDATE" && !read.isEmpty() ? QStringLiteral("UPDATE OF ") + read.join(u',') : row;
            trigger(row == u"INSERT" ? QStringLiteral("i") : QStringLiteral("u"), event, table,
                    QStringLiteral("NOT (%1)").arg(sql),
                    conflictText(row, QStringLiteral("CHECK"), c.name, s_.database, table.name, column));
        }
        return;
    }
    if (c.kind != u"F" || !parent) return;
    QStringList childNotNull, match, childCols, parentCols, changed, refMatch;
    for (int k = 0; k < c.columns.size(); ++k) {
        const CatalogColumn* child = byColid(table, c.columns.at(k));
        const CatalogColumn* key = byColid(*parent, c.refColumns.at(k));
        childNotNull.append(QStringLiteral("NEW.%1 IS NOT NULL").arg(child->sqlName));
        match.append(QStringLiteral("%1.%2 = NEW.%3").arg(parent->sqlName, key->sqlName, child->sqlName));
        refMatch.append(QStringLiteral("%1.%2 = OLD.%3").arg(table.sqlName, child->sqlName, key->sqlName));
        changed.append(QStringLiteral("OLD.%1 IS NOT NEW.%1 COLLATE kv_tr").arg(key->sqlName));
        childCols.append(child->sqlName);
        parentCols.append(key->sqlName);
    }
    const QString missing =
        QStringLiteral("%1 AND NOT EXISTS (SELECT 1 FROM %2 WHERE %3)")
            .arg(childNotNull.join(QStringLiteral(" AND ")), parent->sqlName, match.join(QStringLiteral(" AND ")));
    const QString parentColumn = c.refColumns.size() == 1 ? byColid(*parent, c.refColumns.first())->name : QString();
    const QString childColumn = c.columns.size() == 1 ? byColid(table, c.columns.first())->name : QString();
    trigger(QStringLiteral("i"), QStringLiteral("INSERT"), table, missing,
            conflictText(QStringLiteral("INSERT"), QStringLiteral("FOREIGN KEY"), c.name, s_.database, parent->name,
                         parentColumn));
    trigger(QStringLiteral("u"), QStringLiteral("UPDATE OF ") + childCols.join(u','), table, missing,
            conflictText(QStringLiteral("UPDATE"), QStringLiteral("FOREIGN KEY"), c.name, s_.database, parent->name,
                         parentColumn));
    const QString referenced =
        QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2)").arg(table.sqlName, refMatch.join(QStringLiteral(" AND ")));
    const QStringList actions = c.definition.split(u',');
    const int onDelete = actions.value(0).toInt(), onUpdate = actions.value(1).toInt();
    // CASCADE, SET NULL and SET DEFAULT act on the referencing rows once the parent's row has
    // gone or changed, so that their own checks find the parent as the statement leaves it.
    const auto act = [&](const QString& suffix, const QString& event, const QString& when, int action,
                         const QString& replacement) {
        QStringList sets;
        for (int k = 0; k < childCols.size(); ++k) {
            const CatalogColumn* child = byColid(table, c.columns.at(k));
            const CatalogColumn* key = byColid(*parent, c.refColumns.at(k));
            QString value = QStringLiteral("NULL");
            if (action == 1) value = replacement + u'.' + key->sqlName;
            if (action == 3 && child->hasDefault) value = sqlLiteral(child->defaultValue);
            sets.append(child->sqlName + QStringLiteral(" = ") + value);
        }
        const QString body = action == 1 && replacement.isEmpty()
                                 ? QStringLiteral("DELETE FROM %1 WHERE %2").arg(table.sqlName, refMatch.join(QStringLiteral(" AND ")))
                                 : QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                       .arg(table.sqlName, sets.join(QStringLiteral(", ")), refMatch.join(QStringLiteral(" AND ")));
        s_.db->exec(QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 FOR EACH ROW%4 BEGIN %5; END")
                        .arg(storage::quote(QStringLiteral("x%1_%2").arg(id, suffix)), event, parent->sqlName,
                             when.isEmpty() ? QString() : QStringLiteral(" WHEN ") + when, body));
    };
    if (onDelete == 0)
        trigger(QStringLiteral("d"), QStringLiteral("DELETE"), *parent, referenced,
                conflictText(QStringLiteral("DELETE"), QStringLiteral("REFERENCE"), c.name, s_.database, table.name,
                             childColumn));
    else
        act(QStringLiteral("d"), QStringLiteral("DELETE"), QString(), onDelete, QString());
    if (onUpdate == 0)
        trigger(QStringLiteral("p"), QStringLiteral("UPDATE OF ") + parentCols.join(u','), *parent,
                QStringLiteral("(%1) AND %2").arg(changed.join(QStringLiteral(" OR ")), referenced),
                conflictText(QStringLiteral("UPDATE"), QStringLiteral("REFERENCE"), c.name, s_.database, table.name,
                             childColumn));
    else
        act(QStringLiteral("p"), QStringLiteral("UPDATE OF ") + parentCols.join(u','), changed.join(QStringLiteral(" OR ")),
            onUpdate, QStringLiteral("NEW"));
}

void Executor::dropTriggers(int id) {
    for (const char* suffix : {"i", "u", "d", "p"})
        s_.db->exec(QStringLiteral("DROP TRIGGER IF EXISTS %1")
                        .arg(storage::quote(QStringLiteral("x%1_%2").arg(id).arg(QLatin1String(suffix)))));
}

ExprPtr Executor::parseCheck(const QString& definition) {
    std::unique_ptr<Batch> b = parseBatch(QStringLiteral("IF ") + definition + QStringLiteral(" PRINT 1"));
    auto& ifs = static_cast<IfStmt&>(*b->statements.front());
    return std::move(ifs.condition);
}

ExprPtr Executor::parseDefault(const QString& definition) {
    std::unique_ptr<Batch> b = parseBatch(QStringLiteral("PRINT ") + definition);
    return std::move(static_cast<PrintStmt&>(*b->statements.front()).value);
}

QString Executor::constraintName(const ConstraintDef& def, const CatalogTable& table) {
    if (!def.name.isEmpty()) return def.name;
    const QString column = def.columns.isEmpty() ? QString() : def.columns.first();
    switch (def.kind) {
    case ConstraintDef::Unique: return QStringLiteral("UQ__%1__%2").arg(table.name.left(8), hexTail(16));
    case ConstraintDef::ForeignKey:
        return QStringLiteral("FK__%1__%2__%3").arg(table.name.left(8), column.left(5), hexTail(8));
    case ConstraintDef::Check:
        if (column.isEmpty()) return QStringLiteral("CK__%1__%2").arg(table.name.left(8), hexTail(8));
        return QStringLiteral("CK__%1__%2__%3").arg(table.name.left(8), column.left(5), hexTail(8));
    default: return QStringLiteral("DF__%1__%2__%3").arg(table.name.left(9), column.left(5), hexTail(8));
    }
}

// The server refuses a foreign key whose action would reach a table twice, or come back to
// where it started, along the actions of the foreign keys there are (each of ON DELETE and
// ON UPDATE on its own).
void Executor::refuseCascadePaths(const QString& name, const QString& table, int parentId, int childId, int onDelete,
                                  int onUpdate) {
    for (int which = 0; which < 2; ++which) {
        if ((which == 0 ? onDelete : onUpdate) == 0) continue;
        QMultiHash<int, int> edges;  // referenced table -> referencing table
        edges.insert(parentId, childId);
        storage::Statement& s = s_.db->prepare(
            QStringLiteral("SELECT ref_table, table_id, definition FROM kv_constraints WHERE kind = 'F'"));
        {
            storage::ResetGuard guard{s};
            while (s.step())
                if (s.column(2).toString().split(u',').value(which).toInt() != 0)
                    edges.insert(int(s.column(0).toLongLong()), int(s.column(1).toLongLong()));
        }
        QList<int> starts = edges.uniqueKeys();
        for (int start : std::as_const(starts)) {
            QSet<int> seen;
            QList<int> pending{start};
            while (!pending.isEmpty()) {
                const int from = pending.takeLast();
                for (auto it = edges.constFind(from); it != edges.cend() && it.key() == from; ++it) {
                    if (it.value() == start || seen.contains(it.value())) throw msg::error(1785, {name, table});
                    seen.insert(it.value());
                    pending.append(it.value());
                }
            }
        }
    }
}

QString Executor::inlineCondition(const Expr& e, const CatalogTable& table, const QString& what) {
    Binder binder(s_.catalog, s_.database, *parameters_);
    TableScope scope;
    scope.table = &table;
    const QString cond = binder.condition(e, scope);
    return inlineBindings(cond, binder.bindings, what);
}

QString Executor::inlineBindings(const QString& text, const std::vector<Binding>& bindings, const QString& what,
                                 bool clock) {
    QString sql;
    const RunContext ctx = context();
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (text.at(k) != u'?') {
            sql += text.at(k);
            continue;
        }
        qsizetype end = k + 1;
        while (end < text.size() && text.at(end).isDigit()) ++end;
        const int index = text.mid(k + 1, end - k - 1).toInt() - 1;
        k = end - 1;
        if (index < 0 || index >= int(bindings.size())) throw msg::notImplemented(text);
        const Binding& b = bindings.at(size_t(index));
        // The clock is read where the row is written, as the server reads it per statement.
        if (b.source == Binding::Now && b.conversion == Binding::Natural && clock) {
            sql += QStringLiteral("kv_cast(strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), %1)")
                       .arg(int(SqlType::DateTime));
            continue;
        }
        if (b.source != Binding::Constant) throw msg::notImplemented(what);
        sql += sqlLiteral(evaluateBinding(b, ctx));
    }
    return sql;
}

bool Executor::computedReads(const QString& definition, const QString& column) {
    QSet<QString> names;
    collectColumns(parseDefault(definition).get(), names);
    return names.contains(collation::foldKey(column));
}

QString Executor::computeColumn(CatalogColumn& c, const ColumnDef& def, const CatalogTable& t) {
    refuseInConstraint(*def.computed, false);
    QSet<QString> names;
    collectColumns(def.computed.get(), names);
    for (const QString& name : std::as_const(names)) {
        const int k = t.findColumn(name);
        if (k >= 0 && !t.columns.at(k).computed.isEmpty()) throw msg::error(1759, {t.columns.at(k).name, t.name});
    }
    if (!def.persisted && def.nullability == ColumnDef::NotNull) throw msg::error(8183);
    for (const ConstraintDef& k : def.constraints)
        if (!def.persisted && (k.kind == ConstraintDef::Check || k.kind == ConstraintDef::ForeignKey))
            throw msg::error(8183);
    Binder binder(s_.catalog, s_.database, *parameters_);
    TableScope scope;
    scope.table = &t;
    const Fragment f = binder.bind(*def.computed, scope);
    const QString lacking = QStringLiteral("belirleyici olmayan hesaplanan sütun (%1)").arg(c.name);
    const QString sql = inlineBindings(f.sql, binder.bindings, lacking, false);
    // SQLite computes a generated column only from functions that give the same value for the
    // same arguments; the engine's others read the session or the clock.
    for (const char* fn : {"kv_cast(", "kv_conv(", "kv_convert(", "kv_error(", "kv_newid(", "kv_live(", "kv_recursion(",
                           "kv_dbfile(", "random(", "strftime("})
        if (sql.contains(QLatin1String(fn))) throw msg::notImplemented(lacking);
    c.type = f.type.null ? SqlType::Int : f.type.type;
    c.size = f.type.size;
    c.nullable = def.nullability != ColumnDef::NotNull;
    return QStringLiteral(" AS (%1) VIRTUAL").arg(sql);
}

void Executor::writeComputed(const CatalogTable& t, int colid) {
    catalog::ensureConstraintTable(*s_.db);
    for (const CatalogColumn& col : t.columns) {
        if (col.computed.isEmpty() || (colid && col.colid != colid)) continue;
        CatalogConstraint c;
        c.id = newObjectId();
        c.kind = QStringLiteral("CC");
        c.columns = {col.colid};
        c.clustered = col.persisted;
        c.definition = col.computed;
        catalog::writeConstraint(*s_.db, t.id, c);
    }
}

// Inside the caller's DDL scope. `table` holds the table as it is now (columns with sqlName).
void Executor::addConstraint(const ConstraintDef& def, CatalogTable& table, bool validate) {
    catalog::ensureConstraintTable(*s_.db);
    if (def.kind == ConstraintDef::PrimaryKey) {
        addKey(KeyDef{def.name, def.clustered, def.columns}, table);
        return;
    }
    const QString name = constraintName(def, table);
    if (s_.catalog.findObject(name) || collation::foldKey(name) == collation::foldKey(table.name))
        throw msg::objectExists(name, true);
    for (const CatalogConstraint& other : std::as_const(table.constraints))
        if (collation::foldKey(other.name) == collation::foldKey(name) && other.kind != u"IX")
            throw msg::objectExists(name, true);
    if (def.kind == ConstraintDef::Default) {
        const int k = table.findColumn(def.columns.first());
        if (k < 0) throw msg::error(1911, {def.columns.first()});
        CatalogColumn c = table.columns.at(k);
        if (c.hasDefault) throw msg::error(1781, {c.name});
        ColumnDef cd;
        cd.name = c.name;
        cd.type = TypeSpec{c.type, c.size, QString()};
        cd.defaultValue = parseDefault(def.text);
        cd.defaultText = def.text;
        const CatalogColumn made = columnFromDef(cd, c.colid);
        c.hasDefault = true;
        c.defaultValue = made.defaultValue;
        c.defaultFunction = made.defaultFunction;
        c.defaultId = newObjectId();
        catalog::insertObject(*s_.db, CatalogObject{c.defaultId, name, QStringLiteral("D"), table.id}, false);
        catalog::writeColumn(*s_.db, table.id, c);
        table.columns[k] = c;
        return;
    }
    CatalogConstraint c;
    c.name = name;
    c.columns = colidsOf(table, def.columns);
    c.id = newObjectId();
    const CatalogTable* parent = nullptr;
    if (def.kind == ConstraintDef::Unique) {
        c.kind = QStringLiteral("UQ");
        c.unique = true;
        c.clustered = def.clustered;
        catalog::insertObject(*s_.db, CatalogObject{c.id, name, QStringLiteral("UQ"), table.id}, def.clustered);
        createUniqueIndex(c, table, QStringLiteral("dbo.") + table.name);
    } else if (def.kind == ConstraintDef::ForeignKey) {
        c.kind = QStringLiteral("F");
        Binder binder(s_.catalog, s_.database, *parameters_);
        parent = collation::foldKey(def.refTable.name()) == collation::foldKey(table.name)
                     ? &table
                     : binder.findTable(def.refTable);
        if (!parent || parent->system) throw msg::error(1767, {name, def.refTable.written()});
        QList<int> refColumns;
        if (def.refColumns.isEmpty()) {
            for (int k : parent->keyColumns) refColumns.append(parent->columns.at(k).colid);
        } else {
            for (const QString& col : def.refColumns) {
                const int k = parent->findColumn(col);
                if (k < 0) throw msg::error(1776, {parent->name, name});
                refColumns.append(parent->columns.at(k).colid);
            }
        }
        // The referenced columns must be the whole primary key or a whole unique key, in any order.
        auto sameSet = [](QList<int> a, QList<int> b) {
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            return a == b;
        };
        QList<int> keyColids;
        for (int k : parent->keyColumns) keyColids.append(parent->columns.at(k).colid);
        bool candidate = !refColumns.isEmpty() && sameSet(refColumns, keyColids);
        for (const CatalogConstraint& u : parent->constraints)
            if (u.unique && sameSet(u.columns, refColumns)) candidate = true;
        if (!candidate || refColumns.size() != c.columns.size()) throw msg::error(1776, {parent->name, name});
        for (int k = 0; k < refColumns.size(); ++k) {
            const CatalogColumn* child = byColid(table, c.columns.at(k));
            const CatalogColumn* key = byColid(*parent, refColumns.at(k));
            const QString childName = table.name + u'.' + child->name;
            const QString keyName = parent->name + u'.' + key->name;
            if (child->type != key->type) throw msg::error(1778, {keyName, childName, name});
            if (child->size != key->size && child->type != SqlType::VarChar && child->type != SqlType::NVarChar)
                throw msg::error(1753, {keyName, childName, name});
        }
        c.refTable = parent->id;
        c.refColumns = refColumns;
        for (int colid : std::as_const(c.columns)) {
            const CatalogColumn* child = byColid(table, colid);
            if ((def.onDelete == 2 || def.onUpdate == 2) && !child->nullable) throw msg::error(1761, {name});
            if ((def.onDelete == 3 || def.onUpdate == 3) && !child->nullable && !child->hasDefault)
                throw msg::error(1762, {name});
            if ((def.onDelete == 3 || def.onUpdate == 3) && !child->defaultFunction.isEmpty())
                throw msg::notImplemented(QStringLiteral("sabit olmayan varsayılanla SET DEFAULT (%1)").arg(name));
        }
        refuseCascadePaths(name, table.name, parent->id, table.id, def.onDelete, def.onUpdate);
        c.definition = QStringLiteral("%1,%2").arg(def.onDelete).arg(def.onUpdate);
        catalog::insertObject(*s_.db, CatalogObject{c.id, name, QStringLiteral("F"), table.id}, false);
    } else {
        refuseInConstraint(def.expr ? *def.expr : *parseCheck(def.text), false);
        c.kind = QStringLiteral("C");
        c.definition = def.text;
        catalog::insertObject(*s_.db, CatalogObject{c.id, name, QStringLiteral("C"), table.id}, false);
    }
    if (validate && c.kind != u"UQ") validateConstraint(c, table, parent, QStringLiteral("ALTER TABLE"));
    createTriggers(c, table, parent);
    catalog::writeConstraint(*s_.db, table.id, c);
    table.constraints.append(c);
}

// Rows already in the table are checked the way new rows will be: the statement fails with
// 547 naming the constraint.
void Executor::validateConstraint(const CatalogConstraint& c, const CatalogTable& table, const CatalogTable* parent,
                                  const QString& statement) {
    QString sql;
    std::vector<Binding> bindings;
    QString text;
    if (c.kind == u"C") {
        const auto parsed = parseCheck(c.definition);
        Binder binder(s_.catalog, s_.database, *parameters_);
        TableScope scope;
        scope.table = &table;
        sql = QStringLiteral("SELECT 1 FROM %1 WHERE NOT (%2) LIMIT 1")
                  .arg(table.sqlName, binder.condition(*parsed, scope));
        bindings = std::move(binder.bindings);
        QSet<QString> names;
        collectColumns(parsed.get(), names);
        QString column;
        if (names.size() == 1) {
            const int k = table.findColumn(*names.begin());
            if (k >= 0) column = table.columns.at(k).name;
        }
        text = conflictText(statement, QStringLiteral("CHECK"), c.name, s_.database, table.name, column);
    } else if (c.kind == u"F" && parent) {
        QStringList notNull, match;
        for (int k = 0; k < c.columns.size(); ++k) {
            const CatalogColumn* child = byColid(table, c.columns.at(k));
            const CatalogColumn* key = byColid(*parent, c.refColumns.at(k));
            notNull.append(QStringLiteral("c.%1 IS NOT NULL").arg(child->sqlName));
            match.append(QStringLiteral("p.%1 = c.%2").arg(key->sqlName, child->sqlName));
        }
        sql = QStringLiteral("SELECT 1 FROM %1 AS c WHERE %2 AND NOT EXISTS (SELECT 1 FROM %3 AS p WHERE %4) LIMIT 1")
                  .arg(table.sqlName, notNull.join(QStringLiteral(" AND ")), parent->sqlName,
                       match.join(QStringLiteral(" AND ")));
        text = conflictText(statement, QStringLiteral("FOREIGN KEY"), c.name, s_.database, parent->name,
                            c.refColumns.size() == 1 ? byColid(*parent, c.refColumns.first())->name : QString());
    } else {
        return;
    }
    storage::Statement& stmt = s_.db->prepare(sql);
    const RunContext ctx = context();
    for (int k = 0; k < int(bindings.size()); ++k) stmt.bind(k, evaluateBinding(bindings[k], ctx));
    storage::ResetGuard guard{stmt};
    if (stmt.step()) throw msg::error(547, {text}, 1);
}

void Executor::createUniqueIndex(const CatalogConstraint& c, const CatalogTable& table, const QString& object,
                                 const QString& where) {
    QStringList cols, keys;
    for (int colid : c.columns) {
        const CatalogColumn* col = byColid(table, colid);
        cols.append(col->sqlName);
        // The server counts NULLs as equal in a unique key; SQLite does not, so NULL is keyed as
        // an empty blob, which no value of a key column's type can equal.
        keys.append(c.unique ? QStringLiteral("ifnull(%1, X'') COLLATE kv_tr").arg(col->sqlName) : col->sqlName);
    }
    const QString list = cols.join(u',');
    try {
        s_.db->exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)%5")
                        .arg(c.unique ? QStringLiteral("UNIQUE ") : QString(),
                             storage::quote(QStringLiteral("k%1").arg(c.id)), table.sqlName, keys.join(u','),
                             where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    } catch (const SqlError& e) {
        if (e.fault != StorageFault::UniqueViolation) throw;
        storage::Statement& dup = s_.db->prepare(
            QStringLiteral("SELECT %1 FROM %2%3 GROUP BY %1 HAVING count(*) > 1 LIMIT 1")
                .arg(list, table.sqlName, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
        QStringList shown;
        if (dup.step())
            for (int k = 0; k < cols.size(); ++k) {
                const CatalogColumn* col = byColid(table, c.columns.at(k));
                shown.append(values::displayValue(dup.column(k), col->type, col->size));
            }
        dup.reset();
        throw msg::error(1505, {object, c.name, shown.join(QStringLiteral(", "))});
    }
}

void Executor::addConstraints(AlterTableStmt& st, const CatalogTable& table) {
    CatalogTable t = table;
    inDdlScope([&] {
        for (const ConstraintDef& def : st.constraints) addConstraint(def, t, st.check != AlterTableStmt::WithNoCheck);
        return table.id;
    });
}

void Executor::setConstraintsEnabled(AlterTableStmt& st, const CatalogTable& table, bool enabled) {
    QList<CatalogConstraint> chosen;
    for (const QString& name : std::as_const(st.names)) {
        bool found = false;
        for (const CatalogConstraint& c : table.constraints)
            if (collation::foldKey(c.name) == collation::foldKey(name) && (c.kind == u"F" || c.kind == u"C")) {
                chosen.append(c);
                found = true;
            }
        if (!found) throw msg::error(4917, {name});
    }
    if (st.all)
        for (const CatalogConstraint& c : table.constraints)
            if (c.kind == u"F" || c.kind == u"C") chosen.append(c);
    Binder binder(s_.catalog, s_.database, *parameters_);
    inDdlScope([&] {
        for (CatalogConstraint c : std::as_const(chosen)) {
            dropTriggers(c.id);
            const CatalogTable* parent = nullptr;
            if (c.kind == u"F") {
                const CatalogObject* p = s_.catalog.findObject(c.refTable);
                parent = c.refTable == table.id ? &table : p ? s_.catalog.findTable(p->name) : nullptr;
            }
            if (enabled) {
                if (st.check == AlterTableStmt::WithCheck)
                    validateConstraint(c, table, parent, QStringLiteral("ALTER TABLE"));
                createTriggers(c, table, parent);
            }
            c.disabled = !enabled;
            catalog::writeConstraint(*s_.db, table.id, c);
        }
        return table.id;
    });
}

// UQ, F and C: the caller found the object on this table.
void Executor::dropOtherConstraint(const CatalogObject& object, const CatalogTable& table) {
    inDdlScope([&] {
        dropTriggers(object.id);
        s_.db->exec(
            QStringLiteral("DROP INDEX IF EXISTS %1").arg(storage::quote(QStringLiteral("k%1").arg(object.id))));
        if (object.xtype == u"UQ") {
            for (const CatalogConstraint& c : table.constraints) {
                if (c.id != object.id) continue;
                // A foreign key may rest on this key.
                storage::Statement& ref = s_.db->prepare(
                    QStringLiteral("SELECT k.name, o.name FROM kv_constraints k JOIN kv_objects o ON o.id = k.table_id "
                                   "WHERE k.kind = 'F' AND k.ref_table = ? AND k.ref_columns = ?"));
                storage::ResetGuard guard{ref};
                ref.bind(0, qlonglong(table.id));
                ref.bind(1, joinColids(c.columns));
                if (ref.step())
                    throw msg::error(3725, {object.name, QStringLiteral("dbo.") + ref.column(1).toString(),
                                            ref.column(0).toString()});
            }
        }
        catalog::deleteConstraint(*s_.db, object.id);
        catalog::deleteObject(*s_.db, object.id);
        return table.id;
    });
}

// Inside DROP TABLE's scope: a table another table's foreign key points at stays (3726); the
// table's own constraints go with it, with the triggers they put on the tables they reference.
bool Executor::referencedByForeignKey(int tableId) {
    if (storage::scalar(*s_.db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'kv_constraints'"))
            .toLongLong() == 0)
        return false;
    return storage::scalar(*s_.db,
                           QStringLiteral("SELECT count(*) FROM kv_constraints WHERE kind = 'F' AND ref_table = ?"),
                           {qlonglong(tableId)})
               .toLongLong() > 0;
}

void Executor::beforeDropTable(const CatalogTable& table) {
    if (storage::scalar(*s_.db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'kv_constraints'"))
            .toLongLong() == 0)
        return;
    const QVariant child = storage::scalar(
        *s_.db, QStringLiteral("SELECT name FROM kv_constraints WHERE kind = 'F' AND ref_table = ? AND table_id <> ?"),
        {qlonglong(table.id), qlonglong(table.id)});
    if (child.isValid() && !child.isNull()) throw msg::error(3726, {QStringLiteral("dbo.") + table.name});
    for (const CatalogConstraint& c : table.constraints) dropTriggers(c.id);
    storage::run(*s_.db, QStringLiteral("DELETE FROM kv_constraints WHERE table_id = ?"), {qlonglong(table.id)});
}

void Executor::createIndex(CreateIndexStmt& st) {
    Binder binder(s_.catalog, s_.database, *parameters_);
    const CatalogTable* found = binder.findTable(st.table);
    if (!found) throw msg::error(1088, {st.table.written()});
    if (found->system) throw msg::error(259);
    if (found->view) throw msg::notImplemented(QStringLiteral("görünüm üzerinde dizin (%1)").arg(st.index.name));
    CatalogTable table = *found;
    for (const CatalogConstraint& c : table.constraints)
        if (collation::foldKey(c.name) == collation::foldKey(st.index.name))
            throw msg::error(1913, {st.index.name, QStringLiteral("dbo.") + table.name});
    if (st.index.clustered && table.keyClustered && table.keyId)
        throw msg::notImplemented(QStringLiteral("kümelenmiş anahtarı olan tabloda ikinci kümelenmiş dizin"));
    inDdlScope([&] {
        catalog::ensureConstraintTable(*s_.db);
        CatalogConstraint c;
        c.id = newObjectId();
        c.kind = QStringLiteral("IX");
        c.name = st.index.name;
        c.unique = st.index.unique;
        c.clustered = st.index.clustered;
        c.columns = colidsOf(table, st.index.columns);
        QString where;
        if (st.index.filter) {
            if (st.index.clustered) throw msg::notImplemented(QStringLiteral("kümelenmiş filtreli dizin"));
            const QString text = filterText(*st.index.filter, table);
            if (text.isEmpty()) throw msg::error(10735, {st.index.name, table.name});
            c.definition = u'(' + text + u')';
            where = inlineCondition(*st.index.filter, table,
                                    QStringLiteral("filtreli dizin koşulu (%1)").arg(st.index.name));
        }
        createUniqueIndex(c, table, QStringLiteral("dbo.") + table.name, where);
        catalog::writeConstraint(*s_.db, table.id, c);
        return table.id;
    });
}

void Executor::dropIndex(DropIndexStmt& st) {
    Binder binder(s_.catalog, s_.database, *parameters_);
    for (const auto& [tableName, indexName] : st.indexes) {
        const CatalogTable* table = binder.findTable(tableName);
        const CatalogConstraint* index = nullptr;
        if (table)
            for (const CatalogConstraint& c : table->constraints)
                if (c.kind == u"IX" && collation::foldKey(c.name) == collation::foldKey(indexName)) index = &c;
        if (!index) {
            if (st.ifExists) continue;
            throw msg::error(3701, {tableName.name() + u'.' + indexName}, 4);
        }
        const int id = index->id;
        const int tableId = table->id;
        inDdlScope([&] {
            s_.db->exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(storage::quote(QStringLiteral("k%1").arg(id))));
            catalog::deleteConstraint(*s_.db, id);
            return tableId;
        });
    }
}

// SQLite names the columns of the index that refused the row; they say which key it was.
SqlError Executor::uniqueViolation(const CatalogTable& t, const SqlError& e, const QVector<QVariant>* row) {
    const QString text = e.messages.isEmpty() ? QString() : e.messages.first().text;
    const int named = text.indexOf(QLatin1String("index 'k"));
    const int indexId = named >= 0 ? text.mid(named + 8).section(u'\'', 0, 0).toInt() : 0;
    const int at = text.indexOf(QLatin1String("failed: "));
    QList<int> colids;
    if (at >= 0)
        for (const QString& part : text.mid(at + 8).split(u',')) {
            const QString column = part.trimmed().section(u'.', -1);
            for (const CatalogColumn& c : t.columns)
                if (c.sqlName == storage::quote(column) || c.sqlName == column) colids.append(c.colid);
        }
    std::sort(colids.begin(), colids.end());
    const QString object = QStringLiteral("dbo.") + t.name;
    auto shown = [&](const QList<int>& ids) {
        if (!row) return QString();
        QStringList parts;
        for (int id : ids)
            for (int k = 0; k < t.columns.size(); ++k)
                if (t.columns.at(k).colid == id)
                    parts.append(values::displayValue(row->at(k), t.columns.at(k).type, t.columns.at(k).size));
        return parts.join(QStringLiteral(", "));
    };
    for (const CatalogConstraint& c : t.constraints) {
        if (!c.unique || c.id != indexId) continue;
        const QString value = shown(c.columns);
        if (c.kind == u"IX")
            return row ? msg::error(2601, {object, c.name, value}) : msg::error(2601, {object, c.name}, 1);
        return row ? msg::error(2627, {c.name, object, value}, 2) : msg::error(2627, {c.name, object}, 3);
    }
    QList<int> keyIds;
    for (int k : t.keyColumns) keyIds.append(t.columns.at(k).colid);
    return msg::duplicateKey(t.keyName, object, row ? shown(keyIds) : QString());
}

}  // namespace embedded
