// Values and SQL Server's implicit conversions. A value travels in one of two forms:
// the API form (QString, qlonglong, bool, QDateTime, QByteArray, double, null) and the
// storage form kept in SQLite (text, integer, real, blob; datetime as sortable text).
#pragma once

#include "embedded/Engine.h"

namespace embedded::values {

// The server's name of a type, as its messages print it ("varchar", "int", "bit").
QString typeName(SqlType type);

// Converts any value to the storage form of a column or comparison of type `type`,
// the way SQL Server converts implicitly. `size` > 0 enforces the width of character
// types (8152; trailing spaces beyond the width are dropped silently); 0 or -1 does not.
// `national` marks N'...' literals, which name "nvarchar" in conversion errors.
// Throws SqlError: 245 / 241 / 248 / 8115 / 257 / 8152.
QVariant toStorage(const QVariant& value, SqlType type, int size, bool national = false);

// Storage form of a value without a target type (its natural SQL type).
QVariant naturalStorage(const QVariant& value);

// API form of a stored value of a column of type `type`.
QVariant fromStorage(const QVariant& stored, SqlType type);

// Text of a stored value inside messages such as "The duplicate key value is (...)".
QString displayValue(const QVariant& stored);

// Sortable text form of a date-time, as stored.
QString dateTimeText(const QDateTime& value);

}  // namespace embedded::values
