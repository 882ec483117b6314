// Reading the tables of an Access database file (.mdb, Jet 3 and Jet 4) row by row.
// AccessFile checks and opens the file; TableCursor walks one table in its stored order,
// decoding one row at a time, so a table of any size is read in constant memory.
// Only access/*.cpp include mdbtools.h; no other folder sees libmdb.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <stdexcept>

namespace accessdb {

// Every failure of the reader: a missing, unreadable, foreign, truncated or damaged file, or a
// missing table. message() is Turkish text for the person; what() the same in UTF-8.
class AccessError : public std::runtime_error {
public:
    explicit AccessError(const QString& message);
    QString message() const { return message_; }

private:
    QString message_;
};

enum class ColumnType {
    Boolean,
    Byte,
    Integer,
    Long,
    Money,
    Single,
    Double,
    DateTime,
    Binary,
    Text,
    Ole,
    Memo,
    Guid,
    Numeric,
    Other
};

struct Column {
    QString name;
    ColumnType type = ColumnType::Text;
    int size = 0;             // Text: the most characters; Binary: bytes; else 0
    bool autoNumber = false;  // a Long filled by the database
};

// Values of a row, by column type: NULL is an invalid QVariant (never for Boolean);
// Text, Memo, Numeric and Guid a QString (an empty text stays an empty, valid QString);
// Byte, Integer, Long a qlonglong; Money, Single, Double a double; Boolean a bool;
// DateTime a QDateTime (local, no time zone); Binary and Ole a QByteArray.
class TableCursor {
public:
    TableCursor(TableCursor&&) noexcept;
    TableCursor& operator=(TableCursor&&) noexcept;
    ~TableCursor();

    const QString& tableName() const;
    const QList<Column>& columns() const;
    // The column's position, comparing names without letter case; -1 when there is none.
    int columnIndex(const QString& name) const;
    // The row count the table definition records, known before any row is read.
    qint64 rowCount() const;

    // Moves to the next row (the first one on the first call); false after the last.
    // Throws AccessError when the file ends early or a row or long value is damaged.
    bool next();
    // The current row, one value per column (valid after next() returned true).
    const QVector<QVariant>& values() const;

private:
    friend class AccessFile;
    struct State;
    explicit TableCursor(std::unique_ptr<State> state);
    std::unique_ptr<State> d;
};

class AccessFile {
public:
    // Checks and opens the file; throws AccessError when it is missing, unreadable, not an
    // Access database (an .accdb included), or cut short.
    explicit AccessFile(const QString& path);
    ~AccessFile();
    AccessFile(const AccessFile&) = delete;
    AccessFile& operator=(const AccessFile&) = delete;

    const QString& path() const { return path_; }
    int jetVersion() const { return jetVersion_; }  // 3 or 4
    // The user tables in catalog order (system tables left out).
    QStringList tableNames() const;
    bool hasTable(const QString& name) const;
    // A cursor before the first row of the table (names compare without letter case). Each
    // cursor reads through a handle of its own, so several may be open at once and may outlive
    // this object. Throws AccessError when the table is missing or its definition is damaged.
    TableCursor openTable(const QString& name) const;

private:
    QString path_;
    int jetVersion_ = 4;
    QStringList tables_;
};

}  // namespace accessdb
