// OdbcDriver: the database layer's driver over unixODBC (FreeTDS by default) for a real
// SQL Server. Every result set and row count of a batch is read; every diagnostic record of
// a failing call becomes the error list. The ODBC headers stay inside OdbcDriver.cpp.
#pragma once

#include "db/Driver.h"

#include <memory>

namespace db {

class OdbcDriver : public Driver {
public:
    // odbcConnectionString: as odbcConnectionString() builds it; server: the name a failure
    // message gives. Throws DbError with a Turkish first record when the login fails.
    OdbcDriver(const QString& odbcConnectionString, const QString& server);
    ~OdbcDriver() override;

    QList<ResultSet> execute(const QString& batch, const QList<QVariant>& parameters) override;
    void beginTransaction() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    std::optional<TableDef> describeTable(const QString& name) override;
    QVariant lastIdentity() override;
    // Rows fetched as they are read; the count is asked of the server first.
    std::unique_ptr<Cursor> openCursor(const QString& select, const QList<QVariant>& parameters) override;
    qint64 rowsAffected() override { return rowsAffected_; }
    QList<Message> messages() const override { return messages_; }

    // Seconds a login may take before it is given up.
    static constexpr int kLoginTimeout = 15;

private:
    struct Handles;
    std::shared_ptr<Handles> handles_;  // shared with the open cursors
    bool inTransaction_ = false;
    qint64 rowsAffected_ = -1;
    QList<Message> messages_;
};

}  // namespace db
