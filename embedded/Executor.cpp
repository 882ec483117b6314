// The batch runner: parses a batch (cached by its text), runs the compile checks so that a
// compile error runs nothing, then runs statement by statement with SQL Server's abort rules.
// DML lives in Dml.cpp, DDL in Ddl.cpp, the server state (databases, transactions, catalog
// freshness) in Server.cpp.
#include "embedded/Executor.h"

#include "embedded/Databases.h"

#include "embedded/Collation.h"
#include "embedded/Errors.h"
#include "embedded/Parser.h"
#include "embedded/SessionOptions.h"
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
    ctx.client = &s_.client;
    ctx.scopeIdentity = s_.lastIdentity;
    ctx.rowCount = s_.rowCount;
    ctx.tranCount = s_.tranCount;
    ctx.lastError = s_.lastError;
    ctx.caught = s_.caught.isEmpty() ? nullptr : &s_.caught.last();
    ctx.doomed = s_.doomed;
    return ctx;
}

QList<ResultSet> Executor::run(const QString& text, const QList<QVariant>& parameters,
                               const QList<Session::Variable>& variables) {
    s_.db->clearInterrupt();
    interruptedResults.clear();
    try {
        return runBatch(text, parameters, variables);
    } catch (const storage::Interrupted&) {
        afterInterrupt();
        throw;
    }
}

QList<ResultSet> Executor::runBatch(const QString& text, const QList<QVariant>& parameters,
                                    const QList<Session::Variable>& variables) {
    s_.messages.clear();
    s_.ends.clear();
    std::shared_ptr<Batch> batch = parsedOnce(text);
    // Nobody holds a cached statement between batches: the safe moment to bound that cache.
    s_.db->trimCache();
    if (parameters.size() < batch->parameterCount) throw msg::error(8178, {QString::number(parameters.size() + 1)});
    currentOptions = optionsFrom(s_.options);
    VariableFrame frame;
    currentVariables = &frame;
    // A caller of the batch (an RPC's OUTPUT parameters) reads the variables it ended with.
    const auto restore = qScopeGuard([&] {
        s_.lastVariables = frame;
        currentVariables = nullptr;
    });
    parameters_ = &parameters;
    signature_ = signatureOf(parameters);
    QSet<QString> declared;
    declarePresets(variables, declared);
    for (const StatementPtr& st : batch->statements) compileCheckProcedural(*st, declared);
    // The first statement's own transaction also covers the schema check and the compile
    // checks, so a one-statement lookup costs one transaction.
    const Access first = batch->statements.empty() ? Access::None : accessOf(*batch->statements.front());
    if (first != Access::None && s_.tranCount == 0) {
        if (first == Access::Write)
            beginWrite();
        else
            runSql(QStringLiteral("BEGIN"));
        openedAhead_ = true;
    }
    try {
        refreshCatalog();
        if (batch->checkedVersion != s_.version) {
            QSet<QString> created;
            compileStopped_ = false;
            for (const StatementPtr& st : batch->statements) {
                try {
                    compileCheck(*st, created);
                } catch (SqlError& e) {
                    for (ServerMessage& m : e.messages) placeMessage(m, *st);
                    throw;
                }
            }
            batch->checkedVersion = s_.version;
        }
    } catch (...) {
        endAheadTransaction(false);
        throw;
    }
    QList<ResultSet> results;
    QList<ServerMessage> errors;
    int ordinal = 0;
    for (const StatementPtr& st : batch->statements) {
        if (s_.statementHook) s_.statementHook(ordinal);
        ++ordinal;
        try {
            execute(*st, results);
            continue;
        } catch (const ReturnSignal&) {
            break;
        } catch (const storage::Interrupted&) {
            interruptedResults = std::move(results);
            throw;
        } catch (const SqlError& e) {
            endAheadTransaction(false);
            for (ServerMessage m : e.messages) {
                m.afterResults = int(results.size());
                s_.messages.append(m);
                errors.append(std::move(m));
            }
            StatementEnd failed;
            failed.afterResults = int(results.size());
            failed.afterMessages = int(s_.messages.size());
            failed.error = true;
            s_.ends.append(failed);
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
    // A transaction an error left uncommittable does not outlive its batch.
    if (s_.doomed && s_.tranCount > 0) {
        try {
            rollbackTransaction();
        } catch (...) {}
        for (ServerMessage m : msg::error(3998).messages) {
            m.afterResults = int(results.size());
            s_.messages.append(m);
            errors.append(std::move(m));
        }
    }
    endAheadTransaction(true);
    if (!errors.isEmpty()) {
        SqlError failed(errors, Abort::Batch);
        failed.results = std::move(results);
        throw failed;
    }
    return results;
}

void Executor::attachInterruptCheck() {
    if (!s_.db) return;
    if (s_.interruptCheck)
        s_.db->setInterruptCheck([this](bool writing) { return interruptWanted(writing); });
    else
        s_.db->setInterruptCheck({});
}

bool Executor::interruptWanted(bool writing) {
    if (!s_.interruptCheck || !s_.interruptCheck()) return false;
    return !writing || s_.tranCount == 0 || s_.options.value(QStringLiteral("XACT_ABORT")) == u"ON";
}

void Executor::checkInterrupt() {
    if (s_.db->interruptNow()) throw storage::Interrupted{};
}

void Executor::afterInterrupt() {
    endAheadTransaction(false);
    // The server keeps an open transaction through an attention unless XACT_ABORT is ON; here
    // SQLite may also have taken it down with the stopped statement, which the check allows
    // only where the server would have rolled it back too.
    const bool xactAbort = s_.options.value(QStringLiteral("XACT_ABORT")) == u"ON";
    if (s_.tranCount > 0 && (xactAbort || s_.doomed || !s_.db->inTransaction())) {
        s_.tranCount = 0;
        s_.doomed = false;
        if (s_.db->inTransaction()) {
            try {
                runSql(QStringLiteral("ROLLBACK"));
            } catch (...) {}
        }
    }
    reloadCatalog();
    // The cleanup has run; a later failure of this connection is its own again.
    s_.db->clearInterrupt();
}

Executor::Access Executor::accessOf(const Statement& st) {
    switch (st.kind) {
    case Statement::Select: return static_cast<const SelectStmt&>(st).into ? Access::Write : Access::Read;
    case Statement::Insert:
    case Statement::Update:
    case Statement::Delete:
    case Statement::Truncate:
    case Statement::CreateTable:
    case Statement::DropTable:
    case Statement::AlterTable:
    case Statement::CheckIdent: return Access::Write;
    default: return Access::None;
    }
}

void Executor::endAheadTransaction(bool commit) {
    if (!openedAhead_) return;
    openedAhead_ = false;
    try {
        if (commit)
            commitSql();
        else
            runSql(QStringLiteral("ROLLBACK"));
    } catch (...) {
        if (commit) throw;
    }
}

void Executor::inSchemaScope(Access access, const std::function<void()>& body) {
    if (s_.tranCount > 0) {
        // A transaction that has touched nothing yet takes the write lock before it reads the
        // schema: reading first would make its write a failed upgrade whenever another writer
        // committed in between.
        if (access == Access::Write && !s_.db->holdsSnapshot()) {
            runSql(QStringLiteral("COMMIT"));
            beginWrite();
        }
        refreshCatalog();
        body();
        return;
    }
    if (openedAhead_) {
        // run() opened this transaction for the batch's first statement and checked the schema in it.
        openedAhead_ = false;
    } else {
        if (access == Access::Write)
            beginWrite();
        else
            runSql(QStringLiteral("BEGIN"));
    }
    try {
        refreshCatalog();
        body();
        commitSql();
    } catch (...) {
        try {
            runSql(QStringLiteral("ROLLBACK"));
        } catch (...) {}
        // A DDL statement may have changed the catalog in memory before its transaction failed.
        s_.catalogStamp = -1;
        throw;
    }
}

namespace {

void namesOf(const TableRef& r, QStringList& out);

void namesOf(const SelectStmt& s, QStringList& out) {
    for (const CommonTable& c : s.with) namesOf(*c.query, out);
    for (const TableRefPtr& r : s.sources) namesOf(*r, out);
    for (const auto& [all, member] : s.unions) namesOf(*member, out);
}

void namesOf(const TableRef& r, QStringList& out) {
    if (r.kind == TableRef::Named) out.append(collation::foldKey(r.name.name()));
    if (r.query) namesOf(*r.query, out);
    if (r.left) namesOf(*r.left, out);
    if (r.right) namesOf(*r.right, out);
}

// The tables a statement names at its top level.
QStringList tablesOf(const Statement& st) {
    QStringList out;
    switch (st.kind) {
    case Statement::Select: namesOf(static_cast<const SelectStmt&>(st), out); break;
    case Statement::Insert: {
        const auto& s = static_cast<const InsertStmt&>(st);
        out.append(collation::foldKey(s.table.name()));
        if (s.query) namesOf(*s.query, out);
        break;
    }
    case Statement::Update: {
        const auto& s = static_cast<const UpdateStmt&>(st);
        out.append(collation::foldKey(s.table.name()));
        for (const TableRefPtr& r : s.sources) namesOf(*r, out);
        break;
    }
    case Statement::Delete: {
        const auto& s = static_cast<const DeleteStmt&>(st);
        out.append(collation::foldKey(s.table.name()));
        for (const TableRefPtr& r : s.sources) namesOf(*r, out);
        break;
    }
    default: break;
    }
    return out;
}

// Errors of names and grouping stop a batch before it runs; the rest (a table created by
// an earlier statement of the batch, a conversion) wait for the statement to run.
bool isCompileError(const SqlError& e) {
    if (e.messages.isEmpty()) return false;
    static const int names[] = {207, 209, 4104, 8120, 8121, 8127, 1013, 104, 145,
                                205, 116, 8155, 8156, 174,  189,  195,  155};
    for (int n : names)
        if (e.messages.first().number == n) return true;
    return false;
}

// A SELECT opens an implicit transaction only when it reads a table (SELECT GETDATE() does not).
bool readsTable(const SelectStmt& s) {
    if (s.into || !s.sources.empty()) return true;
    for (const auto& [all, member] : s.unions)
        if (readsTable(*member)) return true;
    return false;
}

// The statements that open a transaction under SET IMPLICIT_TRANSACTIONS ON when none is open.
bool opensImplicitTransaction(const Statement& st) {
    switch (st.kind) {
    case Statement::Select: return readsTable(static_cast<const SelectStmt&>(st));
    case Statement::SetVariable: {
        const auto& source = static_cast<const SetVariableStmt&>(st).source;
        return source && readsTable(*source);
    }
    // ALTER opens one for tables only.
    case Statement::CreateModule: return !static_cast<const CreateModuleStmt&>(st).alter;
    case Statement::CreateView: return !static_cast<const CreateViewStmt&>(st).alter;
    case Statement::NoEffect: {
        const QString& form = static_cast<const NoEffectStmt&>(st).form;
        return form == u"GRANT" || form == u"REVOKE";
    }
    case Statement::Insert:
    case Statement::Update:
    case Statement::Delete:
    case Statement::Truncate:
    case Statement::CreateTable:
    case Statement::DropTable:
    case Statement::AlterTable:
    case Statement::CreateDatabase:
    case Statement::DropDatabase:
    case Statement::DropView:
    case Statement::CreateIndex:
    case Statement::DropIndex:
    case Statement::DropModule:
    case Statement::BeginTran: return true;
    default: return false;
    }
}

}  // namespace

// An aggregate outside a select list or HAVING has no group to run over: 147 in a WHERE
// clause, 157 in an UPDATE's SET list.
static void checkAggregatePlaces(const Statement& st) {
    const Expr* where = nullptr;
    switch (st.kind) {
    case Statement::Select: where = static_cast<const SelectStmt&>(st).where.get(); break;
    case Statement::Update: {
        const auto& u = static_cast<const UpdateStmt&>(st);
        where = u.where.get();
        for (const auto& set : u.sets)
            if (hasAggregate(set.second.get())) throw msg::error(157);
        break;
    }
    case Statement::Delete: where = static_cast<const DeleteStmt&>(st).where.get(); break;
    default: break;
    }
    if (hasAggregate(where)) throw msg::error(147);
}

// The compile checks are the statements' own planning: the binder resolves every name once,
// and a plan made here is kept for the run when nothing changes the schema in between.
void Executor::compileCheck(Statement& st, QSet<QString>& created) {
    if (compileStopped_) return;
    switch (st.kind) {
    case Statement::Use: compileStopped_ = true; return;
    case Statement::CreateTable:
        created.insert(collation::foldKey(static_cast<const CreateTableStmt&>(st).table.name()));
        return;

    case Statement::CreateView:
        created.insert(collation::foldKey(static_cast<const CreateViewStmt&>(st).view.name()));
        return;
    case Statement::AlterTable: {
        const auto& a = static_cast<const AlterTableStmt&>(st);
        Binder binder(s_.catalog, s_.database, *parameters_);
        if (!binder.findTable(a.table) && !created.contains(collation::foldKey(a.table.name())))
            throw msg::cannotFindObject(a.table.written(), true);
        return;
    }
    case Statement::If: {
        auto& s = static_cast<IfStmt&>(st);
        checkPlanned([&] {
            Binder binder(s_.catalog, s_.database, *parameters_);
            binder.condition(*s.condition, TableScope{});
        });
        compileCheck(*s.thenBranch, created);
        if (s.elseBranch) compileCheck(*s.elseBranch, created);
        return;
    }
    case Statement::Block:
        for (const StatementPtr& inner : static_cast<BlockStmt&>(st).statements) compileCheck(*inner, created);
        return;
    case Statement::Try:
        compileCheck(*static_cast<TryStmt&>(st).body, created);
        compileCheck(*static_cast<TryStmt&>(st).handler, created);
        return;
    case Statement::Select:
    case Statement::Insert:
    case Statement::Update:
    case Statement::Delete: {
        if (st.kind == Statement::Select)
            if (const auto& into = static_cast<const SelectStmt&>(st).into)
                created.insert(collation::foldKey(into->name()));
        checkAggregatePlaces(st);
        for (const QString& name : tablesOf(st))
            if (created.contains(name)) return;
        checkPlanned([&] { plan(st); });
        return;
    }
    default: return;
    }
}

void Executor::checkPlanned(const std::function<void()>& planning) {
    try {
        planning();
    } catch (const SqlError& e) {
        if (!isCompileError(e)) return;
        SqlError compile = e;
        compile.scope = Abort::Compile;
        throw compile;
    }
}

bool Executor::withheld(Statement& st, QList<ResultSet>& results) {
    const auto on = [&](const char* option) { return s_.options.value(QLatin1String(option)) == u"ON"; };
    const bool checkOnly = on("NOEXEC") || on("PARSEONLY");
    const bool formatOnly = on("FMTONLY");
    if (!checkOnly && !formatOnly) return false;
    if (st.kind == Statement::SetOption) {
        const QStringList options = static_cast<const SetOptionStmt&>(st).option.split(u',');
        // The option that holds statements back must be able to let them go again.
        if (options.contains(QStringLiteral("NOEXEC")) || options.contains(QStringLiteral("PARSEONLY"))) return false;
        return checkOnly;
    }
    if (checkOnly) return true;
    switch (st.kind) {
    case Statement::Select:
        if (!static_cast<SelectStmt&>(st).into) describeSelect(static_cast<SelectStmt&>(st), results);
        noteEnd(st, results);
        return true;
    case Statement::Declare: return false;
    case Statement::If:
    case Statement::While:
    case Statement::Block:
    case Statement::Try:
    case Statement::Exec:
        // The server describes every branch and what a procedure would return without running
        // them; the engine cannot, and running them is what the option forbids.
        throw msg::notImplemented(QStringLiteral("SET FMTONLY ON altında IF, WHILE, BEGIN ... END ya da EXEC"));
    default: return true;
    }
}

void Executor::execute(Statement& st, QList<ResultSet>& results) {
    checkInterrupt();
    if (withheld(st, results)) return;
    // Every statement that runs sets @@ERROR, to 0 when it succeeds; IF, WHILE and blocks leave
    // it to the statements inside them.
    if (st.kind == Statement::If || st.kind == Statement::Block || st.kind == Statement::While ||
        st.kind == Statement::Try) {
        executeOne(st, results);
        return;
    }
    const qsizetype messagesBefore = s_.messages.size();
    const auto placeMessages = [&](QList<ServerMessage>& messages, qsizetype from) {
        for (qsizetype k = from; k < messages.size(); ++k) placeMessage(messages[k], st);
    };
    try {
        if (s_.tranCount == 0 && opensImplicitTransaction(st) &&
            s_.options.value(QStringLiteral("IMPLICIT_TRANSACTIONS")) == u"ON")
            openImplicitTransaction();
        executeOne(st, results);
        placeMessages(s_.messages, messagesBefore);
    } catch (SqlError& e) {
        placeMessages(s_.messages, messagesBefore);
        placeMessages(e.messages, 0);
        s_.lastError = 0;
        for (const ServerMessage& m : e.messages)
            if (m.severity > 10) {
                s_.lastError = m.number;
                break;
            }
        throw;
    }
    s_.lastError = 0;
    noteEnd(st, results);
}

void Executor::placeMessage(ServerMessage& m, const Statement& st) const {
    if (m.line != 0 || st.line == 0) return;
    m.line = st.line + moduleLineOffset_;
    m.procedure = moduleName_;
}

void Executor::noteEnd(const Statement& st, const QList<ResultSet>& results) {
    if (st.kind == Statement::Declare) return;
    StatementEnd end;
    switch (st.kind) {
    case Statement::Select: end.command = StatementEnd::Select; break;
    case Statement::Insert: end.command = StatementEnd::Insert; break;
    case Statement::Update: end.command = StatementEnd::Update; break;
    case Statement::Delete: end.command = StatementEnd::Delete; break;
    default: break;
    }
    if (end.command != StatementEnd::Other && s_.options.value(QStringLiteral("NOCOUNT")) != u"ON")
        end.rows = s_.rowCount;
    end.afterResults = int(results.size());
    end.afterMessages = int(s_.messages.size());
    end.nested = nesting_ > 0;
    s_.ends.append(end);
}

void Executor::executeOne(Statement& st, QList<ResultSet>& results) {
    // Each statement runs against the schema of the transaction that runs it.
    if (const Access access = accessOf(st); access != Access::None) {
        if (!executingLeaf_) {
            executingLeaf_ = true;
            try {
                inSchemaScope(access, [&] { executeOne(st, results); });
            } catch (...) {
                executingLeaf_ = false;
                throw;
            }
            executingLeaf_ = false;
            return;
        }
    }
    switch (st.kind) {
    case Statement::Select:
        if (static_cast<SelectStmt&>(st).into)
            selectInto(static_cast<SelectStmt&>(st));
        else
            executeSelect(static_cast<SelectStmt&>(st), results);
        return;
    case Statement::Insert: executeInsert(static_cast<InsertStmt&>(st)); return;
    case Statement::Update: executeUpdate(static_cast<UpdateStmt&>(st)); return;
    case Statement::Delete: executeDelete(static_cast<DeleteStmt&>(st)); return;
    case Statement::Truncate: executeTruncate(static_cast<TruncateStmt&>(st)); return;
    case Statement::CreateTable: createTable(static_cast<CreateTableStmt&>(st)); return;
    case Statement::DropTable: dropTable(static_cast<DropTableStmt&>(st)); return;
    case Statement::AlterTable: alterTable(static_cast<AlterTableStmt&>(st)); return;
    case Statement::CreateDatabase: createDatabase(static_cast<CreateDatabaseStmt&>(st)); return;
    case Statement::DropDatabase: dropDatabase(static_cast<DropDatabaseStmt&>(st)); return;
    case Statement::CreateView: createView(static_cast<CreateViewStmt&>(st)); return;
    case Statement::DropView: dropView(static_cast<DropViewStmt&>(st)); return;
    case Statement::Use: useDatabase(static_cast<UseStmt&>(st).name); return;
    case Statement::If: {
        auto& s = static_cast<IfStmt&>(st);
        bool holds = false;
        inSchemaScope(Access::Read, [&] { holds = evaluateCondition(s); });
        s_.lastError = 0;
        if (holds)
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
    case Statement::BeginTran: beginTransaction(static_cast<TranStmt&>(st).name); return;
    case Statement::CommitTran: commitTransaction(); return;
    case Statement::RollbackTran: rollbackTransaction(static_cast<TranStmt&>(st).name); return;
    case Statement::SaveTran: saveTransaction(static_cast<TranStmt&>(st).name); return;
    case Statement::CheckIdent: checkIdent(static_cast<CheckIdentStmt&>(st), results); return;
    case Statement::Backup: backupOrRestore(static_cast<BackupStmt&>(st), results); return;
    case Statement::UserAccess: userAccess(static_cast<UserAccessStmt&>(st)); return;
    case Statement::SetLockTimeout: {
        const qlonglong ms = static_cast<SetLockTimeoutStmt&>(st).milliseconds;
        if (ms < -1) throw msg::notImplemented(QStringLiteral("LOCK_TIMEOUT %1").arg(ms));
        s_.lockTimeout = int(std::min<qlonglong>(ms, std::numeric_limits<int>::max()));
        s_.db->setLockTimeout(s_.lockTimeout);
        return;
    }
    default: executeProcedural(st, results); return;
    }
}

}  // namespace embedded
