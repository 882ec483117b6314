// The layer's own error records.
#include "db/LayerError.h"

namespace db {

QString layerSourceName() { return QStringLiteral("KavanDB veritabanı katmanı"); }

// Builds one ErrorRecord stamped with layerSourceName() and wraps it in a DbError, which the
// caller throws.
DbError layerError(const QString& description, const QString& sqlState, int number, int severity) {
    ErrorRecord r;
    r.source = layerSourceName();
    r.sqlState = sqlState;
    r.description = description;
    r.number = number;
    r.severity = severity;
    return DbError({r});
}

}  // namespace db
