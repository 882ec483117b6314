// Errors raised by the database layer itself (not by a server): a closed query, an unknown
// field, a value that cannot be converted, an unsupported data source. They carry the
// layer's own source name so that a log tells them apart from the server's messages.
#pragma once

#include "db/DbError.h"

namespace db {

QString layerSourceName();
// One record; sqlState and number follow the server's convention where the layer imitates
// a server check (245 for a failed conversion), else HY000 and 0.
DbError layerError(const QString& description, const QString& sqlState = QStringLiteral("HY000"), int number = 0,
                   int severity = 16);

}  // namespace db
