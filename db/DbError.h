// DbError: the one exception of the database layer. It carries the server's error list
// (source, SQL state, description, native number) exactly as the failing statement left it.
#pragma once

#include <QList>
#include <QString>
#include <stdexcept>

namespace db {

struct ErrorRecord {
    QString source;       // e.g. "Microsoft OLE DB Provider for SQL Server" style provider name
    QString sqlState;     // five characters, e.g. "42S02"
    QString description;  // the server's message text
    int number = 0;       // the server's native error number (208, 2627, ...)
    int severity = 0;
};

class DbError : public std::runtime_error {
public:
    explicit DbError(QList<ErrorRecord> errors);
    const QList<ErrorRecord>& errors() const { return errors_; }
    // The descriptions of the records, one per line: what a message box or "HATA: " shows.
    QString message() const;

private:
    QList<ErrorRecord> errors_;
};

}  // namespace db
