// The server state of a session: master and the current database, transactions, statement
// scopes, and the catalog kept in step with the file's schema generation.
#include "embedded/Executor.h"

#include "embedded/Databases.h"

#include "embedded/Collation.h"
#include "embedded/Errors.h"
#include "embedded/Parser.h"
#include "embedded/Values.h"

#include <QDir>
#include <QFileInfo>

namespace embedded {

using storage::ResetGuard;

void Executor::runSql(const QString& sql) { storage::run(*s_.db, sql); }

qlonglong Executor::schemaGeneration() {
    return storage::scalar(*s_.db, QStringLiteral("PRAGMA user_version")).toLongLong();
}

void Executor::beginWrite() {
    // BEGIN IMMEDIATE would take the write lock of every attached file, master's too, on every
    // statement. A delete that matches nothing takes the current database's alone; the
    // statements that write master (database DDL) take its lock themselves.
    runSql(QStringLiteral("BEGIN"));
    try {
        runSql(QStringLiteral("DELETE FROM main.kv_objects WHERE 0"));
    } catch (...) {
        try {
            runSql(QStringLiteral("ROLLBACK"));
        } catch (...) {}
        throw;
    }
}

void Executor::inStatementScope(const std::function<void()>& body) {
    const bool nested = s_.db->inTransaction();
    if (nested)
        runSql(QStringLiteral("SAVEPOINT kv_stmt"));
    else
        beginWrite();
    try {
        body();
        // A write that the interrupt could not stop midway (see interruptWanted) is undone at its end.
        checkInterrupt();
        runSql(nested ? QStringLiteral("RELEASE kv_stmt") : QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            if (nested) {
                runSql(QStringLiteral("ROLLBACK TO kv_stmt"));
                runSql(QStringLiteral("RELEASE kv_stmt"));
            } else {
                runSql(QStringLiteral("ROLLBACK"));
            }
        } catch (...) {}
        throw;
    }
}

void Executor::inDdlScope(const std::function<int()>& body) {
    int table = 0;
    qlonglong generation = 0;
    try {
        inStatementScope([&] {
            table = body();
            // Other connections notice the change through the schema generation in the file header.
            generation = (schemaGeneration() + 1) & 0x7FFFFFFF;
            s_.db->exec(QStringLiteral("PRAGMA user_version = %1").arg(generation));
        });
    } catch (...) {
        // The body changes only the file; the catalog is read again in case a rollback failed half-way.
        reloadCatalog();
        throw;
    }
    // Only the changed table is read again: a script of N tables costs N, not N squared.
    s_.catalog.reloadTable(*s_.db, table);
    s_.catalogStamp = generation;
    ++s_.version;
}

void Executor::reloadCatalog() {
    s_.checkedDataVersion = -1;
    s_.catalogStamp = schemaGeneration();
    s_.catalog = Catalog::load(*s_.db, s_.masterSchema);
    ++s_.version;
}

void Executor::refreshCatalog() {
    // Read in the transaction that runs the statement, so the schema cannot move in between.
    // Once that transaction holds its snapshot, an unchanged data version means an unchanged
    // file, and the read is skipped: a statement inside a transaction costs only its own step.
    if (s_.db->holdsSnapshot() && s_.checkedDataVersion >= 0 && s_.checkedStamp == s_.catalogStamp &&
        s_.checkedDataVersion == s_.db->dataVersion())
        return;
    if (schemaGeneration() != s_.catalogStamp) reloadCatalog();
    if (s_.db->holdsSnapshot()) {
        s_.checkedStamp = s_.catalogStamp;
        s_.checkedDataVersion = s_.db->dataVersion();
    }
}

void Executor::commitSql() {
    const qlonglong before = s_.db->dataVersion();
    runSql(QStringLiteral("COMMIT"));
    // The commit moves the data version by this session's own writes only: another
    // connection's commit shows when the next transaction takes its snapshot. A check valid
    // before the commit stays valid after it.
    if (before >= 0 && s_.checkedDataVersion == before) s_.checkedDataVersion = s_.db->dataVersion();
}

void Executor::beginTransaction(const QString& name) {
    // Deferred: a transaction that only reads blocks no writer; the write lock comes with the first write.
    if (s_.tranCount == 0) {
        runSql(QStringLiteral("BEGIN"));
        s_.tranName = name;
        s_.savepoints.clear();
        s_.doomed = false;
    }
    ++s_.tranCount;
}

void Executor::openImplicitTransaction() {
    if (openedAhead_) {
        // The batch's first statement already has a transaction of its own: it becomes the session's.
        openedAhead_ = false;
        s_.tranCount = 1;
        s_.tranName.clear();
        s_.savepoints.clear();
        s_.doomed = false;
        return;
    }
    beginTransaction();
}

namespace {

// The SQLite name of a savepoint: the server's name in hex, so no name reaches SQL as text.
QString savepointSql(const QString& name) {
    return QStringLiteral("kv_sp_") + QString::fromLatin1(name.toUtf8().toHex());
}

}  // namespace

void Executor::saveTransaction(const QString& name) {
    if (s_.tranCount == 0) throw msg::error(628);
    // A transaction that has touched nothing would be restarted by its first write (see
    // inSchemaScope), losing the savepoint: it takes the write lock now.
    if (!s_.db->holdsSnapshot()) {
        runSql(QStringLiteral("COMMIT"));
        beginWrite();
    }
    runSql(QStringLiteral("SAVEPOINT ") + savepointSql(name));
    s_.savepoints.append(name);
}

void Executor::commitTransaction() {
    if (s_.tranCount == 0) throw msg::error(3902);
    if (s_.doomed) throw msg::error(3930);
    if (--s_.tranCount == 0) commitSql();
}

void Executor::rollbackTransaction(const QString& name) {
    if (s_.tranCount == 0) throw msg::error(3903);
    // Names compare case-sensitively, as the server's transaction names do.
    if (!name.isEmpty() && name != s_.tranName) {
        const qsizetype at = s_.savepoints.lastIndexOf(name);
        if (at < 0) throw msg::error(6401, {name});
        if (s_.doomed) throw msg::error(3931);
        runSql(QStringLiteral("ROLLBACK TO ") + savepointSql(name));
        s_.savepoints.resize(at + 1);  // the later ones are gone; this one stays
        reloadCatalog();
        return;
    }
    s_.doomed = false;
    s_.tranCount = 0;
    runSql(QStringLiteral("ROLLBACK"));
    reloadCatalog();
}

void Executor::openServer() {
    if (!QDir().mkpath(s_.serverFolder)) throw msg::error(5123, {s_.serverFolder});
    s_.masterPath = QDir(s_.serverFolder).filePath(QStringLiteral("master.db"));
    try {
        s_.db = std::make_unique<storage::Database>(s_.masterPath, true);
        s_.masterSchema = QStringLiteral("main");
        s_.database = QStringLiteral("master");
        // Opening an initialized server only reads: no write lock on master for every connection.
        storage::Statement& ready = s_.db->prepare(QStringLiteral(
            "SELECT count(*) FROM sqlite_master WHERE name IN ('sysindexes', 'sysdatabases', 'kv_columns')"));
        bool initialized = false;
        {
            ResetGuard guard{ready};
            initialized = ready.step() && ready.column(0).toLongLong() == 3;
        }
        if (initialized) {
            catalog::upgrade(*s_.db, true);
            attachInterruptCheck();
            reloadCatalog();
            return;
        }
        runSql(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            catalog::initialize(*s_.db, true);
            storage::Statement& has =
                s_.db->prepare(QStringLiteral("SELECT count(*) FROM sysdatabases WHERE dbid = 1"));
            bool present = false;
            {
                ResetGuard guard{has};
                present = has.step() && has.column(0).toLongLong() > 0;
            }
            if (!present) {
                storage::Statement& add = s_.db->prepare(QStringLiteral(
                    "INSERT INTO sysdatabases(name, dbid, filename, crdate) VALUES ('master', 1, ?, ?)"));
                ResetGuard guard{add};
                add.bind(0, storage::recordedFile(s_.serverFolder, s_.masterPath));
                add.bind(1, values::dateTimeText(QDateTime::currentDateTime()));
                add.step();
            }
            runSql(QStringLiteral("COMMIT"));
        } catch (...) {
            try {
                runSql(QStringLiteral("ROLLBACK"));
            } catch (...) {}
            throw;
        }
        reloadCatalog();
    } catch (const SqlError& e) {
        if (e.fault == StorageFault::None) throw;
        throw msg::error(5120, {s_.masterPath, e.messages.first().text}, 1);
    }
}

void Executor::useDatabase(const QString& name) {
    storage::Statement& find =
        s_.db->prepare(QStringLiteral("SELECT name, filename, dbid FROM %1.kv_sysdatabases WHERE name = ? COLLATE kv_tr")
                           .arg(s_.masterSchema));
    QString actual, file;
    qlonglong dbid = 0;
    {
        ResetGuard guard{find};
        find.bind(0, name);
        if (!find.step()) throw msg::error(911, {name});
        actual = find.column(0).toString();
        file = find.column(1).toString();
        dbid = find.column(2).toLongLong();
    }
    if (s_.tranCount > 0) throw msg::notImplemented(QStringLiteral("işlem (transaction) içinde USE"));
    std::unique_ptr<storage::Database> db;
    QString masterSchema = QStringLiteral("main");
    if (dbid == 1) {
        db = std::make_unique<storage::Database>(s_.masterPath, false);
    } else {
        const bool here = s_.db && s_.db->path() == file;
        if (!here && databases::singleUser(file) && databases::inUse(file)) throw msg::error(924, {actual});
        db = databases::open(file, s_.masterPath);
        masterSchema = QStringLiteral("kv_master");
        databases::noteInUse(file);
    }
    if (s_.db && s_.database.compare(QStringLiteral("master"), Qt::CaseInsensitive) != 0)
        databases::release(s_.db->path());
    s_.db = std::move(db);
    s_.db->setLockTimeout(s_.lockTimeout);
    attachInterruptCheck();
    s_.masterSchema = masterSchema;
    s_.database = actual;
    reloadCatalog();
}

}  // namespace embedded
