// Query: the rows of one SELECT held in memory, with an edit buffer for the current row.
// Writes are built from the base table's catalog: only columns the caller set (insert) or
// changed (update) are sent, every value as a parameter, every name bracketed.
#include "db/Query.h"

#include "db/FieldValue.h"
#include "db/LayerError.h"
#include "db/SqlText.h"
#include "common/Cp1254.h"
#include "common/TextFile.h"

#include <QHash>

namespace db {

namespace {

enum class State { Browse, Insert, Edit };

bool isBlob(FieldType t) { return t == FieldType::Image || t == FieldType::NText || t == FieldType::Text; }

// Text of a file for a memo field: a byte-order mark is honoured, otherwise the bytes are
// the system's code page, as the tool's text files are.
QString fileText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    return common::fromCp1254(bytes);
}

}  // namespace

struct Query::Impl {
    Connection& connection;
    QStringList lines;
    QList<QPair<QString, QVariant>> parameters;

    QString preparedFrom;  // the SQL the cached positional form was made from
    PositionalSql prepared;

    bool open = false;
    QList<FieldInfo> fields;
    QHash<QString, int> index;       // case-folded name -> column
    QHash<QString, int> exactIndex;  // name as the server spelt it -> column
    QList<QVector<QVariant>> rows;
    int position = 0;
    bool atEof = true;

    bool unidirectional = false;
    std::unique_ptr<Cursor> cursor;  // unidirectional: the rows not read yet
    qint64 cursorCount = 0;
    qint64 pulled = 0;  // rows the cursor has given so far
    QStringList required;

    State state = State::Browse;
    QVector<QVariant> buffer;
    QVector<bool> touched;

    bool catalogRead = false;
    QString catalogSql;  // the SQL and session the catalog and write texts were made for
    quint64 catalogSession = 0;
    std::optional<TableDef> table;
    QVector<int> tableColumn;                // per field: its column in the table, or -1
    QHash<QByteArray, QString> insertTexts;  // written columns -> INSERT text
    QHash<QByteArray, QString> updateTexts;  // written columns -> "UPDATE ... SET ..." text

    explicit Impl(Connection& c) : connection(c) {}

    // Every failure is left on the connection before it is thrown, as Command's are.
    [[noreturn]] void fail(const DbError& e) const { connection.fail(e); }

    void requireOpen() const {
        if (!open) fail(layerError(QStringLiteral("Sorgu açık değil: önce açılmalı.")));
    }

    void refuseInUnidirectional() const {
        if (unidirectional) throw layerError(QStringLiteral("Tek yönlü sorguda geri dönülemez, kayıt değiştirilemez."));
    }

    void checkRequired() {
        for (const QString& name : required)
            if (!index.contains(name.toCaseFolded())) {
                const QString table = baseTableOf(lines.join(QLatin1Char(' ')));
                fail(layerError(QStringLiteral("'%1' tablosunda '%2' alanı yok.").arg(table, name),
                                QStringLiteral("42S22")));
            }
    }

    // Unidirectional: the next row of the cursor becomes the only one held.
    void pull() {
        QVector<QVariant> row;
        bool more = false;
        try {
            more = cursor->next(row);
        } catch (const DbError& e) {
            fail(e);
        }
        if (more) {
            ++pulled;
            rows = {std::move(row)};
        } else {
            rows.clear();
            cursor.reset();
        }
        position = 0;
        atEof = rows.isEmpty();
    }

    int column(const QString& name) const {
        requireOpen();
        // Callers nearly always spell a name as the table does: try that before folding.
        auto it = exactIndex.constFind(name);
        if (it != exactIndex.constEnd()) return *it;
        it = index.constFind(name.toCaseFolded());
        if (it == index.constEnd()) fail(layerError(QStringLiteral("'%1' isimli alan bulunamadı.").arg(name)));
        return *it;
    }

    // Reopening the same SELECT gives the same columns; the name indexes are kept then.
    // True when the names are those of the previous opening.
    bool takeFields(QList<FieldInfo> incoming) {
        bool same = incoming.size() == fields.size();
        for (qsizetype i = 0; same && i < incoming.size(); ++i) same = incoming[i].name == fields[i].name;
        fields = std::move(incoming);
        if (same && !index.isEmpty()) return true;
        index.clear();
        exactIndex.clear();
        for (int i = int(fields.size()) - 1; i >= 0; --i) {
            index.insert(fields[i].name.toCaseFolded(), i);
            exactIndex.insert(fields[i].name, i);
        }
        return false;
    }

    QVariant current(int col) const {
        if (state != State::Browse) return buffer[col];
        if (rows.isEmpty()) return {};
        return rows[position][col];
    }

    const TableDef& baseTable() {
        if (!catalogRead) {
            const QString name = baseTableOf(lines.join(QLatin1Char(' ')));
            if (!name.isEmpty()) table = connection.describeTable(name);
            tableColumn.fill(-1, fields.size());
            if (table) {
                for (int f = 0; f < fields.size(); ++f)
                    for (int t = 0; t < table->columns.size(); ++t)
                        if (table->columns[t].name.compare(fields[f].name, Qt::CaseInsensitive) == 0)
                            tableColumn[f] = t;
            }
            catalogRead = true;
        }
        if (!table) fail(layerError(QStringLiteral("Sorgunun okuduğu tablo belirlenemedi; kayıt yazılamaz.")));
        return *table;
    }

    // "[a] = ? AND [b] IS NULL" over the key (or every comparable column) of the row.
    QString whereOf(const QVector<QVariant>& row, QList<QVariant>& values) {
        const TableDef& t = baseTable();
        QStringList parts;
        auto add = [&](int f) {
            if (row[f].isNull()) {
                parts.append(bracketed(fields[f].name) + QStringLiteral(" IS NULL"));
            } else {
                parts.append(bracketed(fields[f].name) + QStringLiteral(" = ?"));
                values.append(row[f]);
            }
        };
        if (!t.primaryKey.isEmpty()) {
            for (const QString& key : t.primaryKey) {
                const auto it = index.constFind(key.toCaseFolded());
                if (it == index.constEnd())
                    fail(layerError(
                        QStringLiteral("Güncelleme için anahtar bilgisi yetersiz: '%1' alanı sorguda yok.").arg(key)));
                add(*it);
            }
        } else {
            for (int f = 0; f < fields.size(); ++f)
                if (tableColumn[f] >= 0 && !isBlob(t.columns[tableColumn[f]].type)) add(f);
            if (parts.isEmpty()) fail(layerError(QStringLiteral("Güncelleme için anahtar bilgisi yetersiz.")));
        }
        return QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    }

    // The columns a write sends: set (or changed) ones that belong to the table; an insert
    // leaves identity columns to the server (an update sends them, and the server refuses).
    // The statement text depends only on this choice, so it is kept per choice: a bulk load
    // repeats one text and the engine reuses its plan.
    QByteArray writtenColumns(QList<QVariant>& values, bool inserting) const {
        QByteArray mask(fields.size(), '0');
        for (int f = 0; f < fields.size(); ++f) {
            if (!touched[f] || tableColumn[f] < 0) continue;
            if (inserting && table->columns[tableColumn[f]].identity) continue;
            mask[f] = '1';
            values.append(buffer[f]);
        }
        return mask;
    }

    void insertRow() {
        const TableDef& t = baseTable();
        QList<QVariant> values;
        const QByteArray mask = writtenColumns(values, true);
        QString& sql = insertTexts[mask];
        if (sql.isEmpty()) {
            QStringList names, marks;
            for (int f = 0; f < fields.size(); ++f)
                if (mask[f] == '1') {
                    names.append(bracketed(fields[f].name));
                    marks.append(QStringLiteral("?"));
                }
            sql = names.isEmpty()
                      ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(bracketed(t.name))
                      : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(bracketed(t.name), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
        connection.execute(sql, values);
        for (int f = 0; f < fields.size(); ++f)
            if (tableColumn[f] >= 0 && t.columns[tableColumn[f]].identity) buffer[f] = connection.lastIdentity();
        rows.append(buffer);
        position = rows.size() - 1;
    }

    static int setCount(const QByteArray& mask) { return int(mask.count('1')); }

    void updateRow() {
        const TableDef& t = baseTable();
        QList<QVariant> values;
        const QByteArray mask = writtenColumns(values, false);
        if (mask.contains('1')) {
            QString& set = updateTexts[mask];
            if (set.isEmpty()) {
                QStringList sets;
                for (int f = 0; f < fields.size(); ++f)
                    if (mask[f] == '1') sets.append(bracketed(fields[f].name) + QStringLiteral(" = ?"));
                set = QStringLiteral("UPDATE %1 SET %2").arg(bracketed(t.name), sets.join(QStringLiteral(", ")));
            }
            const QString where = whereOf(rows[position], values);
            // Without a key the row is found by all its values; a post must change exactly the
            // row it read, so duplicates or a row gone meanwhile are an error, never silent.
            if (baseTable().primaryKey.isEmpty()) {
                const QList<QVariant> whereValues = values.mid(setCount(mask));
                const auto count = connection.execute(
                    QStringLiteral("SELECT COUNT(*) FROM %1").arg(bracketed(t.name)) + where, whereValues);
                const qlonglong n = count.isEmpty() || count.first().rows.isEmpty()
                                        ? 0
                                        : count.first().rows.first().value(0).toLongLong();
                if (n != 1)
                    fail(layerError(QStringLiteral("%1 tablosunda okunan satır güncellenemedi: anahtarı olmayan "
                                                   "tabloda aynı değerlere sahip %2 satır var (tam olarak 1 olmalı).")
                                        .arg(t.name)
                                        .arg(n)));
            }
            connection.execute(set + where, values);
        }
        rows[position] = buffer;
    }

    void post() {
        if (state == State::Insert)
            insertRow();
        else if (state == State::Edit)
            updateRow();
        state = State::Browse;
        atEof = rows.isEmpty();
    }

    // Moving away from a row being edited writes it first, as the old dataset did.
    void settle() {
        if (state != State::Browse) post();
    }

    void startEditing(State s, QVector<QVariant> values) {
        buffer = std::move(values);
        touched.fill(false, fields.size());
        state = s;
    }

    void set(const QString& name, const QVariant& value) {
        const int col = column(name);
        if (state == State::Browse)
            fail(layerError(QStringLiteral("Alan değeri yalnız ekleme ya da düzeltme sırasında verilebilir.")));
        try {
            buffer[col] = toColumnValue(fields[col], value);
        } catch (const DbError& e) {
            fail(e);  // a refused value is a failed statement as far as the caller can tell
        }
        touched[col] = true;
    }

    const PositionalSql& positional() {
        const QString sql = lines.join(QLatin1Char(' '));
        if (sql != preparedFrom) {
            prepared = toPositional(sql);
            preparedFrom = sql;
        }
        return prepared;
    }

    QVariant parameter(const QString& name) const {
        for (const auto& p : parameters)
            if (p.first.compare(name, Qt::CaseInsensitive) == 0) return p.second;
        return {};
    }
};

Query::Query(Connection& connection, const QString& fixedSql) : d(std::make_unique<Impl>(connection)) {
    if (!fixedSql.isEmpty()) d->lines.append(fixedSql);
}

Query::~Query() = default;

void Query::clearSql() {
    close();
    d->lines.clear();
}

void Query::addSql(const QString& line) { d->lines.append(line); }

void Query::setSql(const QString& text) {
    close();
    d->lines = QStringList{text};
}

QString Query::sql() const { return d->lines.join(QLatin1Char(' ')); }

void Query::setParameter(const QString& written, const QVariant& value) {
    // Callers may name the parameter as the SQL writes it (":KODU") or bare ("KODU").
    const QString name = written.startsWith(u':') ? written.mid(1) : written;
    for (auto& p : d->parameters)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    d->parameters.append({name, value});
}

void Query::setUnidirectional(bool on) { d->unidirectional = on; }

bool Query::isUnidirectional() const { return d->unidirectional; }

void Query::setRequiredFields(const QStringList& names) { d->required = names; }

void Query::open() {
    close();
    const PositionalSql& sql = d->positional();
    QList<QVariant> values;
    values.reserve(sql.names.size());
    for (const QString& name : sql.names) values.append(d->parameter(name));
    if (d->unidirectional) {
        d->cursor = d->connection.openCursor(sql.text, values);
        d->cursorCount = d->cursor->rowCount();
        d->pulled = 0;
        d->takeFields(d->cursor->columns());
        d->state = State::Browse;
        d->catalogRead = false;
        d->table.reset();
        d->insertTexts.clear();
        d->updateTexts.clear();
        d->catalogSql.clear();
        d->checkRequired();
        d->pull();
        d->open = true;
        return;
    }
    QList<ResultSet> sets = d->connection.execute(sql.text, values);
    if (sets.isEmpty()) d->fail(layerError(QStringLiteral("Sorgu bir kayıt kümesi döndürmedi.")));
    ResultSet& rs = sets.first();
    const bool sameFields = d->takeFields(std::move(rs.columns));
    d->rows = std::move(rs.rows);
    d->position = 0;
    d->atEof = d->rows.isEmpty();
    d->state = State::Browse;
    // Reopening the same SELECT in the same session (a lookup per imported line) keeps the
    // table's catalog and the write texts; anything else learns them again.
    if (!sameFields || sql.text != d->catalogSql || d->connection.session() != d->catalogSession) {
        d->catalogRead = false;
        d->table.reset();
        d->insertTexts.clear();
        d->updateTexts.clear();
        d->catalogSql = sql.text;
        d->catalogSession = d->connection.session();
    }
    d->checkRequired();
    d->open = true;
}

void Query::close() {
    d->open = false;
    d->state = State::Browse;
    d->rows.clear();
    d->cursor.reset();
    d->atEof = true;
}

bool Query::isOpen() const { return d->open; }

int Query::recordCount() const {
    if (!d->open) return 0;
    return d->unidirectional ? int(d->cursorCount) : int(d->rows.size());
}

void Query::first() {
    d->requireOpen();
    if (d->unidirectional) {
        if (d->pulled > 1) d->refuseInUnidirectional();
        return;
    }
    d->settle();
    d->position = 0;
    d->atEof = d->rows.isEmpty();
}

void Query::next() {
    d->requireOpen();
    if (d->unidirectional) {
        if (d->cursor)
            d->pull();
        else
            d->atEof = true;
        return;
    }
    d->settle();
    if (d->position + 1 < d->rows.size())
        ++d->position;
    else
        d->atEof = true;
}

void Query::last() {
    d->requireOpen();
    d->refuseInUnidirectional();
    d->settle();
    d->position = qMax(0, int(d->rows.size()) - 1);
    d->atEof = d->rows.isEmpty();
}

bool Query::eof() const { return !d->open || (d->state == State::Browse && d->atEof); }

QStringList Query::fieldNames() const {
    QStringList names;
    if (!d->open) return names;
    for (const auto& f : d->fields) names.append(f.name);
    return names;
}

bool Query::hasField(const QString& name) const { return d->open && d->index.contains(name.toCaseFolded()); }

QVariant Query::value(const QString& name) const { return d->current(d->column(name)); }

bool Query::isNull(const QString& name) const { return value(name).isNull(); }

QString Query::asString(const QString& name) const { return textOf(value(name)); }

qint64 Query::asInteger(const QString& name) const { return integerOf(value(name), name); }

bool Query::asBoolean(const QString& name) const { return booleanOf(value(name), name); }

QDateTime Query::asDateTime(const QString& name) const { return dateTimeOf(value(name), name); }

QByteArray Query::asBytes(const QString& name) const { return bytesOf(value(name)); }

void Query::setValue(const QString& name, const QVariant& value) { d->set(name, value); }

void Query::setString(const QString& name, const QString& value) { d->set(name, QVariant(value)); }

void Query::setInteger(const QString& name, qint64 value) { d->set(name, QVariant(qlonglong(value))); }

void Query::setBoolean(const QString& name, bool value) { d->set(name, QVariant(value)); }

void Query::setDateTime(const QString& name, const QDateTime& value) {
    d->set(name, value.isValid() ? QVariant(value) : QVariant());
}

void Query::setBytes(const QString& name, const QByteArray& value) { d->set(name, QVariant(value)); }

void Query::setNull(const QString& name) { d->set(name, QVariant()); }

void Query::loadFromFile(const QString& name, const QString& path) {
    const int col = d->column(name);
    const QByteArray bytes = common::readBytes(path);
    if (d->fields[col].type == FieldType::Image)
        d->set(name, QVariant(bytes));
    else
        d->set(name, QVariant(fileText(bytes)));
}

void Query::append() {
    d->requireOpen();
    d->refuseInUnidirectional();
    d->settle();
    d->startEditing(State::Insert, QVector<QVariant>(d->fields.size()));
}

void Query::edit() {
    d->requireOpen();
    d->refuseInUnidirectional();
    if (d->state == State::Edit) return;
    d->settle();
    if (d->rows.isEmpty()) d->fail(layerError(QStringLiteral("Düzeltilecek kayıt yok: sorgu boş.")));
    d->startEditing(State::Edit, d->rows[d->position]);
}

void Query::post() {
    d->requireOpen();
    d->post();
}

void Query::cancel() { d->state = State::Browse; }

void Query::deleteRow() {
    d->requireOpen();
    d->refuseInUnidirectional();
    const bool inserting = d->state == State::Insert;
    d->state = State::Browse;
    if (inserting) return;  // the row was never written: dropping the buffer deletes it
    if (d->rows.isEmpty()) d->fail(layerError(QStringLiteral("Silinecek kayıt yok: sorgu boş.")));
    QList<QVariant> values;
    const QString where = d->whereOf(d->rows[d->position], values);
    d->connection.execute(QStringLiteral("DELETE FROM ") + bracketed(d->baseTable().name) + where, values);
    d->rows.removeAt(d->position);
    if (d->position >= d->rows.size()) d->position = qMax(0, int(d->rows.size()) - 1);
    d->atEof = d->rows.isEmpty();
}

}  // namespace db
