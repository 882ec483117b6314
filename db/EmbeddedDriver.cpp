// EmbeddedDriver: engine calls wrapped so that nothing but DbError leaves them.
#include "db/EmbeddedDriver.h"

#include "embedded/Engine.h"
#include <QCoreApplication>
#include <QSysInfo>

#include <exception>

namespace db {

namespace {

ErrorRecord toRecord(const embedded::ServerMessage& m) {
    ErrorRecord r;
    r.source = EmbeddedDriver::sourceName();
    r.sqlState = m.sqlState;
    r.description = m.text;
    r.number = m.number;
    r.severity = m.severity;
    return r;
}

// Runs f, turning every engine failure into DbError with one record per server message.
template <typename F>
auto guarded(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const embedded::EngineError& e) {
        QList<ErrorRecord> records;
        for (const auto& m : e.messages()) records.append(toRecord(m));
        if (records.isEmpty()) {
            embedded::ServerMessage m;
            m.text = QString::fromUtf8(e.what());
            m.sqlState = QStringLiteral("HY000");
            records.append(toRecord(m));
        }
        throw DbError(records);
    } catch (const DbError&) {
        throw;
    } catch (const std::exception& e) {
        // Anything else inside the engine (memory, a file system failure) still reaches the
        // caller as the layer's one error type.
        embedded::ServerMessage m;
        m.text = QStringLiteral("Gömülü sunucu hatası: ") + QString::fromUtf8(e.what());
        m.sqlState = QStringLiteral("HY000");
        throw DbError({toRecord(m)});
    }
}

FieldType toFieldType(embedded::SqlType t) {
    switch (t) {
    case embedded::SqlType::VarChar: return FieldType::VarChar;
    case embedded::SqlType::Char: return FieldType::Char;
    case embedded::SqlType::NVarChar:
    case embedded::SqlType::NChar: return FieldType::NVarChar;
    case embedded::SqlType::Int: return FieldType::Int;
    case embedded::SqlType::SmallInt: return FieldType::SmallInt;
    case embedded::SqlType::Bit: return FieldType::Bit;
    case embedded::SqlType::DateTime: return FieldType::DateTime;
    case embedded::SqlType::Image: return FieldType::Image;
    case embedded::SqlType::NText: return FieldType::NText;
    case embedded::SqlType::Text: return FieldType::Text;
    case embedded::SqlType::TinyInt: return FieldType::SmallInt;
    case embedded::SqlType::BigInt: return FieldType::BigInt;
    case embedded::SqlType::Float:
    case embedded::SqlType::Real: return FieldType::Float;
    case embedded::SqlType::Decimal:
    case embedded::SqlType::Money:
    case embedded::SqlType::SmallMoney: return FieldType::Decimal;
    case embedded::SqlType::Binary:
    case embedded::SqlType::VarBinary: return FieldType::Image;
    case embedded::SqlType::UniqueIdentifier: return FieldType::VarChar;
    case embedded::SqlType::Date:
    case embedded::SqlType::DateTime2:
    case embedded::SqlType::SmallDateTime: return FieldType::DateTime;
    case embedded::SqlType::Time: return FieldType::VarChar;
    }
    return FieldType::VarChar;
}

FieldInfo toField(const embedded::ColumnInfo& c) {
    FieldInfo f;
    f.name = c.name;
    f.type = toFieldType(c.type);
    f.size = c.size;
    f.nullable = c.nullable;
    f.identity = c.identity;
    return f;
}

// date and datetime2 reach the layer as datetime, as the ODBC driver gives them: a QDateTime
// to the millisecond.
void asDateTimes(embedded::ResultSet& rs) {
    for (int c = 0; c < rs.columns.size(); ++c) {
        const embedded::SqlType t = rs.columns.at(c).type;
        if (t != embedded::SqlType::Date && t != embedded::SqlType::DateTime2) continue;
        for (auto& row : rs.rows) {
            QVariant& v = row[c];
            if (v.typeId() == QMetaType::QDate)
                v = QDateTime(v.toDate(), QTime(0, 0));
            else if (v.typeId() == QMetaType::QString) {
                const QString text = v.toString();
                v = text.size() > 19 ? QDateTime::fromString(text.left(23).leftJustified(23, u'0'),
                                                             QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                     : QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            }
        }
    }
}

QList<FieldInfo> toFields(const QList<embedded::ColumnInfo>& columns) {
    QList<FieldInfo> fields;
    fields.reserve(columns.size());
    for (const auto& c : columns) fields.append(toField(c));
    return fields;
}

}  // namespace

QString EmbeddedDriver::sourceName() { return QStringLiteral("KavanDB gömülü sunucu"); }

EmbeddedDriver::EmbeddedDriver(const QString& serverFolder, const QString& catalog, const QString& login) {
    session_ = guarded([&] { return std::make_unique<embedded::Session>(serverFolder, catalog); });
    session_->setClient(login.isEmpty() ? QStringLiteral("sa") : login, QSysInfo::machineHostName(),
                        QCoreApplication::applicationName());
}

EmbeddedDriver::~EmbeddedDriver() = default;

QList<ResultSet> EmbeddedDriver::execute(const QString& batch, const QList<QVariant>& parameters) {
    return guarded([&] {
        QList<embedded::ResultSet> sets = session_->execute(batch, parameters);
        QList<ResultSet> out;
        out.reserve(sets.size());
        for (auto& s : sets) {
            asDateTimes(s);
            out.append(ResultSet{toFields(s.columns), s.rows});
        }
        return out;
    });
}

void EmbeddedDriver::beginTransaction() {
    guarded([&] { session_->beginTransaction(); });
}
void EmbeddedDriver::commit() {
    guarded([&] { session_->commit(); });
}
void EmbeddedDriver::rollback() {
    guarded([&] { session_->rollback(); });
}
bool EmbeddedDriver::inTransaction() const { return session_->inTransaction(); }

std::optional<TableDef> EmbeddedDriver::describeTable(const QString& name) {
    return guarded([&]() -> std::optional<TableDef> {
        const auto info = session_->describeTable(name);
        if (!info) return std::nullopt;
        return TableDef{info->name, toFields(info->columns), info->primaryKey};
    });
}

QVariant EmbeddedDriver::lastIdentity() {
    return guarded([&] { return session_->lastIdentity(); });
}

qint64 EmbeddedDriver::rowsAffected() { return session_->rowCount(); }

QList<Message> EmbeddedDriver::messages() const {
    QList<Message> out;
    for (const embedded::ServerMessage& m : session_->messages())
        // Severity 10 also marks companions of an error ("The statement has been terminated.").
        if (m.severity <= 10 && isBatchMessage(m.number))
            out.append(Message{m.text, m.number, m.severity, m.afterResults});
    return out;
}

EmbeddedDriver::FileCheck EmbeddedDriver::checkFile(const QString& path) {
    const embedded::FileCheck c = embedded::checkFile(path);
    return {FileCheck::Kind(int(c.kind)), c.detail};
}

}  // namespace db
