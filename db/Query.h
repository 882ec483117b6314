// Query: a client-side buffered dataset over one SELECT. SQL lines with ":name" parameters,
// exact row count, navigation, typed field access and editing. post() writes at once:
// INSERT, or UPDATE/DELETE of the row found by its primary key (by all original values
// where the table has none), built from the table's catalog with every value a parameter.
#pragma once

#include "db/Connection.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace db {

class Query {
public:
    // fixedSql: the SQL of a query whose text is set at design time ("SELECT * FROM ACTIVKEY").
    explicit Query(Connection& connection, const QString& fixedSql = {});
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // SQL text, one entry per line; lines are joined with a space.
    void clearSql();
    void addSql(const QString& line);
    void setSql(const QString& text);
    QString sql() const;

    // Value of the parameter written ":name" in the SQL, named with or without the colon
    // (kept across open/close).
    void setParameter(const QString& name, const QVariant& value);

    // Forward-only reading, set before open(): rows are pulled from the driver one at a time by
    // next() and only the current one is held; recordCount() is still exact. first() only at
    // the first row, last() and every edit are refused. Kept across open/close.
    void setUnidirectional(bool on);
    bool isUnidirectional() const;
    // Fields the result must have (names without letter case): open() fails naming the first
    // one missing. Further fields are allowed. Kept across open/close.
    void setRequiredFields(const QStringList& names);

    // Runs the SELECT (connecting first when closed); the current row is the first.
    void open();
    void close();
    bool isOpen() const;

    int recordCount() const;
    void first();
    void next();
    void last();
    bool eof() const;
    QStringList fieldNames() const;
    bool hasField(const QString& name) const;

    // Fields of the current row by name (case-insensitive). Unknown names throw DbError.
    QVariant value(const QString& name) const;
    bool isNull(const QString& name) const;
    QString asString(const QString& name) const;  // numbers with "," decimals, "." thousands never written
    qint64 asInteger(const QString& name) const;
    bool asBoolean(const QString& name) const;
    QDateTime asDateTime(const QString& name) const;
    QByteArray asBytes(const QString& name) const;

    // Setting needs append() or edit() first. Text into varchar(n) is converted to code page
    // 1254 and cut to n; a text into a non-text column is converted by the column's type
    // (a failed conversion throws DbError like the server's 245).
    void setValue(const QString& name, const QVariant& value);
    void setString(const QString& name, const QString& value);
    void setInteger(const QString& name, qint64 value);
    void setBoolean(const QString& name, bool value);
    void setDateTime(const QString& name, const QDateTime& value);
    void setBytes(const QString& name, const QByteArray& value);
    void setNull(const QString& name);
    // Loads a blob or memo field from a whole file (throws the file layer's error when unreadable).
    void loadFromFile(const QString& name, const QString& path);

    void append();
    void edit();
    void post();  // written at once; identity values come back into the row after an insert
    void cancel();
    void deleteRow();  // deletes the current row at once

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace db
