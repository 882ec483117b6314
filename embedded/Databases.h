// Databases as files: opening a database's file with the server's errors for a missing or a
// damaged one, the files a database was created with, which files sessions are using, and
// DROP DATABASE. Kept out of the executor so that the rules of a database's life sit together.
#pragma once

#include "embedded/Storage.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace embedded::databases {

// Opens the file of a user database and attaches master to it. A missing file raises 5120
// (operating system error 2); a file that is there but is no database of this engine (another
// program's file, random bytes, an unreadable file) raises 5172, SQL Server's error for a
// file whose header is not a valid database file header.
std::unique_ptr<storage::Database> open(const QString& file, const QString& masterPath);

// Sessions using a database file: a session notes the file it switched to and releases it
// when it leaves (USE of another database, the end of the session). Process-wide.
void noteInUse(const QString& file);
void release(const QString& file);
bool inUse(const QString& file);
int userCount(const QString& file);
// ALTER DATABASE ... SET SINGLE_USER / MULTI_USER: kept as long as the process runs.
void setSingleUser(const QString& file, bool single);
bool singleUser(const QString& file);

// Records the files of a new database in master (kv_files), so DROP DATABASE can remove them.
void recordFiles(storage::Database& master, const QString& masterSchema, qlonglong dbid, const QStringList& files);

// A new database's files are made under a pending name and take their own name once master
// lists the database, so a creation cut short never leaves files that block a retry.
QString pendingName(const QString& file);
// Gives a pending file its own name when that name is still free; true when the file is there.
bool finishPending(const QString& file);

}  // namespace embedded::databases
