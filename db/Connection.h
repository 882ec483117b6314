// Connection: one database connection with its OLE DB style connection string kept verbatim.
// The driver is chosen when it opens: "Data Source=(gömülü)" is the embedded engine, any other
// SQL Server data source goes to ODBC, "Provider=Microsoft.Jet.OLEDB.4.0" to the Access reader.
#pragma once

#include "db/DbError.h"
#include "db/Driver.h"

#include <QString>
#include <memory>

namespace db {

class Driver;

class Connection {
public:
    // toolFolder: the folder of the tool; the embedded engine keeps its server ("data") there.
    explicit Connection(QString toolFolder);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Replaces the string; an open connection is closed first.
    void setConnectionString(const QString& text);
    const QString& connectionString() const { return connectionString_; }

    // Throws DbError (with the error list left on the connection) when the server cannot be reached.
    void open();
    // A connection for user tables: open() then refuses, before reaching any server, a string
    // whose Initial Catalog is empty (the login's default database, as a rule master) or names
    // a system database.
    void setUserDatabaseOnly(bool on) { userDatabaseOnly_ = on; }
    void close();
    bool isOpen() const;

    // The error list of the last failed statement or open on this connection.
    const QList<ErrorRecord>& errors() const { return errors_; }

    // Explicit transaction; outside one every statement and every post commits on its own.
    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;
    // Held for a dry run: the transaction open now must outlive the commands run inside it.
    // close() then leaves the session open, and a statement that would run outside that
    // transaction (the server ended it after an error) is refused instead of committing on its
    // own. Release it before the final rollback.
    void setTransactionHeld(bool held) { transactionHeld_ = held; }
    bool transactionHeld() const { return transactionHeld_; }

    // For Command and Query: the open driver, connecting first when closed.
    Driver& driver();
    // Records a failure's error list on the connection and throws it.
    [[noreturn]] void fail(const DbError& error);

    // One batch with positional "?" values, connecting first when closed; every result set
    // of the batch comes back. A failure is recorded in errors() and thrown as DbError.
    QList<ResultSet> execute(const QString& batch, const QList<QVariant>& parameters = {});
    // The catalog of a table of the current database (nullopt when missing); failures as above.
    std::optional<TableDef> describeTable(const QString& name);
    // One SELECT as a forward-only cursor (streamed where the driver can); failures as above.
    std::unique_ptr<Cursor> openCursor(const QString& select, const QList<QVariant>& parameters = {});
    // The identity value of this connection's last INSERT.
    QVariant lastIdentity();
    // Rows the last statement of the last batch touched; -1 when the server cannot tell.
    qint64 rowsAffected();
    // The last batch's messages (isBatchMessage), in order, also when it failed.
    QList<Message> messages() const;
    // Changes whenever a new session is opened, so that what was learnt of the database in
    // one session (a table's catalog) is not trusted in the next.
    quint64 session() const { return session_; }

private:
    QString toolFolder_;
    QString connectionString_;
    QList<ErrorRecord> errors_;
    std::unique_ptr<Driver> driver_;
    quint64 session_ = 0;
    bool userDatabaseOnly_ = false;
    bool transactionHeld_ = false;
};

}  // namespace db
