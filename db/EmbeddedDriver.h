// EmbeddedDriver: the database layer's driver over the embedded SQL Server stand-in.
// It only translates: engine messages become the layer's error records, engine column
// descriptions become FieldInfo. The engine does all SQL work itself.
#pragma once

#include "db/Driver.h"

#include <memory>

namespace embedded {
class Session;
}

namespace db {

class EmbeddedDriver : public Driver {
public:
    // serverFolder: the engine's server ("data" beside the tool); catalog empty = master.
    // Throws DbError when the database cannot be opened.
    // `login`: the connection's user id, what SUSER_SNAME() gives; empty keeps the engine's "sa".
    EmbeddedDriver(const QString& serverFolder, const QString& catalog, const QString& login = {});
    ~EmbeddedDriver() override;

    QList<ResultSet> execute(const QString& batch, const QList<QVariant>& parameters) override;
    void beginTransaction() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    std::optional<TableDef> describeTable(const QString& name) override;
    QVariant lastIdentity() override;
    qint64 rowsAffected() override;
    QList<Message> messages() const override;

    // The name errors carry as their source.
    static QString sourceName();

    // A database file of the embedded server looked at read-only, without a session: whether it
    // is there, may be read and written, and passes SQLite's quick integrity check.
    struct FileCheck {
        enum class Kind { Sound, Missing, NoPermission, Empty, Damaged };
        Kind kind = Kind::Sound;
        QString detail;  // Turkish, with the path
    };
    static FileCheck checkFile(const QString& path);

private:
    std::unique_ptr<embedded::Session> session_;
};

}  // namespace db
