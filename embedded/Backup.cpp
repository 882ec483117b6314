// BACKUP DATABASE and RESTORE on one disk file per statement, and the single-user mode a restore
// brackets itself with. A backup file holds backup sets one after another (NOINIT appends, INIT
// and FORMAT start the file again); a set is a header (database, time, engine version, pages,
// SHA-256 of the image, itself sealed by its own SHA-256) and the SQLite image of the database,
// taken online. RESTORE writes the image beside the database's file, checks it, and only then
// puts it in the file's place, so a refused restore leaves the database as it was.
#include "embedded/Collation.h"
#include "embedded/Databases.h"
#include "embedded/Errors.h"
#include "embedded/Executor.h"
#include "embedded/Values.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSysInfo>
#include <QUuid>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

namespace embedded {
namespace {

const QByteArray kMagic("KVYEDEK1");
constexpr int kDatabaseVersion = ProductVersion::databaseVersion;
constexpr qint64 kMaxHeader = 1 << 20;

struct BackupSet {
    QJsonObject header;
    qint64 payloadOffset = 0;
    qint64 payloadSize = 0;
};

struct Options {
    bool init = false;
    bool checksum = false;
    bool copyOnly = false;
    bool replace = false;
    int stats = 0;
    qlonglong file = 1;
    QString name;
    QString description;
    QList<std::pair<QString, QString>> moves;  // logical name, new path
};

QString verbOf(BackupStmt::Action a) {
    switch (a) {
    case BackupStmt::BackupDatabase: return QStringLiteral("BACKUP DATABASE");
    case BackupStmt::RestoreDatabase: return QStringLiteral("RESTORE DATABASE");
    case BackupStmt::VerifyOnly: return QStringLiteral("VERIFY DATABASE");
    case BackupStmt::HeaderOnly: return QStringLiteral("RESTORE HEADERONLY");
    case BackupStmt::FileListOnly: return QStringLiteral("RESTORE FILELIST");
    }
    return {};
}

// The server ends a failed backup or restore with 3013 after its cause; the batch goes on.
SqlError terminating(SqlError e, BackupStmt::Action a) {
    e.messages.append(msg::error(3013, {verbOf(a)}).messages.first());
    e.scope = Abort::Statement;
    return e;
}

QByteArray sha256(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

SqlError deviceError(const QString& device, int osError) {
    static const char* const texts[] = {"", "", "2(The system cannot find the file specified.)",
                                        "3(The system cannot find the path specified.)", "",
                                        "5(Access is denied.)"};
    return msg::error(3201, {device, QString::fromLatin1(texts[osError])});
}

// The file a DISK names: a relative name inside the server's backup folder, an absolute one
// only when it lies there too. Elsewhere the engine may not write nor read, as a folder the
// server's account has no right to.
QString devicePath(const QString& folder, const QString& disk) {
    const QString path = QDir::cleanPath(QDir(folder).absoluteFilePath(QDir::fromNativeSeparators(disk)));
    const QString relative = QDir(folder).relativeFilePath(path);
    if (disk.trimmed().isEmpty() || QFileInfo(relative).isAbsolute() || relative == QLatin1String("..") ||
        relative.startsWith(QLatin1String("../")))
        throw deviceError(disk, 5);
    return path;
}

// The sets of a backup file in order; a file that is not one (another program's, cut short,
// a header altered) is 3241.
QList<BackupSet> readSets(QFile& f, const QString& device) {
    const qint64 size = f.size();
    const auto malformed = [&] { return msg::error(3241, {device}); };
    if (size == 0) throw malformed();
    QList<BackupSet> sets;
    qint64 at = 0;
    while (at < size) {
        f.seek(at);
        const QByteArray head = f.read(12);
        if (head.size() != 12 || !head.startsWith(kMagic)) throw malformed();
        const qint64 length = qFromBigEndian<quint32>(head.constData() + 8);
        if (length > kMaxHeader) throw malformed();
        const QByteArray text = f.read(length);
        const QByteArray seal = f.read(32);
        if (text.size() != length || seal != sha256(text)) throw malformed();
        const QJsonDocument doc = QJsonDocument::fromJson(text);
        if (!doc.isObject()) throw malformed();
        BackupSet set;
        set.header = doc.object();
        set.payloadOffset = at + 12 + length + 32;
        set.payloadSize = set.header.value(QStringLiteral("payloadSize")).toInteger(-1);
        if (set.payloadSize < 0 || set.payloadOffset + set.payloadSize > size) throw malformed();
        sets.append(set);
        at = set.payloadOffset + set.payloadSize;
    }
    return sets;
}

QByteArray setBytes(const QJsonObject& header, const QByteArray& image) {
    const QByteArray text = QJsonDocument(header).toJson(QJsonDocument::Compact);
    QByteArray out = kMagic;
    char length[4];
    qToBigEndian<quint32>(quint32(text.size()), length);
    out.append(length, 4);
    out += text;
    out += sha256(text);
    out += image;
    return out;
}

// The image of a set, read whole and checked against the digest its header keeps (3189).
QByteArray readImage(QFile& f, const BackupSet& set) {
    f.seek(set.payloadOffset);
    const QByteArray image = f.read(set.payloadSize);
    if (image.size() != set.payloadSize ||
        QString::fromLatin1(sha256(image).toHex()) != set.header.value(QStringLiteral("sha256")).toString())
        throw msg::error(3189);
    return image;
}

Options readOptions(BackupStmt& st, const std::function<QVariant(const Expr&)>& evaluate) {
    const bool backup = st.action == BackupStmt::BackupDatabase;
    const bool restore = st.action == BackupStmt::RestoreDatabase;
    Options o;
    for (const BackupOption& option : st.options) {
        const QString& n = option.name;
        const QString text = option.value ? evaluate(*option.value).toString() : QString();
        if (backup && (n == u"INIT" || n == u"FORMAT")) {
            o.init = true;
        } else if (backup && n == u"COPY_ONLY") {
            o.copyOnly = true;
        } else if (backup && n == u"NAME") {
            o.name = text;
        } else if (backup && n == u"DESCRIPTION") {
            o.description = text;
        } else if (n == u"CHECKSUM") {
            o.checksum = true;
        } else if (n == u"STATS") {
            o.stats = option.value ? int(text.toLongLong()) : 10;
            if (o.stats <= 0 || o.stats > 100) o.stats = 10;
        } else if (!backup && n == u"FILE" && option.value) {
            bool ok = false;
            o.file = text.toLongLong(&ok);
            if (!ok) o.file = 0;
        } else if (restore && n == u"REPLACE") {
            o.replace = true;
        } else if (restore && n == u"MOVE") {
            o.moves.append({text, evaluate(*option.target).toString()});
        } else if ((restore && n == u"RECOVERY") || n == u"NO_CHECKSUM" || n == u"STOP_ON_ERROR" ||
                   n == u"NOUNLOAD" || n == u"NOREWIND" || n == u"REWIND" ||
                   (backup && (n == u"NOINIT" || n == u"NOFORMAT" || n == u"SKIP" || n == u"NOSKIP" ||
                               n == u"NO_COMPRESSION"))) {
            // Tape handling and the defaults: nothing to do on one disk file.
        } else {
            throw msg::notImplemented(verbOf(st.action) + QStringLiteral(" seçeneği ") + n);
        }
    }
    return o;
}

QString secondsText(qint64 ms) { return QStringLiteral("%1.%2").arg(ms / 1000).arg(ms % 1000, 3, 10, QLatin1Char('0')); }

// The closing messages of BACKUP and RESTORE: STATS' percentages, one line per file, the speed.
void report(QList<ServerMessage>& messages, int afterResults, const QString& verb, const Options& o,
            const QString& database, const QString& logical, qlonglong pages, qlonglong position, qint64 bytes,
            qint64 ms) {
    const auto add = [&](SqlError e) {
        ServerMessage m = e.messages.first();
        m.afterResults = afterResults;
        messages.append(m);
    };
    if (o.stats > 0)
        for (int p = o.stats; p <= 100; p += o.stats) add(msg::error(3211, {QString::number(p)}));
    add(msg::error(4035, {QString::number(pages), database, logical, QString::number(position)}));
    ms = std::max<qint64>(ms, 1);
    const qint64 rate = bytes * 1000 * 1000 / (qint64(1048576) * ms);  // MB/s in thousandths
    add(msg::error(3014, {verb, QString::number(pages), secondsText(ms),
                          QStringLiteral("%1.%2").arg(rate / 1000).arg(rate % 1000, 3, 10, QLatin1Char('0'))}));
}

void removeWithCompanions(const QString& file) {
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(file + suffix);
}

// Writes a checked image to `temporary`: the file SQLite reads back must pass quick_check and
// hold the engine's object tables, else it is damage the digest did not catch (3189).
void writeChecked(const QString& temporary, const QByteArray& image) {
    removeWithCompanions(temporary);
    QFile out(temporary);
    if (!out.open(QIODevice::WriteOnly) || out.write(image) != image.size()) {
        out.remove();
        throw msg::storageFailure(QStringLiteral("%1 yazılamadı").arg(temporary));
    }
    out.close();
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    bool good = false;
    try {
        storage::Database db(temporary, false);
        good = storage::intact(db) &&
               storage::scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN "
                                                  "('kv_objects', 'kv_columns')"))
                       .toLongLong() == 2;
    } catch (const SqlError&) {
        good = false;
    }
    if (!good) {
        removeWithCompanions(temporary);
        throw msg::error(3189);
    }
}

ColumnInfo column(const QString& name, SqlType type, int size = 0, int precision = 0) {
    ColumnInfo c;
    c.name = name;
    c.type = type;
    c.size = size;
    c.precision = precision;
    switch (type) {
    case SqlType::NVarChar: c.length = 2 * size; break;
    case SqlType::Char: c.length = size; break;
    case SqlType::SmallInt: c.length = 2; break;
    case SqlType::TinyInt:
    case SqlType::Bit: c.length = 1; break;
    case SqlType::Int: c.length = 4; break;
    case SqlType::BigInt:
    case SqlType::DateTime: c.length = 8; break;
    case SqlType::Decimal: c.length = 13; break;
    case SqlType::UniqueIdentifier: c.length = 16; break;
    case SqlType::VarBinary: c.length = size; break;
    default: break;
    }
    return c;
}

QVariant orNull(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

QDateTime timeOf(const QJsonObject& h, const char* key) {
    return QDateTime::fromString(h.value(QLatin1String(key)).toString(), Qt::ISODateWithMs).toLocalTime();
}

// The server's columns of RESTORE HEADERONLY and FILELISTONLY as the engine's version sends them, in its
// order, since clients read them by position. What a file of this engine has no counterpart for
// (log sequence numbers, recovery forks) is NULL.
ResultSet headers(const QList<BackupSet>& sets, std::optional<qlonglong> only) {
    const SqlType N = SqlType::NVarChar, G = SqlType::UniqueIdentifier, B = SqlType::Bit, D = SqlType::DateTime;
    const auto lsn = [] { return column(QString(), SqlType::Decimal, 0, 25); };
    const auto named = [](ColumnInfo c, const char* name) {
        c.name = QLatin1String(name);
        return c;
    };
    ResultSet rs;
    rs.columns = {column(QStringLiteral("BackupName"), N, 128),
                  column(QStringLiteral("BackupDescription"), N, 255),
                  column(QStringLiteral("BackupType"), SqlType::SmallInt),
                  column(QStringLiteral("ExpirationDate"), D),
                  column(QStringLiteral("Compressed"), SqlType::TinyInt),
                  column(QStringLiteral("Position"), SqlType::SmallInt),
                  column(QStringLiteral("DeviceType"), SqlType::TinyInt),
                  column(QStringLiteral("UserName"), N, 128),
                  column(QStringLiteral("ServerName"), N, 128),
                  column(QStringLiteral("DatabaseName"), N, 128),
                  column(QStringLiteral("DatabaseVersion"), SqlType::Int),
                  column(QStringLiteral("DatabaseCreationDate"), D),
                  column(QStringLiteral("BackupSize"), SqlType::Decimal, 0, 20),
                  named(lsn(), "FirstLSN"),
                  named(lsn(), "LastLSN"),
                  named(lsn(), "CheckpointLSN"),
                  named(lsn(), "DatabaseBackupLSN"),
                  column(QStringLiteral("BackupStartDate"), D),
                  column(QStringLiteral("BackupFinishDate"), D),
                  column(QStringLiteral("SortOrder"), SqlType::SmallInt),
                  column(QStringLiteral("CodePage"), SqlType::SmallInt),
                  column(QStringLiteral("UnicodeLocaleId"), SqlType::Int),
                  column(QStringLiteral("UnicodeComparisonStyle"), SqlType::Int),
                  column(QStringLiteral("CompatibilityLevel"), SqlType::TinyInt),
                  column(QStringLiteral("SoftwareVendorId"), SqlType::Int),
                  column(QStringLiteral("SoftwareVersionMajor"), SqlType::Int),
                  column(QStringLiteral("SoftwareVersionMinor"), SqlType::Int),
                  column(QStringLiteral("SoftwareVersionBuild"), SqlType::Int),
                  column(QStringLiteral("MachineName"), N, 128),
                  column(QStringLiteral("Flags"), SqlType::Int),
                  column(QStringLiteral("BindingID"), G),
                  column(QStringLiteral("RecoveryForkID"), G),
                  column(QStringLiteral("Collation"), N, 128),
                  column(QStringLiteral("FamilyGUID"), G),
                  column(QStringLiteral("HasBulkLoggedData"), B),
                  column(QStringLiteral("IsSnapshot"), B),
                  column(QStringLiteral("IsReadOnly"), B),
                  column(QStringLiteral("IsSingleUser"), B),
                  column(QStringLiteral("HasBackupChecksums"), B),
                  column(QStringLiteral("IsDamaged"), B),
                  column(QStringLiteral("BeginsLogChain"), B),
                  column(QStringLiteral("HasIncompleteMetaData"), B),
                  column(QStringLiteral("IsForceOffline"), B),
                  column(QStringLiteral("IsCopyOnly"), B),
                  column(QStringLiteral("FirstRecoveryForkID"), G),
                  named(lsn(), "ForkPointLSN"),
                  column(QStringLiteral("RecoveryModel"), N, 60),
                  named(lsn(), "DifferentialBaseLSN"),
                  column(QStringLiteral("DifferentialBaseGUID"), G),
                  column(QStringLiteral("BackupTypeDescription"), N, 60),
                  column(QStringLiteral("BackupSetGUID"), G),
                  column(QStringLiteral("CompressedBackupSize"), SqlType::BigInt),
                  column(QStringLiteral("containment"), SqlType::TinyInt),
                  column(QStringLiteral("KeyAlgorithm"), N, 32),
                  column(QStringLiteral("EncryptorThumbprint"), SqlType::VarBinary, 20),
                  column(QStringLiteral("EncryptorType"), N, 32)};
    for (qsizetype i = 0; i < sets.size(); ++i) {
        if (only && *only != i + 1) continue;
        const QJsonObject& h = sets[i].header;
        const auto text = [&](const char* key) { return orNull(h.value(QLatin1String(key)).toString()); };
        const QStringList version = h.value(QStringLiteral("engineVersion")).toString().split(u'.');
        const auto part = [&](int k) { return version.size() > k ? QVariant(version[k].toLongLong()) : QVariant(); };
        const bool checksum = h.value(QStringLiteral("checksum")).toBool();
        const QDateTime created = timeOf(h, "created");
        rs.rows.append({text("name"), text("description"), qlonglong(1), QVariant(), qlonglong(0), qlonglong(i + 1),
                        qlonglong(2), text("user"), text("server"), h.value(QStringLiteral("database")).toString(),
                        qlonglong(h.value(QStringLiteral("databaseVersion")).toInteger()),
                        created.isValid() ? QVariant(created) : QVariant(), QString::number(sets[i].payloadSize),
                        QVariant(), QVariant(), QVariant(), QVariant(), timeOf(h, "started"), timeOf(h, "finished"),
                        // A Windows collation: no sort order id; Turkish's code page and locale; case
                        // ignored, kana and width ignored, as CI_AS compares.
                        qlonglong(0), qlonglong(1254), qlonglong(1055), qlonglong(196609), qlonglong(ProductVersion::compatibilityLevel),
                        qlonglong(4608), part(0), part(1), part(2), text("machine"), qlonglong(checksum ? 16 : 0),
                        QVariant(), QVariant(), QStringLiteral("Turkish_CI_AS"), QVariant(), false, false, false,
                        h.value(QStringLiteral("singleUser")).toBool(), checksum, false, false, false, false,
                        h.value(QStringLiteral("copyOnly")).toBool(), QVariant(), QVariant(), QStringLiteral("FULL"),
                        QVariant(), QVariant(), QStringLiteral("Database"), text("setGuid"),
                        qlonglong(sets[i].payloadSize), qlonglong(0), QStringLiteral("NO_Encryption"), QVariant(),
                        QVariant()});
    }
    return rs;
}

ResultSet fileList(const BackupSet& set) {
    const SqlType N = SqlType::NVarChar, G = SqlType::UniqueIdentifier, B = SqlType::Bit;
    const auto number = [](const char* name, int precision) {
        return column(QLatin1String(name), SqlType::Decimal, 0, precision);
    };
    ResultSet rs;
    rs.columns = {column(QStringLiteral("LogicalName"), N, 128),
                  column(QStringLiteral("PhysicalName"), N, 260),
                  column(QStringLiteral("Type"), SqlType::Char, 1),
                  column(QStringLiteral("FileGroupName"), N, 128),
                  number("Size", 20),
                  number("MaxSize", 20),
                  column(QStringLiteral("FileId"), SqlType::BigInt),
                  number("CreateLSN", 25),
                  number("DropLSN", 25),
                  column(QStringLiteral("UniqueId"), G),
                  number("ReadOnlyLSN", 25),
                  number("ReadWriteLSN", 25),
                  column(QStringLiteral("BackupSizeInBytes"), SqlType::BigInt),
                  column(QStringLiteral("SourceBlockSize"), SqlType::Int),
                  column(QStringLiteral("FileGroupId"), SqlType::Int),
                  column(QStringLiteral("LogGroupGUID"), G),
                  number("DifferentialBaseLSN", 25),
                  column(QStringLiteral("DifferentialBaseGUID"), G),
                  column(QStringLiteral("IsReadOnly"), B),
                  column(QStringLiteral("IsPresent"), B),
                  column(QStringLiteral("TDEThumbprint"), SqlType::VarBinary, 32),
                  column(QStringLiteral("SnapshotURL"), N, 360)};
    const QJsonObject& h = set.header;
    const QString size = QString::number(set.payloadSize);
    // Files that may grow without limit: the server's largest data file and log file, in bytes.
    rs.rows.append({h.value(QStringLiteral("dataLogical")).toString(), h.value(QStringLiteral("dataPhysical")).toString(),
                    QStringLiteral("D"), QStringLiteral("PRIMARY"), size, QStringLiteral("35184372080640"),
                    qlonglong(1), QStringLiteral("0"), QVariant(), QVariant(), QStringLiteral("0"), QStringLiteral("0"),
                    qlonglong(set.payloadSize), qlonglong(512), qlonglong(1), QVariant(), QVariant(), QVariant(), false,
                    true, QVariant(), QVariant()});
    rs.rows.append({h.value(QStringLiteral("logLogical")).toString(), h.value(QStringLiteral("logPhysical")).toString(),
                    QStringLiteral("L"), QVariant(), QStringLiteral("0"), QStringLiteral("2199023255552"), qlonglong(2),
                    QStringLiteral("0"), QVariant(), QVariant(), QStringLiteral("0"), QStringLiteral("0"), qlonglong(0),
                    qlonglong(512), qlonglong(0), QVariant(), QVariant(), QVariant(), false, true, QVariant(),
                    QVariant()});
    return rs;
}

}  // namespace

void Executor::backupOrRestore(BackupStmt& st, QList<ResultSet>& results) {
    try {
        if (s_.tranCount > 0) throw msg::error(3021);
        const Options o = readOptions(st, [&](const Expr& e) { return evaluate(e); });
        const QString folder = QDir(s_.serverFolder).filePath(QStringLiteral("yedek"));
        const QString device = evaluate(*st.disk).toString();
        const QString path = devicePath(folder, device);
        const int after = int(results.size());

        // The database named, its file and its log as master records them.
        struct Found {
            QString name, file, log;
            qlonglong dbid = 0;
            QVariant created;
        };
        const auto lookUp = [&](const QString& name) -> std::optional<Found> {
            Found f;
            {
                storage::Statement& find = s_.db->prepare(
                    QStringLiteral("SELECT name, dbid, filename, crdate FROM %1.kv_sysdatabases WHERE name = ? COLLATE kv_tr")
                        .arg(s_.masterSchema));
                storage::ResetGuard guard{find};
                find.bind(0, name);
                if (!find.step()) return std::nullopt;
                f.name = find.column(0).toString();
                f.dbid = find.column(1).toLongLong();
                f.file = f.dbid == 1 ? s_.masterPath : find.column(2).toString();
                f.created = find.column(3);
            }
            if (storage::scalar(*s_.db, QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE name = 'kv_files'")
                                            .arg(s_.masterSchema))
                    .toLongLong() > 0)
                f.log = storage::scalar(*s_.db,
                                        QStringLiteral("SELECT kv_dbfile(filename, (SELECT m.filename FROM "
                                                       "%1.sysdatabases m WHERE m.dbid = 1)) FROM %1.kv_files "
                                                       "WHERE dbid = ? ORDER BY fileid")
                                            .arg(s_.masterSchema),
                                        {f.dbid})
                            .toString();
            return f;
        };

        if (st.action == BackupStmt::BackupDatabase) {
            const std::optional<Found> db = lookUp(st.database);
            if (!db) throw msg::error(911, {st.database});
            QDir().mkpath(folder);
            if (!QFileInfo(path).absoluteDir().exists()) throw deviceError(device, 3);
            QByteArray kept;
            qlonglong position = 1;
            if (!o.init && QFileInfo(path).exists() && QFileInfo(path).size() > 0) {
                QFile existing(path);
                if (!existing.open(QIODevice::ReadOnly)) throw deviceError(device, 5);
                position = readSets(existing, device).size() + 1;
                existing.seek(0);
                kept = existing.readAll();
            }
            QElapsedTimer timer;
            timer.start();
            const QDateTime started = QDateTime::currentDateTime();
            qlonglong pages = 0;
            int pageSize = 0;
            QByteArray image;
            {
                storage::Database source(db->file, false);
                image = storage::snapshot(source, pages, pageSize);
            }
            QJsonObject h;
            h[QStringLiteral("database")] = db->name;
            h[QStringLiteral("name")] = o.name;
            h[QStringLiteral("description")] = o.description;
            h[QStringLiteral("started")] = started.toUTC().toString(Qt::ISODateWithMs);
            h[QStringLiteral("finished")] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
            h[QStringLiteral("engineVersion")] = ProductVersion::text();
            h[QStringLiteral("user")] = s_.client.login;
            h[QStringLiteral("server")] = QSysInfo::machineHostName();
            h[QStringLiteral("machine")] = QSysInfo::machineHostName();
            h[QStringLiteral("created")] =
                QDateTime::fromString(db->created.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                    .toUTC()
                    .toString(Qt::ISODateWithMs);
            h[QStringLiteral("setGuid")] = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            h[QStringLiteral("singleUser")] = databases::singleUser(db->file);
            h[QStringLiteral("databaseVersion")] = kDatabaseVersion;
            h[QStringLiteral("pageSize")] = pageSize;
            h[QStringLiteral("pageCount")] = pages;
            h[QStringLiteral("payloadSize")] = qint64(image.size());
            h[QStringLiteral("sha256")] = QString::fromLatin1(sha256(image).toHex());
            h[QStringLiteral("checksum")] = o.checksum;
            h[QStringLiteral("copyOnly")] = o.copyOnly;
            h[QStringLiteral("dataLogical")] = db->name;
            h[QStringLiteral("dataPhysical")] = QDir::toNativeSeparators(QFileInfo(db->file).absoluteFilePath());
            h[QStringLiteral("logLogical")] = db->name + QStringLiteral("_log");
            h[QStringLiteral("logPhysical")] = db->log;
            // The file is written whole beside itself and renamed: a backup cut short leaves the
            // sets it held before.
            QSaveFile out(path);
            if (!out.open(QIODevice::WriteOnly)) throw deviceError(device, 5);
            out.write(kept);
            out.write(setBytes(h, image));
            if (!out.commit()) throw deviceError(device, 5);
            report(s_.messages, after, verbOf(st.action), o, db->name, db->name, pages, position,
                   qint64(image.size()), timer.elapsed());
            return;
        }

        if (!QFileInfo(path).isFile()) throw deviceError(device, 2);
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) throw deviceError(device, 5);
        const QList<BackupSet> sets = readSets(in, device);
        if (st.action == BackupStmt::HeaderOnly) {
            std::optional<qlonglong> only;
            if (std::any_of(st.options.begin(), st.options.end(), [](const BackupOption& b) { return b.name == u"FILE"; }))
                only = o.file;
            results.append(headers(sets, only));
            return;
        }
        if (o.file < 1 || o.file > sets.size()) throw msg::error(4038, {QString::number(o.file), device});
        const BackupSet& set = sets[o.file - 1];
        if (st.action == BackupStmt::FileListOnly) {
            results.append(fileList(set));
            return;
        }
        QElapsedTimer timer;
        timer.start();
        const QByteArray image = readImage(in, set);
        if (st.action == BackupStmt::VerifyOnly) {
            ServerMessage m = msg::error(3262, {QString::number(o.file)}).messages.first();
            m.afterResults = after;
            s_.messages.append(m);
            return;
        }

        const QJsonObject& h = set.header;
        const QString dataLogical = h.value(QStringLiteral("dataLogical")).toString();
        const QString logLogical = h.value(QStringLiteral("logLogical")).toString();
        QString dataPath, logPath;
        for (const auto& [logical, target] : o.moves) {
            if (collation::foldKey(logical) == collation::foldKey(dataLogical))
                dataPath = target;
            else if (collation::foldKey(logical) == collation::foldKey(logLogical))
                logPath = target;
            else
                throw msg::error(3234, {logical, h.value(QStringLiteral("database")).toString()});
        }
        const std::optional<Found> db = lookUp(st.database);
        if (db && db->dbid <= 4) throw msg::notImplemented(QStringLiteral("RESTORE DATABASE ") + db->name);
        if (db) {
            if (!o.replace && collation::foldKey(db->name) != collation::foldKey(h.value(QStringLiteral("database")).toString()))
                throw msg::error(3154, {db->name});
            if (!o.replace) throw msg::error(3159, {db->name});
            if ((!dataPath.isEmpty() && QFileInfo(dataPath).absoluteFilePath() != QFileInfo(db->file).absoluteFilePath()) ||
                (!logPath.isEmpty() && !db->log.isEmpty() &&
                 QFileInfo(logPath).absoluteFilePath() != QFileInfo(db->log).absoluteFilePath()))
                throw msg::notImplemented(QStringLiteral("var olan bir veritabanının dosyalarını WITH MOVE ile taşımak"));
            if (databases::inUse(db->file) || (s_.db && s_.db->path() == db->file)) throw msg::error(3101);
            const QString temporary = db->file + QStringLiteral(".kvgeri");
            writeChecked(temporary, image);
            // The old file's last commits live in its WAL until a checkpoint: closing the only
            // connection folds them in, so the WAL cannot be replayed onto the new image.
            { storage::Database old(db->file, false); }
            QFile::remove(db->file + QStringLiteral("-wal"));
            QFile::remove(db->file + QStringLiteral("-shm"));
            if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(db->file).constData()) != 0) {
                removeWithCompanions(temporary);
                throw msg::storageFailure(QStringLiteral("%1 yerine konamadı").arg(db->file));
            }
            ++s_.version;
            report(s_.messages, after, verbOf(st.action), o, db->name, dataLogical,
                   h.value(QStringLiteral("pageCount")).toInteger(), o.file, qint64(image.size()), timer.elapsed());
            return;
        }

        // A new database: its files where the backup had them, or where MOVE puts them.
        if (dataPath.isEmpty()) dataPath = h.value(QStringLiteral("dataPhysical")).toString();
        if (logPath.isEmpty()) logPath = h.value(QStringLiteral("logPhysical")).toString();
        if (logPath.isEmpty()) logPath = dataPath + QStringLiteral("_log.ldf");
        for (const QString& p : {dataPath, logPath}) {
            if (QFileInfo(p).isRelative()) throw msg::error(5105, {p});
            if (!QFileInfo(p).absoluteDir().exists()) throw msg::error(5133, {p});
        }
        if (!o.replace) {
            if (QFileInfo::exists(dataPath)) throw msg::error(3142, {dataPath, st.database});
            if (QFileInfo::exists(logPath)) throw msg::error(3142, {logPath, st.database});
        }
        if (databases::inUse(dataPath)) throw msg::error(3101);
        const QString temporary = dataPath + QStringLiteral(".kvgeri");
        writeChecked(temporary, image);
        removeWithCompanions(dataPath);
        if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(dataPath).constData()) != 0) {
            removeWithCompanions(temporary);
            throw msg::storageFailure(QStringLiteral("%1 yerine konamadı").arg(dataPath));
        }
        QFile logFile(logPath);
        if (!logFile.exists() && logFile.open(QIODevice::WriteOnly)) logFile.close();
        const QString sysdb = s_.masterSchema + QStringLiteral(".sysdatabases");
        try {
            storage::run(*s_.db, QStringLiteral("SAVEPOINT kv_restore_database"));
            try {
                const qlonglong dbid = std::max<qlonglong>(
                    5, storage::scalar(*s_.db, QStringLiteral("SELECT max(dbid) FROM %1").arg(sysdb)).toLongLong() + 1);
                storage::run(*s_.db,
                             QStringLiteral("INSERT INTO %1(name, dbid, filename, crdate) VALUES (?, ?, ?, ?)").arg(sysdb),
                             {st.database, dbid, storage::recordedFile(s_.serverFolder, dataPath),
                              values::dateTimeText(QDateTime::currentDateTime())});
                databases::recordFiles(*s_.db, s_.masterSchema, dbid, {storage::recordedFile(s_.serverFolder, logPath)});
                storage::run(*s_.db, QStringLiteral("RELEASE kv_restore_database"));
            } catch (...) {
                storage::run(*s_.db, QStringLiteral("ROLLBACK TO kv_restore_database"));
                storage::run(*s_.db, QStringLiteral("RELEASE kv_restore_database"));
                throw;
            }
        } catch (...) {
            removeWithCompanions(dataPath);
            QFile::remove(logPath);
            throw;
        }
        ++s_.version;
        report(s_.messages, after, verbOf(st.action), o, st.database, dataLogical,
               h.value(QStringLiteral("pageCount")).toInteger(), o.file, qint64(image.size()), timer.elapsed());
    } catch (const SqlError& e) {
        if (e.messages.first().number == 50000) throw;
        throw terminating(e, st.action);
    }
}

void Executor::userAccess(UserAccessStmt& st) {
    const QString name = st.database.isEmpty() ? s_.database : st.database;
    QString file;
    qlonglong dbid = 0;
    {
        storage::Statement& find = s_.db->prepare(
            QStringLiteral("SELECT dbid, filename FROM %1.kv_sysdatabases WHERE name = ? COLLATE kv_tr").arg(s_.masterSchema));
        storage::ResetGuard guard{find};
        find.bind(0, name);
        if (!find.step()) throw msg::error(5011, {name});
        dbid = find.column(0).toLongLong();
        file = find.column(1).toString();
    }
    if (dbid <= 4) {
        // A system database is always open to everyone here, as the engine has always accepted.
        if (!st.single) return;
        throw msg::notImplemented(QStringLiteral("ALTER DATABASE ") + name + QStringLiteral(" SET SINGLE_USER"));
    }
    // The server would end the other sessions (WITH ROLLBACK IMMEDIATE) or wait for them; the
    // engine cannot end another session, so it refuses as the server does when the wait fails.
    if (st.single && databases::userCount(file) - (s_.db && s_.db->path() == file ? 1 : 0) > 0)
        throw msg::error(5061, {name});
    databases::setSingleUser(file, st.single);
}

}  // namespace embedded
