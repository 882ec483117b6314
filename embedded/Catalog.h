// The catalog of one database: its tables, columns, keys and defaults, read once from the
// database file's metadata tables and cached until DDL changes them. sysobjects/syscolumns
// are SQLite views over the same metadata, so they stay exact across every DDL statement.
#pragma once

#include "embedded/Engine.h"

#include <QHash>
#include <memory>

namespace embedded {
namespace storage {
class Database;
}
struct Batch;
struct InlineFunction;

// SQL for "the column of kv_columns row `c` is computed": its expression is a kv_constraints
// row of kind CC naming the column.
#define KV_IS_COMPUTED(c)                                                                           \
    "EXISTS (SELECT 1 FROM kv_constraints k WHERE k.kind = 'CC' AND k.table_id = " c ".id AND " \
    "k.columns = " c ".colid)"

struct CatalogColumn {
    QString name;
    int colid = 0;
    SqlType type = SqlType::VarChar;
    int size = 0;
    bool nullable = true;
    bool identity = false;
    qlonglong seed = 1, increment = 1;
    QVariant defaultValue;  // storage form; valid only with hasDefault
    bool hasDefault = false;
    int defaultId = 0;
    int keyOrdinal = 0;       // 1-based position in the primary key, 0 when not a key column
    // A default computed at each insert: a function's name (getdate, ...), or "=" and the
    // default's text for any other expression.
    QString defaultFunction;
    QString computed;         // a computed column's expression as written, else empty
    bool persisted = false;   // a computed column marked PERSISTED
    QString sqlName;          // column name inside SQLite
    mutable QString folded;   // the name's collation key, made at the first lookup
};

// A UNIQUE, FOREIGN KEY or CHECK constraint, or an index (kind "IX", not an object).
struct CatalogConstraint {
    int id = 0;
    QString name;
    QString kind;
    QList<int> columns;  // colids
    bool unique = false;
    bool clustered = false;
    bool disabled = false;
    int refTable = 0;
    QList<int> refColumns;  // colids of refTable
    QString definition;     // CHECK: as written
};

struct CatalogTable {
    int id = 0;
    QString name;
    QList<CatalogColumn> columns;
    int keyId = 0;
    QString keyName;
    bool keyClustered = true;
    QList<int> keyColumns;  // indexes into columns, in key order
    QList<CatalogConstraint> constraints;
    QList<int> owned;     // ids of every object whose parent is this table
    bool system = false;  // a catalog view: read-only
    QString sqlName;      // table (or view) name inside SQLite, quoted and qualified
    bool view = false;    // a user view: `definition` is its CREATE VIEW text
    QString definition;
    mutable std::shared_ptr<Batch> parsed;  // the definition parsed, at its first use

    int findColumn(const QString& name) const;
    int identityColumn() const;
};

struct CatalogObject {
    int id = 0;
    QString name;
    QString xtype;  // "U", "PK", "D"
    int parent = 0;
};

// A user's scalar function: its text and, once parsed, the function as the binder writes it
// into a query (null when its body is not one RETURN).
struct CatalogFunction {
    QString definition;
    mutable std::shared_ptr<const InlineFunction> inlined;
    mutable bool parsed = false;
};

class Catalog {
public:
    // Reads the metadata of the database open in `db`; `masterSchema` names the schema under
    // which master.db (and sysdatabases) is reachable from this connection.
    static Catalog load(storage::Database& db, const QString& masterSchema);
    // Rereads one table with its key and defaults after DDL changed it (or drops it from the
    // catalog when it is gone), so a schema script costs the same per table at any size.
    void reloadTable(storage::Database& db, int id);

    const CatalogTable* findTable(const QString& name) const;
    const CatalogObject* findObject(const QString& name) const;
    const CatalogObject* findObject(int id) const;
    const CatalogFunction* findFunction(int id) const;
    // The catalog views, matched by name without regard to ASCII letter case.
    const CatalogTable* findSystemView(const QString& name) const;
    bool idInUse(int id) const { return byId_.contains(id); }

private:
    void forget(int id);
    void read(storage::Database& db, int id);

    QHash<QString, CatalogTable> tables_;
    QHash<QString, CatalogObject> objects_;
    QHash<int, QString> byId_;
    QHash<int, CatalogFunction> functions_;
    QList<CatalogTable> systemViews_;
};

namespace catalog {

// Creates the metadata tables and views in a fresh database file (and sysdatabases in master).
void initialize(storage::Database& db, bool master);
// A file made by an earlier build gets this build's catalog views (and the metadata tables they
// read) in one transaction; nothing is written when they are current.
void upgrade(storage::Database& db, bool master);

// The server's storage length of a column (syscolumns.length) and its xtype number.
int lengthOf(SqlType type, int size);
int xtypeOf(SqlType type);

// Metadata rows; all run inside the caller's transaction.
void insertObject(storage::Database& db, const CatalogObject& object, bool clustered);
void deleteObject(storage::Database& db, int id);
void writeColumn(storage::Database& db, int tableId, const CatalogColumn& column);
void deleteColumns(storage::Database& db, int tableId);

// Constraints and indexes beyond the key (Constraints.cpp). The table is made on first use in
// files created before it existed.
void ensureConstraintTable(storage::Database& db);
void readConstraints(storage::Database& db, int id, QHash<int, CatalogTable>& tables);
void writeConstraint(storage::Database& db, int tableId, const CatalogConstraint& c);
void deleteConstraint(storage::Database& db, int id);

// The 2005 catalog views, INFORMATION_SCHEMA, syscomments and sysforeignkeys (SystemViews.cpp);
// sys.databases lives in master, reached under `masterSchema`.
void createSystemViews(storage::Database& db, bool master);
// Each of those views as (SQLite name, SELECT text).
QList<std::pair<QString, QString>> systemViewTexts(bool master);
QList<CatalogTable> systemViews(const QString& masterSchema);

}  // namespace catalog
}  // namespace embedded
