// Conversion rules follow the server: strings into numbers are trimmed of spaces and must be
// whole numbers; bit takes numbers (non-zero is 1) and 'true'/'false' in any case; character
// widths count one byte per character in the Turkish code page (nvarchar: characters).
#include "embedded/Values.h"

#include "embedded/Collation.h"
#include "embedded/Errors.h"
#include "embedded/SessionOptions.h"
#include "common/Cp1254.h"
#include "common/SqlConversion.h"

#include <QRegularExpression>
#include <cmath>

namespace embedded::values {
namespace {

bool isString(const QVariant& v) { return v.typeId() == QMetaType::QString; }
bool isInteger(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: return true;
    default: return false;
    }
}

QString stringTypeName(bool national) { return national ? QStringLiteral("nvarchar") : QStringLiteral("varchar"); }

[[noreturn]] void notAllowed(const QString& from, SqlType to) { throw msg::error(257, {from, typeName(to)}); }

QString sourceName(const QVariant& v, bool national) {
    if (isString(v)) return stringTypeName(national);
    if (v.typeId() == QMetaType::Bool) return QStringLiteral("bit");
    if (isInteger(v)) return QStringLiteral("int");
    if (v.typeId() == QMetaType::Double) return QStringLiteral("float");
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) return QStringLiteral("datetime");
    if (v.typeId() == QMetaType::QByteArray) return QStringLiteral("varbinary");
    return QStringLiteral("sql_variant");
}

qlonglong rangeChecked(qlonglong n, SqlType type) {
    const qlonglong lo = type == SqlType::SmallInt ? -32768 : -2147483648LL;
    const qlonglong hi = type == SqlType::SmallInt ? 32767 : 2147483647LL;
    if (n < lo || n > hi)
        throw type == SqlType::SmallInt ? msg::error(220, {typeName(type), QString::number(n)})
                                        : msg::error(8115, {typeName(type)});
    return n;
}

QVariant toInteger(const QVariant& v, SqlType type, bool national) {
    if (v.typeId() == QMetaType::Bool) return qlonglong(v.toBool());
    if (isInteger(v)) return rangeChecked(v.toLongLong(), type);
    if (v.typeId() == QMetaType::Double) return rangeChecked(qlonglong(std::trunc(v.toDouble())), type);
    if (isString(v)) {
        // The server reads an empty text as 0.
        if (v.toString().trimmed().isEmpty()) return qlonglong(0);
        qint64 n = 0;
        const common::IntegerText read = common::sqlInteger(v.toString(), n);
        if (read == common::IntegerText::NotANumber)
            throw msg::conversion(stringTypeName(national), v.toString(), typeName(type));
        const qlonglong lo = type == SqlType::SmallInt ? -32768 : -2147483648LL;
        const qlonglong hi = type == SqlType::SmallInt ? 32767 : 2147483647LL;
        if (read == common::IntegerText::OutOfRange || n < lo || n > hi)
            throw type == SqlType::SmallInt ? msg::error(244, {stringTypeName(national), v.toString()})
                                            : msg::error(248, {stringTypeName(national), v.toString(), typeName(type)});
        return n;
    }
    notAllowed(sourceName(v, national), type);
}

QVariant toBit(const QVariant& v, bool national) {
    if (v.typeId() == QMetaType::Bool) return qlonglong(v.toBool());
    if (isInteger(v)) return qlonglong(v.toLongLong() != 0);
    if (v.typeId() == QMetaType::Double) return qlonglong(v.toDouble() != 0.0);
    if (isString(v)) {
        bool b = false;
        if (common::sqlBoolean(v.toString(), b)) return qlonglong(b);
        throw msg::conversion(stringTypeName(national), v.toString(), QStringLiteral("bit"));
    }
    notAllowed(sourceName(v, national), SqlType::Bit);
}

// datetime counts time in ticks of 1/300 s: a value is rounded to the nearest tick (.998 to
// .997, .999 to the next second), and only years 1753 to 9999 exist (242 outside them).
QString serverDateTime(QDateTime dt, const QString& from) {
    const qint64 ms = dt.time().msec();
    const qint64 ticks = (ms * 3 + 5) / 10;  // nearest tick, half up
    dt = dt.addMSecs((ticks * 10 + 1) / 3 - ms);
    if (dt.date().year() < 1753 || dt.date().year() > 9999) throw msg::error(242, {from});
    return dateTimeText(dt);
}

const QDateTime& dayZero() {
    static const QDateTime zero(QDate(1900, 1, 1), QTime(0, 0));
    return zero;
}

QVariant toDateTime(const QVariant& v, bool national) {
    if (v.typeId() == QMetaType::QDateTime) return serverDateTime(v.toDateTime(), QStringLiteral("datetime"));
    if (v.typeId() == QMetaType::QDate) return serverDateTime(v.toDate().startOfDay(), QStringLiteral("datetime"));
    // A number is days since 1900-01-01, its fraction the time of day.
    if (isInteger(v)) {
        const qlonglong days = v.toLongLong();
        if (days < -53690 || days > 2958463) throw msg::error(242, {QStringLiteral("int")});
        return serverDateTime(dayZero().addDays(days), QStringLiteral("int"));
    }
    if (v.typeId() == QMetaType::Double) {
        const double days = v.toDouble();
        if (!(days >= -53690.0 && days < 2958464.0)) throw msg::error(242, {QStringLiteral("float")});
        return serverDateTime(dayZero().addMSecs(qint64(std::llround(days * 86400000.0))), QStringLiteral("float"));
    }
    if (isString(v)) {
        QString text = v.toString().trimmed();
        if (text.isEmpty()) return dateTimeText(dayZero());
        // One to three digits after the seconds are a fraction: ".5" is half a second.
        static const QRegularExpression fraction(QStringLiteral("^(.*:\\d\\d)\\.(\\d{1,3})$"));
        if (const QRegularExpressionMatch m = fraction.match(text); m.hasMatch())
            text = m.captured(1) + u'.' + m.captured(2).leftJustified(3, u'0');
        // Numbers with separators follow SET DATEFORMAT; the engine's own stored form (to the
        // millisecond) is always year-month-day, as it is what other columns hand over.
        static const QRegularExpression stored(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"));
        bool outOfRange = false;
        const std::optional<QDateTime> ordered =
            stored.match(text).hasMatch() ? std::nullopt : orderedDate(text, currentOptions.dateFormat, outOfRange);
        if (ordered && !ordered->isValid()) {
            if (outOfRange) throw msg::error(242, {stringTypeName(national)});
            throw msg::error(241);
        }
        const QDateTime dt = ordered ? *ordered : common::sqlDateTime(text);
        if (!dt.isValid()) {
            // A well-formed date outside datetime's years is out of range, not unreadable.
            static const QRegularExpression year(QStringLiteral("^(\\d{4})-\\d\\d-\\d\\d"));
            const QRegularExpressionMatch y = year.match(text);
            if (y.hasMatch() && y.captured(1).toInt() < 1753 &&
                common::sqlDateTime(QStringLiteral("2000") + text.mid(4)).isValid())
                throw msg::error(242, {stringTypeName(national)});
            throw msg::error(241);
        }
        return serverDateTime(dt, stringTypeName(national));
    }
    notAllowed(sourceName(v, national), SqlType::DateTime);
}

QString asText(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (isInteger(v)) return QString::number(v.toLongLong());
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    if (v.typeId() == QMetaType::QDateTime)
        return QLocale::c().toString(v.toDateTime(), QStringLiteral("MMM d yyyy h:mmAP"));
    return v.toString();
}

QVariant toCharacter(const QVariant& v, SqlType type, int size) {
    if (v.typeId() == QMetaType::QByteArray) notAllowed(QStringLiteral("varbinary"), type);
    QString s = asText(v);
    // varchar, char and text hold code page 1254 bytes: other characters arrive as '?'.
    if (type == SqlType::VarChar || type == SqlType::Char || type == SqlType::Text) s = common::roundTripCp1254(s);
    if (size > 0 && s.size() > size) {
        qsizetype k = size;
        while (k < s.size() && s.at(k) == u' ') ++k;
        if (k < s.size()) throw msg::error(8152);
        s.truncate(size);
    }
    if (type == SqlType::Char && size > 0 && s.size() < size) s = s.leftJustified(size, u' ');
    return s;
}

}  // namespace

QString typeName(SqlType type) {
    switch (type) {
    case SqlType::VarChar: return QStringLiteral("varchar");
    case SqlType::Char: return QStringLiteral("char");
    case SqlType::NVarChar: return QStringLiteral("nvarchar");
    case SqlType::Int: return QStringLiteral("int");
    case SqlType::SmallInt: return QStringLiteral("smallint");
    case SqlType::Bit: return QStringLiteral("bit");
    case SqlType::DateTime: return QStringLiteral("datetime");
    case SqlType::Image: return QStringLiteral("image");
    case SqlType::NText: return QStringLiteral("ntext");
    case SqlType::Text: return QStringLiteral("text");
    }
    return QString();
}

QString dateTimeText(const QDateTime& value) { return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }

QVariant toStorage(const QVariant& value, SqlType type, int size, bool national) {
    if (!value.isValid() || value.isNull()) return QVariant();
    switch (type) {
    case SqlType::Int:
    case SqlType::SmallInt: return toInteger(value, type, national);
    case SqlType::Bit: return toBit(value, national);
    case SqlType::DateTime: return toDateTime(value, national);
    case SqlType::Image:
        if (value.typeId() == QMetaType::QByteArray) return value;
        notAllowed(sourceName(value, national), type);
    case SqlType::VarChar:
    case SqlType::Char:
    case SqlType::NVarChar:
    case SqlType::NText:
    case SqlType::Text: return toCharacter(value, type, size);
    }
    return QVariant();
}

QVariant naturalStorage(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QVariant();
    if (value.typeId() == QMetaType::Bool) return qlonglong(value.toBool());
    if (isInteger(value)) return value.toLongLong();
    if (value.typeId() == QMetaType::Double) return value;
    if (value.typeId() == QMetaType::QDateTime) return dateTimeText(value.toDateTime());
    if (value.typeId() == QMetaType::QDate) return dateTimeText(value.toDate().startOfDay());
    if (value.typeId() == QMetaType::QByteArray) return value;
    return value.toString();
}

QVariant fromStorage(const QVariant& stored, SqlType type) {
    if (!stored.isValid() || stored.isNull()) return QVariant();
    switch (type) {
    case SqlType::Int:
    case SqlType::SmallInt: return stored.toLongLong();
    case SqlType::Bit: return stored.toLongLong() != 0;
    case SqlType::DateTime: {
        QDateTime dt = QDateTime::fromString(stored.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        return dt.isValid() ? QVariant(dt) : stored;
    }
    case SqlType::Image: return stored.toByteArray();
    default:
        if (stored.typeId() == QMetaType::QByteArray) return QString::fromUtf8(stored.toByteArray());
        return stored.toString();
    }
}

QString displayValue(const QVariant& stored) {
    if (!stored.isValid() || stored.isNull()) return QStringLiteral("<NULL>");
    return asText(stored);
}

}  // namespace embedded::values
