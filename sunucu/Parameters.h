// Named parameters of sp_executesql / sp_prepare statements ("@P1", "@ad") turned into the
// engine's "?" placeholders with their values in order of appearance. The engine has no
// variables, so a name that no parameter declares fails as SQL Server fails it (137).
#pragma once

#include "embedded/Engine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace sunucu {

// Names declared by a parameter list such as "@P1 INT,@P2 VARCHAR(10) OUTPUT", in order.
QStringList declaredNames(const QString& declarations);

struct BoundStatement {
    QString text;            // the statement with "?" in place of each parameter reference
    QList<QVariant> values;  // one value per "?"
};

// names[i] is the name of values[i] (compared ASCII case-insensitively, "@" included).
// Strings, [identifiers], "identifiers" and comments are left alone; "@@" names are the
// server's own. Throws embedded::EngineError 137 for an undeclared name.
BoundStatement bindParameters(const QString& statement, const QStringList& names, const QList<QVariant>& values);

// True when the batch holds INSERT, UPDATE or DELETE outside strings, names and comments:
// the statements whose row count SQL Server reports.
bool changesRows(const QString& batch);

}  // namespace sunucu
