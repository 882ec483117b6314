// AccessDriver: the database layer's driver over an Access (.mdb) file, read only. It runs
// the two statement forms the tariff reads with: "SELECT * FROM t" (every row in the table's
// stored order, streamed through openCursor) and "SELECT * FROM t WHERE c = ?" (the rows of
// one value in stored order, from an index built when the table is first asked, then kept).
// Anything else, and every write or transaction, is refused with DbError.
#pragma once

#include "db/Driver.h"

#include <QHash>
#include <memory>

namespace accessdb {
class AccessFile;
}

namespace db {

class AccessDriver : public Driver {
public:
    // dataSource: the "Data Source" of the connection string. Backslashes are taken as folder
    // separators and the file name is matched without letter case when the exact one is
    // missing. Throws DbError when the file cannot be opened as an Access database.
    explicit AccessDriver(const QString& dataSource);
    ~AccessDriver() override;

    QList<ResultSet> execute(const QString& batch, const QList<QVariant>& parameters) override;
    std::unique_ptr<Cursor> openCursor(const QString& select, const QList<QVariant>& parameters) override;
    void beginTransaction() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override { return false; }
    std::optional<TableDef> describeTable(const QString& name) override;
    QVariant lastIdentity() override { return {}; }

    // The file actually opened.
    QString path() const;
    static QString sourceName();

private:
    struct Index;
    const Index& indexOf(const QString& table, const QString& column);

    std::unique_ptr<accessdb::AccessFile> file_;
    QHash<QString, std::shared_ptr<Index>> indexes_;  // "table\ncolumn", case-folded
};

}  // namespace db
