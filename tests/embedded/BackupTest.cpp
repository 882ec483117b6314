// Backup and restore on real files where the corpus cannot reach: a backup taken while another
// session writes, the rows a restore brings back, damaged files, the messages, several sessions.
#include "embedded/Engine.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

class BackupTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        session = std::make_unique<embedded::Session>(server(), QString());
        run(QStringLiteral("CREATE DATABASE [D]"));
        run(QStringLiteral("USE [D]\n"
                           "create table T (A int not null primary key, B varchar(20) null)\n"
                           "insert into T values (1, 'bir')\n"
                           "insert into T values (2, 'iki')\n"
                           "USE master"));
    }
    QString server() const { return dir.filePath(QStringLiteral("data")); }
    QString backupFile(const QString& name) const { return dir.filePath(QStringLiteral("data/yedek/") + name); }
    QList<embedded::ResultSet> run(const QString& sql) { return session->execute(sql); }

    // Every row of D.T in key order, one text per row.
    QStringList rows(embedded::Session& s) {
        QStringList out;
        const auto result = s.execute(QStringLiteral("USE [D] SELECT A, B FROM T ORDER BY A USE master"));
        for (const auto& row : result.first().rows)
            out.append(row.at(0).toString() + u'|' + row.at(1).toString());
        return out;
    }
    QStringList errorNumbers(const QString& sql) {
        try {
            run(sql);
        } catch (const embedded::EngineError& e) {
            QStringList n;
            for (const auto& m : e.messages()) n.append(QString::number(m.number));
            return n;
        }
        return {};
    }

    QTemporaryDir dir;
    std::unique_ptr<embedded::Session> session;
};

TEST_F(BackupTest, ReportsPagesAndSpeedAsTheServer) {
    run(QStringLiteral("BACKUP DATABASE [D] TO DISK = N'd.bak' WITH INIT, STATS = 50"));
    QStringList texts;
    for (const auto& m : session->messages()) {
        EXPECT_EQ(m.severity, 10);
        texts.append(QString::number(m.number) + u' ' + m.text);
    }
    ASSERT_EQ(texts.size(), 4) << texts.join(u'\n').toStdString();
    EXPECT_EQ(texts[0], QStringLiteral("3211 50 percent processed."));
    EXPECT_EQ(texts[1], QStringLiteral("3211 100 percent processed."));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^4035 Processed [1-9][0-9]* pages for database 'D', file 'D' on file 1\\.$"))
                    .match(texts[2])
                    .hasMatch())
        << texts[2].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^3014 BACKUP DATABASE successfully processed [1-9][0-9]* pages in "
                                                  "[0-9]+\\.[0-9]{3} seconds \\([0-9]+\\.[0-9]{3} MB/sec\\)\\.$"))
                    .match(texts[3])
                    .hasMatch())
        << texts[3].toStdString();

    run(QStringLiteral("BACKUP DATABASE [D] TO DISK = N'd.bak' WITH NAME = N'ikinci', COPY_ONLY"));
    const auto header = run(QStringLiteral("RESTORE HEADERONLY FROM DISK = N'd.bak'")).first();
    ASSERT_EQ(header.rows.size(), 2);
    QStringList names;
    for (const auto& c : header.columns) names.append(c.name);
    const auto at = [&](int row, const char* column) { return header.rows[row].at(names.indexOf(QLatin1String(column))); };
    EXPECT_EQ(at(1, "Position").toLongLong(), 2);
    EXPECT_EQ(at(1, "BackupName").toString(), QStringLiteral("ikinci"));
    EXPECT_TRUE(at(1, "IsCopyOnly").toBool());
    EXPECT_FALSE(at(0, "IsCopyOnly").toBool());
    EXPECT_EQ(at(0, "DatabaseName").toString(), QStringLiteral("D"));
    EXPECT_LE(at(0, "BackupStartDate").toDateTime(), at(1, "BackupStartDate").toDateTime());
    // Clients read these result sets by position: every column of the server, in its order.
    const QStringList headerColumns = QStringLiteral(
        "BackupName BackupDescription BackupType ExpirationDate Compressed Position DeviceType UserName ServerName "
        "DatabaseName DatabaseVersion DatabaseCreationDate BackupSize FirstLSN LastLSN CheckpointLSN DatabaseBackupLSN "
        "BackupStartDate BackupFinishDate SortOrder CodePage UnicodeLocaleId UnicodeComparisonStyle CompatibilityLevel "
        "SoftwareVendorId SoftwareVersionMajor SoftwareVersionMinor SoftwareVersionBuild MachineName Flags BindingID "
        "RecoveryForkID Collation FamilyGUID HasBulkLoggedData IsSnapshot IsReadOnly IsSingleUser HasBackupChecksums "
        "IsDamaged BeginsLogChain HasIncompleteMetaData IsForceOffline IsCopyOnly FirstRecoveryForkID ForkPointLSN "
        "RecoveryModel DifferentialBaseLSN DifferentialBaseGUID BackupTypeDescription BackupSetGUID "
        "CompressedBackupSize containment KeyAlgorithm EncryptorThumbprint EncryptorType").split(u' ');
    EXPECT_EQ(names, headerColumns);
    ASSERT_EQ(header.rows[0].size(), headerColumns.size());
    EXPECT_EQ(at(0, "DatabaseCreationDate").toDateTime().date(), QDate::currentDate());
    EXPECT_EQ(at(0, "SoftwareVersionMajor").toLongLong(), embedded::ProductVersion::major);
    EXPECT_EQ(at(0, "UserName").toString(), QStringLiteral("sa"));
    EXPECT_NE(at(0, "BackupSetGUID").toString(), at(1, "BackupSetGUID").toString());
    EXPECT_EQ(at(1, "CompressedBackupSize").toLongLong(), at(1, "BackupSize").toLongLong());

    const auto files = run(QStringLiteral("RESTORE FILELISTONLY FROM DISK = N'd.bak' WITH FILE = 2")).first();
    QStringList fileColumns;
    for (const auto& c : files.columns) fileColumns.append(c.name);
    EXPECT_EQ(fileColumns,
              QStringLiteral("LogicalName PhysicalName Type FileGroupName Size MaxSize FileId CreateLSN DropLSN UniqueId "
                             "ReadOnlyLSN ReadWriteLSN BackupSizeInBytes SourceBlockSize FileGroupId LogGroupGUID "
                             "DifferentialBaseLSN DifferentialBaseGUID IsReadOnly IsPresent TDEThumbprint SnapshotURL")
                  .split(u' '));
    ASSERT_EQ(files.rows.size(), 2);
    EXPECT_EQ(files.rows[0].at(2).toString(), QStringLiteral("D"));
    EXPECT_EQ(files.rows[1].at(2).toString(), QStringLiteral("L"));
    EXPECT_EQ(files.rows[0].at(12).toLongLong(), at(1, "BackupSize").toLongLong());

    run(QStringLiteral("RESTORE VERIFYONLY FROM DISK = N'd.bak' WITH FILE = 2"));
    ASSERT_EQ(session->messages().size(), 1);
    EXPECT_EQ(session->messages().first().text, QStringLiteral("The backup set on file 2 is valid."));
}

TEST_F(BackupTest, RestoreBringsBackExactlyTheRowsOfTheBackup) {
    run(QStringLiteral("BACKUP DATABASE [D] TO DISK = N'd.bak'"));
    const QStringList atBackup = rows(*session);
    run(QStringLiteral("USE [D] insert into T values (3, 'üç') update T set B = 'IKI' where A = 2 "
                       "delete from T where A = 1 create table U (X int) USE master"));
    ASSERT_NE(rows(*session), atBackup);
    run(QStringLiteral("RESTORE DATABASE [D] FROM DISK = N'd.bak' WITH REPLACE"));
    EXPECT_EQ(rows(*session), atBackup);
    // The table made after the backup is gone with the rest, for this session and a new one.
    EXPECT_EQ(errorNumbers(QStringLiteral("USE [D] select * from U")), QStringList{QStringLiteral("208")});
    embedded::Session fresh(server(), QStringLiteral("D"));
    EXPECT_EQ(rows(fresh), atBackup);
}

TEST_F(BackupTest, BackupWhileAnotherSessionWritesIsConsistent) {
    run(QStringLiteral("USE [D] create table L (N int not null) create table R (N int not null) USE master"));
    std::atomic<bool> stop{false};
    std::atomic<int> committed{0};
    std::thread writer([&] {
        embedded::Session w(server(), QStringLiteral("D"));
        // Each transaction adds one row to both tables: a copy that sees half of one is torn.
        for (int i = 0; !stop && i < 100000; ++i) {
            w.execute(QStringLiteral("BEGIN TRAN insert into L values (?) insert into R values (?) COMMIT"), {i, i});
            ++committed;
        }
    });
    while (committed < 20) std::this_thread::yield();
    for (int k = 0; k < 4; ++k) run(QStringLiteral("BACKUP DATABASE [D] TO DISK = N'w.bak'"));
    stop = true;
    writer.join();
    qlonglong previous = -1;
    for (int k = 1; k <= 4; ++k) {
        const QString name = QStringLiteral("K%1").arg(k);
        run(QStringLiteral("RESTORE DATABASE [%1] FROM DISK = N'w.bak' WITH FILE = %2, MOVE 'D' TO '%3', MOVE 'D_log' TO '%4'")
                .arg(name)
                .arg(k)
                .arg(dir.filePath(name + QStringLiteral(".mdf")), dir.filePath(name + QStringLiteral("_log.ldf"))));
        const auto result =
            run(QStringLiteral("USE [%1] select (select count(*) from L), (select count(*) from R) USE master").arg(name));
        const auto counts = result.first().rows.first();
        EXPECT_EQ(counts.at(0).toLongLong(), counts.at(1).toLongLong()) << name.toStdString();
        EXPECT_GE(counts.at(0).toLongLong(), previous) << name.toStdString();
        previous = counts.at(0).toLongLong();
    }
    EXPECT_GT(previous, 0);
}

TEST_F(BackupTest, DamagedOrForeignFilesAreRefusedAndTheDatabaseKept) {
    run(QStringLiteral("BACKUP DATABASE [D] TO DISK = N'd.bak'"));
    run(QStringLiteral("USE [D] insert into T values (3, 'sonra') USE master"));
    const QStringList before = rows(*session);
    QFile file(backupFile(QStringLiteral("d.bak")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(backupFile(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    QByteArray image = good;
    image[image.size() - 600] = char(image[image.size() - 600] ^ 0x5a);  // inside the database image
    write(QStringLiteral("image.bak"), image);
    QByteArray header = good;
    header[20] = char(header[20] ^ 0x01);  // inside the set's header
    write(QStringLiteral("header.bak"), header);
    write(QStringLiteral("cut.bak"), good.left(good.size() / 2));
    write(QStringLiteral("foreign.bak"), QByteArray("SQLite format 3").append(4000, '\0'));
    // clang-format off
    const struct { const char* file; QStringList errors; } cases[] = {
        {"image.bak",   {QStringLiteral("3189"), QStringLiteral("3013")}},
        {"header.bak",  {QStringLiteral("3241"), QStringLiteral("3013")}},
        {"cut.bak",     {QStringLiteral("3241"), QStringLiteral("3013")}},
        {"foreign.bak", {QStringLiteral("3241"), QStringLiteral("3013")}},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(errorNumbers(QStringLiteral("RESTORE DATABASE [D] FROM DISK = N'%1' WITH REPLACE").arg(QLatin1String(c.file))),
                  c.errors)
            << c.file;
        EXPECT_EQ(rows(*session), before) << c.file;
    }
    EXPECT_EQ(errorNumbers(QStringLiteral("RESTORE VERIFYONLY FROM DISK = N'image.bak'")),
              (QStringList{QStringLiteral("3189"), QStringLiteral("3013")}));
    // Nothing is left beside the database's file, and a new database from a damaged set is not made.
    EXPECT_EQ(errorNumbers(QStringLiteral("RESTORE DATABASE [Yeni] FROM DISK = N'image.bak' WITH MOVE 'D' TO '%1', "
                                          "MOVE 'D_log' TO '%2'")
                               .arg(dir.filePath(QStringLiteral("Yeni.mdf")), dir.filePath(QStringLiteral("Yeni_log.ldf")))),
              (QStringList{QStringLiteral("3189"), QStringLiteral("3013")}));
    EXPECT_EQ(run(QStringLiteral("select count(*) from sysdatabases where name = 'Yeni'")).first().rows.first().at(0).toLongLong(), 0);
    const QStringList leftovers = QDir(server()).entryList({QStringLiteral("*.kvgeri*")}) +
                                  QDir(dir.path()).entryList({QStringLiteral("*.kvgeri*"), QStringLiteral("Yeni*")});
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(u' ').toStdString();
}

TEST_F(BackupTest, ADatabaseInUseIsNeitherRestoredNorMadeSingleUser) {
    run(QStringLiteral("BACKUP DATABASE [D] TO DISK = N'd.bak'"));
    auto other = std::make_unique<embedded::Session>(server(), QStringLiteral("D"));
    EXPECT_EQ(errorNumbers(QStringLiteral("RESTORE DATABASE [D] FROM DISK = N'd.bak' WITH REPLACE")),
              (QStringList{QStringLiteral("3101"), QStringLiteral("3013")}));
    EXPECT_EQ(errorNumbers(QStringLiteral("ALTER DATABASE [D] SET SINGLE_USER WITH ROLLBACK IMMEDIATE")),
              (QStringList{QStringLiteral("5061"), QStringLiteral("5069")}));
    other.reset();

    // Single-user: the first session to enter holds it; another is 924 until MULTI_USER.
    run(QStringLiteral("ALTER DATABASE [D] SET SINGLE_USER WITH ROLLBACK IMMEDIATE"));
    other = std::make_unique<embedded::Session>(server(), QStringLiteral("D"));
    try {
        embedded::Session third(server(), QStringLiteral("D"));
        ADD_FAILURE() << "a second session entered a single-user database";
    } catch (const embedded::EngineError& e) {
        EXPECT_EQ(e.messages().first().number, 924);
    }
    other.reset();
    run(QStringLiteral("RESTORE DATABASE [D] FROM DISK = N'd.bak' WITH REPLACE"));
    run(QStringLiteral("ALTER DATABASE [D] SET MULTI_USER"));
    embedded::Session a(server(), QStringLiteral("D"));
    embedded::Session b(server(), QStringLiteral("D"));
}

}  // namespace
