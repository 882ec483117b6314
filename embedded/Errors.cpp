// Message texts copied from SQL Server's own catalogue, with the SQLSTATE that FreeTDS
// derives from the native number (unknown numbers: 01000 up to severity 10, else 42000).
#include "embedded/Errors.h"

namespace embedded {

EngineError::EngineError(QList<ServerMessage> messages)
    : std::runtime_error(messages.isEmpty() ? std::string("engine error")
                                            : messages.first().text.toStdString()),
      messages_(std::move(messages)) {}

namespace msg {
namespace {

QString sqlStateFor(int number, int severity) {
    switch (number) {
    case 208: return QStringLiteral("42S02");
    case 207: return QStringLiteral("42S22");
    case 2714: return QStringLiteral("42S01");
    case 245: return QStringLiteral("22018");
    case 8152: return QStringLiteral("22001");
    case 911: return QStringLiteral("08004");
    case 2627: case 2601: case 515: case 547: case 544: case 1505:
        return QStringLiteral("23000");
    case 18456: return QStringLiteral("28000");
    default: return severity <= 10 ? QStringLiteral("01000") : QStringLiteral("42000");
    }
}

SqlError one(int number, int severity, int state, const QString& text, Abort scope) {
    return SqlError{{make(number, severity, state, text)}, scope};
}

SqlError withCompanion(SqlError e, int number, int state, const QString& text) {
    e.messages.append(make(number, 16, state, text));
    return e;
}

SqlError statementLevel(int number, int severity, int state, const QString& text) {
    return SqlError{{make(number, severity, state, text), terminated()}, Abort::Statement};
}

}  // namespace

ServerMessage make(int number, int severity, int state, const QString& text) {
    return ServerMessage{number, severity, state, text, sqlStateFor(number, severity)};
}

ServerMessage terminated() {
    return make(3621, 10, 0, QStringLiteral("The statement has been terminated."));
}

SqlError syntaxNear(const QString& token, bool keyword) {
    if (keyword)
        return one(156, 15, 1, QStringLiteral("Incorrect syntax near the keyword '%1'.").arg(token), Abort::Compile);
    return one(102, 15, 1, QStringLiteral("Incorrect syntax near '%1'.").arg(token), Abort::Compile);
}

SqlError unclosedQuote(const QString& rest) {
    return one(105, 15, 1, QStringLiteral("Unclosed quotation mark after the character string '%1'.").arg(rest),
               Abort::Compile);
}

SqlError invalidObject(const QString& written) {
    return one(208, 16, 1, QStringLiteral("Invalid object name '%1'.").arg(written), Abort::Batch);
}

SqlError invalidColumn(const QString& name, Abort scope) {
    return one(207, 16, 1, QStringLiteral("Invalid column name '%1'.").arg(name), scope);
}

SqlError objectExists(const QString& name, bool constraint) {
    SqlError e = one(2714, 16, constraint ? 5 : 6,
                     QStringLiteral("There is already an object named '%1' in the database.").arg(name), Abort::Batch);
    if (constraint)
        e = withCompanion(e, 1750, 0, QStringLiteral("Could not create constraint or index. See previous errors."));
    return e;
}

SqlError cannotFindObject(const QString& name, bool compile) {
    return one(compile ? 4902 : 4701, 16, 1,
               QStringLiteral("Cannot find the object \"%1\" because it does not exist or you do not have permissions.")
                   .arg(name),
               compile ? Abort::Compile : Abort::Batch);
}

SqlError dropTableMissing(const QString& name) {
    return one(3701, 11, 5,
               QStringLiteral("Cannot drop the table '%1', because it does not exist or you do not have permission.")
                   .arg(name),
               Abort::Batch);
}

SqlError notConstraint(const QString& name) {
    return withCompanion(one(3728, 16, 1, QStringLiteral("'%1' is not a constraint.").arg(name), Abort::Batch),
                         3727, 0, QStringLiteral("Could not drop constraint. See previous errors."));
}

SqlError alreadyHasKey(const QString& table) {
    return withCompanion(
        one(1779, 16, 0, QStringLiteral("Table '%1' already has a primary key defined on it.").arg(table), Abort::Batch),
        1750, 0, QStringLiteral("Could not create constraint or index. See previous errors."));
}

SqlError nullableKeyColumn(const QString& table) {
    return withCompanion(
        one(8111, 16, 1,
            QStringLiteral("Cannot define PRIMARY KEY constraint on nullable column in table '%1'.").arg(table),
            Abort::Batch),
        1750, 0, QStringLiteral("Could not create constraint or index. See previous errors."));
}

SqlError duplicateOnKeyCreate(const QString& object, const QString& index, const QString& value) {
    return withCompanion(
        one(1505, 16, 1,
            QStringLiteral("The CREATE UNIQUE INDEX statement terminated because a duplicate key was found for the "
                           "object name '%1' and the index name '%2'. The duplicate key value is (%3).")
                .arg(object, index, value),
            Abort::Batch),
        1750, 0, QStringLiteral("Could not create constraint or index. See previous errors."));
}

SqlError duplicateKey(const QString& constraint, const QString& object, const QString& value) {
    QString text = QStringLiteral("Violation of PRIMARY KEY constraint '%1'. Cannot insert duplicate key in object '%2'.")
                       .arg(constraint, object);
    if (!value.isNull())
        text += QStringLiteral(" The duplicate key value is (%1).").arg(value);
    return statementLevel(2627, 14, 1, text);
}

SqlError nullNotAllowed(const QString& column, const QString& table, bool update) {
    return statementLevel(515, 16, 2,
                          QStringLiteral("Cannot insert the value NULL into column '%1', table '%2'; column does not "
                                         "allow nulls. %3 fails.")
                              .arg(column, table, update ? QStringLiteral("UPDATE") : QStringLiteral("INSERT")));
}

SqlError truncated() {
    return statementLevel(8152, 16, 14, QStringLiteral("String or binary data would be truncated."));
}

SqlError conversion(const QString& fromType, const QString& value, const QString& toType) {
    return one(245, 16, 1,
               QStringLiteral("Conversion failed when converting the %1 value '%2' to data type %3.")
                   .arg(fromType, value, toType),
               Abort::BatchAndTransaction);
}

SqlError dependentColumn(const QString& object, const QString& column, const QString& verb) {
    SqlError e = one(5074, 16, 1, QStringLiteral("The object '%1' is dependent on column '%2'.").arg(object, column),
                     Abort::Batch);
    e.messages.append(make(4922, 16, 9,
                           QStringLiteral("ALTER TABLE %1 %2 failed because one or more objects access this column.")
                               .arg(verb, column)));
    return e;
}

SqlError identityInsert(const QString& table) {
    return one(544, 16, 1,
               QStringLiteral("Cannot insert explicit value for identity column in table '%1' when IDENTITY_INSERT is "
                              "set to OFF.")
                   .arg(table),
               Abort::Statement);
}

SqlError identityUpdate(const QString& column) {
    return one(8102, 16, 1, QStringLiteral("Cannot update identity column '%1'.").arg(column), Abort::Statement);
}

SqlError databaseMissing(const QString& name) {
    return one(911, 16, 1,
               QStringLiteral("Database '%1' does not exist. Make sure that the name is entered correctly.").arg(name),
               Abort::Batch);
}

SqlError databaseExists(const QString& name) {
    return one(1801, 16, 3,
               QStringLiteral("Database '%1' already exists. Choose a different database name.").arg(name),
               Abort::Batch);
}

SqlError cannotOpenLogin(const QString& name) {
    return one(4060, 11, 1,
               QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.").arg(name),
               Abort::Batch);
}

SqlError fileExists(const QString& path) {
    return withCompanion(
        one(5170, 16, 1,
            QStringLiteral("Cannot create file '%1' because it already exists. Change the file path or the file name, "
                           "and retry the operation.")
                .arg(path),
            Abort::Batch),
        1802, 4, QStringLiteral("CREATE DATABASE failed. Some file names listed could not be created. Check related errors."));
}

SqlError directoryMissing(const QString& path) {
    return withCompanion(
        one(5133, 16, 1,
            QStringLiteral("Directory lookup for the file \"%1\" failed with the operating system error 3(The system "
                           "cannot find the path specified.).")
                .arg(path),
            Abort::Batch),
        1802, 1, QStringLiteral("CREATE DATABASE failed. Some file names listed could not be created. Check related errors."));
}

SqlError aggregateSelectList(const QString& column) {
    return one(8120, 16, 1,
               QStringLiteral("Column '%1' is invalid in the select list because it is not contained in either an "
                              "aggregate function or the GROUP BY clause.")
                   .arg(column),
               Abort::Compile);
}

SqlError aggregateOrderBy(const QString& column) {
    return one(8127, 16, 1,
               QStringLiteral("Column \"%1\" is invalid in the ORDER BY clause because it is not contained in either "
                              "an aggregate function or the GROUP BY clause.")
                   .arg(column),
               Abort::Compile);
}

SqlError notImplemented(const QString& what) {
    return one(50000, 16, 1, QStringLiteral("Gömülü motor bunu desteklemiyor: %1").arg(what), Abort::Batch);
}

SqlError storageFailure(const QString& detail) {
    return one(50001, 16, 1, QStringLiteral("Gömülü sunucunun veri dosyası hatası: %1").arg(detail), Abort::Batch);
}

SqlError general(int number, int severity, const QString& text, Abort scope) {
    return one(number, severity, 1, text, scope);
}

}  // namespace msg
}  // namespace embedded
