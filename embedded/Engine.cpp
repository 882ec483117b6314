// Session: the public face of the engine. Holds one SQLite connection to the current
// database (master attached when it is another one) and hands batches to the executor.
#include "embedded/Engine.h"

#include "embedded/Collation.h"
#include "embedded/Databases.h"
#include "embedded/Errors.h"
#include "embedded/Executor.h"
#include "embedded/Parser.h"

#include <QSysInfo>
#include <algorithm>

namespace embedded {

struct Session::Impl {
    SessionState state;
    Executor executor{state};

    template <typename F>
    auto guarded(F&& f) -> decltype(f()) {
        try {
            return f();
        } catch (const SqlError& e) {
            throw EngineError(e.messages, e.results);
        } catch (const storage::Interrupted&) {
            if (state.db) state.db->clearInterrupt();
            throw BatchInterrupted({});
        }
    }
};

Session::Session(const QString& serverFolder, const QString& initialCatalog) : d(std::make_unique<Impl>()) {
    d->state.serverFolder = serverFolder;
    d->state.client.host = QSysInfo::machineHostName();
    d->guarded([&] { d->executor.openServer(); });
    if (initialCatalog.isEmpty() || collation::foldKey(initialCatalog) == collation::foldKey(QStringLiteral("master")))
        return;
    try {
        d->executor.useDatabase(initialCatalog);
    } catch (const SqlError& e) {
        if (!e.messages.isEmpty() && e.messages.first().number == 911)
            throw EngineError(msg::error(4060, {initialCatalog}).messages);
        throw EngineError(e.messages);
    }
}

Session::~Session() {
    if (d->state.db && d->state.database.compare(QStringLiteral("master"), Qt::CaseInsensitive) != 0)
        databases::release(d->state.db->path());
}

QList<ResultSet> Session::execute(const QString& batch, const QList<QVariant>& parameters) {
    return execute(batch, QList<Variable>{}, parameters);
}

QList<ResultSet> Session::execute(const QString& batch, const QList<Variable>& variables,
                                  const QList<QVariant>& parameters) {
    try {
        return d->executor.run(batch, parameters, variables);
    } catch (const storage::Interrupted&) {
        throw BatchInterrupted(std::move(d->executor.interruptedResults));
    } catch (const SqlError& e) {
        // The errors of statements that ran are already in place among the messages; a batch
        // stopped before its first statement has only its errors to tell.
        QList<ServerMessage>& all = d->state.messages;
        if (std::none_of(all.cbegin(), all.cend(), [](const ServerMessage& m) { return m.severity > 10; }))
            all += e.messages;
        throw EngineError(e.messages, e.results);
    }
}

const QList<ServerMessage>& Session::messages() const { return d->state.messages; }

const QList<StatementEnd>& Session::statementEnds() const { return d->state.ends; }

QVariant Session::variable(const QString& name) const {
    return d->state.lastVariables.value(collation::foldKey(name)).value;
}

void Session::setStatementHook(std::function<void(int statement)> hook) { d->state.statementHook = std::move(hook); }

bool Session::identityInsertOn(const QString& table) {
    const std::optional<ObjectName> parsed = parseObjectName(table);
    return !d->state.identityInsert.isEmpty() &&
           d->state.identityInsert == collation::foldKey(parsed ? parsed->name() : table);
}

void Session::setClient(const QString& login, const QString& host, const QString& program) {
    d->state.client = ClientInfo{login, host, program};
}

void Session::setInterruptCheck(std::function<bool()> check) {
    d->state.interruptCheck = std::move(check);
    d->executor.attachInterruptCheck();
}

void Session::beginTransaction(const QString& name) {
    d->guarded([&] { d->executor.beginTransaction(name); });
}

void Session::commit() {
    d->guarded([&] { d->executor.commitTransaction(); });
}

void Session::rollback(const QString& name) {
    d->guarded([&] { d->executor.rollbackTransaction(name); });
}

void Session::saveTransaction(const QString& name) {
    d->guarded([&] { d->executor.saveTransaction(name); });
}

bool Session::inTransaction() const { return d->state.tranCount > 0; }

QString Session::currentDatabase() const { return d->state.database; }

std::optional<TableInfo> Session::describeTable(const QString& name) {
    d->guarded([&] { d->executor.refreshCatalog(); });
    const std::optional<ObjectName> parsed = parseObjectName(name);
    const CatalogTable* t = d->state.catalog.findTable(parsed ? parsed->name() : name);
    if (!t) return std::nullopt;
    TableInfo info;
    info.name = t->name;
    for (const CatalogColumn& c : t->columns)
        info.columns.append(Binder::columnInfo(c.name, c.type, c.size, c.nullable, c.identity));
    for (int k : t->keyColumns) info.primaryKey.append(t->columns.at(k).name);
    info.primaryKeyName = t->keyName;
    info.primaryKeyClustered = t->keyClustered;
    return info;
}

QVariant Session::lastIdentity() const { return d->state.lastIdentity; }

qlonglong Session::rowCount() const { return d->state.rowCount; }

}  // namespace embedded
