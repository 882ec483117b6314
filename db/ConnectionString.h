// Reading an OLE DB style connection string ("Key=Value;..."): keys compare without ASCII
// letter case, values may be wrapped in double or single quotes (a doubled quote inside
// stands for one), so a password may hold ";" or "=".
#pragma once

#include <QMap>
#include <QString>

namespace db {

// Keys folded to ASCII lower case and trimmed; values unquoted, unquoted ones trimmed.
// A later repetition of a key wins, as OLE DB does.
QMap<QString, QString> parseConnectionString(const QString& text);

}  // namespace db
