// Field values of a buffered dataset: reading a stored value as text, integer, Boolean,
// date-time or bytes, and converting a value set by a caller to what its column stores.
// Conversions imitate the server's (code page 1254 for varchar, 245 for a bad bit text);
// numbers are parsed and written without the C library's locale.
#pragma once

#include "db/Driver.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace db {

// The value as the column stores it. Text into varchar/char(n) goes through code page 1254
// and is cut to n characters; nvarchar(n) is cut to n; an empty text into int, smallint or
// datetime is NULL. Throws DbError (245, 220, 248, 241, 206 as the server numbers them).
QVariant toColumnValue(const FieldInfo& column, const QVariant& value);

// Reading; "name" only for the error texts. Null reads as "", 0, false, an invalid
// date-time and empty bytes.
QString textOf(const QVariant& value);
qint64 integerOf(const QVariant& value, const QString& name);
bool booleanOf(const QVariant& value, const QString& name);
QDateTime dateTimeOf(const QVariant& value, const QString& name);
QByteArray bytesOf(const QVariant& value);

// Whole-number text with optional sign and surrounding spaces.
bool parseInteger(const QString& text, qint64& out);
// "true"/"false" in any case, or a number (decimal separator ",") that is zero or not.
bool parseBoolean(const QString& text, bool& out);
// "dd.MM.yyyy[ hh:mm[:ss]]" or ISO "yyyy-MM-dd[ hh:mm:ss[.zzz]]".
QDateTime parseDateTime(const QString& text);

}  // namespace db
