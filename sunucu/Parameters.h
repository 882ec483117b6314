// An RPC call turned into the T-SQL batch the engine runs for it: each parameter value
// becomes a variable of the type its TYPE_INFO declares (declared for the batch, so that its
// text is the same from call to call), the procedure (or sp_executesql)
// is called with those variables, and the variables of OUTPUT parameters and of the return
// status are read back after the batch. A parameter so has exactly its declared type, as
// a variable of that type would, and the engine's own EXEC binds them (positional, named,
// DEFAULT, OUTPUT).
#pragma once

#include "sunucu/Tds.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace sunucu {

// The T-SQL type of a parameter's declared type: "bigint", "decimal(10,2)", "nvarchar(max)".
QString typeDeclaration(const embedded::ColumnInfo& type);

struct CallBatch {
    QString text;                                  // the batch
    QList<embedded::Session::Variable> variables;  // the parameters, declared for the batch
    QList<QVariant> values;                        // one per "?" in text, in order
};

// The variable that holds parameter `index` of the call, and the one of the return status.
QString parameterVariable(int index);
QString statusVariable();

// The batch that calls `procedure` (a name as a client wrote it, e.g. "dbo.p" or
// "[dbo].[p]"): `leading` values are passed first, positionally (sp_executesql's statement
// and parameter list), then parameters from index `first` of `params`. Empty when the name
// is not a plain (possibly bracketed, dotted) name.
std::optional<CallBatch> callBatch(const QString& procedure, const QList<QVariant>& leading,
                                   const QList<tds::RpcParameter>& params, int first);

}  // namespace sunucu
