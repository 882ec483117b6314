// sorgu: prints what the server returned without interpreting it; only the layer's value
// types decide the spelling, so a row is always one line however odd its text.
#include "cli/Sorgu.h"

#include "core/HataMesaji.h"

#include "core/Modul.h"
#include "db/Driver.h"

#include <QDateTime>
#include <QStringList>
#include <limits>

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
    // PRINT and RAISERROR messages are lines of their own among the result sets, where the
    // batch gave them.
    const auto printUpTo = [&](const QList<db::Message>& messages, qsizetype& next, int results) {
        for (; next < messages.size() && messages.at(next).afterResults <= results; ++next)
            out << escaped(messages.at(next).text) << '\n';
    };
    try {
        const QList<db::ResultSet> sets = connection.execute(batch);
        const QList<db::Message> messages = connection.messages();
        qsizetype next = 0;
        for (qsizetype k = 0; k < sets.size(); ++k) {
            printUpTo(messages, next, int(k));
            print(sets.at(k), out);
        }
        printUpTo(messages, next, int(sets.size()));
        out.flush();
        return 0;
    } catch (const db::DbError& e) {
        qsizetype next = 0;
        printUpTo(connection.messages(), next, std::numeric_limits<int>::max());
        out.flush();
        err << "HATA: " << hataMesaji(e) << '\n';
        err.flush();
        return 1;
    }
}

}  // namespace cli
