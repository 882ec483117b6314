// Bulk load as clients speak it: an INSERT BULK batch names the table, its columns and the
// options, then a BULK LOAD message carries the rows (tds::readBulkLoad). The rows are
// written through the engine's own INSERT, one statement per row inside one transaction, so
// every key, NOT NULL, CHECK and foreign key holds as for any other writer.
#pragma once

#include "sunucu/Tds.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace sunucu {

struct BulkTarget {
    QStringList table;    // the parts of its name, brackets taken off: {"dbo", "T"}, {"T"}
    QStringList columns;  // the column names of its list, brackets taken off
    bool checkConstraints = false;
    bool keepNulls = false;
    bool keepIdentity = false;
    bool fireTriggers = false;
};

// What a batch's text asks when it is an INSERT BULK: nullopt when it is not one. A text that
// starts as one but is not well formed has `syntaxNear` set to the word the server would name
// in its 102.
struct InsertBulk {
    BulkTarget target;
    QString syntaxNear;
};
std::optional<InsertBulk> parseInsertBulk(const QString& text);

// One row's INSERT: the statement and its variables. A NULL value without KEEP_NULLS leaves
// its column out, so that a column with a default gets it, as the server does.
// The target's name as T-SQL, every part bracketed.
QString quotedTable(const BulkTarget& target);

struct BulkInsert {
    QString text;
    QList<embedded::Session::Variable> variables;
};
BulkInsert bulkRowInsert(const BulkTarget& target, const QList<tds::BulkColumn>& columns, const QList<bool>& kept,
                         const QVector<QVariant>& row);

}  // namespace sunucu
