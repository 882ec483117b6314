// Durability: WAL with synchronous=NORMAL. A process killed at any moment loses nothing that
// was committed; a power cut may lose the last commits before a checkpoint, never consistency.
// Other connections wait up to 10 s on a lock instead of failing at once.
#include "embedded/Storage.h"

#include "embedded/Collation.h"
#include "embedded/Values.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>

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

template <QString (*F)(const QString&)>
void fnText(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    setResult(ctx, F(textArg(argv[0])));
}

void fnLike(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int(ctx, collation::like(textArg(argv[0]), textArg(argv[1])) ? 1 : 0);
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
        setResult(ctx, values::toStorage(v, SqlType(sqlite3_value_int(argv[1])), sqlite3_value_int(argv[2])));
    } catch (SqlError& e) {
        raise(ctx, std::move(e));
    }
}

// kv_arith(v0, op1, v1, op2, v2, ...): + - * / % from left to right with the server's errors.
// Two int operands give an int, so a result outside int's range is 8115; a zero divisor is 8134
// whatever the operands' type. Wider integers (literals past int's range) are the server's
// numeric and stay 64-bit.
void fnArith(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    for (int k = 0; k < argc; k += 2)
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    const auto isInt = [](qint64 v) { return v >= -2147483648LL && v <= 2147483647LL; };
    bool integral = sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER;
    qint64 x = integral ? sqlite3_value_int64(argv[0]) : 0;
    double dx = integral ? 0.0 : sqlite3_value_double(argv[0]);
    for (int k = 1; k + 1 < argc; k += 2) {
        const char op = char(sqlite3_value_text(argv[k])[0]);
        sqlite3_value* b = argv[k + 1];
        const bool divides = op == '/' || op == '%';
        if (integral && sqlite3_value_numeric_type(b) == SQLITE_INTEGER) {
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
            if (overflow || (isInt(x) && isInt(y) && !isInt(r)))
                return raise(ctx, msg::error(8115, {QStringLiteral("int")}, 1));
            x = r;
            continue;
        }
        if (integral) dx = double(x);
        integral = false;
        const double y = sqlite3_value_double(b);
        if (divides && y == 0.0) return raise(ctx, msg::error(8134));
        switch (op) {
        case '+': dx += y; break;
        case '-': dx -= y; break;
        case '*': dx *= y; break;
        case '/': dx /= y; break;
        default: dx = std::fmod(dx, y); break;
        }
    }
    if (integral)
        sqlite3_result_int64(ctx, x);
    else
        sqlite3_result_double(ctx, dx);
}

// SQLite's own failure as the server's error: a lock wait that ran out is 1222, the rest 50001.
SqlError failure(int extendedCode, const QString& text) {
    const int code = extendedCode & 0xFF;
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
    throw failure(rc, QString::fromUtf8(sqlite3_errmsg(db)));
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
            rc = sqlite3_bind_text16(handle_, index + 1, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
        }
        }
    }
    check(owner_.handle(), rc);
}

bool Statement::step() {
    const int rc = sqlite3_step(handle_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    SqlError error =
        failure(sqlite3_extended_errcode(owner_.handle()), QString::fromUtf8(sqlite3_errmsg(owner_.handle())));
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
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK) {
        const QString text = raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QStringLiteral("out of memory");
        throw failure(rc, text);
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, 10000);
    check(raw, sqlite3_create_collation_v2(raw, "kv_tr", SQLITE_UTF8, nullptr, collate, nullptr));
    const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    check(raw, sqlite3_create_function_v2(raw, "kv_len", 1, det, this, fnLen, nullptr, nullptr, nullptr));
    check(raw, sqlite3_create_function_v2(raw, "kv_ltrim", 1, det, this, fnText<collation::ltrimSpaces>, nullptr,
                                          nullptr, nullptr));
    check(raw, sqlite3_create_function_v2(raw, "kv_rtrim", 1, det, this, fnText<collation::rtrimSpaces>, nullptr,
                                          nullptr, nullptr));
    check(raw, sqlite3_create_function_v2(raw, "kv_upper", 1, det, this, fnText<collation::upper>, nullptr, nullptr,
                                          nullptr));
    check(raw, sqlite3_create_function_v2(raw, "kv_lower", 1, det, this, fnText<collation::lower>, nullptr, nullptr,
                                          nullptr));
    check(raw, sqlite3_create_function_v2(raw, "kv_like", 2, det, this, fnLike, nullptr, nullptr, nullptr));
    check(raw, sqlite3_create_function_v2(raw, "kv_arith", -1, det, this, fnArith, nullptr, nullptr, nullptr));
    check(raw, sqlite3_create_function_v2(raw, "kv_cast", 2, SQLITE_UTF8, this, fnCast, nullptr, nullptr, nullptr));
    check(raw, sqlite3_create_function_v2(raw, "kv_conv", 7, SQLITE_UTF8, this, fnConv, nullptr, nullptr, nullptr));
    if (create) exec(QStringLiteral("PRAGMA page_size=1024"));
    exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    exec(QStringLiteral("PRAGMA wal_autocheckpoint=10000"));
    exec(QStringLiteral("PRAGMA cache_size=-32768"));
    exec(QStringLiteral("PRAGMA mmap_size=268435456"));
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
    check(db_.get(),
          sqlite3_prepare_v3(db_.get(), utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr));
    auto owned = std::make_shared<Statement>(*this, stmt);
    cache_.insert(sql, owned);
    return owned;
}

void Database::exec(const QString& sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db_.get(), sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        SqlError e = failure(sqlite3_extended_errcode(db_.get()),
                             error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errmsg(db_.get())));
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

QString quote(const QString& identifier) {
    QString out = identifier;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

}  // namespace embedded::storage
