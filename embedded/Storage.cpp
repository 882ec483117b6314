// Durability: WAL with synchronous=NORMAL. A process killed at any moment loses nothing that
// was committed; a power cut may lose the last commits before a checkpoint, never consistency.
// A connection waits for another one's lock as long as its lock timeout allows (by default
// without end, as the server does); a transaction that read and can no longer write is a deadlock.
#include "embedded/Storage.h"

#include "embedded/Engine.h"

#include "embedded/Collation.h"
#include "embedded/StorageSettings.h"
#include "embedded/Values.h"
#include "common/Cp1254.h"

#include <algorithm>
#include <chrono>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QElapsedTimer>
#include <QThread>
#include <QUuid>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <unistd.h>

namespace embedded::storage {
namespace {

QVariant valueOf(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return qlonglong(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    case SQLITE_BLOB: return QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    default: return QVariant();
    }
}

void setResult(sqlite3_context* ctx, const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        sqlite3_result_null(ctx);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::LongLong: sqlite3_result_int64(ctx, v.toLongLong()); return;
    case QMetaType::Double: sqlite3_result_double(ctx, v.toDouble()); return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_result_blob64(ctx, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray u = v.toString().toUtf8();
        sqlite3_result_text64(ctx, u.constData(), sqlite3_uint64(u.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

Database* ownerOf(sqlite3_context* ctx) { return static_cast<Database*>(sqlite3_user_data(ctx)); }

void raise(sqlite3_context* ctx, SqlError error) {
    ownerOf(ctx)->pendingError = std::move(error);
    sqlite3_result_error(ctx, "server error", -1);
}

int collate(void*, int na, const void* a, int nb, const void* b) {
    return collation::compareUtf8(std::string_view(static_cast<const char*>(a), size_t(na)),
                                  std::string_view(static_cast<const char*>(b), size_t(nb)));
}

QString textArg(sqlite3_value* v) { return valueOf(v).toString(); }

void fnLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, collation::rtrimSpaces(textArg(argv[0])).size());
}

// kv_nbytes(text): the bytes of the text as nvarchar holds it, UTF-16, where a letter outside
// the basic plane takes four.
void fnNBytes(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, sqlite3_value_bytes16(argv[0]));
}

template <QString (*F)(const QString&)>
void fnText(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    setResult(ctx, F(textArg(argv[0])));
}

// kv_like(value, pattern [, escape]): the escape is one character (506 otherwise).
void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    for (int k = 0; k < argc; ++k)
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    QChar escape;
    if (argc > 2) {
        const QString e = textArg(argv[2]);
        if (e.size() != 1) return raise(ctx, msg::error(506, {e, QStringLiteral("LIKE")}));
        escape = e.at(0);
    }
    sqlite3_result_int(ctx, collation::like(textArg(argv[0]), textArg(argv[1]), escape) ? 1 : 0);
}

// kv_cast(value, type): implicit conversion inside a comparison.
void fnCast(sqlite3_context* ctx, int, sqlite3_value** argv) {
    try {
        setResult(ctx, values::toStorage(valueOf(argv[0]), SqlType(sqlite3_value_int(argv[1])), 0));
    } catch (SqlError& e) {
        raise(ctx, std::move(e));
    }
}

// kv_conv(value, type, size, nullable, column, table, isUpdate): a value assigned to a column.
void fnConv(sqlite3_context* ctx, int, sqlite3_value** argv) {
    try {
        const QVariant v = valueOf(argv[0]);
        if (v.isNull() && sqlite3_value_int(argv[3]) == 0) {
            raise(ctx, msg::nullNotAllowed(textArg(argv[4]), textArg(argv[5]), sqlite3_value_int(argv[6]) != 0));
            return;
        }
        // Type -1: the value was converted with its own type already (kv_convert).
        if (sqlite3_value_int(argv[1]) < 0) return setResult(ctx, v);
        setResult(ctx, values::toStorage(v, SqlType(sqlite3_value_int(argv[1])), sqlite3_value_int(argv[2])));
    } catch (SqlError& e) {
        raise(ctx, std::move(e));
    }
}

// kv_arith(v0, op1, v1, op2, v2, ...): + - * / % from left to right with the server's errors.
// Each operator carries the letter of its result type (t tinyint, s smallint, i int, b bigint,
// f float, r real): an integer result outside its type's range is 8115; a zero divisor is 8134
// whatever the operands' type.
void fnArith(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    for (int k = 0; k < argc; k += 2)
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    bool integral = sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER;
    qint64 x = integral ? sqlite3_value_int64(argv[0]) : 0;
    double dx = integral ? 0.0 : sqlite3_value_double(argv[0]);
    bool real = false;
    for (int k = 1; k + 1 < argc; k += 2) {
        const unsigned char* code = sqlite3_value_text(argv[k]);
        const char op = char(code[0]);
        const char kind = code[1] ? char(code[1]) : 'i';
        sqlite3_value* b = argv[k + 1];
        const bool divides = op == '/' || op == '%';
        if (integral && kind != 'f' && kind != 'r' && sqlite3_value_numeric_type(b) == SQLITE_INTEGER) {
            const qint64 y = sqlite3_value_int64(b);
            if (divides && y == 0) return raise(ctx, msg::error(8134));
            qint64 r = 0;
            bool overflow = false;
            switch (op) {
            case '+': overflow = __builtin_add_overflow(x, y, &r); break;
            case '-': overflow = __builtin_sub_overflow(x, y, &r); break;
            case '*': overflow = __builtin_mul_overflow(x, y, &r); break;
            case '/':
                overflow = x == INT64_MIN && y == -1;
                r = overflow ? 0 : x / y;
                break;
            default: r = y == -1 ? 0 : x % y; break;
            }
            const SqlType type = kind == 't'   ? SqlType::TinyInt
                                 : kind == 's' ? SqlType::SmallInt
                                 : kind == 'b' ? SqlType::BigInt
                                               : SqlType::Int;
            const auto [lo, hi] = values::integerRange(type);
            if (overflow || r < lo || r > hi) return raise(ctx, msg::error(8115, {values::typeName(type)}, 1));
            x = r;
            continue;
        }
        if (integral) dx = double(x);
        integral = false;
        real = kind == 'r';
        const double y = sqlite3_value_double(b);
        if (divides && y == 0.0) return raise(ctx, msg::error(8134));
        switch (op) {
        case '+': dx += y; break;
        case '-': dx -= y; break;
        case '*': dx *= y; break;
        case '/': dx /= y; break;
        default: dx = std::fmod(dx, y); break;
        }
        if (!std::isfinite(dx))
            return raise(ctx, msg::error(8115, {values::typeName(real ? SqlType::Real : SqlType::Float)}, 1));
        if (real) dx = double(float(dx));
    }
    if (integral)
        sqlite3_result_int64(ctx, x);
    else
        sqlite3_result_double(ctx, dx);
}

// A decimal argument in either stored form (a 64-bit integer, or the 16-byte blob of a wider one).
values::Wide decimalArg(sqlite3_value* v) {
    if (sqlite3_value_type(v) == SQLITE_BLOB && sqlite3_value_bytes(v) == 16)
        return values::decimalFromKey(static_cast<const char*>(sqlite3_value_blob(v)));
    return sqlite3_value_int64(v);
}

void decimalResult(sqlite3_context* ctx, values::Wide v) {
    if (v <= std::numeric_limits<qint64>::max() && v >= std::numeric_limits<qint64>::min())
        return sqlite3_result_int64(ctx, qint64(v));
    char key[16];
    values::decimalKey(v, key);
    sqlite3_result_blob(ctx, key, 16, SQLITE_TRANSIENT);
}

// kv_dec(a, scaleA, op, b, scaleB, precision, scale, type): one operator of exact decimal or
// money arithmetic on scaled integers.
void fnDecimal(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[3]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    try {
        decimalResult(ctx, values::decimalArithmetic(decimalArg(argv[0]), sqlite3_value_int(argv[1]),
                                                     char(sqlite3_value_text(argv[2])[0]), decimalArg(argv[3]),
                                                     sqlite3_value_int(argv[4]), sqlite3_value_int(argv[5]),
                                                     sqlite3_value_int(argv[6]), SqlType(sqlite3_value_int(argv[7]))));
    } catch (SqlError& e) {
        raise(ctx, std::move(e));
    }
}

// kv_dayarith(a, kindA, op, b, kindB, type): + or - on datetime or smalldatetime (values::dayArithmetic).
void fnDayArithmetic(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[3]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    try {
        setResult(ctx, values::dayArithmetic(valueOf(argv[0]), sqlite3_value_int(argv[1]),
                                             char(sqlite3_value_text(argv[2])[0]), valueOf(argv[3]),
                                             sqlite3_value_int(argv[4]), SqlType(sqlite3_value_int(argv[5]))));
    } catch (SqlError& e) {
        raise(ctx, std::move(e));
    }
}

// kv_deckey(x): the blob form of a decimal in either form, which orders both alike;
// kv_decvalue(key) reads it back (MIN and MAX pick among keys).
void fnDecimalKey(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    char key[16];
    values::decimalKey(decimalArg(argv[0]), key);
    sqlite3_result_blob(ctx, key, 16, SQLITE_TRANSIENT);
}

// kv_deccmp(a, b): -1, 0 or 1 for two decimals in either form; NULL when either is NULL. Two
// 64-bit values compare without reading either as a wide one.
void fnDecimalCompare(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int ta = sqlite3_value_type(argv[0]), tb = sqlite3_value_type(argv[1]);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL) return sqlite3_result_null(ctx);
    if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
        const qint64 a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
        return sqlite3_result_int(ctx, a < b ? -1 : a > b ? 1 : 0);
    }
    const values::Wide a = decimalArg(argv[0]), b = decimalArg(argv[1]);
    sqlite3_result_int(ctx, a < b ? -1 : a > b ? 1 : 0);
}

void fnDecimalValue(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    decimalResult(ctx, decimalArg(argv[0]));
}

// kv_decsum(x): the sum of decimals in __int128, 8115 past 38 digits (SUM is decimal(38, s)).
// SQLite aligns an aggregate's memory to 8 bytes only: the 16-byte total is kept as bytes.
struct DecimalSum {
    unsigned char total[sizeof(values::Wide)];
    qint64 values;  // not NULL, in the sum now (a window takes them out again)
    bool overflow;
};

values::Wide sumTotal(const DecimalSum& sum) {
    values::Wide t;
    std::memcpy(&t, sum.total, sizeof t);
    return t;
}

// One value into the sum (sign 1) or, as a window moves on, out of it (sign -1).
void decimalSumAdd(sqlite3_context* ctx, sqlite3_value* value, int sign) {
    if (sqlite3_value_type(value) == SQLITE_NULL) return;
    auto* sum = static_cast<DecimalSum*>(sqlite3_aggregate_context(ctx, sizeof(DecimalSum)));
    if (!sum) return sqlite3_result_error_nomem(ctx);
    const values::Wide limit = values::Wide(10000000000000000000ULL) * values::Wide(10000000000000000000ULL);
    sum->values += sign;
    values::Wide total = sumTotal(*sum);
    const values::Wide v = decimalArg(value);
    if ((sign > 0 ? __builtin_add_overflow(total, v, &total) : __builtin_sub_overflow(total, v, &total)) ||
        total >= limit || total <= -limit)
        sum->overflow = true;
    std::memcpy(sum->total, &total, sizeof total);
}

void decimalSumStep(sqlite3_context* ctx, int, sqlite3_value** argv) { decimalSumAdd(ctx, argv[0], 1); }

void decimalSumInverse(sqlite3_context* ctx, int, sqlite3_value** argv) { decimalSumAdd(ctx, argv[0], -1); }

void decimalSumFinal(sqlite3_context* ctx) {
    auto* sum = static_cast<DecimalSum*>(sqlite3_aggregate_context(ctx, 0));
    if (!sum || sum->values == 0) return sqlite3_result_null(ctx);
    if (sum->overflow) return raise(ctx, msg::error(8115, {QStringLiteral("numeric")}));
    decimalResult(ctx, sumTotal(*sum));
}

// kv_decround(scaled, scale, digits, mode): a decimal's digits past `digits` decimals made zero,
// the value kept at its scale; mode 0 rounds half away from zero, 1 floors, 2 ceils, 3 cuts,
// 4 gives the magnitude.
void fnDecimalRound(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const values::Wide v = decimalArg(argv[0]);
    const int drop = sqlite3_value_int(argv[1]) - sqlite3_value_int(argv[2]);
    const int mode = sqlite3_value_int(argv[3]);
    if (mode == 4) return decimalResult(ctx, v < 0 ? -v : v);
    if (drop <= 0) return decimalResult(ctx, v);
    if (drop > 38) return sqlite3_result_int64(ctx, 0);
    values::Wide unit = 1;
    for (int k = 0; k < drop; ++k) unit *= 10;
    values::Wide q = v / unit;
    const values::Wide r = v % unit;
    if (mode == 0 && (r < 0 ? -r : r) * 2 >= unit) q += v < 0 ? -1 : 1;
    if (mode == 1 && r < 0) q -= 1;
    if (mode == 2 && r > 0) q += 1;
    values::Wide out = 0;
    const values::Wide limit = values::Wide(10000000000000000000ULL) * values::Wide(10000000000000000000ULL);
    if (__builtin_mul_overflow(q, unit, &out) || out >= limit || out <= -limit)
        return raise(ctx, msg::error(8115, {QStringLiteral("numeric")}, 1));
    decimalResult(ctx, out);
}

// kv_newid(): a new uniqueidentifier in its stored form.
void fnNewId(sqlite3_context* ctx, int, sqlite3_value**) {
    setResult(ctx, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

// kv_live(n): variable n of a SELECT @v = ... FROM, read again for every row (see Database::live).
void fnLive(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto* db = static_cast<const Database*>(sqlite3_user_data(ctx));
    const qsizetype n = sqlite3_value_int(argv[0]);
    setResult(ctx, n >= 0 && n < db->live.size() ? db->live.at(n) : QVariant());
}

// kv_dbfile(recorded, recordedMaster): the absolute path of a file recorded in master (see
// databaseFile). The server's folder is that of master's own file: attached as kv_master to a
// user database's connection, else the connection's main file.
void fnDatabaseFile(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    sqlite3* db = sqlite3_context_db_handle(ctx);
    const char* master = sqlite3_db_filename(db, "kv_master");
    if (!master || !*master) master = sqlite3_db_filename(db, "main");
    const auto text = [](sqlite3_value* v) {
        const auto* p = sqlite3_value_text(v);
        return p ? QString::fromUtf8(reinterpret_cast<const char*>(p)) : QString();
    };
    const QString folder = QFileInfo(QString::fromUtf8(master ? master : "")).absolutePath();
    setResult(ctx, databaseFile(folder, text(argv[0]), text(argv[1])));
}

// ---- built-in functions of queries (the table in Functions.cpp names them) ----

// kv_recursion(level, max): a recursive query's depth, 530 past its MAXRECURSION (0: none).
void fnRecursion(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const qlonglong level = sqlite3_value_int64(argv[0]), max = sqlite3_value_int64(argv[1]);
    if (max > 0 && level > max) return raise(ctx, msg::error(530, {QString::number(max)}));
    sqlite3_result_int64(ctx, level);
}

// kv_error(number): raises the server's error `number` while a statement runs.
void fnError(sqlite3_context* ctx, int, sqlite3_value** argv) { raise(ctx, msg::error(sqlite3_value_int(argv[0]))); }

bool anyNull(int argc, sqlite3_value** argv) {
    for (int k = 0; k < argc; ++k)
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL) return true;
    return false;
}

// Positions are in characters, the first being 1; a start before 1 eats into the length.
void fnSubstring(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const QString s = textArg(argv[0]);
    const qint64 start = sqlite3_value_int64(argv[1]);
    const qint64 length = sqlite3_value_int64(argv[2]);
    if (length < 0) return raise(ctx, msg::error(537));
    const qint64 from = std::max<qint64>(start, 1);
    const qint64 to = std::min<qint64>(start + length, s.size() + 1);
    setResult(ctx, to <= from ? QString() : s.mid(from - 1, to - from));
}

void fnRight(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const QString s = textArg(argv[0]);
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) return raise(ctx, msg::error(536, {QStringLiteral("right")}));
    setResult(ctx, n >= s.size() ? s : s.right(n));
}

// Searching follows the server's case-insensitive Turkish comparison, character by character.
qsizetype findFolded(const QString& haystack, const QString& needle, qsizetype from) {
    if (needle.isEmpty()) return -1;
    const QString h = collation::upper(haystack), n = collation::upper(needle);
    if (h.size() != haystack.size() || n.size() != needle.size()) return haystack.indexOf(needle, from);
    return h.indexOf(n, from);
}

void fnReplace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const QString s = textArg(argv[0]), find = textArg(argv[1]), with = textArg(argv[2]);
    QString out;
    qsizetype at = 0;
    while (true) {
        const qsizetype k = findFolded(s, find, at);
        if (k < 0) break;
        out += s.mid(at, k - at) + with;
        at = k + find.size();
    }
    setResult(ctx, out + s.mid(at));
}

void fnCharIndex(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const qint64 start = argc > 2 ? std::max<qint64>(sqlite3_value_int64(argv[2]), 1) : 1;
    const qsizetype k = findFolded(textArg(argv[1]), textArg(argv[0]), start - 1);
    sqlite3_result_int64(ctx, k < 0 ? 0 : k + 1);
}

// CHAR(n) is a byte of the server's code page; out of 0..255 it is NULL, as is ASCII('').
void fnChar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const qint64 n = sqlite3_value_int64(argv[0]);
    if (n < 0 || n > 255) return sqlite3_result_null(ctx);
    setResult(ctx, common::fromCp1254(QByteArray(1, char(n))));
}

void fnAscii(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const QString s = textArg(argv[0]);
    if (s.isEmpty()) return sqlite3_result_null(ctx);
    const QByteArray b = common::toCp1254(s.left(1));
    sqlite3_result_int64(ctx, b.isEmpty() ? 63 : quint8(b.at(0)));
}

void fnReverse(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    QString s = textArg(argv[0]);
    std::reverse(s.begin(), s.end());
    setResult(ctx, s);
}

// STUFF(text, start, length, insert): NULL for a start outside the text or a negative length.
void fnStuff(sqlite3_context* ctx, int, sqlite3_value** argv) {
    for (int k = 0; k < 3; ++k)
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const QString s = textArg(argv[0]);
    const qint64 start = sqlite3_value_int64(argv[1]);
    const qint64 length = sqlite3_value_int64(argv[2]);
    if (start < 1 || start > s.size() || length < 0) return sqlite3_result_null(ctx);
    const QString insert = sqlite3_value_type(argv[3]) == SQLITE_NULL ? QString() : textArg(argv[3]);
    setResult(ctx, s.left(start - 1) + insert + s.mid(std::min<qint64>(start - 1 + length, s.size())));
}

// PATINDEX('%p%', text): where LIKE first matches. Without a leading % the pattern is anchored
// at the start; without a trailing one, at the end.
void fnPatIndex(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const QString pattern = textArg(argv[0]), s = textArg(argv[1]);
    if (!pattern.startsWith(u'%')) return sqlite3_result_int64(ctx, collation::like(s, pattern) ? 1 : 0);
    const QString rest = pattern.mid(1);
    for (qsizetype k = 0; k < s.size(); ++k)
        if (collation::like(s.mid(k), rest)) return sqlite3_result_int64(ctx, k + 1);
    sqlite3_result_int64(ctx, 0);
}

// QUOTENAME(name [, quote]): NULL past 128 characters or for a quote other than [ ] " ' ( ) < > { } `.
void fnQuoteName(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const QString s = textArg(argv[0]);
    const QString q = argc > 1 ? textArg(argv[1]).left(1) : QStringLiteral("[");
    if (s.size() > 128 || q.isEmpty()) return sqlite3_result_null(ctx);
    static const QString opens = QStringLiteral("[]\"'()<>{}`"), closes = QStringLiteral("]]\"')><>}}`");
    const qsizetype k = opens.indexOf(q.at(0));
    if (k < 0) return sqlite3_result_null(ctx);
    const QChar open = k == 1 ? u'[' : k == 5 ? u'(' : k == 7 ? u'<' : k == 9 ? u'{' : q.at(0);
    const QChar close = closes.at(k);
    QString body = s;
    body.replace(close, QString(2, close));
    setResult(ctx, open + body + close);
}

// STR(number, length = 10, decimals = 0): right-aligned; too long a number is all asterisks.
void fnStr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const double v = sqlite3_value_double(argv[0]);
    const int length = argc > 1 ? sqlite3_value_int(argv[1]) : 10;
    int decimals = argc > 2 ? std::min(sqlite3_value_int(argv[2]), 16) : 0;
    if (length <= 0) return sqlite3_result_null(ctx);
    QString text = QString::number(v, 'f', std::max(decimals, 0));
    const qsizetype integral = QString::number(v, 'f', 0).size();
    if (integral > length) return setResult(ctx, QString(length, u'*'));
    if (text.size() > length) text = QString::number(v, 'f', std::max<int>(0, length - int(integral) - 1));
    setResult(ctx, text.rightJustified(length, u' '));
}

void fnReplicate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) return sqlite3_result_null(ctx);
    const QString s = textArg(argv[0]);
    if (s.size() * n > 8000) return setResult(ctx, s.repeated(8000 / std::max<qsizetype>(s.size(), 1)).left(8000));
    setResult(ctx, s.repeated(n));
}

// A date argument in any type's stored form: its day and 100 ns units since midnight.
struct Moment {
    QDate day;
    qint64 ticks = 0;
};

constexpr qint64 kTicksPerDay = 864000000000LL;

bool momentArg(sqlite3_value* v, Moment& m) { return values::readMoment(textArg(v), m.day, m.ticks); }

// Weeks start on Sunday (the server's default DATEFIRST 7): Sunday is weekday 1.
int weekday(const QDate& d) { return d.dayOfWeek() % 7 + 1; }

qint64 datePartOf(const QString& part, const Moment& m) {
    const QDate& d = m.day;
    const qint64 seconds = m.ticks / 10000000;
    if (part == u"year") return d.year();
    if (part == u"quarter") return (d.month() - 1) / 3 + 1;
    if (part == u"month") return d.month();
    if (part == u"dayofyear") return d.dayOfYear();
    if (part == u"day") return d.day();
    if (part == u"week") return (d.dayOfYear() - 1 + weekday(QDate(d.year(), 1, 1)) - 1) / 7 + 1;
    if (part == u"weekday") return weekday(d);
    if (part == u"hour") return seconds / 3600;
    if (part == u"minute") return seconds / 60 % 60;
    if (part == u"second") return seconds % 60;
    if (part == u"microsecond") return m.ticks / 10 % 1000000;
    if (part == u"nanosecond") return m.ticks % 10000000 * 100;
    return m.ticks / 10000 % 1000;
}

void fnDatePart(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    Moment m;
    if (!momentArg(argv[1], m)) return raise(ctx, msg::error(241));
    sqlite3_result_int64(ctx, datePartOf(textArg(argv[0]), m));
}

void fnDateName(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    Moment m;
    if (!momentArg(argv[1], m)) return raise(ctx, msg::error(241));
    const QString part = textArg(argv[0]);
    if (part == u"month") return setResult(ctx, QLocale::c().monthName(m.day.month()));
    if (part == u"weekday") return setResult(ctx, QLocale::c().dayName(m.day.dayOfWeek()));
    setResult(ctx, QString::number(datePartOf(part, m)));
}

// The length of a part in 100 ns units; 0 for the parts counted in calendar months.
qint64 partTicks(const QString& part) {
    if (part == u"week") return 7 * kTicksPerDay;
    if (part == u"hour") return 36000000000LL;
    if (part == u"minute") return 600000000LL;
    if (part == u"second") return 10000000LL;
    if (part == u"millisecond") return 10000;
    if (part == u"microsecond") return 10;
    if (part == u"nanosecond") return 1;
    if (part == u"year" || part == u"quarter" || part == u"month") return 0;
    return kTicksPerDay;
}

// kv_dateadd(part, n, value[, type, size]): the result keeps the value's type (datetime when
// not given); a time goes round the clock.
void fnDateAdd(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(3, argv)) return sqlite3_result_null(ctx);
    const QString part = textArg(argv[0]);
    const qint64 n = sqlite3_value_int64(argv[1]);
    const SqlType type = argc > 3 ? SqlType(sqlite3_value_int(argv[3])) : SqlType::DateTime;
    const int size = argc > 4 ? sqlite3_value_int(argv[4]) : 0;
    Moment m;
    if (!momentArg(argv[2], m)) return raise(ctx, msg::error(241));
    const auto overflow = [&]() {
        return type == SqlType::DateTime ? msg::error(517) : msg::error(517, {values::typeName(type)}, 1);
    };
    const qint64 unit = partTicks(part);
    QDate day = m.day;
    qint64 ticks = m.ticks;
    if (unit == 0) {
        const qint64 months = part == u"year" ? n * 12 : part == u"quarter" ? n * 3 : n;
        if (months > 120000 || months < -120000) return raise(ctx, overflow());
        day = day.addMonths(int(months));
    } else {
        // Nanoseconds count in whole 100 ns units, rounded.
        const __int128 delta = part == u"nanosecond" ? __int128((n + (n < 0 ? -50 : 50)) / 100) : __int128(n) * unit;
        const __int128 total = __int128(day.toJulianDay()) * kTicksPerDay + ticks + delta;
        if (type == SqlType::Time) {
            ticks = qint64(((total % kTicksPerDay) + kTicksPerDay) % kTicksPerDay);
        } else {
            const __int128 days = total >= 0 ? total / kTicksPerDay : (total - kTicksPerDay + 1) / kTicksPerDay;
            if (days < 0 || days > 5373484) return raise(ctx, overflow());
            day = QDate::fromJulianDay(qint64(days));
            ticks = qint64(total - days * kTicksPerDay);
        }
    }
    const int year = day.isValid() ? day.year() : 0;
    const bool inRange = type == SqlType::DateTime        ? year >= 1753 && year <= 9999
                         : type == SqlType::SmallDateTime ? day >= QDate(1900, 1, 1) && day <= QDate(2079, 6, 6)
                                                          : year >= 1 && year <= 9999;
    if (!inRange) return raise(ctx, overflow());
    try {
        setResult(ctx, values::storeMoment(day, ticks, type, size, values::typeName(type), false));
    } catch (SqlError& e) {
        raise(ctx, std::move(e));
    }
}

// DATEDIFF counts the boundaries of `part` crossed between the two dates.
void fnDateDiff(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const QString part = textArg(argv[0]);
    Moment a, b;
    if (!momentArg(argv[1], a) || !momentArg(argv[2], b)) return raise(ctx, msg::error(241));
    const QDate &da = a.day, &db = b.day;
    const qint64 unit = partTicks(part);
    qint64 r = 0;
    if (part == u"year")
        r = db.year() - da.year();
    else if (part == u"quarter")
        r = (db.year() - da.year()) * 4 + (db.month() - 1) / 3 - (da.month() - 1) / 3;
    else if (part == u"month")
        r = (db.year() - da.year()) * 12 + db.month() - da.month();
    else if (part == u"week") {
        // Sunday starts a week: count the Sundays passed.
        const QDate sundayA = da.addDays(-(weekday(da) - 1)), sundayB = db.addDays(-(weekday(db) - 1));
        r = sundayA.daysTo(sundayB) / 7;
    } else if (unit >= kTicksPerDay)
        r = da.daysTo(db);
    else {
        const __int128 ta = __int128(da.toJulianDay()) * kTicksPerDay + a.ticks,
                       tb = __int128(db.toJulianDay()) * kTicksPerDay + b.ticks;
        const __int128 diff = part == u"nanosecond" ? (tb - ta) * 100 : tb / unit - ta / unit;
        if (diff > 2147483647 || diff < -2147483648LL) return raise(ctx, msg::error(535));
        r = qint64(diff);
    }
    if (r > 2147483647LL || r < -2147483648LL) return raise(ctx, msg::error(535));
    sqlite3_result_int64(ctx, r);
}

// ROUND(x, n [, truncate]): halves away from zero; an integer stays an integer.
void fnRound(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(std::min(argc, 2), argv)) return sqlite3_result_null(ctx);
    const int n = sqlite3_value_int(argv[1]);
    const bool truncate = argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL && sqlite3_value_int(argv[2]) != 0;
    if (sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER) {
        const qint64 v = sqlite3_value_int64(argv[0]);
        if (n >= 0) return sqlite3_result_int64(ctx, v);
        qint64 unit = 1;
        for (int k = 0; k < -n && unit < 1000000000000000000LL; ++k) unit *= 10;
        qint64 r = v / unit * unit;
        if (!truncate && std::llabs(v % unit) * 2 >= unit) r += v < 0 ? -unit : unit;
        return sqlite3_result_int64(ctx, r);
    }
    const double v = sqlite3_value_double(argv[0]);
    const double unit = std::pow(10.0, n);
    double scaled = v * unit;
    scaled = truncate ? std::trunc(scaled) : std::round(scaled);
    sqlite3_result_double(ctx, scaled / unit);
}

template <double (*F)(double)>
void fnWhole(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    if (sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER)
        return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    sqlite3_result_double(ctx, F(sqlite3_value_double(argv[0])));
}

// SQRT, EXP, LOG, LOG10: a result that is not a number (the log of 0, the root of -1) is the
// server's 3623, not a NULL.
template <double (*F)(double)>
void fnMath(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const double r = F(sqlite3_value_double(argv[0]));
    if (!std::isfinite(r)) return raise(ctx, msg::error(3623));
    sqlite3_result_double(ctx, r);
}

// Date-time text in CONVERT's styles: 0/100 (the default), 101-105, 108, 112, 120, 121, 126.
QString dateText(const QDateTime& dt, int style) {
    const QLocale c = QLocale::c();
    static const std::pair<int, const char*> formats[] = {{1, "MM/dd/yy"},
                                                          {101, "MM/dd/yyyy"},
                                                          {2, "yy.MM.dd"},
                                                          {102, "yyyy.MM.dd"},
                                                          {3, "dd/MM/yy"},
                                                          {103, "dd/MM/yyyy"},
                                                          {4, "dd.MM.yy"},
                                                          {104, "dd.MM.yyyy"},
                                                          {5, "dd-MM-yy"},
                                                          {105, "dd-MM-yyyy"},
                                                          {6, "dd MMM yy"},
                                                          {106, "dd MMM yyyy"},
                                                          {7, "MMM dd, yy"},
                                                          {107, "MMM dd, yyyy"},
                                                          {8, "HH:mm:ss"},
                                                          {108, "HH:mm:ss"},
                                                          {10, "MM-dd-yy"},
                                                          {110, "MM-dd-yyyy"},
                                                          {11, "yy/MM/dd"},
                                                          {111, "yyyy/MM/dd"},
                                                          {12, "yyMMdd"},
                                                          {112, "yyyyMMdd"},
                                                          {13, "dd MMM yyyy HH:mm:ss:zzz"},
                                                          {113, "dd MMM yyyy HH:mm:ss:zzz"},
                                                          {14, "HH:mm:ss:zzz"},
                                                          {114, "HH:mm:ss:zzz"},
                                                          {24, "HH:mm:ss"},
                                                          {25, "yyyy-MM-dd HH:mm:ss.zzz"},
                                                          {20, "yyyy-MM-dd HH:mm:ss"},
                                                          {120, "yyyy-MM-dd HH:mm:ss"},
                                                          {21, "yyyy-MM-dd HH:mm:ss.zzz"},
                                                          {121, "yyyy-MM-dd HH:mm:ss.zzz"},
                                                          {23, "yyyy-MM-dd"},
                                                          {126, "yyyy-MM-ddTHH:mm:ss.zzz"},
                                                          {127, "yyyy-MM-ddTHH:mm:ss.zzz"}};
    for (const auto& [number, format] : formats)
        if (number == style) return c.toString(dt, QString::fromLatin1(format));
    switch (style) {
    case -1:  // no style given
    case 0:
    case 100:
    case 9:
    case 109: {
        // "Jan  1 2026 12:00AM" (9 and 109: "Jan  1 2026 12:00:00:000AM"): the day and the hour
        // padded to two with a space.
        const int hour = dt.time().hour();
        QString clock = QStringLiteral("%1:%2")
                            .arg(QString::number(hour % 12 == 0 ? 12 : hour % 12).rightJustified(2, u' '))
                            .arg(dt.time().minute(), 2, 10, QLatin1Char('0'));
        if (style == 9 || style == 109)
            clock += QStringLiteral(":%1:%2")
                         .arg(dt.time().second(), 2, 10, QLatin1Char('0'))
                         .arg(dt.time().msec(), 3, 10, QLatin1Char('0'));
        return QStringLiteral("%1 %2 %3 %4%5")
            .arg(c.monthName(dt.date().month(), QLocale::ShortFormat))
            .arg(QString::number(dt.date().day()).rightJustified(2, u' '))
            .arg(dt.date().year())
            .arg(clock)
            .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    }
    default: throw msg::error(281, {QString::number(style), QStringLiteral("datetime")});
    }
}

bool isDayFirstStyle(int style) {
    switch (style) {
    case 3:
    case 4:
    case 101:
    case 103:
    case 104:
    case 105:
    case 112: return true;
    default: return false;
    }
}

// date, time, datetime2 and smalldatetime as text: with no style the server's own form (a
// smalldatetime as a datetime's style 0); styles 21, 121 and 126 keep the type's fraction
// digits, a time in style 0 or 100 is its hour and minute alone.
QString newDateText(const QString& stored, SqlType type, int size, int style) {
    QDate day;
    qint64 ticks = 0;
    values::readMoment(stored, day, ticks);
    const QDateTime dt(day, QTime::fromMSecsSinceStartOfDay(int(ticks / 10000)));
    if (type == SqlType::SmallDateTime) return dateText(dt, style < 0 ? 0 : style);
    if (style < 0) return values::dateTimeTypeText(stored, type, size);
    const bool fraction = type == SqlType::Time || type == SqlType::DateTime2;
    if (fraction && (style == 21 || style == 121 || style == 126)) {
        QString text = values::dateTimeTypeText(
            values::storeMoment(day, ticks, SqlType::DateTime2, size, values::typeName(type), false),
            SqlType::DateTime2, size);
        if (style == 126) text[10] = u'T';
        return text;
    }
    if (type == SqlType::Time && (style == 0 || style == 100)) {
        const int hour = dt.time().hour();
        return QStringLiteral("%1:%2%3")
            .arg(hour % 12 == 0 ? 12 : hour % 12)
            .arg(dt.time().minute(), 2, 10, QLatin1Char('0'))
            .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    }
    return dateText(dt, style);
}

// Text in a day-first style read by that style; anything else goes through the usual conversion.
QVariant dateFromText(const QString& text, int style) {
    const QString t = text.trimmed();
    QDateTime dt;
    switch (style) {
    case 103: dt = QDateTime::fromString(t, QStringLiteral("d/M/yyyy")); break;
    case 104: dt = QDateTime::fromString(t, QStringLiteral("d.M.yyyy")); break;
    case 105: dt = QDateTime::fromString(t, QStringLiteral("d-M-yyyy")); break;
    case 3: dt = QDateTime::fromString(t, QStringLiteral("d/M/yy")); break;
    case 4: dt = QDateTime::fromString(t, QStringLiteral("d.M.yy")); break;
    case 101: dt = QDateTime::fromString(t, QStringLiteral("M/d/yyyy")); break;
    case 112: dt = QDateTime::fromString(t, QStringLiteral("yyyyMMdd")); break;
    default: return values::toStorage(text, SqlType::DateTime, 0);
    }
    if (!dt.isValid()) {
        // A time after the date ("25/12/2026 10:30:00") in the day-first styles.
        const qsizetype space = t.indexOf(u' ');
        if (space > 0) {
            const QVariant day = dateFromText(t.left(space), style);
            const QTime time = QTime::fromString(t.mid(space + 1).trimmed(), QStringLiteral("H:m:s"));
            if (time.isValid()) {
                QDateTime joined = values::fromStorage(day, SqlType::DateTime).toDateTime();
                joined.setTime(time);
                return values::dateTimeText(joined);
            }
        }
        throw msg::error(241);
    }
    return values::dateTimeText(dt);
}

// kv_convert(value, fromType, fromSize, toType, size, style): CAST / CONVERT. Unlike an
// assignment, a character target cuts the text to its length without an error.
// kv_convert(value, from, fromSize, to, toSize, style[, attempt]): CAST and CONVERT; with attempt
// 1, TRY_CAST and TRY_CONVERT: a value that does not convert is NULL, but a pair of types the
// server never converts (529) and a conversion the engine lacks still fail.
void fnConvert(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    try {
        const QVariant v = valueOf(argv[0]);
        const int from = sqlite3_value_int(argv[1]);
        const int fromSize = sqlite3_value_int(argv[2]);
        const bool fromFloat = from == int(SqlType::Float) || from == int(SqlType::Real);
        const auto to = SqlType(sqlite3_value_int(argv[3]));
        const int size = sqlite3_value_int(argv[4]);
        const int style = sqlite3_value_int(argv[5]);
        const bool character = to == SqlType::VarChar || to == SqlType::Char || to == SqlType::NVarChar ||
                               to == SqlType::NChar || to == SqlType::Text || to == SqlType::NText;
        const bool fromNational = from == int(SqlType::NVarChar) || from == int(SqlType::NChar);
        // A wide decimal is a blob too, but no bytes to convert.
        const bool fromBytes =
            from == int(SqlType::Binary) || from == int(SqlType::VarBinary) || from == int(SqlType::Image) ||
            (v.typeId() == QMetaType::QByteArray && !(from >= 0 && values::isExactDecimal(SqlType(from))));
        if (to == SqlType::Binary || to == SqlType::VarBinary) {
            // Text gives its bytes (code page 1254, nvarchar UTF-16); an integer its big-endian bytes.
            // A date's or a uniqueidentifier's bytes are the server's own layout, not its text.
            if (from >= 0 && (values::isDateTimeType(SqlType(from)) || from == int(SqlType::UniqueIdentifier)))
                throw msg::notImplemented(QStringLiteral("%1 türünden %2 türüne dönüşüm")
                                              .arg(values::typeName(SqlType(from)), values::typeName(to)));
            QByteArray bytes;
            if (fromBytes)
                bytes = v.toByteArray();
            else if (v.typeId() == QMetaType::QString && (style == 1 || style == 2)) {
                // Styles 1 and 2 read hexadecimal digits, with and without 0x.
                QString digits = v.toString();
                const bool prefixed = digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
                if (prefixed != (style == 1)) throw msg::error(8114, {values::typeName(SqlType(from)), values::typeName(to)});
                if (prefixed) digits.remove(0, 2);
                bytes = QByteArray::fromHex(digits.toLatin1());
                const bool hex = std::all_of(digits.cbegin(), digits.cend(), [](QChar c) {
                    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
                });
                if (!hex || digits.size() % 2 != 0)
                    throw msg::error(8114, {values::typeName(SqlType(from)), values::typeName(to)});
            } else if (v.typeId() == QMetaType::QString && style > 2)
                throw msg::notImplemented(QStringLiteral("ikili türe %1 biçimiyle dönüşüm").arg(style));
            else if (v.typeId() == QMetaType::QString && fromNational) {
                const QString s = v.toString();
                bytes = QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
            } else if (v.typeId() == QMetaType::QString)
                bytes = common::toCp1254(v.toString());
            else if (from >= 0 && (values::isIntegerType(SqlType(from)) || from == int(SqlType::Bit))) {
                const int width = from == int(SqlType::BigInt)                                 ? 8
                                  : from == int(SqlType::SmallInt)                             ? 2
                                  : from == int(SqlType::TinyInt) || from == int(SqlType::Bit) ? 1
                                                                                               : 4;
                const quint64 x = quint64(v.toLongLong());
                for (int k = width - 1; k >= 0; --k) bytes.append(char((x >> (8 * k)) & 0xFF));
                // A number is cut or padded on the left, text and bytes on the right.
                if (size > 0 && bytes.size() > size) bytes = bytes.right(size);
                if (to == SqlType::Binary && size > 0 && bytes.size() < size)
                    bytes.prepend(QByteArray(size - bytes.size(), '\0'));
            } else if (from >= 0 && values::isNumericType(SqlType(from)))
                throw msg::notImplemented(QStringLiteral("%1 türünden %2 türüne dönüşüm")
                                              .arg(values::typeName(SqlType(from)), values::typeName(to)));
            else
                throw msg::error(529, {values::typeName(SqlType(from)), values::typeName(to)});
            if (size > 0 && bytes.size() > size) bytes.truncate(size);
            if (to == SqlType::Binary && size > 0 && bytes.size() < size)
                bytes.append(QByteArray(size - bytes.size(), '\0'));
            return setResult(ctx, bytes);
        }
        if (fromBytes && values::isIntegerType(to)) {
            // The last bytes, big-endian, as wide as the target.
            const QByteArray bytes = v.toByteArray();
            const int width = to == SqlType::BigInt ? 8 : to == SqlType::SmallInt ? 2 : to == SqlType::TinyInt ? 1 : 4;
            quint64 x = 0;
            for (qsizetype k = std::max<qsizetype>(0, bytes.size() - width); k < bytes.size(); ++k)
                x = (x << 8) | quint8(bytes.at(k));
            qint64 n = qint64(x);
            if (width == 4) n = qint32(quint32(x));
            if (width == 2) n = qint16(quint16(x));
            return setResult(ctx, qlonglong(n));
        }
        if (character) {
            QString text;
            if (fromBytes && v.typeId() == QMetaType::QByteArray && (style == 1 || style == 2))
                text = (style == 1 ? QStringLiteral("0x") : QString()) + QString::fromLatin1(v.toByteArray().toHex().toUpper());
            else if (fromBytes && style > 2)
                throw msg::notImplemented(QStringLiteral("ikili türden %1 biçimiyle dönüşüm").arg(style));
            else if (fromBytes && v.typeId() == QMetaType::QByteArray)
                text = common::fromCp1254(v.toByteArray());
            else if (from == int(SqlType::DateTime))
                text = dateText(values::fromStorage(v, SqlType::DateTime).toDateTime(), style);
            else if (from >= 0 && values::isDateTimeType(SqlType(from)))
                text = newDateText(v.toString(), SqlType(from), fromSize, style);
            else if (fromFloat && v.typeId() == QMetaType::Double)
                text = QString::number(v.toDouble(), 'g', 6);
            else if (from == int(SqlType::Money) || from == int(SqlType::SmallMoney)) {
                // Money in style 0 shows two decimals, style 2 four; style 1 adds thousands commas.
                const values::Wide cents =
                    values::decimalArithmetic(v.toLongLong(), 4, '+', 0, 0, 19, style == 2 ? 4 : 2, SqlType::Money);
                text = values::decimalText(cents, style == 2 ? 4 : 2);
                if (style == 1) {
                    const qsizetype point = text.indexOf(u'.');
                    for (qsizetype k = point - 3; k > (text.startsWith(u'-') ? 1 : 0); k -= 3) text.insert(k, u',');
                }
            } else if (from >= 0 && values::isExactDecimal(SqlType(from)))
                text = values::convert(v, SqlType(from), fromSize, to, 0).toString();
            else
                text = values::toStorage(v, to, 0).toString();
            if (size > 0 && text.size() > size && from >= 0 && values::isNumericType(SqlType(from))) {
                // A number is never cut: an integer too long for char or varchar is '*', the
                // others fail.
                const bool integral = values::isIntegerType(SqlType(from)) || from == int(SqlType::Bit);
                if (integral && (to == SqlType::Char || to == SqlType::VarChar))
                    text = QStringLiteral("*");
                else if (integral)
                    throw msg::error(8115, {values::typeName(to)}, 1);
                else
                    throw msg::error(8115, {values::typeName(SqlType(from)), values::typeName(to)}, 3);
            }
            if (size > 0 && text.size() > size) text.truncate(size);
            if ((to == SqlType::Char || to == SqlType::NChar) && size > 0) text = text.leftJustified(size, u' ');
            return setResult(ctx, text);
        }
        const bool fromDate = from >= 0 && values::isDateTimeType(SqlType(from));
        if (to == SqlType::UniqueIdentifier && (fromDate || (from >= 0 && values::isNumericType(SqlType(from)))))
            throw msg::error(529, {values::typeName(SqlType(from)), values::typeName(to)});
        const bool toNewDate = values::isDateTimeType(to) && to != SqlType::DateTime;
        if (fromDate && (from != int(SqlType::DateTime) || toNewDate))
            return setResult(ctx, values::convert(v, SqlType(from), fromSize, to, size));
        if (toNewDate && v.typeId() == QMetaType::QString) {
            if (isDayFirstStyle(style))
                return setResult(ctx,
                                 values::convert(dateFromText(v.toString(), style), SqlType::DateTime, 0, to, size));
            return setResult(ctx, values::toStorage(v, to, size, fromNational));
        }
        if (toNewDate && to != SqlType::SmallDateTime && from >= 0 && values::isNumericType(SqlType(from)))
            throw msg::error(529, {values::typeName(SqlType(from)), values::typeName(to)});
        if (to == SqlType::DateTime && v.typeId() == QMetaType::QString)
            return setResult(ctx, dateFromText(v.toString(), style));
        if (from >= 0 && values::isNumericType(SqlType(from)))
            return setResult(ctx, values::convert(v, SqlType(from), fromSize, to, size));
        setResult(ctx, values::toStorage(v, to, values::isNumericType(to) ? size : 0));
    } catch (SqlError& e) {
        const int number = e.messages.isEmpty() ? 0 : e.messages.first().number;
        if (argc > 6 && sqlite3_value_int(argv[6]) != 0 && number != 529 && number < 50000)
            return sqlite3_result_null(ctx);
        raise(ctx, std::move(e));
    }
}

// ---- functions of the server's later versions ----

// The currency symbols money conversion takes before its digits.
bool isCurrencySymbol(QChar c) {
    const char16_t u = c.unicode();
    return u == u'$' || (u >= 0xA2 && u <= 0xA5) || (u >= 0x20A0 && u <= 0x20AC) || u == 0x09F2 || u == 0x09F3 ||
           u == 0x0E3F || u == 0x17DB || u == 0xFDFC || u == 0xFE69 || u == 0xFF04 || u == 0xFFE0 || u == 0xFFE1 ||
           u == 0xFFE5 || u == 0xFFE6;
}

bool asciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// What converts to money: a sign and a currency symbol in either order, digits with commas
// anywhere, a point; no digit at all is money 0, so '$', '.', ',' and '-' pass.
bool moneyText(const QString& s) {
    qsizetype k = 0;
    bool sign = false, symbol = false;
    while (k < s.size()) {
        if (!sign && (s.at(k) == u'+' || s.at(k) == u'-'))
            sign = true;
        else if (!symbol && isCurrencySymbol(s.at(k)))
            symbol = true;
        else
            break;
        ++k;
    }
    while (k < s.size() && (asciiDigit(s.at(k)) || s.at(k) == u',')) ++k;
    if (k < s.size() && s.at(k) == u'.') ++k;
    while (k < s.size() && asciiDigit(s.at(k))) ++k;
    return k == s.size();
}

// What converts to float with an exponent (e, or d as the server also reads it), within range.
bool floatText(QString s) {
    qsizetype k = 0, digits = 0;
    if (k < s.size() && (s.at(k) == u'+' || s.at(k) == u'-')) ++k;
    for (; k < s.size() && asciiDigit(s.at(k)); ++k) ++digits;
    if (k < s.size() && s.at(k) == u'.') ++k;
    for (; k < s.size() && asciiDigit(s.at(k)); ++k) ++digits;
    if (digits == 0 || k >= s.size() || !QString(QStringLiteral("eEdD")).contains(s.at(k))) return false;
    s[k] = u'e';
    ++k;
    if (k < s.size() && (s.at(k) == u'+' || s.at(k) == u'-')) ++k;
    qsizetype exponent = 0;
    for (; k < s.size() && asciiDigit(s.at(k)); ++k) ++exponent;
    if (exponent == 0 || k != s.size()) return false;
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok && std::isfinite(v);
}

// kv_isnumeric(text): ISNUMERIC of a text, 1 when it converts to int, money or float.
void fnIsNumeric(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_int(ctx, 0);
    const QString s = textArg(argv[0]).trimmed();
    sqlite3_result_int(ctx, !s.isEmpty() && (moneyText(s) || floatText(s)) ? 1 : 0);
}

// Where c stands in `set` under the server's collation, or -1.
qsizetype indexFolded(const QString& set, QChar c) {
    for (qsizetype k = 0; k < set.size(); ++k)
        if (set.at(k) == c || collation::compare(QString(set.at(k)), QString(c)) == 0) return k;
    return -1;
}

// kv_translate(text, from, to): each character of `from` becomes the one at its place in `to`,
// compared as REPLACE compares; a character is replaced once.
void fnTranslate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const QString s = textArg(argv[0]), from = textArg(argv[1]), to = textArg(argv[2]);
    if (from.size() != to.size()) return raise(ctx, msg::error(9828));
    QString out = s;
    for (QChar& c : out) {
        const qsizetype k = indexFolded(from, c);
        if (k >= 0) c = to.at(k);
    }
    setResult(ctx, out);
}

// kv_trimchars(text, characters): TRIM(characters FROM text).
void fnTrimChars(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const QString s = textArg(argv[0]), set = textArg(argv[1]);
    qsizetype first = 0, last = s.size();
    while (first < last && indexFolded(set, s.at(first)) >= 0) ++first;
    while (last > first && indexFolded(set, s.at(last - 1)) >= 0) --last;
    setResult(ctx, s.mid(first, last - first));
}

// kv_eomonth(date, months): the last day of the month, months later.
void fnEndOfMonth(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    Moment m;
    if (!momentArg(argv[0], m)) return raise(ctx, msg::error(241));
    const qint64 months = sqlite3_value_int64(argv[1]);
    const auto overflow = [&] { return raise(ctx, msg::error(517, {QStringLiteral("date")}, 1)); };
    if (months < -120000 || months > 120000) return overflow();
    const qint64 index = qint64(m.day.year()) * 12 + m.day.month() - 1 + months;
    if (index < 12 || index >= 10000 * 12) return overflow();
    const QDate first(int(index / 12), int(index % 12) + 1, 1);
    setResult(ctx, first.addDays(first.daysInMonth() - 1).toString(QStringLiteral("yyyy-MM-dd")));
}

// kv_fromparts(type, size, parts...): DATEFROMPARTS and the others; NULL when a part is NULL,
// 289 when the parts make no value of the type.
void fnFromParts(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const auto type = SqlType(sqlite3_value_int(argv[0]));
    const int size = sqlite3_value_int(argv[1]);
    std::vector<qint64> p;
    for (int k = 2; k < argc; ++k) p.push_back(sqlite3_value_int64(argv[k]));
    const auto invalid = [&] { return raise(ctx, msg::error(289, {values::typeName(type)})); };
    const auto within = [](qint64 v, qint64 lo, qint64 hi) { return v >= lo && v <= hi; };
    QDate day(1900, 1, 1);
    qint64 ticks = 0;
    size_t at = 0;
    if (type != SqlType::Time) {
        if (!within(p[0], 1, 9999) || !within(p[1], 1, 12) || !within(p[2], 1, 31)) return invalid();
        day = QDate(int(p[0]), int(p[1]), int(p[2]));
        if (!day.isValid()) return invalid();
        at = 3;
    }
    if (type != SqlType::Date) {
        const qint64 h = p[at], mi = p[at + 1], s = type == SqlType::SmallDateTime ? 0 : p[at + 2];
        if (!within(h, 0, 23) || !within(mi, 0, 59) || !within(s, 0, 59)) return invalid();
        ticks = ((h * 60 + mi) * 60 + s) * 10000000LL;
        if (type == SqlType::DateTime) {
            if (!within(p[at + 3], 0, 999)) return invalid();
            ticks += p[at + 3] * 10000;
        } else if (type == SqlType::DateTime2 || type == SqlType::Time) {
            const int digits = int(p[at + 4]);
            qint64 unit = 1;
            for (int k = 0; k < digits; ++k) unit *= 10;
            if (!within(p[at + 3], 0, unit - 1)) return invalid();
            ticks += p[at + 3] * (10000000LL / unit);
        }
    }
    if ((type == SqlType::DateTime && day.year() < 1753) ||
        (type == SqlType::SmallDateTime && (day < QDate(1900, 1, 1) || day > QDate(2079, 6, 6))))
        return invalid();
    try {
        setResult(ctx, values::storeMoment(day, ticks, type, size, values::typeName(type), false));
    } catch (SqlError&) {
        invalid();
    }
}

// kv_splitjson(text, separator): STRING_SPLIT's pieces as a JSON array; none for NULL text.
void fnSplitJson(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const QString separator = textArg(argv[1]);
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || separator.size() != 1)
        return raise(ctx, msg::error(214, {QStringLiteral("separator"), QStringLiteral("nchar(1)/nvarchar(1)")}));
    QJsonArray pieces;
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL) {
        const QString s = textArg(argv[0]);
        qsizetype start = 0;
        for (qsizetype k = 0; k <= s.size(); ++k) {
            if (k < s.size() && indexFolded(separator, s.at(k)) < 0) continue;
            pieces.append(s.mid(start, k - start));
            start = k + 1;
        }
    }
    setResult(ctx, QString::fromUtf8(QJsonDocument(pieces).toJson(QJsonDocument::Compact)));
}

// kv_stdev, kv_stdevp, kv_var, kv_varp (x): from the count, sum and sum of squares, so that
// whole numbers give the exact quotient; NULL without enough rows.
struct Variance {
    double count, sum, squares;
};

void varianceStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    auto* v = static_cast<Variance*>(sqlite3_aggregate_context(ctx, sizeof(Variance)));
    if (!v) return sqlite3_result_error_nomem(ctx);
    const double x = sqlite3_value_double(argv[0]);
    v->count += 1;
    v->sum += x;
    v->squares += x * x;
}

template <bool Sample, bool Root>
void varianceFinal(sqlite3_context* ctx) {
    auto* v = static_cast<Variance*>(sqlite3_aggregate_context(ctx, 0));
    const double n = v ? v->count : 0;
    if (n < (Sample ? 2 : 1)) return sqlite3_result_null(ctx);
    const double variance = std::max(0.0, (n * v->squares - v->sum * v->sum) / (n * (Sample ? n - 1 : n)));
    sqlite3_result_double(ctx, Root ? std::sqrt(variance) : variance);
}

// kv_stringagg(value, separator, limit, [key, descending]...): STRING_AGG, the values in the
// order of the keys (WITHIN GROUP), compared as ORDER BY compares them; past `limit`
// characters (0: none) 9829.
struct Gathered {
    QString value, separator;
    std::vector<QVariant> keys;
};
struct StringAgg {
    std::vector<Gathered>* rows;
    std::vector<bool>* descending;
    qint64 limit;
};

int compareKeys(const QVariant& a, const QVariant& b) {
    const auto rank = [](const QVariant& v) {
        if (v.isNull()) return 0;
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double) return 1;
        return v.typeId() == QMetaType::QByteArray ? 3 : 2;
    };
    if (rank(a) != rank(b)) return rank(a) < rank(b) ? -1 : 1;
    switch (rank(a)) {
    case 0: return 0;
    case 1: {
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong)
            return a.toLongLong() < b.toLongLong() ? -1 : a.toLongLong() > b.toLongLong() ? 1 : 0;
        return a.toDouble() < b.toDouble() ? -1 : a.toDouble() > b.toDouble() ? 1 : 0;
    }
    case 2: return collation::compare(a.toString(), b.toString());
    default: {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        return x < y ? -1 : y < x ? 1 : 0;
    }
    }
}

void stringAggStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* agg = static_cast<StringAgg*>(sqlite3_aggregate_context(ctx, sizeof(StringAgg)));
    if (!agg) return sqlite3_result_error_nomem(ctx);
    if (!agg->rows) {
        agg->rows = new std::vector<Gathered>;
        agg->descending = new std::vector<bool>;
        agg->limit = sqlite3_value_int64(argv[2]);
        for (int k = 4; k < argc; k += 2) agg->descending->push_back(sqlite3_value_int(argv[k]) != 0);
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    Gathered g{textArg(argv[0]), textArg(argv[1]), {}};
    for (int k = 3; k < argc; k += 2) g.keys.push_back(valueOf(argv[k]));
    agg->rows->push_back(std::move(g));
}

void stringAggFinal(sqlite3_context* ctx) {
    auto* agg = static_cast<StringAgg*>(sqlite3_aggregate_context(ctx, 0));
    if (!agg || !agg->rows) return sqlite3_result_null(ctx);
    std::unique_ptr<std::vector<Gathered>> rows(agg->rows);
    std::unique_ptr<std::vector<bool>> descending(agg->descending);
    agg->rows = nullptr;
    agg->descending = nullptr;
    if (rows->empty()) return sqlite3_result_null(ctx);
    std::stable_sort(rows->begin(), rows->end(), [&](const Gathered& a, const Gathered& b) {
        for (size_t k = 0; k < a.keys.size(); ++k) {
            const int c = compareKeys(a.keys[k], b.keys[k]);
            if (c != 0) return (*descending)[k] ? c > 0 : c < 0;
        }
        return false;
    });
    QString out = rows->front().value;
    for (size_t k = 1; k < rows->size(); ++k) out += (*rows)[k].separator + (*rows)[k].value;
    if (agg->limit > 0 && out.size() > agg->limit) return raise(ctx, msg::error(9829));
    setResult(ctx, out);
}

QString damagedFile(sqlite3* db);

// SQLite's own failure as the server's error: a lock wait that ran out is 1222, damaged pages
// 50002 naming the file (db: the connection that found them), the rest 50001.
SqlError failure(int extendedCode, const QString& text, sqlite3* db = nullptr) {
    const int code = extendedCode & 0xFF;
    if ((code == SQLITE_CORRUPT || code == SQLITE_NOTADB) && db) {
        SqlError e = msg::error(50002, {damagedFile(db), text});
        e.fault = StorageFault::Other;
        return e;
    }
    // The snapshot this transaction read is no longer the newest: it can never take the write lock.
    if (extendedCode == SQLITE_BUSY_SNAPSHOT) {
        SqlError e = msg::error(1205, {QString::number(qlonglong(getpid()) % 32768)});
        e.fault = StorageFault::Busy;
        return e;
    }
    // A constraint's trigger raises the server's whole 547 text behind this mark.
    if (code == SQLITE_CONSTRAINT && text.startsWith(QLatin1String("kv547|"))) return msg::error(547, {text.mid(6)});
    if (code == SQLITE_CONSTRAINT && text.startsWith(QLatin1String("kv50000|")))
        return msg::notImplemented(text.mid(8));
    StorageFault fault = StorageFault::Other;
    if (extendedCode == SQLITE_CONSTRAINT_UNIQUE || extendedCode == SQLITE_CONSTRAINT_PRIMARYKEY)
        fault = StorageFault::UniqueViolation;
    else if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        fault = StorageFault::Busy;
    return msg::storageFailure(text, fault);
}

void check(sqlite3* db, int rc) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
    throw failure(rc, QString::fromUtf8(sqlite3_errmsg(db)), db);
}

// The file header's application id records the ordering its indexes were built under.
constexpr int kCollationMark = 0x4B565400 + collation::kVersion;

int64_t firstInteger(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    int64_t value = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

bool hasObjectTable(sqlite3* db) {
    return firstInteger(db, "SELECT count(*) FROM sqlite_master WHERE name = 'kv_objects'") > 0;
}

bool isEmptyFile(sqlite3* db) { return firstInteger(db, "SELECT count(*) FROM sqlite_master") == 0; }

int collationMark(sqlite3* db) { return int(firstInteger(db, "PRAGMA application_id")); }

QString firstText(sqlite3* db, const char* sql, const QString& bound) {
    sqlite3_stmt* stmt = nullptr;
    QString value;
    const QByteArray text = bound.toUtf8();
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    return value;
}

// A user database's connection also reads master, attached as kv_master; SQLite does not say
// which file it found damaged, so master (small) is checked, and else the database's own file
// is the one.
QString damagedFile(sqlite3* db) {
    const char* master = sqlite3_db_filename(db, "kv_master");
    if (master && *master && firstText(db, "PRAGMA kv_master.quick_check(1)", QString()) != QLatin1String("ok"))
        return QDir::toNativeSeparators(QString::fromUtf8(master));
    const char* own = sqlite3_db_filename(db, "main");
    return QDir::toNativeSeparators(QString::fromUtf8(own ? own : ""));
}

// The server's name of the table whose unique key REINDEX found duplicates in; SQLite names
// an expression index ("... failed: index 'k12'") or a column ("... failed: t5.c1").
QString tableOfIndex(sqlite3* db, const QString& sqliteMessage) {
    const qsizetype open = sqliteMessage.indexOf(QLatin1String("index '"));
    const QString table = open >= 0 ? firstText(db, "SELECT tbl_name FROM sqlite_master WHERE name = ?",
                                                sqliteMessage.mid(open + 7).section(u'\'', 0, 0))
                                    : sqliteMessage.section(u':', 1).trimmed().section(u'.', 0, 0);
    const QString name = firstText(db, "SELECT name FROM kv_objects WHERE 't' || id = ?", table);
    return !name.isEmpty() ? name : !table.isEmpty() ? table : sqliteMessage;
}

// A file whose indexes were built under another ordering is reindexed before anything reads
// it, in one transaction; when the ordering now finds equal values in a unique key the file
// is refused and left as it was.
void reorderIndexes(sqlite3* db, bool create) {
    if (collationMark(db) == kCollationMark) return;
    auto run = [db](const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); };
    const QByteArray mark = QByteArray("PRAGMA application_id = ").append(QByteArray::number(kCollationMark));
    // Only the engine's own files are touched: another program's SQLite file stays as it is.
    if (!hasObjectTable(db)) {
        if (create && isEmptyFile(db)) check(db, run(mark.constData()));
        return;
    }
    int rc = run("BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) throw failure(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)), db);
    if (collationMark(db) == kCollationMark) {
        run("COMMIT");
        return;
    }
    rc = run("REINDEX kv_tr");
    if (rc == SQLITE_OK) rc = run(mark.constData());
    if (rc == SQLITE_OK) rc = run("COMMIT");
    if (rc == SQLITE_OK) return;
    const int code = sqlite3_extended_errcode(db);
    const QString text = QString::fromUtf8(sqlite3_errmsg(db));
    const QString table =
        code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY ? tableOfIndex(db, text) : QString();
    run("ROLLBACK");
    if (!table.isEmpty())
        throw msg::storageFailure(QStringLiteral("'%1' tablosunun benzersiz anahtarında Türkçe sıralamaya göre eşit "
                                                 "değerler var; dosya açılmadı ve değiştirilmedi. Yinelenen değerleri "
                                                 "eski sürümle düzeltin.")
                                      .arg(table),
                                  StorageFault::None);
    throw failure(code, text);
}

}  // namespace

Statement::Statement(Database& owner, sqlite3_stmt* handle) : owner_(owner), handle_(handle) {}

Statement::~Statement() { sqlite3_finalize(handle_); }

void Statement::bind(int index, const QVariant& v) {
    int rc = SQLITE_OK;
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(handle_, index + 1);
    } else {
        switch (v.typeId()) {
        case QMetaType::LongLong: rc = sqlite3_bind_int64(handle_, index + 1, v.toLongLong()); break;
        case QMetaType::Double: rc = sqlite3_bind_double(handle_, index + 1, v.toDouble()); break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob64(handle_, index + 1, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QString s = v.toString();
            // The files keep UTF-8: Qt's converter is faster than SQLite's own translation of
            // UTF-16. Text with a surrogate keeps SQLite's translation, so a lone one is stored
            // as it always was.
            const bool surrogate = std::any_of(s.cbegin(), s.cend(), [](QChar c) { return c.isSurrogate(); });
            if (surrogate) {
                rc = sqlite3_bind_text16(handle_, index + 1, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
            } else {
                const QByteArray utf8 = s.toUtf8();
                rc = sqlite3_bind_text64(handle_, index + 1, utf8.constData(), sqlite3_uint64(utf8.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
            }
        }
        }
    }
    check(owner_.handle(), rc);
}

bool Statement::step() {
    // A transaction that has read waits for the write lock here: SQLite's busy handler only
    // serves connections that hold no snapshot yet. Nothing is done before the lock is taken,
    // so the statement can start again.
    const bool holdsSnapshot = sqlite3_txn_state(owner_.handle(), nullptr) == SQLITE_TXN_READ;
    sqlite3_stmt* const outer = owner_.stepping_;
    owner_.stepping_ = handle_;
    ++owner_.stepDepth_;
    int rc = sqlite3_step(handle_);
    if (holdsSnapshot && rc == SQLITE_BUSY && owner_.lockTimeout() != 0) {
        QElapsedTimer waited;
        waited.start();
        while (rc == SQLITE_BUSY && (owner_.lockTimeout() < 0 || waited.elapsed() < owner_.lockTimeout()) &&
               !owner_.interruptWanted(false)) {
            sqlite3_reset(handle_);
            QThread::msleep(2);
            rc = sqlite3_step(handle_);
        }
    }
    --owner_.stepDepth_;
    owner_.stepping_ = outer;
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    if (owner_.interrupted_ && owner_.stepDepth_ == 0) {
        sqlite3_reset(handle_);
        owner_.pendingError.reset();
        throw Interrupted{};
    }
    SqlError error = failure(sqlite3_extended_errcode(owner_.handle()),
                             QString::fromUtf8(sqlite3_errmsg(owner_.handle())), owner_.handle());
    sqlite3_reset(handle_);
    if (owner_.pendingError) {
        SqlError pending = std::move(*owner_.pendingError);
        owner_.pendingError.reset();
        throw pending;
    }
    throw error;
}

int Statement::columnCount() const { return sqlite3_column_count(handle_); }

QVariant Statement::column(int index) const {
    switch (sqlite3_column_type(handle_, index)) {
    case SQLITE_INTEGER: return qlonglong(sqlite3_column_int64(handle_, index));
    case SQLITE_FLOAT: return sqlite3_column_double(handle_, index);
    case SQLITE_TEXT: {
        const void* p = sqlite3_column_text16(handle_, index);
        return QString::fromUtf16(static_cast<const char16_t*>(p), sqlite3_column_bytes16(handle_, index) / 2);
    }
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(handle_, index);
        return QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(handle_, index));
    }
    default: return QVariant();
    }
}

void Statement::reset() {
    sqlite3_reset(handle_);
    sqlite3_clear_bindings(handle_);
}

void Database::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

Database::Database(const QString& path, bool create) : path_(path) {
    // A new file is the owner's alone; SQLite gives its journal and WAL the file's own mode.
    if (create) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK) {
        const QString text = raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QStringLiteral("out of memory");
        throw failure(rc, text);
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_handler(raw, onBusy, this);
    check(raw, sqlite3_create_collation_v2(raw, "kv_tr", SQLITE_UTF8, nullptr, collate, nullptr));
    const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    check(raw, sqlite3_create_function_v2(raw, "kv_len", 1, det, this, fnLen, nullptr, nullptr, nullptr));
    check(raw, sqlite3_create_function_v2(raw, "kv_nbytes", 1, det, this, fnNBytes, nullptr, nullptr, nullptr));
    check(raw, sqlite3_create_function_v2(raw, "kv_ltrim", 1, det, this, fnText<collation::ltrimSpaces>, nullptr,
                                          nullptr, nullptr));
    check(raw, sqlite3_create_function_v2(raw, "kv_rtrim", 1, det, this, fnText<collation::rtrimSpaces>, nullptr,
                                          nullptr, nullptr));
    check(raw, sqlite3_create_function_v2(raw, "kv_upper", 1, det, this, fnText<collation::upper>, nullptr, nullptr,
                                          nullptr));
    check(raw, sqlite3_create_function_v2(raw, "kv_lower", 1, det, this, fnText<collation::lower>, nullptr, nullptr,
                                          nullptr));
    check(raw, sqlite3_create_function_v2(raw, "kv_like", 2, det, this, fnLike, nullptr, nullptr, nullptr));
    check(raw, sqlite3_create_function_v2(raw, "kv_like", 3, det, this, fnLike, nullptr, nullptr, nullptr));
    check(raw, sqlite3_create_function_v2(raw, "kv_arith", -1, det, this, fnArith, nullptr, nullptr, nullptr));
    check(raw, sqlite3_create_function_v2(raw, "kv_cast", 2, SQLITE_UTF8, this, fnCast, nullptr, nullptr, nullptr));
    check(raw, sqlite3_create_function_v2(raw, "kv_conv", 7, SQLITE_UTF8, this, fnConv, nullptr, nullptr, nullptr));
    struct Registered {
        const char* name;
        int arguments;
        bool deterministic;
        void (*function)(sqlite3_context*, int, sqlite3_value**);
    };
    static const Registered queryFunctions[] = {
        {"kv_error", 1, false, fnError},
        {"kv_recursion", 2, false, fnRecursion},
        {"kv_substring", 3, true, fnSubstring},
        {"kv_right", 2, true, fnRight},
        {"kv_replace", 3, true, fnReplace},
        {"kv_charindex", -1, true, fnCharIndex},
        {"kv_str", -1, true, fnStr},
        {"kv_replicate", 2, true, fnReplicate},
        {"kv_datepart", 2, true, fnDatePart},
        {"kv_datename", 2, true, fnDateName},
        {"kv_dateadd", 3, true, fnDateAdd},
        {"kv_dateadd", 5, true, fnDateAdd},
        {"kv_datediff", 3, true, fnDateDiff},
        {"kv_round", -1, true, fnRound},
        {"kv_floor", 1, true, fnWhole<std::floor>},
        {"kv_ceiling", 1, true, fnWhole<std::ceil>},
        {"kv_convert", 6, false, fnConvert},
        {"kv_convert", 7, false, fnConvert},
        {"kv_dec", 8, true, fnDecimal},
        {"kv_dayarith", 6, true, fnDayArithmetic},
        {"kv_newid", 0, false, fnNewId},
        {"kv_live", 1, false, fnLive},
        {"kv_dbfile", 2, false, fnDatabaseFile},
        {"kv_char", 1, true, fnChar},
        {"kv_sqrt", 1, true, fnMath<std::sqrt>},
        {"kv_exp", 1, true, fnMath<std::exp>},
        {"kv_log", 1, true, fnMath<std::log>},
        {"kv_log10", 1, true, fnMath<std::log10>},
        {"kv_ascii", 1, true, fnAscii},
        {"kv_reverse", 1, true, fnReverse},
        {"kv_stuff", 4, true, fnStuff},
        {"kv_patindex", 2, true, fnPatIndex},
        {"kv_quotename", -1, true, fnQuoteName},
        {"kv_decround", 4, true, fnDecimalRound},
        {"kv_deckey", 1, true, fnDecimalKey},
        {"kv_deccmp", 2, true, fnDecimalCompare},
        {"kv_decvalue", 1, true, fnDecimalValue},
        {"kv_isnumeric", 1, true, fnIsNumeric},
        {"kv_translate", 3, true, fnTranslate},
        {"kv_trimchars", 2, true, fnTrimChars},
        {"kv_eomonth", 2, true, fnEndOfMonth},
        {"kv_fromparts", -1, true, fnFromParts},
        {"kv_splitjson", 2, true, fnSplitJson},
    };
    for (const Registered& f : queryFunctions)
        check(raw, sqlite3_create_function_v2(raw, f.name, f.arguments, f.deterministic ? det : SQLITE_UTF8, this,
                                              f.function, nullptr, nullptr, nullptr));
    using Final = void (*)(sqlite3_context*);
    const std::pair<const char*, Final> variances[] = {{"kv_stdev", varianceFinal<true, true>},
                                                       {"kv_stdevp", varianceFinal<false, true>},
                                                       {"kv_var", varianceFinal<true, false>},
                                                       {"kv_varp", varianceFinal<false, false>}};
    for (const auto& [name, final] : variances)
        check(raw, sqlite3_create_function_v2(raw, name, 1, det, this, nullptr, varianceStep, final, nullptr));
    check(raw, sqlite3_create_function_v2(raw, "kv_stringagg", -1, det, this, nullptr, stringAggStep, stringAggFinal,
                                          nullptr));
    // Also a window function: SUM(decimal) OVER (...).
    check(raw, sqlite3_create_window_function(raw, "kv_decsum", 1, det, this, decimalSumStep, decimalSumFinal,
                                              decimalSumFinal, decimalSumInverse, nullptr));
    if (create) exec(QString::fromLatin1(settings::kNewFile));
    for (const char* pragma : settings::kEveryConnection) exec(QString::fromLatin1(pragma));
    reorderIndexes(raw, create);
}

Database::~Database() {
    cache_.clear();  // statements are finalized before the connection closes
}

Statement& Database::prepare(const QString& sql) { return *share(sql); }

std::shared_ptr<Statement> Database::share(const QString& sql) {
    auto it = cache_.constFind(sql);
    if (it != cache_.constEnd()) return *it;
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc =
        sqlite3_prepare_v3(db_.get(), utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        // The engine's parser stops what nests past the server's own bounds (191); what it let
        // through, SQLite's parser stack and tree depth may still not hold, though the server
        // would run it (subqueries nest 32 deep there): refused by name, never as the server's error.
        const QString text = QString::fromUtf8(sqlite3_errmsg(db_.get()));
        if (text.contains(QLatin1String("parser stack overflow")) || text.contains(QLatin1String("too large")))
            throw msg::notImplemented(QStringLiteral("SQLite'ın taşıyabileceğinden derin iç içe sorgu ya da ifade"));
        check(db_.get(), rc);
    }
    auto owned = std::make_shared<Statement>(*this, stmt);
    cache_.insert(sql, owned);
    // A compiled statement costs several times its text; the fixed part covers short ones.
    cacheText_ += sql.size() + 256;
    return owned;
}

void Database::trimCache() {
    if (cacheText_ <= 8 * 1024 * 1024) return;
    cache_.clear();
    cacheText_ = 0;
}

void Database::exec(const QString& sql) {
    char* error = nullptr;
    sqlite3_stmt* const outer = stepping_;
    stepping_ = nullptr;
    ++stepDepth_;
    const int rc = sqlite3_exec(db_.get(), sql.toUtf8().constData(), nullptr, nullptr, &error);
    --stepDepth_;
    stepping_ = outer;
    if (rc != SQLITE_OK && interrupted_ && stepDepth_ == 0) {
        sqlite3_free(error);
        pendingError.reset();
        throw Interrupted{};
    }
    if (rc != SQLITE_OK) {
        SqlError e = failure(sqlite3_extended_errcode(db_.get()),
                             error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errmsg(db_.get())), db_.get());
        sqlite3_free(error);
        if (pendingError) {
            SqlError pending = std::move(*pendingError);
            pendingError.reset();
            throw pending;
        }
        throw e;
    }
}

qint64 Database::changes() const { return sqlite3_changes64(db_.get()); }

bool Database::inTransaction() const { return sqlite3_get_autocommit(db_.get()) == 0; }

bool Database::holdsSnapshot() const { return sqlite3_txn_state(db_.get(), nullptr) != SQLITE_TXN_NONE; }

qlonglong Database::dataVersion() const {
    unsigned int version = 0;
    if (sqlite3_file_control(db_.get(), "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK) return -1;
    return version;
}

void Database::setLockTimeout(int ms) { lockTimeout_ = ms; }

void Database::setInterruptCheck(std::function<bool(bool writing)> check) {
    interruptCheck_ = std::move(check);
    interrupted_ = false;
    sqlite3_progress_handler(db_.get(), interruptCheck_ ? 4000 : 0, interruptCheck_ ? onProgress : nullptr, this);
}

bool Database::interruptWanted(bool writing) {
    if (interrupted_ || !interruptCheck_ || stepDepth_ > 1) return false;
    interrupted_ = interruptCheck_(writing);
    return interrupted_;
}

int Database::onProgress(void* self) {
    auto* db = static_cast<Database*>(self);
    // A statement that writes takes SQLite's whole transaction down with it when stopped;
    // sqlite3_exec's statements (DDL, transaction control) count as writing.
    const bool writing = !db->stepping_ || !sqlite3_stmt_readonly(db->stepping_);
    return db->interruptWanted(writing) ? 1 : 0;
}

int Database::onBusy(void* self, int attempt) {
    // SQLite's own timeout handler, with the interrupt check at every pause so that a cancel
    // does not wait for the lock; giving up on a lock leaves the transaction as it was.
    auto* db = static_cast<Database*>(self);
    const qint64 now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    if (attempt == 0) db->busySinceMs_ = now;
    if (db->interruptWanted(false)) return 0;
    const qint64 waited = now - db->busySinceMs_;
    if (db->lockTimeout_ >= 0 && waited >= db->lockTimeout_) return 0;
    static constexpr int kPauses[] = {1, 2, 5, 10, 10, 10, 20};
    qint64 pause = kPauses[std::min<int>(attempt, int(std::size(kPauses)) - 1)];
    if (db->lockTimeout_ >= 0) pause = std::min(pause, db->lockTimeout_ - waited);
    QThread::msleep(std::max<qint64>(pause, 1));
    return 1;
}

void run(Database& db, const QString& sql, const QList<QVariant>& binds) {
    Statement& stmt = db.prepare(sql);
    ResetGuard guard{stmt};
    for (int k = 0; k < binds.size(); ++k) stmt.bind(k, binds.at(k));
    while (stmt.step()) {}
}

QVariant scalar(Database& db, const QString& sql, const QList<QVariant>& binds) {
    Statement& stmt = db.prepare(sql);
    ResetGuard guard{stmt};
    for (int k = 0; k < binds.size(); ++k) stmt.bind(k, binds.at(k));
    return stmt.step() ? stmt.column(0) : QVariant();
}

QByteArray snapshot(Database& source, qlonglong& pages, int& pageSize) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> copy(raw, sqlite3_close_v2);
    if (rc != SQLITE_OK) throw failure(rc, QStringLiteral("out of memory"));
    sqlite3_backup* backup = sqlite3_backup_init(raw, "main", source.handle(), "main");
    if (!backup) throw failure(sqlite3_extended_errcode(raw), QString::fromUtf8(sqlite3_errmsg(raw)));
    // One step holds one read transaction from the first page to the last: a consistent copy.
    const int step = sqlite3_backup_step(backup, -1);
    pages = sqlite3_backup_pagecount(backup);
    sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE) throw failure(step, QString::fromUtf8(sqlite3_errstr(step)));
    pageSize = int(scalar(source, QStringLiteral("PRAGMA page_size")).toLongLong());
    sqlite3_int64 size = 0;
    unsigned char* bytes = sqlite3_serialize(raw, "main", &size, 0);
    if (!bytes) throw failure(SQLITE_NOMEM, QStringLiteral("out of memory"));
    QByteArray image(reinterpret_cast<const char*>(bytes), qsizetype(size));
    sqlite3_free(bytes);
    return image;
}

bool intact(Database& db) {
    return scalar(db, QStringLiteral("PRAGMA quick_check")).toString() == QLatin1String("ok");
}

QString quote(const QString& identifier) {
    QString out = identifier;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

namespace {

// The path of `path` inside `folder`, or nothing when it lies outside.
std::optional<QString> inside(const QString& folder, const QString& path) {
    const QString relative = QDir(folder).relativeFilePath(QDir::cleanPath(path));
    if (QFileInfo(relative).isAbsolute() || relative == QLatin1String("..") || relative.startsWith(QLatin1String("../")))
        return std::nullopt;
    return relative;
}

}  // namespace

QString recordedFile(const QString& serverFolder, const QString& path) {
    const QString absolute = QDir(serverFolder).absoluteFilePath(QDir::fromNativeSeparators(path));
    const std::optional<QString> relative = inside(QDir(serverFolder).absolutePath(), absolute);
    return relative ? *relative : path;
}

QString databaseFile(const QString& serverFolder, const QString& recorded, const QString& recordedMaster) {
    const QDir server(QDir(serverFolder).absolutePath());
    const QString path = QDir::fromNativeSeparators(recorded);
    if (QFileInfo(path).isRelative()) return QDir::toNativeSeparators(QDir::cleanPath(server.filePath(path)));
    // Master's own row says where the server was when the path was written; a file that lay
    // inside that folder lies inside this one now. Anything else stays where it was put.
    const QString master = QDir::fromNativeSeparators(recordedMaster);
    if (!master.isEmpty() && QFileInfo(master).isAbsolute()) {
        const QString then = QFileInfo(master).absolutePath();
        if (QDir::cleanPath(then) != server.absolutePath())
            if (const std::optional<QString> relative = inside(then, path))
                return QDir::toNativeSeparators(QDir::cleanPath(server.filePath(*relative)));
    }
    return recorded;
}

}  // namespace embedded::storage

namespace embedded {
namespace {

// The size the header records (page size x page count), or 0 when the header does not vouch
// for it; a file shorter than that has lost its end.
qint64 headerSize(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray h = f.read(100);
    if (h.size() < 100 || !h.startsWith("SQLite format 3")) return 0;
    const auto be = [&](int at, int n) {
        quint32 v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | quint8(h[at + i]);
        return v;
    };
    // The page count is valid only when the change counter matches the version-valid-for field.
    if (be(24, 4) != be(92, 4)) return 0;
    const quint32 page = be(16, 2) == 1 ? 65536 : be(16, 2);
    return qint64(page) * be(28, 4);
}

}  // namespace

FileCheck checkFile(const QString& path) {
    using Kind = FileCheck::Kind;
    const QFileInfo info(path);
    if (!info.exists()) return {Kind::Missing, QStringLiteral("dosya yok: %1").arg(path)};
    if (!info.isFile()) return {Kind::Damaged, QStringLiteral("bir dosya değil: %1").arg(path)};
    if (!info.isReadable()) return {Kind::NoPermission, QStringLiteral("dosya okunamıyor (izin yok): %1").arg(path)};
    if (!info.isWritable())
        return {Kind::NoPermission, QStringLiteral("dosyaya yazılamıyor (izin yok): %1").arg(path)};
    if (!QFileInfo(info.absolutePath()).isWritable())
        return {Kind::NoPermission, QStringLiteral("dosyanın klasörüne yazılamıyor (izin yok): %1").arg(info.absolutePath())};
    if (info.size() == 0) return {Kind::Empty, QStringLiteral("dosya boş (0 bayt): %1").arg(path)};
    // Without a log beside it, the main file alone holds every page the header counts.
    const QFileInfo wal(path + QStringLiteral("-wal"));
    const qint64 expected = headerSize(path);
    if ((!wal.exists() || wal.size() == 0) && expected > info.size())
        return {Kind::Damaged, QStringLiteral("dosya kesik: %1 bayt olması gerekirken %2 bayt: %3")
                                   .arg(expected)
                                   .arg(info.size())
                                   .arg(path)};
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QStringList problems;
    // The schema names the engine's collation: without it SQLite cannot read the schema at all.
    if (rc == SQLITE_OK) rc = sqlite3_create_collation_v2(db, "kv_tr", SQLITE_UTF8, nullptr, storage::collate, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                const QString line = QString::fromUtf8(text ? text : "");
                if (line != u"ok" && problems.size() < 3) problems.append(line);
            }
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        sqlite3_finalize(st);
    }
    // A sound SQLite file of some other program is no database of this server either.
    const bool foreign = rc == SQLITE_OK && problems.isEmpty() && !storage::hasObjectTable(db);
    if (rc != SQLITE_OK && problems.isEmpty()) problems.append(QString::fromUtf8(db ? sqlite3_errmsg(db) : "açılamadı"));
    sqlite3_close_v2(db);
    const int code = rc & 0xFF;
    if (code == SQLITE_PERM || code == SQLITE_AUTH || code == SQLITE_READONLY)
        return {Kind::NoPermission, QStringLiteral("dosya açılamıyor (izin yok): %1 (%2)").arg(path, problems.join(u"; "))};
    if (foreign)
        return {Kind::Damaged,
                QStringLiteral("dosya bu sunucunun bir veritabanı değil (başka bir programın SQLite dosyası): %1").arg(path)};
    if (!problems.isEmpty())
        return {Kind::Damaged,
                QStringLiteral("dosya bozuk, bütünlük denetimi geçmedi: %1 (%2)").arg(path, problems.join(QStringLiteral("; ")))};
    return {Kind::Sound, {}};
}

}  // namespace embedded
