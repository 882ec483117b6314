// The batch runner: parses a batch (cached by its text), runs the compile checks so that a
// compile error runs nothing, then runs statement by statement with SQL Server's abort rules.
// DML lives in Dml.cpp, DDL in Ddl.cpp, the server state (databases, transactions, catalog
// freshness) in Server.cpp.
#include "embedded/Executor.h"

#include "embedded/Databases.h"

#include "embedded/Collation.h"
#include "embedded/Errors.h"
#include "embedded/Parser.h"
#include "embedded/Values.h"

#include <QScopeGuard>

namespace embedded {
namespace {

QByteArray signatureOf(const QList<QVariant>& parameters) {
    QByteArray sig;
    sig.reserve(parameters.size());
    for (const QVariant& p : parameters) sig.append(char('A' + (p.isNull() ? 0 : p.typeId() % 50)));
    return sig;
}

}  // namespace

RunContext Executor::context() const {
    RunContext ctx;
    ctx.parameters = parameters_;
    ctx.scopeIdentity = s_.lastIdentity;
    ctx.rowCount = s_.rowCount;
    ctx.tranCount = s_.tranCount;
    return ctx;
}

QList<ResultSet> Executor::run(const QString& text, const QList<QVariant>& parameters) {
    std::shared_ptr<Batch> batch = s_.batches.value(text);
    if (!batch) {
        batch = parseBatch(text);
        if (s_.batches.size() > 4000) s_.batches.clear();
        s_.batches.insert(text, batch);
    }
    if (parameters.size() < batch->parameterCount) throw msg::error(8178, {QString::number(parameters.size() + 1)});
    s_.messages.clear();
    VariableFrame frame;
    currentVariables = &frame;
    const auto restore = qScopeGuard([] { currentVariables = nullptr; });
    QSet<QString> declared;
    for (const StatementPtr& st : batch->statements) compileCheckProcedural(*st, declared);
    parameters_ = &parameters;
    signature_ = signatureOf(parameters);
    refreshCatalog();
    if (batch->checkedVersion != s_.version) {
        QSet<QString> created;
        compileStopped_ = false;
        for (const StatementPtr& st : batch->statements) compileCheck(*st, created);
        batch->checkedVersion = s_.version;
    }
    QList<ResultSet> results;
    QList<ServerMessage> errors;
    for (const StatementPtr& st : batch->statements) {
        try {
            execute(*st, results);
            continue;
        } catch (const ReturnSignal&) {
            break;
        } catch (const SqlError& e) {
            errors += e.messages;
            // XACT_ABORT ON: any run-time error ends the batch and rolls the transaction back.
            const bool xactAbort = s_.options.value(QStringLiteral("XACT_ABORT")) == u"ON";
            if (e.scope == Abort::Statement && !xactAbort) continue;
            if (xactAbort && e.scope != Abort::Compile && s_.tranCount > 0) {
                try {
                    rollbackTransaction();
                } catch (...) {}
                break;
            }
            if (e.scope == Abort::BatchAndTransaction && s_.tranCount > 0) {
                try {
                    rollbackTransaction();
                } catch (...) {}
            }
        }
        break;
    }
    if (!errors.isEmpty()) throw SqlError(errors, Abort::Batch);
    return results;
}

void Executor::compileCheck(const Statement& st, QSet<QString>& created) {
    if (compileStopped_) return;
    if (st.kind == Statement::Use) {
        compileStopped_ = true;
        return;
    }
    Binder binder(s_.catalog, s_.database, *parameters_);
    auto checkTable = [&](const ObjectName& name, const std::function<void(const TableScope&)>& f) {
        if (created.contains(collation::foldKey(name.name()))) return;
        TableScope scope{binder.findTable(name), QString()};
        if (scope.table) f(scope);
    };
    switch (st.kind) {
    case Statement::CreateTable:
        created.insert(collation::foldKey(static_cast<const CreateTableStmt&>(st).table.name()));
        break;
    case Statement::AlterTable: {
        const auto& a = static_cast<const AlterTableStmt&>(st);
        if (!binder.findTable(a.table) && !created.contains(collation::foldKey(a.table.name())))
            throw msg::cannotFindObject(a.table.written(), true);
        break;
    }
    case Statement::Select: {
        const auto& s = static_cast<const SelectStmt&>(st);
        if (!s.from) break;
        checkTable(*s.from, [&](const TableScope& scope) {
            TableScope aliased{scope.table, s.alias};
            for (const SelectItem& item : s.items) checkColumnNames(item.expr.get(), aliased, binder);
            checkColumnNames(s.where.get(), aliased, binder);
            checkAggregates(s, aliased);
        });
        break;
    }
    case Statement::Insert: {
        const auto& s = static_cast<const InsertStmt&>(st);
        checkTable(s.table, [&](const TableScope& scope) {
            for (const QString& c : s.columns)
                if (scope.table->findColumn(c) < 0) throw msg::invalidColumn(c, Abort::Compile);
        });
        break;
    }
    case Statement::Update: {
        const auto& s = static_cast<const UpdateStmt&>(st);
        checkTable(s.table, [&](const TableScope& scope) {
            for (const auto& [c, e] : s.sets) {
                if (scope.table->findColumn(c) < 0) throw msg::invalidColumn(c, Abort::Compile);
                checkColumnNames(e.get(), scope, binder);
            }
            checkColumnNames(s.where.get(), scope, binder);
        });
        break;
    }
    case Statement::Delete: {
        const auto& s = static_cast<const DeleteStmt&>(st);
        checkTable(s.table, [&](const TableScope& scope) { checkColumnNames(s.where.get(), scope, binder); });
        break;
    }
    case Statement::If: {
        const auto& s = static_cast<const IfStmt&>(st);
        checkColumnNames(s.condition.get(), TableScope{}, binder);
        compileCheck(*s.thenBranch, created);
        if (s.elseBranch) compileCheck(*s.elseBranch, created);
        break;
    }
    case Statement::Block:
        for (const StatementPtr& inner : static_cast<const BlockStmt&>(st).statements) compileCheck(*inner, created);
        break;
    default: break;
    }
}

void Executor::execute(Statement& st, QList<ResultSet>& results) {
    switch (st.kind) {
    case Statement::Select: executeSelect(static_cast<SelectStmt&>(st), results); return;
    case Statement::Insert: executeInsert(static_cast<InsertStmt&>(st)); return;
    case Statement::Update: executeUpdate(static_cast<UpdateStmt&>(st)); return;
    case Statement::Delete: executeDelete(static_cast<DeleteStmt&>(st)); return;
    case Statement::Truncate: executeTruncate(static_cast<TruncateStmt&>(st)); return;
    case Statement::CreateTable: createTable(static_cast<CreateTableStmt&>(st)); return;
    case Statement::DropTable: dropTable(static_cast<DropTableStmt&>(st)); return;
    case Statement::AlterTable: alterTable(static_cast<AlterTableStmt&>(st)); return;
    case Statement::CreateDatabase: createDatabase(static_cast<CreateDatabaseStmt&>(st)); return;
    case Statement::DropDatabase: dropDatabase(static_cast<DropDatabaseStmt&>(st)); return;
    case Statement::Use: useDatabase(static_cast<UseStmt&>(st).name); return;
    case Statement::If: {
        auto& s = static_cast<IfStmt&>(st);
        if (evaluateCondition(s))
            execute(*s.thenBranch, results);
        else if (s.elseBranch)
            execute(*s.elseBranch, results);
        return;
    }
    case Statement::Block: {
        // A statement-level error inside a block ends only that statement, as at top level;
        // the messages are gathered and raised once the block is done.
        QList<ServerMessage> pending;
        for (StatementPtr& inner : static_cast<BlockStmt&>(st).statements) {
            try {
                execute(*inner, results);
            } catch (const SqlError& e) {
                if (e.scope != Abort::Statement) {
                    SqlError all = e;
                    all.messages = pending + e.messages;
                    throw all;
                }
                pending += e.messages;
            }
        }
        if (!pending.isEmpty()) throw SqlError(pending, Abort::Statement);
        return;
    }
    case Statement::BeginTran: beginTransaction(); return;
    case Statement::CommitTran: commitTransaction(); return;
    case Statement::RollbackTran: rollbackTransaction(); return;
    default: executeProcedural(st, results); return;
    }
}

}  // namespace embedded
