// sorgu: prints what the server returned without interpreting it; only the layer's value
// types decide the spelling, so a row is always one line however odd its text.
#include "cli/Sorgu.h"

#include "core/Modul.h"
#include "db/Driver.h"

#include <QDateTime>
#include <QStringList>

namespace cli {

namespace {

QString escaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        default: out += c;
        }
    }
    return out;
}

void print(const db::ResultSet& rs, QTextStream& out) {
    QStringList header;
    for (const auto& c : rs.columns) header.append(escaped(c.name));
    out << header.join(QLatin1Char('\t')) << '\n';
    for (const auto& row : rs.rows) {
        QStringList fields;
        for (const auto& v : row) fields.append(sorguDegeri(v));
        out << fields.join(QLatin1Char('\t')) << '\n';
    }
}

}  // namespace

QString sorguDegeri(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    case QMetaType::QByteArray: return QStringLiteral("0x") + QString::fromLatin1(v.toByteArray().toHex().toUpper());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short: return QString::number(v.toLongLong());
    default: return escaped(v.toString());
    }
}

int sorgu(Modul& modul, bool master, const QString& batch, QTextStream& out, QTextStream& err) {
    db::Connection& connection = master ? modul.DBMaster : modul.KavanDB;
    try {
        const QList<db::ResultSet> sets = connection.execute(batch);
        for (const auto& rs : sets) print(rs, out);
        out.flush();
        return 0;
    } catch (const db::DbError& e) {
        out.flush();
        err << "HATA: " << e.message() << '\n';
        err.flush();
        return 1;
    }
}

}  // namespace cli
