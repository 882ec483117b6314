// Field value conversions. Error numbers and texts are the server's where the layer does a
// conversion the server would otherwise have done, so callers see one kind of failure.
#include "db/FieldValue.h"

#include "db/LayerError.h"
#include "common/Alinti.h"
#include "common/Cp1254.h"
#include "common/SqlConversion.h"

#include <charconv>

namespace db {

namespace {

const QString kDateTimeText = QStringLiteral("dd.MM.yyyy hh:mm:ss");

bool isNumberType(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: return true;
    default: return false;
    }
}

bool isDoubleType(const QVariant& v) { return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float; }

QString typeName(FieldType t) {
    switch (t) {
    case FieldType::VarChar: return QStringLiteral("varchar");
    case FieldType::Char: return QStringLiteral("char");
    case FieldType::NVarChar: return QStringLiteral("nvarchar");
    case FieldType::Int: return QStringLiteral("int");
    case FieldType::SmallInt: return QStringLiteral("smallint");
    case FieldType::Bit: return QStringLiteral("bit");
    case FieldType::DateTime: return QStringLiteral("datetime");
    case FieldType::Image: return QStringLiteral("image");
    case FieldType::NText: return QStringLiteral("ntext");
    case FieldType::Text: return QStringLiteral("text");
    case FieldType::BigInt: return QStringLiteral("bigint");
    case FieldType::Float: return QStringLiteral("float");
    case FieldType::Decimal: return QStringLiteral("numeric");
    }
    return {};
}

QString sourceTypeName(const QVariant& v) {
    if (isNumberType(v)) return QStringLiteral("int");
    switch (v.typeId()) {
    case QMetaType::Bool: return QStringLiteral("bit");
    case QMetaType::QDateTime:
    case QMetaType::QDate: return QStringLiteral("datetime");
    case QMetaType::QByteArray: return QStringLiteral("image");
    case QMetaType::Double:
    case QMetaType::Float: return QStringLiteral("float");
    default: return QStringLiteral("varchar");
    }
}

[[noreturn]] void conversionFailed(const QString& text, FieldType target) {
    throw layerError(QStringLiteral("Conversion failed when converting the varchar value '%1' to data type %2.")
                         .arg(common::alinti(text), typeName(target)),
                     QStringLiteral("22018"), 245);
}

[[noreturn]] void typeClash(const QVariant& v, FieldType target) {
    throw layerError(
        QStringLiteral("Operand type clash: %1 is incompatible with %2").arg(sourceTypeName(v), typeName(target)),
        QStringLiteral("22018"), 206);
}

QVariant toTextColumn(const FieldInfo& c, const QVariant& v) {
    QString s = v.typeId() == QMetaType::QByteArray ? common::fromCp1254(v.toByteArray()) : textOf(v);
    const bool ansi = c.type == FieldType::VarChar || c.type == FieldType::Char || c.type == FieldType::Text;
    if (ansi) s = common::roundTripCp1254(s);
    if (c.size > 0 && c.type != FieldType::Text && c.type != FieldType::NText) s.truncate(c.size);
    return s;
}

QVariant toIntegerColumn(const FieldInfo& c, const QVariant& v) {
    qint64 n = 0;
    QString shown;
    if (isNumberType(v)) {
        n = v.toLongLong();
        shown = QString::number(n);
    } else if (v.typeId() == QMetaType::Bool) {
        n = v.toBool() ? 1 : 0;
    } else if (isDoubleType(v)) {
        n = qRound64(v.toDouble());
        shown = QString::number(n);
    } else if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        if (s.trimmed().isEmpty()) return {};
        if (!parseInteger(s, n)) conversionFailed(s, c.type);
        shown = s;
    } else {
        typeClash(v, c.type);
    }
    if (c.type == FieldType::SmallInt && (n < -32768 || n > 32767))
        throw layerError(QStringLiteral("Arithmetic overflow error for data type smallint, value = %1.").arg(n),
                         QStringLiteral("22003"), 220);
    if (c.type == FieldType::Int && (n < -2147483648LL || n > 2147483647LL))
        throw layerError(
            QStringLiteral("The conversion of the varchar value '%1' overflowed an int column.").arg(shown),
            QStringLiteral("22003"), 248);
    return QVariant(qlonglong(n));
}

QVariant toBitColumn(const FieldInfo& c, const QVariant& v) {
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (isNumberType(v)) return v.toLongLong() != 0;
    if (isDoubleType(v)) return v.toDouble() != 0.0;
    if (v.typeId() == QMetaType::QString) {
        bool b = false;
        if (!parseBoolean(v.toString(), b)) conversionFailed(v.toString(), c.type);
        return b;
    }
    typeClash(v, c.type);
}

QVariant toDateTimeColumn(const FieldInfo& c, const QVariant& v) {
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QString) {
        if (v.toString().trimmed().isEmpty()) return {};
        const QDateTime dt = parseDateTime(v.toString());
        if (!dt.isValid())
            throw layerError(
                QStringLiteral("Conversion failed when converting date and/or time from character string."),
                QStringLiteral("22007"), 241);
        return dt;
    }
    typeClash(v, c.type);
}

QVariant toImageColumn(const FieldInfo& c, const QVariant& v) {
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    if (v.typeId() == QMetaType::QString) return common::toCp1254(v.toString());
    typeClash(v, c.type);
}

}  // namespace

bool parseInteger(const QString& text, qint64& out) { return common::sqlInteger(text, out) == common::IntegerText::Ok; }

// The layer also takes the Turkish decimal comma, as a person types it.
bool parseBoolean(const QString& text, bool& out) { return common::sqlBoolean(QString(text).replace(u',', u'.'), out); }

QDateTime parseDateTime(const QString& text) { return common::sqlDateTime(text); }

QVariant toColumnValue(const FieldInfo& column, const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    switch (column.type) {
    case FieldType::VarChar:
    case FieldType::Char:
    case FieldType::NVarChar:
    case FieldType::NText:
    case FieldType::Text: return toTextColumn(column, value);
    case FieldType::Int:
    case FieldType::BigInt:
    case FieldType::SmallInt: return toIntegerColumn(column, value);
    // A number travels as it is; the server converts it exactly (text stays exact text).
    case FieldType::Float:
    case FieldType::Decimal:
        if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty()) return {};
        return value;
    case FieldType::Bit: return toBitColumn(column, value);
    case FieldType::DateTime: return toDateTimeColumn(column, value);
    case FieldType::Image: return toImageColumn(column, value);
    }
    return value;
}

QString textOf(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    if (isNumberType(v)) return QString::number(v.toLongLong());
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime: return v.toDateTime().toString(kDateTimeText);
    case QMetaType::QDate: return QDateTime(v.toDate(), QTime(0, 0)).toString(kDateTimeText);
    case QMetaType::QByteArray: return common::fromCp1254(v.toByteArray());
    case QMetaType::Double:
    case QMetaType::Float: return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    default: return v.toString();
    }
}

qint64 integerOf(const QVariant& v, const QString& name) {
    if (!v.isValid() || v.isNull()) return 0;
    if (isNumberType(v)) return v.toLongLong();
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1 : 0;
    if (isDoubleType(v)) return qRound64(v.toDouble());
    qint64 n = 0;
    if (v.typeId() == QMetaType::QString && parseInteger(v.toString(), n)) return n;
    throw layerError(
        QStringLiteral("'%1' alanının değeri '%2' geçerli bir tamsayı değil.").arg(name, common::alinti(textOf(v))));
}

bool booleanOf(const QVariant& v, const QString& name) {
    if (!v.isValid() || v.isNull()) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (isNumberType(v)) return v.toLongLong() != 0;
    if (isDoubleType(v)) return v.toDouble() != 0.0;
    bool b = false;
    if (v.typeId() == QMetaType::QString && parseBoolean(v.toString(), b)) return b;
    throw layerError(QStringLiteral("'%1' alanının değeri '%2' geçerli bir mantıksal değer değil.")
                         .arg(name, common::alinti(textOf(v))));
}

QDateTime dateTimeOf(const QVariant& v, const QString& name) {
    if (!v.isValid() || v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QString) {
        const QDateTime dt = parseDateTime(v.toString());
        if (dt.isValid()) return dt;
    }
    throw layerError(
        QStringLiteral("'%1' alanının değeri '%2' geçerli bir tarih değil.").arg(name, common::alinti(textOf(v))));
}

QByteArray bytesOf(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return common::toCp1254(textOf(v));
}

}  // namespace db
