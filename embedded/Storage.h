// The SQLite side of the engine: one connection per open database file, its prepared
// statements (cached by SQL text, finalized before the connection closes), and the
// collation and functions that give SQLite the server's text rules. The only place that
// includes sqlite3.h; everything above talks in storage-form QVariants.
#pragma once

#include "embedded/Errors.h"

#include <QHash>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace embedded::storage {

class Database;

class Statement {
public:
    Statement(Database& owner, sqlite3_stmt* handle);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds a storage-form value to placeholder `index` (0-based).
    void bind(int index, const QVariant& value);
    // Steps once: true when a row is available. Throws SqlError: one raised by a function of
    // the engine, or SQLite's own failure (fault set). Resets the statement on failure.
    bool step();
    int columnCount() const;
    QVariant column(int index) const;
    // Resets and clears the bindings so the statement is ready for the next run.
    void reset();

private:
    Database& owner_;
    sqlite3_stmt* handle_;
};

class Database {
public:
    // Opens (or, with create, creates) a database file in WAL mode with the engine's
    // collation and functions registered. Throws SqlError (fault set).
    Database(const QString& path, bool create);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A cached prepared statement for `sql`; valid until the next trimCache().
    Statement& prepare(const QString& sql);
    // The same statement shared: a plan that keeps it owns it, whatever happens to the cache.
    // (A statement finalized after its connection closed is safe: the connection closes with
    // sqlite3_close_v2, which waits for its last statement.)
    std::shared_ptr<Statement> share(const QString& sql);
    // Runs statements that return no rows (DDL, PRAGMA, transaction control).
    void exec(const QString& sql);
    // Drops the cached statements once their text passes a budget; plans that share one keep it.
    // Call only where no Statement& from prepare() is held.
    void trimCache();
    qint64 changes() const;
    bool inTransaction() const;
    // True once the open transaction has read or written: it holds a snapshot of the file.
    bool holdsSnapshot() const;
    // SQLite's count of changes to the file, this connection's commits and (seen when a
    // transaction takes its snapshot) other connections' alike. No statement runs for it.
    qlonglong dataVersion() const;
    // How long a statement waits for another connection's lock: ms, 0 not at all, -1 as long as it takes.
    void setLockTimeout(int ms);
    int lockTimeout() const { return lockTimeout_; }
    // Asked on this connection's thread every few thousand steps of a running statement and at
    // every pause of a lock wait; true stops the statement, which throws Interrupted. `writing`
    // says the statement writes, so that SQLite would roll back the connection's whole
    // transaction with it; a lock wait has done nothing yet and asks with false. Once it has
    // stopped a statement it is not asked again until clearInterrupt(), so that the rollbacks
    // that follow run (and until then a failing statement reports Interrupted). Empty = never
    // asked, and no progress handler costs anything.
    void setInterruptCheck(std::function<bool(bool writing)> check);
    void clearInterrupt() { interrupted_ = false; }
    // The check asked between statements (as for one that reads); true latches as above.
    bool interruptNow() { return interruptWanted(false); }
    const QString& path() const { return path_; }

    // Values kv_live(n) returns: variables a running statement assigns and reads row by row.
    QList<QVariant> live;

    // Set by the engine's SQL functions when they raise a server error mid-statement.
    std::optional<SqlError> pendingError;

    sqlite3* handle() const { return db_.get(); }

private:
    friend class Statement;
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    static int onProgress(void* self);
    static int onBusy(void* self, int attempt);
    // The interrupt check asked for a statement of the outermost level (a statement a SQL
    // function of the engine runs must not throw through SQLite).
    bool interruptWanted(bool writing);

    QString path_;
    int lockTimeout_ = -1;
    std::function<bool(bool)> interruptCheck_;
    bool interrupted_ = false;
    int stepDepth_ = 0;
    sqlite3_stmt* stepping_ = nullptr;
    qint64 busySinceMs_ = 0;
    std::unique_ptr<sqlite3, Closer> db_;
    QHash<QString, std::shared_ptr<Statement>> cache_;
    qsizetype cacheText_ = 0;
};

// What Statement::step and Database::exec throw when the interrupt check stopped them. Not an
// SqlError: nothing that handles the server's errors (TRY...CATCH above all) may catch it.
struct Interrupted {};

// Resets a statement when the scope ends, however it ends.
struct ResetGuard {
    Statement& statement;
    ~ResetGuard() { statement.reset(); }
};

// The prepare / bind / step / reset idiom once: runs the cached statement for `sql` with
// `binds` to its end, or returns the first column of its first row (null when none).
void run(Database& db, const QString& sql, const QList<QVariant>& binds = {});
QVariant scalar(Database& db, const QString& sql, const QList<QVariant>& binds = {});

// The whole file as one read transaction of `source` sees it, copied through SQLite's backup
// API in one step, so other connections may go on writing meanwhile; `pages` gets its page
// count and `pageSize` its page size. Throws SqlError (fault set).
QByteArray snapshot(Database& source, qlonglong& pages, int& pageSize);
// SQLite's quick_check over an open file: true when it answers "ok".
bool intact(Database& db);

// Quotes an identifier for SQLite, doubling embedded quotes.
QString quote(const QString& identifier);

// Database files as master records them: a file inside the server's folder by its path
// relative to that folder, so that a copied or moved folder carries its own databases; a file
// placed elsewhere on purpose by its absolute path.
QString recordedFile(const QString& serverFolder, const QString& path);
// The absolute path (the platform's spelling) of a file recorded as above. An absolute path of
// an older master, recorded inside the folder master's own row names (recordedMaster), is
// taken inside serverFolder instead when the server has moved since.
QString databaseFile(const QString& serverFolder, const QString& recorded, const QString& recordedMaster);

}  // namespace embedded::storage
