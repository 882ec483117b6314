/*
 * Implements the ODBC-backed driver: connecting, running batches with bound parameters, streaming
 * a SELECT through a cursor, transactions, describing a table and reading the last identity value.
 * Each public entry point first creates a CKarakterleri guard, so the driver's calls run with C
 * character classes. ODBC handles are RAII objects; the environment and connection sit in a shared
 * Handles block that cursors also hold, so the connection outlives the driver while a cursor
 * remains. Parameters go into Bound buffers that stay alive until execution; rows are read through
 * describeColumns, fetchRow and readValue, and failures become DbError through check and
 * diagnostics.
 */
#include "db/OdbcDriver.h"

#include <algorithm>
#include <clocale>
#include <locale.h>

#include "db/LayerError.h"

#include <QDateTime>
#include <QMap>
#include <sql.h>
#include <sqlext.h>
#include <vector>

namespace db {

namespace {

// wide() and the UTF-16 reads below reinterpret SQLWCHAR buffers as char16_t, which holds only
// when the two have the same size.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's SQLWCHAR is UTF-16");

SQLWCHAR* wide(const QString& text) {
    // Returns a pointer into the string's own storage, cast to non-const for the W functions;
    // callers pass a local QString that lives through the call.
    return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(reinterpret_cast<const char16_t*>(text.utf16())));
}

// One ODBC handle, freed when it goes; owners declare them parent first so that children go first.
class Handle {
public:
    // A failed allocation leaves the null handle, which callers test through get(); no exception
    // is raised here.
    Handle(SQLSMALLINT type, SQLHANDLE parent) : type_(type) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(type, parent, &handle_))) handle_ = SQL_NULL_HANDLE;
    }
    ~Handle() {
        // Only an allocated handle is freed, and copying is deleted, so each handle is freed once.
        if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    SQLHANDLE get() const { return handle_; }
    SQLSMALLINT type() const { return type_; }

private:
    SQLSMALLINT type_;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// "[FreeTDS][SQL Server]text": the bracketed names go to the source, the rest is the description.
ErrorRecord recordOf(const QString& message, const QString& state, int native) {
    ErrorRecord r;
    qsizetype i = 0;
    // Skips each leading bracketed group; e.g. [FreeTDS][SQL Server]Login failed gives the source
    // [FreeTDS][SQL Server] and the description Login failed. An unclosed [ stops the scan and
    // leaves the rest in the description.
    while (i < message.size() && message[i] == QLatin1Char('[')) {
        const qsizetype close = message.indexOf(QLatin1Char(']'), i);
        if (close < 0) break;
        i = close + 1;
    }
    r.source = message.left(i);
    r.description = message.mid(i);
    r.sqlState = state;
    r.number = native;
    // SQLSTATE class 01 is a warning and gets severity 10; every other state gets 16.
    r.severity = state.startsWith(QStringLiteral("01")) ? 10 : 16;
    return r;
}

QList<ErrorRecord> diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    QList<ErrorRecord> out;
    if (handle == SQL_NULL_HANDLE) return out;
    // Diagnostic records are numbered from 1; the loop ends at the first record the driver does
    // not return successfully, including SQL_NO_DATA after the last.
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        std::vector<SQLWCHAR> text(1024);
        SQLRETURN rc = SQLGetDiagRecW(type, handle, i, state, &native, text.data(), SQLSMALLINT(text.size()), &length);
        // A message longer than the 1024-unit buffer comes back truncated with its full length in
        // length, so the same record is read again into a buffer of that length plus one for the
        // terminator.
        if (rc == SQL_SUCCESS_WITH_INFO && length >= SQLSMALLINT(text.size())) {
            text.resize(size_t(length) + 1);
            rc = SQLGetDiagRecW(type, handle, i, state, &native, text.data(), SQLSMALLINT(text.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc)) break;
        // state holds five characters and a terminator; only the five are kept.
        out.append(recordOf(QString::fromUtf16(reinterpret_cast<const char16_t*>(text.data()), length),
                            QString::fromUtf16(reinterpret_cast<const char16_t*>(state), 5), int(native)));
    }
    return out;
}

[[noreturn]] void failWith(SQLSMALLINT type, SQLHANDLE handle, const QString& whatFailed) {
    QList<ErrorRecord> list = diagnostics(type, handle);
    // A failure that left no diagnostics still raises, with the caller's Turkish text as a layer
    // error.
    if (list.isEmpty()) throw layerError(whatFailed);
    throw DbError(list);
}

void check(SQLRETURN rc, const Handle& h, const QString& whatFailed) {
    // SQL_SUCCESS_WITH_INFO and SQL_NO_DATA pass; only other return codes raise.
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA) return;
    failWith(h.type(), h.get(), whatFailed);
}

// Bound values live here until the statement has run.
struct Bound {
    // The driver reads buffer and indicator when the statement runs, not when it is bound, so a
    // Bound must neither move nor be destroyed before then.
    std::vector<char> buffer;
    SQLLEN indicator = 0;
};

void bindParameter(const Handle& stmt, SQLUSMALLINT number, const QVariant& value, Bound& b) {
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    SQLULEN columnSize = 1;
    SQLSMALLINT digits = 0;
    // Copies the value and pads the buffer to at least 2 bytes so that even an empty value has
    // storage to point at; the indicator keeps the real size, e.g. 0 for an empty text.
    auto store = [&b](const void* data, size_t size) {
        b.buffer.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
        b.buffer.resize(std::max<size_t>(size, 2));
        b.indicator = SQLLEN(size);
    };
    const int typeId = value.metaType().id();
    // A null keeps the wide-text type unless the QVariant holds a null QByteArray, in which case
    // it is bound as binary NULL.
    if (!value.isValid() || value.isNull()) {
        if (typeId == QMetaType::QByteArray) {
            cType = SQL_C_BINARY;
            sqlType = SQL_LONGVARBINARY;
        }
        b.buffer.assign(2, 0);
        b.indicator = SQL_NULL_DATA;
    } else if (typeId == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        cType = SQL_C_BINARY;
        sqlType = SQL_LONGVARBINARY;
        // The declared size is at least 1, so an empty byte array is declared as length 1 while
        // its indicator says 0.
        columnSize = SQLULEN(std::max<qsizetype>(bytes.size(), 1));
        store(bytes.constData(), size_t(bytes.size()));
    } else if (typeId == QMetaType::Bool) {
        const unsigned char bit = value.toBool() ? 1 : 0;
        cType = SQL_C_BIT;
        sqlType = SQL_BIT;
        store(&bit, 1);
    } else if (typeId == QMetaType::Int || typeId == QMetaType::LongLong || typeId == QMetaType::UInt ||
               typeId == QMetaType::Short || typeId == QMetaType::Long || typeId == QMetaType::ULongLong) {
        const qint64 n = value.toLongLong();
        // Values that fit in 32 bits go as SQL_INTEGER, larger ones as SQL_BIGINT; e.g. 3000000000
        // exceeds 2147483647 and binds as SQL_BIGINT.
        if (n >= INT32_MIN && n <= INT32_MAX) {
            const SQLINTEGER i = SQLINTEGER(n);
            cType = SQL_C_SLONG;
            sqlType = SQL_INTEGER;
            store(&i, sizeof i);
        } else {
            const SQLBIGINT i = n;
            cType = SQL_C_SBIGINT;
            sqlType = SQL_BIGINT;
            store(&i, sizeof i);
        }
    } else if (typeId == QMetaType::Double || typeId == QMetaType::Float) {
        const double d = value.toDouble();
        cType = SQL_C_DOUBLE;
        sqlType = SQL_DOUBLE;
        store(&d, sizeof d);
    } else if (typeId == QMetaType::QDateTime || typeId == QMetaType::QDate) {
        const QDateTime t = value.toDateTime();
        SQL_TIMESTAMP_STRUCT ts{};
        ts.year = SQLSMALLINT(t.date().year());
        ts.month = SQLUSMALLINT(t.date().month());
        ts.day = SQLUSMALLINT(t.date().day());
        ts.hour = SQLUSMALLINT(t.time().hour());
        ts.minute = SQLUSMALLINT(t.time().minute());
        ts.second = SQLUSMALLINT(t.time().second());
        // ODBC fractions are nanoseconds, so 250 ms becomes 250000000; precision 23 with 3 digits
        // declares a timestamp to the millisecond.
        ts.fraction = SQLUINTEGER(t.time().msec()) * 1000000u;
        cType = SQL_C_TYPE_TIMESTAMP;
        sqlType = SQL_TYPE_TIMESTAMP;
        columnSize = 23;
        digits = 3;
        store(&ts, sizeof ts);
    } else {
        // Text as Unicode, so that a Turkish letter reaches a varchar column in the server's code page.
        const QString text = value.toString();
        columnSize = SQLULEN(std::max<qsizetype>(text.size(), 1));
        // Beyond 4000 UTF-16 units the text is declared as long Unicode text; the byte length is
        // twice the unit count, e.g. 5 letters give an indicator of 10.
        if (text.size() > 4000) sqlType = SQL_WLONGVARCHAR;
        store(text.utf16(), size_t(text.size()) * sizeof(char16_t));
    }
    // The buffer's size is passed as its length, while the indicator carries the data length or
    // SQL_NULL_DATA.
    const SQLRETURN rc = SQLBindParameter(stmt.get(), number, SQL_PARAM_INPUT, cType, sqlType, columnSize, digits,
                                          b.buffer.data(), SQLLEN(b.buffer.size()), &b.indicator);
    check(rc, stmt, QStringLiteral("Parametre bağlanamadı."));
}

// Maps the driver's reported SQL type to FieldType; any type not listed, SQL_VARCHAR among them,
// reads as VarChar.
FieldType fieldTypeOf(SQLSMALLINT sqlType) {
    switch (sqlType) {
    case SQL_CHAR: return FieldType::Char;
    case SQL_WCHAR:
    case SQL_WVARCHAR: return FieldType::NVarChar;
    case SQL_INTEGER: return FieldType::Int;
    case SQL_BIGINT: return FieldType::BigInt;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_REAL: return FieldType::Float;
    case SQL_DECIMAL:
    case SQL_NUMERIC: return FieldType::Decimal;
    case SQL_SMALLINT:
    case SQL_TINYINT: return FieldType::SmallInt;
    case SQL_BIT: return FieldType::Bit;
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATETIME:
    case SQL_TYPE_DATE: return FieldType::DateTime;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return FieldType::Image;
    case SQL_WLONGVARCHAR: return FieldType::NText;
    case SQL_LONGVARCHAR: return FieldType::Text;
    default: return FieldType::VarChar;
    }
}

// Long values come in pieces: SQLGetData is called until it has given everything.
template <typename Unit>
bool readLong(const Handle& stmt, SQLUSMALLINT column, SQLSMALLINT cType, std::vector<Unit>& out) {
    out.clear();
    std::vector<char> chunk(65536);
    // Wide character data is null-terminated inside the chunk, so one SQLWCHAR of room is
    // reserved; binary data has no terminator.
    const size_t terminator = cType == SQL_C_WCHAR ? sizeof(SQLWCHAR) : 0;
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt.get(), column, cType, chunk.data(), SQLLEN(chunk.size()), &indicator);
        if (rc == SQL_NO_DATA) break;
        check(rc, stmt, QStringLiteral("Değer okunamadı."));
        // A NULL column reports SQL_NULL_DATA; false lets readValue return an invalid QVariant.
        if (indicator == SQL_NULL_DATA) return false;
        const size_t room = chunk.size() - terminator;
        // When the remaining length is unknown or larger than the chunk, the chunk counts as full;
        // e.g. a 100000-byte image arrives as 65536 bytes and then 34464.
        const size_t got = (indicator == SQL_NO_TOTAL || size_t(indicator) > room) ? room : size_t(indicator);
        const size_t units = got / sizeof(Unit);
        const Unit* data = reinterpret_cast<const Unit*>(chunk.data());
        out.insert(out.end(), data, data + units);
        // SQL_SUCCESS marks the last piece; SQL_SUCCESS_WITH_INFO means this chunk was filled and
        // more follows.
        if (rc == SQL_SUCCESS) break;
    }
    return true;
}

// Fixed-size types are read with one SQLGetData call whose buffer length of 0 is ignored for
// fixed-length C types; images go through readLong as bytes. Decimal and every text type fall to
// the default and come back as QString. fetchRow reads columns in ascending order, which many
// drivers require for SQLGetData.
QVariant readValue(const Handle& stmt, SQLUSMALLINT column, FieldType type) {
    SQLLEN indicator = 0;
    switch (type) {
    case FieldType::Float: {
        double d = 0;
        check(SQLGetData(stmt.get(), column, SQL_C_DOUBLE, &d, 0, &indicator), stmt,
              QStringLiteral("Değer okunamadı."));
        return indicator == SQL_NULL_DATA ? QVariant() : QVariant(d);
    }
    case FieldType::Int:
    case FieldType::BigInt:
    // Every integer width is fetched as 64-bit, so the variant always holds qlonglong.
    case FieldType::SmallInt: {
        SQLBIGINT n = 0;
        check(SQLGetData(stmt.get(), column, SQL_C_SBIGINT, &n, 0, &indicator), stmt,
              QStringLiteral("Değer okunamadı."));
        return indicator == SQL_NULL_DATA ? QVariant() : QVariant(qlonglong(n));
    }
    case FieldType::Bit: {
        unsigned char bit = 0;
        check(SQLGetData(stmt.get(), column, SQL_C_BIT, &bit, 0, &indicator), stmt, QStringLiteral("Değer okunamadı."));
        return indicator == SQL_NULL_DATA ? QVariant() : QVariant(bit != 0);
    }
    case FieldType::DateTime: {
        SQL_TIMESTAMP_STRUCT ts{};
        check(SQLGetData(stmt.get(), column, SQL_C_TYPE_TIMESTAMP, &ts, 0, &indicator), stmt,
              QStringLiteral("Değer okunamadı."));
        if (indicator == SQL_NULL_DATA) return {};
        // fraction is in nanoseconds; dividing by 1000000 keeps milliseconds, e.g. 123456789 gives
        // 123.
        return QDateTime(QDate(ts.year, ts.month, ts.day),
                         QTime(ts.hour, ts.minute, ts.second, int(ts.fraction / 1000000u)));
    }
    case FieldType::Image: {
        std::vector<char> bytes;
        if (!readLong(stmt, column, SQL_C_BINARY, bytes)) return {};
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    }
    default: {
        std::vector<char16_t> units;
        if (!readLong(stmt, column, SQL_C_WCHAR, units)) return {};
        return QString::fromUtf16(units.data(), qsizetype(units.size()));
    }
    }
}

QList<FieldInfo> describeColumns(const Handle& stmt, SQLSMALLINT columns) {
    QList<FieldInfo> out;
    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        check(SQLDescribeColW(stmt.get(), c, name, 256, &nameLength, &sqlType, &size, &digits, &nullable), stmt,
              QStringLiteral("Sütun tanımı okunamadı."));
        FieldInfo f;
        // The name is capped at 255 units because nameLength can report the full length of a name
        // that did not fit in the buffer.
        f.name = QString::fromUtf16(reinterpret_cast<const char16_t*>(name), std::min<SQLSMALLINT>(nameLength, 255));
        f.type = fieldTypeOf(sqlType);
        // Only character types take the reported size; f.size is not set for the others.
        if (f.type == FieldType::VarChar || f.type == FieldType::Char || f.type == FieldType::NVarChar)
            f.size = int(size);
        f.nullable = nullable != SQL_NO_NULLS;
        SQLLEN autoUnique = SQL_FALSE;
        // The return code is ignored, so a driver that cannot answer leaves SQL_FALSE and the
        // column is not marked identity.
        SQLColAttributeW(stmt.get(), c, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &autoUnique);
        f.identity = autoUnique == SQL_TRUE;
        out.append(f);
    }
    return out;
}

// The next row of the statement's current result into row; false after the last.
bool fetchRow(const Handle& stmt, const QList<FieldInfo>& columns, QVector<QVariant>& row) {
    const SQLRETURN rc = SQLFetch(stmt.get());
    if (rc == SQL_NO_DATA) return false;
    check(rc, stmt, QStringLiteral("Satır okunamadı."));
    // The row is resized to the column count and every slot overwritten, so one vector can be
    // reused across calls.
    row.resize(columns.size());
    for (qsizetype c = 0; c < columns.size(); ++c) row[c] = readValue(stmt, SQLUSMALLINT(c + 1), columns[c].type);
    return true;
}

ResultSet readResult(const Handle& stmt, SQLSMALLINT columns) {
    ResultSet set;
    set.columns = describeColumns(stmt, columns);
    QVector<QVariant> row;
    while (fetchRow(stmt, set.columns, row)) set.rows.append(row);
    return set;
}

// "SELECT COUNT(*) FROM ..." for a plain SELECT: its select list replaced and its outer ORDER BY
// dropped (the order changes no count; a server refuses it in some places). Empty for what this
// cannot count alike (DISTINCT, TOP, GROUP BY, UNION, several statements): such a query is read
// whole instead. Brackets, quotes, comments and parentheses are skipped.
QString countOf(const QString& sql) {
    // Scans the text once, tracking parenthesis depth; only words at depth 0 decide. from is the
    // first top-level FROM, orderAt the last top-level ORDER.
    qsizetype depth = 0, words = 0, from = -1, orderAt = -1;
    const qsizetype n = sql.size();
    const auto isWordChar = [&](qsizetype i) { return sql[i].isLetterOrNumber() || sql[i] == u'_' || sql[i] == u'@'; };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        // A string, quoted name or bracketed name is skipped up to its closing character; a
        // doubled one inside is literal, e.g. 'it''s' stays one string.
        if (c == u'\'' || c == u'"' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            for (++i; i < n; ++i)
                if (sql[i] == close) {
                    if (i + 1 < n && sql[i + 1] == close)
                        ++i;  // doubled: part of the text
                    else
                        break;
                }
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n') ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            // An unclosed block comment runs to the end of the text.
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 1;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u';' && depth == 0) {
            // A top-level ; followed by anything but whitespace means several statements; a
            // trailing ; alone is allowed.
            if (!sql.mid(i + 1).trimmed().isEmpty()) return {};
        } else if (isWordChar(i) && (i == 0 || !isWordChar(i - 1))) {
            qsizetype end = i;
            while (end < n && isWordChar(end)) ++end;
            if (depth == 0) {
                const QString word = sql.mid(i, end - i).toUpper();
                ++words;
                // The first word must be SELECT and the second must not be DISTINCT or TOP; e.g.
                // SELECT TOP 10 * FROM t returns empty and is read whole.
                if (words == 1 && word != QLatin1String("SELECT")) return {};
                if (words == 2 && (word == QLatin1String("DISTINCT") || word == QLatin1String("TOP"))) return {};
                // Any of these words at top level changes how many rows come back or what the
                // statement does, so the query is not counted.
                for (const char* unsafe : {"GROUP", "HAVING", "UNION", "EXCEPT", "INTERSECT", "INTO", "COMPUTE", "FOR"})
                    if (word == QLatin1String(unsafe)) return {};
                if (word == QLatin1String("FROM") && from < 0) from = i;
                if (word == QLatin1String("ORDER")) orderAt = i;
            }
            // Moves to the word's last character so that the loop's ++i lands just after it.
            i = end - 1;
        }
    }
    // For SELECT a, ? FROM t WHERE b = ? the count text would keep one marker while both
    // parameters are still bound, so it is not counted.
    if (from < 0 || sql.left(from).contains(u'?')) return {};  // no value may be lost with the list
    // Example: SELECT a, b FROM t WHERE x = 1 ORDER BY a becomes SELECT COUNT(*) FROM t WHERE x =
    // 1 followed by a newline.
    const QString rest = orderAt > from ? sql.mid(from, orderAt - from) : sql.mid(from);
    return QStringLiteral("SELECT COUNT(*) ") + rest + QLatin1Char('\n');
}

// The key's columns in key order through the driver's catalog call (sp_pkeys on a server);
// a server without it gives no key, and Query then finds a row by all its values.
QStringList primaryKeyOf(const Handle& dbc, const QString& table) {
    // A statement handle of its own, freed on return.
    Handle stmt(SQL_HANDLE_STMT, dbc.get());
    if (stmt.get() == SQL_NULL_HANDLE) return {};
    QString name = table;
    // Catalog and schema are null, so only the table name restricts the search.
    const SQLRETURN rc = SQLPrimaryKeysW(stmt.get(), nullptr, 0, nullptr, 0, wide(name), SQLSMALLINT(name.size()));
    if (!SQL_SUCCEEDED(rc)) return {};
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt.get(), &columns);
    // SQLPrimaryKeys returns catalog, schema, table, column name, key sequence and key name; index
    // 3 is the column and index 4 its position in the key.
    if (columns < 5) return {};
    // QMap keeps keys sorted, so values() yields the columns in key order, e.g. sequences 2 and 1
    // put the sequence-1 column first.
    QMap<qlonglong, QString> bySequence;
    try {
        for (const QVector<QVariant>& row : readResult(stmt, columns).rows)
            bySequence.insert(row[4].toLongLong(), row[3].toString());
    } catch (const DbError&) {
        return {};
    }
    return bySequence.values();
}

}  // namespace

// unixODBC and FreeTDS compare their keywords with the C library's case-insensitive
// functions, which follow the locale: under a Turkish locale "Driver" no longer matches
// "DRIVER" (the dotted and dotless i), and the connection fails as if no driver were named.
// Every call into the driver runs with this thread's character classes set to "C".
class CKarakterleri {
public:
    // uselocale changes only the calling thread and returns the previous locale, kept to restore.
    // Guards nest: an inner one restores the outer guard's C locale, so execute called from
    // openCursor still runs under C.
    CKarakterleri() : c_(newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0))) {
        if (c_) onceki_ = uselocale(c_);
    }
    // Restores the thread's earlier locale before freeing the C one; if newlocale failed, nothing
    // was changed.
    ~CKarakterleri() {
        if (c_) {
            uselocale(onceki_);
            freelocale(c_);
        }
    }
    CKarakterleri(const CKarakterleri&) = delete;
    CKarakterleri& operator=(const CKarakterleri&) = delete;

private:
    locale_t c_;
    locale_t onceki_ = LC_GLOBAL_LOCALE;
};

namespace {

// A SELECT read one row at a time straight from the driver. The connection's handles stay
// alive as long as the cursor does, even when the connection is closed first. The server
// sends nothing else on the connection until the rows are read or the cursor goes.
class OdbcCursor : public Cursor {
public:
    // connection shares ownership of the driver's Handles, keeping the environment and connection
    // handles alive for the cursor's lifetime.
    OdbcCursor(std::shared_ptr<void> connection, SQLHDBC dbc, qint64 count)
        : connection_(std::move(connection)), stmt_(std::make_unique<Handle>(SQL_HANDLE_STMT, dbc)), count_(count) {}
    // The statement is freed explicitly inside the guard, while the connection that connection_
    // keeps alive is still there.
    ~OdbcCursor() override {
        const CKarakterleri cKarakterleri;
        stmt_.reset();
    }

    // Parameters are bound into bound_, a member, because the rows are fetched later from the same
    // statement. bound_ is sized before binding so its elements never move.
    void open(const QString& select, const QList<QVariant>& parameters, SQLHDBC dbc) {
        if (stmt_->get() == SQL_NULL_HANDLE) failWith(SQL_HANDLE_DBC, dbc, QStringLiteral("Komut hazırlanamadı."));
        bound_.resize(size_t(parameters.size()));
        for (qsizetype i = 0; i < parameters.size(); ++i)
            bindParameter(*stmt_, SQLUSMALLINT(i + 1), parameters[i], bound_[size_t(i)]);
        QString text = select;
        check(SQLExecDirectW(stmt_->get(), wide(text), SQLINTEGER(text.size())), *stmt_,
              QStringLiteral("Komut çalıştırılamadı."));
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt_->get(), &columns);
        // A statement whose first result has no columns, e.g. an UPDATE, is rejected because it
        // cannot be streamed.
        if (columns <= 0) throw layerError(QStringLiteral("Sorgu bir kayıt kümesi döndürmedi."));
        columns_ = describeColumns(*stmt_, columns);
    }

    const QList<FieldInfo>& columns() const override { return columns_; }
    // The total comes from the COUNT query run before the cursor opened, not from rows fetched.
    qint64 rowCount() const override { return count_; }
    bool next(QVector<QVariant>& row) override {
        // Once the end is reached, later calls return false without touching the driver.
        if (done_) return false;
        const CKarakterleri cKarakterleri;
        if (fetchRow(*stmt_, columns_, row)) return true;
        done_ = true;
        // Whatever else the batch sent is read, so that an error after the rows surfaces here.
        SQLRETURN rc;
        // Each further result is stepped past and checked; rows in later results are discarded.
        while ((rc = SQLMoreResults(stmt_->get())) != SQL_NO_DATA)
            check(rc, *stmt_, QStringLiteral("Satır okunamadı."));
        return false;
    }

private:
    std::shared_ptr<void> connection_;
    std::unique_ptr<Handle> stmt_;
    std::vector<Bound> bound_;
    QList<FieldInfo> columns_;
    qint64 count_;
    bool done_ = false;
};

}  // namespace

// dbc is declared after env, so it is destroyed first; the destructor disconnects before either
// handle is freed.
struct OdbcDriver::Handles {
    Handle env{SQL_HANDLE_ENV, SQL_NULL_HANDLE};
    std::unique_ptr<Handle> dbc;
    bool connected = false;
    ~Handles() {
        // Disconnects only after a successful connect, and dbc exists whenever connected is true.
        if (connected) SQLDisconnect(dbc->get());
    }
};

OdbcDriver::OdbcDriver(const QString& odbcConnectionString, const QString& server)
    : handles_(std::make_shared<Handles>()) {
    const CKarakterleri cKarakterleri;
    const QString cannot = QStringLiteral("'%1' sunucusuna bağlanılamadı").arg(server);
    if (handles_->env.get() == SQL_NULL_HANDLE)
        throw layerError(cannot + QStringLiteral(": ODBC ortamı kurulamadı (unixODBC kurulu mu?)."),
                         QStringLiteral("08001"));
    // The ODBC 3 version is set on the environment before a connection handle is allocated from
    // it, as ODBC requires.
    SQLSetEnvAttr(handles_->env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    handles_->dbc = std::make_unique<Handle>(SQL_HANDLE_DBC, handles_->env.get());
    const Handle& dbc = *handles_->dbc;
    // Both timeouts use kLoginTimeout seconds, so an unreachable server fails the connect within
    // that time.
    SQLSetConnectAttr(dbc.get(), SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(kLoginTimeout)), 0);
    SQLSetConnectAttr(dbc.get(), SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(kLoginTimeout)), 0);
    QString text = odbcConnectionString;
    // With SQL_DRIVER_NOPROMPT and no window, the driver fails instead of asking for missing
    // values.
    const SQLRETURN rc = SQLDriverConnectW(dbc.get(), nullptr, wide(text), SQLSMALLINT(text.size()), nullptr, 0,
                                           nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        // The first record says in Turkish which server and why; the driver's own records follow.
        QList<ErrorRecord> list = diagnostics(SQL_HANDLE_DBC, dbc.get());
        // A missing database also leaves a refused login behind it; it is the real cause.
        const auto has = [&list](int number, const char* state) {
            // Matches a record by native number or by SQLSTATE; callers pass -1 where only the
            // state should match.
            for (const ErrorRecord& r : list)
                if (r.number == number || r.sqlState == QLatin1String(state)) return true;
            return false;
        };
        // A server that says why it refused the session (a damaged database file) is quoted
        // first, as when the statement itself had failed; the refusal's echo follows. FreeTDS's
        // own errors (20000 on) and the login's refusals keep the Turkish head below.
        for (qsizetype i = 0; i < list.size(); ++i) {
            const ErrorRecord& r = list[i];
            // Example: a [SQL Server] record numbered 5000 with severity 16 is moved to the front
            // and thrown as is; 4060, the 184xx login refusals, FreeTDS's numbers from 20000 on
            // and severity-10 records fall through to the Turkish heading.
            if (r.source.contains(QStringLiteral("[SQL Server]")) && r.number > 0 && r.number < 20000 &&
                r.number != 4060 && (r.number < 18450 || r.number >= 18500) &&
                r.severity > 10) {  // 184xx: the login's own refusals
                list.move(i, 0);
                throw DbError(list);
            }
        }
        QString cause;
        // Each test matches by number or by state, so a driver that reports only the state, e.g.
        // 28000 with number 0, still gets the login message.
        if (has(4060, "08004"))
            cause = QStringLiteral("veritabanı yok ya da bu kullanıcı açamıyor");
        else if (has(18456, "28000"))
            cause = QStringLiteral("oturum açma reddedildi (kullanıcı adı veya şifre yanlış)");
        else if (has(20009, "08S01") || has(-1, "HYT00"))
            cause = QStringLiteral("sunucuya ulaşılamadı (ad, port veya ağ)");
        else if (std::any_of(list.cbegin(), list.cend(), [](const ErrorRecord& r) {
                     return r.description.contains(QLatin1String("Could not find Servername"));
                 }))
            cause = QStringLiteral(
                "sunucu adı eksik ya da sürücü onu tanımıyor (\"Sunucu\" kutusuna sunucunun "
                "adını yazın)");
        else if (has(-1, "IM002"))
            cause = QStringLiteral("ODBC sürücüsü bulunamadı (odbcinst.ini'de kayıtlı mı?)");
        // With no recognised cause, the driver's first description is quoted; with no records at
        // all, a generic text is used.
        if (cause.isEmpty()) cause = list.isEmpty() ? QStringLiteral("bilinmeyen bir hata") : list.first().description;
        // layerError only builds the heading record with the layer's source name; it is taken out
        // of its DbError and put before the driver's records.
        ErrorRecord head = layerError(cannot + QStringLiteral(": ") + cause + QLatin1Char('.'), QStringLiteral("08001"))
                               .errors()
                               .first();
        list.prepend(head);
        throw DbError(list);
    }
    // Set only after success, so the Handles destructor never disconnects a connection that was
    // never made.
    handles_->connected = true;
}

OdbcDriver::~OdbcDriver() {
    // The handles are freed here, inside the driver, under the same character classes.
    const CKarakterleri cKarakterleri;
    // handles_ may still be shared with an open cursor; the connection then stays open until that
    // cursor is destroyed.
    handles_.reset();
}

QList<ResultSet> OdbcDriver::execute(const QString& batch, const QList<QVariant>& parameters) {
    const CKarakterleri cKarakterleri;
    // A statement handle per call, freed on return after all results are read.
    Handle stmt(SQL_HANDLE_STMT, handles_->dbc->get());
    if (stmt.get() == SQL_NULL_HANDLE)
        failWith(SQL_HANDLE_DBC, handles_->dbc->get(), QStringLiteral("Komut hazırlanamadı."));
    // Sized once before binding so that no Bound moves while the driver holds its address.
    std::vector<Bound> bound(size_t(parameters.size()));
    for (qsizetype i = 0; i < parameters.size(); ++i)
        bindParameter(stmt, SQLUSMALLINT(i + 1), parameters[i], bound[size_t(i)]);
    QString text = batch;
    // The batch may hold several statements; the loop walks each result with SQLMoreResults.
    SQLRETURN rc = SQLExecDirectW(stmt.get(), wide(text), SQLINTEGER(text.size()));
    QList<ResultSet> results;
    // Reset per batch; it stays -1 unless a statement without columns reports a count, and then
    // holds the last such count.
    rowsAffected_ = -1;
    messages_.clear();
    // The batch's messages (isBatchMessage) arrive as diagnostics beside the results or the error.
    const auto isMessage = [](const ErrorRecord& r) {
        return r.sqlState.startsWith(QStringLiteral("01")) && isBatchMessage(r.number);
    };
    for (;;) {
        // The messages after the last result set come with the call that finds no more.
        if (rc == SQL_SUCCESS_WITH_INFO || rc == SQL_ERROR || rc == SQL_NO_DATA)
            for (const ErrorRecord& r : diagnostics(SQL_HANDLE_STMT, stmt.get()))
                if (isMessage(r)) messages_.append(Message{r.description, r.number, r.severity, int(results.size())});
        if (rc == SQL_NO_DATA) break;
        // On failure, batch messages are removed from the error so that it holds only real errors;
        // if nothing but messages was there, the original error is rethrown.
        try {
            check(rc, stmt, QStringLiteral("Komut çalıştırılamadı."));
        } catch (const DbError& e) {
            QList<ErrorRecord> errors;
            for (const ErrorRecord& r : e.errors())
                if (!isMessage(r)) errors.append(r);
            if (errors.isEmpty()) throw;
            throw DbError(errors);
        }
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt.get(), &columns);
        // A result with columns is read whole; one without comes from a statement that changed
        // rows, and its count is kept when the driver gives one.
        if (columns > 0) {
            results.append(readResult(stmt, columns));
        } else {
            SQLLEN count = -1;
            if (SQL_SUCCEEDED(SQLRowCount(stmt.get(), &count)) && count >= 0) rowsAffected_ = count;
        }
        // SQL_NO_DATA from here ends the loop once its trailing messages have been collected at
        // the top.
        rc = SQLMoreResults(stmt.get());
    }
    return results;
}

std::unique_ptr<Cursor> OdbcDriver::openCursor(const QString& select, const QList<QVariant>& parameters) {
    const CKarakterleri cKarakterleri;
    // The number of rows is asked first: the cursor must know it before the first row.
    const QString count = countOf(select);
    // A query countOf cannot rewrite is passed to Driver::openCursor.
    if (count.isEmpty()) return Driver::openCursor(select, parameters);
    // execute resets rowsAffected_, so the caller's value is saved here and restored after the
    // count.
    const qint64 keep = rowsAffected_;
    // The same parameters are bound to the count text, which keeps every marker because none may
    // stand in the select list.
    const auto counted = execute(count, parameters);
    rowsAffected_ = keep;
    // The count is the first column of the first row; no result gives 0.
    const qint64 rows = counted.isEmpty() ? 0 : counted.first().rows.value(0).value(0).toLongLong();
    auto cursor = std::make_unique<OdbcCursor>(handles_, handles_->dbc->get(), rows);
    cursor->open(select, parameters, handles_->dbc->get());
    return cursor;
}

void OdbcDriver::beginTransaction() {
    const CKarakterleri cKarakterleri;
    const Handle& dbc = *handles_->dbc;
    // Turning autocommit off starts the transaction; the flag is set only after the driver accepts
    // it.
    check(SQLSetConnectAttr(dbc.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0), dbc,
          QStringLiteral("İşlem başlatılamadı."));
    inTransaction_ = true;
}

void OdbcDriver::commit() {
    const CKarakterleri cKarakterleri;
    const Handle& dbc = *handles_->dbc;
    // If the commit fails, check throws before the flag is cleared and autocommit stays off.
    check(SQLEndTran(SQL_HANDLE_DBC, dbc.get(), SQL_COMMIT), dbc, QStringLiteral("İşlem onaylanamadı."));
    inTransaction_ = false;
    check(SQLSetConnectAttr(dbc.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0), dbc,
          QStringLiteral("Otomatik onay açılamadı."));
}

void OdbcDriver::rollback() {
    const CKarakterleri cKarakterleri;
    const Handle& dbc = *handles_->dbc;
    // The rollback result is checked last, so the flag is cleared and autocommit restored even
    // when the rollback failed.
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc.get(), SQL_ROLLBACK);
    inTransaction_ = false;
    SQLSetConnectAttr(dbc.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    check(rc, dbc, QStringLiteral("İşlem geri alınamadı."));
}

bool OdbcDriver::inTransaction() const { return inTransaction_; }

std::optional<TableDef> OdbcDriver::describeTable(const QString& name) {
    const CKarakterleri cKarakterleri;
    // Both catalog queries run through execute, which overwrites rowsAffected_; the caller's value
    // is restored on each return path.
    const qint64 keep = rowsAffected_;
    // xtype 'U' limits the match to user tables; the name is bound as a parameter.
    const auto objects =
        execute(QStringLiteral("select id, name from sysobjects where name = ? and xtype = 'U'"), {name});
    if (objects.isEmpty() || objects.first().rows.isEmpty()) {
        rowsAffected_ = keep;
        return std::nullopt;
    }
    // The first match is used: object[0] is its id, object[1] its stored name.
    const QVector<QVariant> object = objects.first().rows.first();
    const auto columns = execute(QStringLiteral("select name, xtype, length, status, isnullable from syscolumns "
                                                "where id = ? order by colid"),
                                 {object[0].toLongLong()});
    rowsAffected_ = keep;
    TableDef def;
    // The name as stored in sysobjects replaces the caller's spelling and is also what the primary
    // key lookup receives.
    def.name = object[1].toString();
    if (columns.isEmpty()) return def;
    for (const QVector<QVariant>& row : columns.first().rows) {
        FieldInfo f;
        f.name = row[0].toString();
        const int length = int(row[2].toLongLong());
        // Codes not listed read as VarChar with their stored length.
        switch (row[1].toLongLong()) {
        case 167:
            f.type = FieldType::VarChar;
            f.size = length;
            break;
        case 175:
            f.type = FieldType::Char;
            f.size = length;
            break;
        case 231:
            f.type = FieldType::NVarChar;
            // Example: nvarchar(50) has length 100 in syscolumns, which gives size 50.
            f.size = length / 2;
            break;  // syscolumns counts bytes
        case 56: f.type = FieldType::Int; break;
        case 48:
        case 52: f.type = FieldType::SmallInt; break;
        case 127: f.type = FieldType::BigInt; break;
        case 59:
        case 62: f.type = FieldType::Float; break;
        case 60:
        case 106:
        case 108:
        case 122: f.type = FieldType::Decimal; break;
        case 104: f.type = FieldType::Bit; break;
        case 61: f.type = FieldType::DateTime; break;
        case 34: f.type = FieldType::Image; break;
        case 99: f.type = FieldType::NText; break;
        case 35: f.type = FieldType::Text; break;
        default:
            f.type = FieldType::VarChar;
            f.size = length;
            break;
        }
        // Bit 0x80 of status marks an identity column.
        f.identity = (row[3].toLongLong() & 0x80) != 0;
        f.nullable = row[4].toLongLong() != 0;
        def.columns.append(f);
    }
    // A table without a primary key, or a failed catalog call, leaves primaryKey empty.
    def.primaryKey = primaryKeyOf(*handles_->dbc, def.name);
    return def;
}

QVariant OdbcDriver::lastIdentity() {
    const CKarakterleri cKarakterleri;
    // A parameterised INSERT runs inside sp_executesql, whose scope SCOPE_IDENTITY() would not see.
    const qint64 keep = rowsAffected_;
    const auto sets = execute(QStringLiteral("select @@IDENTITY"), {});
    // Restores the count that the identity query overwrote.
    rowsAffected_ = keep;
    if (sets.isEmpty() || sets.first().rows.isEmpty()) return {};
    const QVariant v = sets.first().rows.first().value(0);
    if (!v.isValid() || v.isNull()) return {};
    bool ok = false;
    // The value is read as text and cut at the first dot, e.g. text 42 gives the integer 42; text
    // that does not parse as a whole number is returned unchanged.
    const qlonglong n = v.toString().trimmed().section(QLatin1Char('.'), 0, 0).toLongLong(&ok);
    return ok ? QVariant(n) : v;
}

}  // namespace db
