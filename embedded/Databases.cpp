// Database files and DROP DATABASE with SQL Server's rules: never a system database, never
// one in use, never inside a transaction; the row in sysdatabases and the files go together.
#include "embedded/Databases.h"

#include "embedded/Collation.h"
#include "embedded/Errors.h"
#include "embedded/Executor.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>

namespace embedded {
namespace databases {
namespace {

QMutex mutex;
QHash<QString, int>& users() {
    static QHash<QString, int> map;
    return map;
}

QString key(const QString& file) { return QFileInfo(file).absoluteFilePath(); }

SqlError missingFile(const QString& file) { return msg::error(5120, {file}); }

SqlError damagedFile(const QString& file) { return msg::error(5172, {file}); }

void exec(storage::Database& db, const QString& sql, const QList<QVariant>& binds) {
    storage::Statement& st = db.prepare(sql);
    for (int i = 0; i < binds.size(); ++i) st.bind(i, binds[i]);
    try {
        st.step();
    } catch (...) {
        st.reset();
        throw;
    }
    st.reset();
}

}  // namespace

QString pendingName(const QString& file) { return file + QStringLiteral(".kvyeni"); }

bool finishPending(const QString& file) {
    if (QFileInfo::exists(file)) return true;
    return QFile::rename(pendingName(file), file);
}

std::unique_ptr<storage::Database> open(const QString& file, const QString& masterPath) {
    // Master lists the database, so a file still under its pending name is this database's.
    if (!finishPending(file)) throw missingFile(file);
    if (!QFileInfo(file).isFile()) throw missingFile(file);
    try {
        auto db = std::make_unique<storage::Database>(file, false);
        // Every database this engine makes holds its object table; a SQLite file of some other
        // program, or no SQLite file at all, fails here rather than at the first query.
        if (storage::scalar(
                *db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN ('kv_objects', 'kv_columns')"))
                .toLongLong() != 2)
            throw damagedFile(file);
        catalog::upgrade(*db, false);
        exec(*db, QStringLiteral("ATTACH DATABASE ? AS kv_master"), {masterPath});
        return db;
    } catch (const SqlError& e) {
        if (e.fault == StorageFault::None) throw;
        throw damagedFile(file);
    }
}

void noteInUse(const QString& file) {
    QMutexLocker lock(&mutex);
    ++users()[key(file)];
}

void release(const QString& file) {
    QMutexLocker lock(&mutex);
    auto it = users().find(key(file));
    if (it == users().end()) return;
    if (--it.value() <= 0) users().erase(it);
}

bool inUse(const QString& file) {
    QMutexLocker lock(&mutex);
    return users().value(key(file)) > 0;
}

int userCount(const QString& file) {
    QMutexLocker lock(&mutex);
    return users().value(key(file));
}

namespace {
QSet<QString>& singles() {
    static QSet<QString> set;
    return set;
}
}  // namespace

void setSingleUser(const QString& file, bool single) {
    QMutexLocker lock(&mutex);
    if (single)
        singles().insert(key(file));
    else
        singles().remove(key(file));
}

bool singleUser(const QString& file) {
    QMutexLocker lock(&mutex);
    return singles().contains(key(file));
}

void recordFiles(storage::Database& master, const QString& masterSchema, qlonglong dbid, const QStringList& files) {
    master.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1.kv_files(dbid INTEGER NOT NULL, fileid INTEGER NOT NULL, "
                               "filename TEXT NOT NULL)")
                    .arg(masterSchema));
    for (int i = 0; i < files.size(); ++i)
        exec(master,
             QStringLiteral("INSERT INTO %1.kv_files(dbid, fileid, filename) VALUES (?, ?, ?)").arg(masterSchema),
             {dbid, qlonglong(i + 1), files[i]});
}

}  // namespace databases

void Executor::dropDatabase(DropDatabaseStmt& st) {
    if (s_.tranCount > 0) throw msg::error(226, {}, 1);
    const QString schema = s_.masterSchema;
    for (const QString& name : st.names) {
        static const QStringList kSystem = {QStringLiteral("master"), QStringLiteral("model"), QStringLiteral("msdb"),
                                            QStringLiteral("tempdb")};
        for (const QString& system : kSystem)
            if (collation::foldKey(name) == collation::foldKey(system)) throw msg::error(3708, {name}, 1);
        storage::Statement& find = s_.db->prepare(
            QStringLiteral("SELECT name, dbid, filename FROM %1.kv_sysdatabases WHERE name = ? COLLATE kv_tr")
                .arg(schema));
        QString actual, file;
        qlonglong dbid = 0;
        find.bind(0, name);
        const bool found = find.step();
        if (found) {
            actual = find.column(0).toString();
            dbid = find.column(1).toLongLong();
            file = find.column(2).toString();
        }
        find.reset();
        if (!found) throw msg::error(3701, {name}, 1);
        if (collation::foldKey(s_.database) == collation::foldKey(actual) || databases::inUse(file))
            throw msg::error(3702, {actual});

        QStringList files{file};
        if (storage::scalar(*s_.db,
                            QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE name = 'kv_files'").arg(schema))
                .toLongLong() > 0) {
            storage::Statement& list = s_.db->prepare(
                QStringLiteral("SELECT kv_dbfile(filename, (SELECT m.filename FROM %1.sysdatabases m WHERE m.dbid = 1)) "
                               "FROM %1.kv_files WHERE dbid = ? ORDER BY fileid")
                    .arg(schema));
            list.bind(0, dbid);
            while (list.step()) files.append(list.column(0).toString());
            list.reset();
            databases::exec(*s_.db, QStringLiteral("DELETE FROM %1.kv_files WHERE dbid = ?").arg(schema), {dbid});
        }
        // A database made before its files were recorded: the tool's own naming gives its log.
        if (files.size() == 1 && file.endsWith(QStringLiteral("_Dat.mdf"), Qt::CaseInsensitive))
            files.append(file.left(file.size() - 8) + QStringLiteral("_Log.ldf"));
        databases::exec(*s_.db, QStringLiteral("DELETE FROM %1.sysdatabases WHERE dbid = ?").arg(schema), {dbid});
        // The server removes the files with the database; a file already gone is no error.
        for (const QString& f : files)
            for (const QString& name : {f, databases::pendingName(f)})
                for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                    QFile::remove(name + suffix);
        ++s_.version;
    }
}

}  // namespace embedded
