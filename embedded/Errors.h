// SQL Server's messages as the engine raises them: number, severity, state, text and the
// SQLSTATE a FreeTDS client reports. SqlError carries them with the scope the server aborts
// (statement, batch, batch plus transaction, or the whole batch before it runs).
#pragma once

#include "embedded/Engine.h"

namespace embedded {

enum class Abort { Statement, Batch, BatchAndTransaction, Compile };

struct SqlError {
    QList<ServerMessage> messages;
    Abort scope = Abort::Batch;
};

namespace msg {

ServerMessage make(int number, int severity, int state, const QString& text);
ServerMessage terminated();  // 3621, follows a statement-terminating error

SqlError syntaxNear(const QString& token, bool keyword);
SqlError unclosedQuote(const QString& rest);
SqlError invalidObject(const QString& written);
SqlError invalidColumn(const QString& name, Abort scope);
SqlError objectExists(const QString& name, bool constraint);
SqlError cannotFindObject(const QString& name, bool compile);  // 4902 / 4701
SqlError dropTableMissing(const QString& name);
SqlError notConstraint(const QString& name);
SqlError alreadyHasKey(const QString& table);
SqlError nullableKeyColumn(const QString& table);
SqlError duplicateOnKeyCreate(const QString& object, const QString& index, const QString& value);
SqlError duplicateKey(const QString& constraint, const QString& object, const QString& value);
SqlError nullNotAllowed(const QString& column, const QString& table, bool update);
SqlError truncated();
SqlError conversion(const QString& fromType, const QString& value, const QString& toType);
SqlError dependentColumn(const QString& object, const QString& column, const QString& verb);
SqlError identityInsert(const QString& table);
SqlError identityUpdate(const QString& column);
SqlError databaseMissing(const QString& name);
SqlError databaseExists(const QString& name);
SqlError cannotOpenLogin(const QString& name);
SqlError fileExists(const QString& path);
SqlError directoryMissing(const QString& path);
SqlError aggregateSelectList(const QString& column);   // 8120
SqlError aggregateOrderBy(const QString& column);      // 8127
SqlError notImplemented(const QString& what);
SqlError storageFailure(const QString& detail);
SqlError general(int number, int severity, const QString& text, Abort scope);

}  // namespace msg
}  // namespace embedded
