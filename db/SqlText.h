// Small scans of a query's SQL text that the layer needs before the server sees it: named
// parameters turned into positional ones, and the one table a SELECT reads. Both skip
// string literals, [bracketed] and "quoted" identifiers and comments.
#pragma once

#include <QString>
#include <QStringList>

namespace db {

struct PositionalSql {
    QString text;       // ":name" replaced by "?"
    QStringList names;  // the name of each "?" in order (a name may repeat)
};

PositionalSql toPositional(const QString& sql);

// The table after the statement's FROM when it reads exactly one table ("dbo.T", "[T]"),
// without schema and brackets; empty when there is none or several.
QString baseTableOf(const QString& sql);

// "[name]" with "]" doubled: safe for any name.
QString bracketed(const QString& name);

}  // namespace db
