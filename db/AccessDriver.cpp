// AccessDriver: the reader's errors become DbError records here; the reader's values are
// already the layer's (QString, qlonglong, bool, QDateTime, QByteArray, NULL invalid).
#include "db/AccessDriver.h"

#include "db/LayerError.h"
#include "access/AccessFile.h"
#include "common/Paths.h"

#include <QFileInfo>

namespace db {

namespace {

DbError accessError(const QString& text, const QString& sqlState = QStringLiteral("HY000")) {
    ErrorRecord r;
    r.source = AccessDriver::sourceName();
    r.sqlState = sqlState;
    r.description = text;
    r.severity = 16;
    return DbError({r});
}

template <typename F>
auto guarded(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const accessdb::AccessError& e) {
        throw accessError(e.message());
    }
}

[[noreturn]] void unsupported(const QString& sql) {
    throw accessError(QStringLiteral("Access veri dosyasında bu sorgu çalıştırılamaz: '%1'. Yalnız "
                                     "\"SELECT * FROM tablo\" ve \"SELECT * FROM tablo WHERE alan = :değer\" "
                                     "biçimindeki okumalar yapılabilir.")
                          .arg(sql.simplified()),
                      QStringLiteral("42000"));
}

struct Select {
    QString table;
    QString column;  // empty: no WHERE
};

// Words, [bracketed] names and the one-character symbols; comparing keywords ASCII-only.
QStringList tokensOf(const QString& sql) {
    QStringList out;
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'[') {
            const qsizetype end = sql.indexOf(u']', i + 1);
            if (end < 0) unsupported(sql);
            out.append(QStringLiteral("[") + sql.mid(i + 1, end - i - 1));
            i = end + 1;
        } else if (c.isLetterOrNumber() || c == u'_') {
            qsizetype j = i;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == u'_')) ++j;
            out.append(sql.mid(i, j - i));
            i = j;
        } else {
            out.append(QString(c));
            ++i;
        }
    }
    if (!out.isEmpty() && out.last() == QStringLiteral(";")) out.removeLast();
    return out;
}

bool isWord(const QString& token, const char* word) {
    return token.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

QString nameOf(const QString& token, const QString& sql) {
    if (token.startsWith(u'[')) return token.mid(1);
    if (token.isEmpty() || !(token[0].isLetter() || token[0] == u'_')) unsupported(sql);
    return token;
}

Select parseSelect(const QString& sql) {
    const QStringList t = tokensOf(sql);
    if (t.size() < 4 || !isWord(t[0], "SELECT") || t[1] != QStringLiteral("*") || !isWord(t[2], "FROM"))
        unsupported(sql);
    Select s;
    s.table = nameOf(t[3], sql);
    if (t.size() == 4) return s;
    if (t.size() != 8 || !isWord(t[4], "WHERE") || t[6] != QStringLiteral("=") || t[7] != QStringLiteral("?"))
        unsupported(sql);
    s.column = nameOf(t[5], sql);
    return s;
}

FieldInfo fieldOf(const accessdb::Column& c) {
    FieldInfo f;
    f.name = c.name;
    f.identity = c.autoNumber;
    switch (c.type) {
    case accessdb::ColumnType::Boolean:
        f.type = FieldType::Bit;
        f.nullable = false;
        break;
    case accessdb::ColumnType::Byte:
    case accessdb::ColumnType::Integer: f.type = FieldType::SmallInt; break;
    case accessdb::ColumnType::Long: f.type = FieldType::Int; break;
    case accessdb::ColumnType::DateTime: f.type = FieldType::DateTime; break;
    case accessdb::ColumnType::Text:
        f.type = FieldType::NVarChar;
        f.size = c.size;
        break;
    case accessdb::ColumnType::Memo: f.type = FieldType::NText; break;
    case accessdb::ColumnType::Binary:
    case accessdb::ColumnType::Ole: f.type = FieldType::Image; break;
    default: f.type = FieldType::NVarChar; break;  // money, floating point, decimal, GUID
    }
    return f;
}

QList<FieldInfo> fieldsOf(const accessdb::TableCursor& t) {
    QList<FieldInfo> fields;
    for (const auto& c : t.columns()) fields.append(fieldOf(c));
    return fields;
}

// What "column = value" compares: Jet compares text without letter case; NULL equals nothing.
std::optional<QString> keyOf(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString().toCaseFolded();
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    case QMetaType::QDateTime: return v.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 17);
    default: return v.toString().toCaseFolded();
    }
}

QString resolvedPath(const QString& dataSource) {
    if (QFileInfo::exists(dataSource)) return dataSource;
    QString path = dataSource;
    path.replace(u'\\', u'/');
    if (QFileInfo::exists(path)) return path;
    const QFileInfo info(path);
    return common::findFileIgnoringCase(info.path(), info.fileName());
}

class TableScan : public Cursor {
public:
    explicit TableScan(accessdb::TableCursor cursor) : cursor_(std::move(cursor)), fields_(fieldsOf(cursor_)) {}
    const QList<FieldInfo>& columns() const override { return fields_; }
    qint64 rowCount() const override { return cursor_.rowCount(); }
    bool next(QVector<QVariant>& row) override {
        if (!guarded([&] { return cursor_.next(); })) return false;
        row = cursor_.values();
        return true;
    }

private:
    accessdb::TableCursor cursor_;
    QList<FieldInfo> fields_;
};

class RowList : public Cursor {
public:
    RowList(QList<FieldInfo> fields, QList<QVector<QVariant>> rows)
        : fields_(std::move(fields)), rows_(std::move(rows)) {}
    const QList<FieldInfo>& columns() const override { return fields_; }
    qint64 rowCount() const override { return rows_.size(); }
    bool next(QVector<QVariant>& row) override {
        if (at_ >= rows_.size()) return false;
        row = rows_[at_++];
        return true;
    }

private:
    QList<FieldInfo> fields_;
    QList<QVector<QVariant>> rows_;
    qsizetype at_ = 0;
};

}  // namespace

struct AccessDriver::Index {
    QList<FieldInfo> fields;
    QHash<QString, QList<QVector<QVariant>>> rows;  // key of the column's value -> rows in stored order
};

QString AccessDriver::sourceName() { return QStringLiteral("KavanDB Access okuyucusu"); }

AccessDriver::AccessDriver(const QString& dataSource) {
    const QString path = resolvedPath(dataSource);
    file_ = guarded([&] { return std::make_unique<accessdb::AccessFile>(path); });
}

AccessDriver::~AccessDriver() = default;

QString AccessDriver::path() const { return file_->path(); }

const AccessDriver::Index& AccessDriver::indexOf(const QString& table, const QString& column) {
    const QString key = table.toCaseFolded() + u'\n' + column.toCaseFolded();
    if (const auto it = indexes_.constFind(key); it != indexes_.constEnd()) return **it;
    auto index = std::make_shared<Index>();
    guarded([&] {
        accessdb::TableCursor t = file_->openTable(table);
        const int c = t.columnIndex(column);
        if (c < 0)
            throw accessError(
                QStringLiteral("Access veri dosyasının '%1' tablosunda '%2' alanı yok.").arg(t.tableName(), column),
                QStringLiteral("42S22"));
        index->fields = fieldsOf(t);
        while (t.next())
            if (const auto k = keyOf(t.values()[c])) index->rows[*k].append(t.values());
    });
    return **indexes_.insert(key, index);
}

std::unique_ptr<Cursor> AccessDriver::openCursor(const QString& select, const QList<QVariant>& parameters) {
    const Select s = parseSelect(select);
    if (!file_->hasTable(s.table))
        throw accessError(QStringLiteral("'%1' Access veri dosyasında '%2' tablosu yok.")
                              .arg(QFileInfo(file_->path()).fileName(), s.table),
                          QStringLiteral("42S02"));
    if (s.column.isEmpty()) return std::make_unique<TableScan>(guarded([&] { return file_->openTable(s.table); }));
    if (parameters.size() != 1)
        throw accessError(QStringLiteral("Access sorgusunun tek parametresi verilmedi."), QStringLiteral("07002"));
    const Index& index = indexOf(s.table, s.column);
    const auto key = keyOf(parameters.first());
    return std::make_unique<RowList>(index.fields, key ? index.rows.value(*key) : QList<QVector<QVariant>>());
}

QList<ResultSet> AccessDriver::execute(const QString& batch, const QList<QVariant>& parameters) {
    const std::unique_ptr<Cursor> cursor = openCursor(batch, parameters);
    ResultSet rs;
    rs.columns = cursor->columns();
    QVector<QVariant> row;
    while (cursor->next(row)) rs.rows.append(row);
    return {rs};
}

void AccessDriver::beginTransaction() {
    throw accessError(QStringLiteral("Access veri dosyası yalnız okunur: işlem başlatılamaz."));
}

void AccessDriver::commit() { beginTransaction(); }

void AccessDriver::rollback() { beginTransaction(); }

std::optional<TableDef> AccessDriver::describeTable(const QString& name) {
    if (!file_->hasTable(name)) return std::nullopt;
    return guarded([&] {
        const accessdb::TableCursor t = file_->openTable(name);
        return std::optional<TableDef>(TableDef{t.tableName(), fieldsOf(t), {}});
    });
}

}  // namespace db
