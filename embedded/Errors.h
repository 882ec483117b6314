// SQL Server's messages as the engine raises them: number, severity, state, text and the
// SQLSTATE a FreeTDS client reports. SqlError is the engine's one error type; every stage
// throws it, and Session turns it into the public EngineError at its boundary.
#pragma once

#include "embedded/Engine.h"

#include <string>

namespace embedded {

// The scope a failure aborts: the statement, the batch, the batch and the open transaction,
// or the whole batch before any of it runs.
enum class Abort { Statement, Batch, BatchAndTransaction, Compile };

// Set when the error came from SQLite itself, so callers can tell a key violation or a lock
// timeout from the rest without seeing SQLite's codes.
enum class StorageFault { None, UniqueViolation, Busy, Other };

class SqlError : public std::exception {
public:
    SqlError(QList<ServerMessage> messages, Abort scope, StorageFault fault = StorageFault::None);
    const char* what() const noexcept override;

    QList<ServerMessage> messages;  // the real error first, companions (3621, 1750, ...) after it
    Abort scope = Abort::Batch;
    StorageFault fault = StorageFault::None;
    QList<ResultSet> results;  // of the statements that ran before the batch ended

private:
    mutable std::string what_;
};

namespace msg {

// The message `number` from the server's table, %1, %2, ... replaced by `args` in one pass (so
// a value holding "%2" stays as it is), with the table's severity, state, scope and companions.
// `variant` picks among rows of one number whose state or text differ.
SqlError error(int number, const QStringList& args = {}, int variant = 0);
ServerMessage make(int number, int severity, int state, const QString& text);
ServerMessage terminated();  // 3621, follows a statement-terminating error

SqlError syntaxNear(const QString& token, bool keyword);
SqlError invalidColumn(const QString& name, Abort scope);
SqlError objectExists(const QString& name, bool constraint);
SqlError cannotFindObject(const QString& name, bool compile);  // 4902 / 4701
SqlError duplicateKey(const QString& constraint, const QString& object, const QString& value);
SqlError nullNotAllowed(const QString& column, const QString& table, bool update);
SqlError conversion(const QString& fromType, const QString& value, const QString& toType);
SqlError notImplemented(const QString& what);
// A SQLite failure that is none of the server's own errors.
SqlError storageFailure(const QString& detail, StorageFault fault = StorageFault::Other);

}  // namespace msg
}  // namespace embedded
