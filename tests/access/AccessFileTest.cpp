// The Access reader on files made by our writer (every value kind, NULL beside the empty
// text, long values in each storage form, tables over many pages, bad files) and on a file
// Access itself wrote.
#include "access/AccessFile.h"
#include "tests/support/Jet4Writer.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

namespace {

using accessdb::AccessError;
using accessdb::AccessFile;
using accessdb::ColumnType;
using accessdb::TableCursor;
using JetType = jet::ColumnType;

// Each test gets its own QTemporaryDir, which is removed with the fixture, so the files written
// here never outlast a test.
class AccessFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    // GTIP-like file: a table of codes with a memo, a table of permits, a small third table.
    QString tariffFile(int codes, int permitsPerCode = 2) {
        // Every call writes to the same name, GTIPDATA.mdb, and the error texts are expected to
        // quote that name.
        const QString file = path(QStringLiteral("GTIPDATA.mdb"));
        jet::Jet4Writer w(file);
        w.beginTable(QStringLiteral("GTIP"), {{QStringLiteral("KAYITID"), JetType::AutoNumber},
                                              {QStringLiteral("GTIP"), JetType::Text, 16},
                                              {QStringLiteral("BILGI"), JetType::Memo},
                                              {QStringLiteral("LISTE5BOY"), JetType::Long}});
        // The AutoNumber field gets an empty value, and the readers later expect it to count 1, 2,
        // 3 and so on. The code is padded to twelve digits, so i = 5 gives "000000000005". arg
        // fills every %1, so i = 41 gives "Açıklama 41 " twice, which makes memo lengths vary up
        // to 40 copies. LISTE5BOY is NULL whenever i % 7 == 0.
        for (int i = 0; i < codes; ++i)
            w.addRow({{},
                      QStringLiteral("%1").arg(i, 12, 10, QLatin1Char('0')),
                      QStringLiteral("Açıklama %1 ").repeated(1 + i % 40).arg(i),
                      i % 7 == 0 ? QVariant() : QVariant(i)});
        w.beginTable(QStringLiteral("OZELIZINLER"), {{QStringLiteral("KAYITID"), JetType::AutoNumber},
                                                     {QStringLiteral("GTIP"), JetType::Text, 16},
                                                     {QStringLiteral("OIZNO"), JetType::Integer},
                                                     {QStringLiteral("OIZBOY"), JetType::Integer}});
        // Gives permitsPerCode rows per code: OIZNO = 1 + (i + k) % 85 stays within 1..85 and
        // OIZBOY = k, so 3000 codes give 6000 rows.
        for (int i = 0; i < codes; ++i)
            for (int k = 0; k < permitsPerCode; ++k)
                w.addRow({{}, QStringLiteral("%1").arg(i, 12, 10, QLatin1Char('0')), 1 + (i + k) % 85, k});
        // BOS gets no rows, which gives the tests an empty table.
        w.beginTable(QStringLiteral("BOS"), {{QStringLiteral("A"), JetType::Text, 5}});
        w.finish();
        return file;
    }
};

// Every row of a table through one cursor.
QList<QVector<QVariant>> allRows(TableCursor cursor) {
    // The cursor is taken by value, so callers move theirs in or pass a fresh one from openTable.
    QList<QVector<QVariant>> rows;
    while (cursor.next()) rows.append(cursor.values());
    return rows;
}

TEST_F(AccessFileTest, ReadsEveryKindOfValueAndKeepsNullApartFromEmptyText) {
    const QString file = path(QStringLiteral("tipler.mdb"));
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 10));
    const QDateTime early(QDate(1899, 12, 29), QTime(6, 0));  // before day 0 the time still adds
    jet::Jet4Writer w(file);
    w.beginTable(QStringLiteral("T"), {{QStringLiteral("ID"), JetType::AutoNumber},
                                       {QStringLiteral("AD"), JetType::Text, 20},
                                       {QStringLiteral("NOT"), JetType::Memo},
                                       {QStringLiteral("ADET"), JetType::Integer},
                                       {QStringLiteral("VAR"), JetType::Boolean},
                                       {QStringLiteral("TARIH"), JetType::DateTime},
                                       {QStringLiteral("TUTAR"), JetType::Long}});
    // Tests the lowest 16-bit Integer, the lowest Long and Turkish letters, to check sign handling
    // and text decoding.
    w.addRow({{}, QStringLiteral("İstanbul şğü"), QStringLiteral("not"), -32768, true, when, qlonglong(INT32_MIN)});
    // Puts empty strings in both text columns, which the checks below keep apart from the all-NULL
    // row.
    w.addRow({{}, QString(""), QString(""), 0, false, early, 0});
    // Every field is empty here, including the Boolean, which must still read back as false.
    w.addRow({{}, {}, {}, {}, {}, {}, {}});
    w.finish();

    AccessFile mdb(file);
    EXPECT_EQ(mdb.jetVersion(), 4);
    EXPECT_EQ(mdb.tableNames(), QStringList{QStringLiteral("T")});
    // The table is asked for as "t" and found as "T"; column lookup at "tutar" is case-insensitive
    // as well.
    TableCursor t = mdb.openTable(QStringLiteral("t"));
    ASSERT_EQ(t.columns().size(), 7);
    EXPECT_TRUE(t.columns()[0].autoNumber);
    EXPECT_EQ(t.columns()[0].type, ColumnType::Long);
    EXPECT_EQ(t.columns()[1].type, ColumnType::Text);
    EXPECT_EQ(t.columns()[1].size, 20);
    EXPECT_EQ(t.columns()[2].type, ColumnType::Memo);
    EXPECT_EQ(t.columns()[3].type, ColumnType::Integer);
    EXPECT_EQ(t.columns()[4].type, ColumnType::Boolean);
    EXPECT_EQ(t.columns()[5].type, ColumnType::DateTime);
    EXPECT_EQ(t.columnIndex(QStringLiteral("tutar")), 6);
    EXPECT_EQ(t.columnIndex(QStringLiteral("YOK")), -1);
    // The row count is known before any row is read.
    EXPECT_EQ(t.rowCount(), 3);

    const auto rows = allRows(std::move(t));
    ASSERT_EQ(rows.size(), 3);
    // Integer and Long columns both come back as qlonglong, and the first AutoNumber value is 1.
    EXPECT_EQ(rows[0], (QVector<QVariant>{qlonglong(1), QStringLiteral("İstanbul şğü"), QStringLiteral("not"),
                                          qlonglong(-32768), true, when, qlonglong(INT32_MIN)}));
    EXPECT_EQ(rows[1][0], QVariant(qlonglong(2)));
    for (int c : {1, 2}) {
        EXPECT_TRUE(rows[1][c].isValid()) << c;  // empty text, not NULL
        EXPECT_EQ(rows[1][c].typeId(), QMetaType::QString) << c;
        EXPECT_TRUE(rows[1][c].toString().isEmpty()) << c;
    }
    EXPECT_EQ(rows[1][5].toDateTime(), early);
    EXPECT_EQ(rows[1][4], QVariant(false));
    // Column 4 is left out because a Boolean has no NULL.
    for (int c : {1, 2, 3, 5, 6}) EXPECT_FALSE(rows[2][c].isValid()) << c;
    EXPECT_EQ(rows[2][4], QVariant(false));  // a Boolean is never NULL
}

TEST_F(AccessFileTest, LongTextComesBackWholeInEveryStorageForm) {
    struct Case {
        const char* name;
        QString text;
    };
    QString turkish;
    // Builds 150 000 characters from the 11-character cycle, two bytes each, so 300 000 bytes
    // including CR LF pairs.
    for (int i = 0; i < 150000; ++i) turkish += QStringLiteral("ğüşİöçıĞ \r\n")[i % 11];
    // The lengths sit around the writer's kInlineMemoLimit and far beyond it, so that each storage
    // form the writer chooses is used once.
    const QList<Case> cases{
        {"inline, short", QStringLiteral("kısa")},
        {"inline, at the limit", QString(jet::Jet4Writer::kInlineMemoLimit - 2, QLatin1Char('a'))},
        {"one long-value row", QString(jet::Jet4Writer::kInlineMemoLimit, QLatin1Char('b'))},
        {"a chain of pages", QString(40000, QLatin1Char('c'))},
        {"300 000 bytes of two-byte text", turkish},
    };
    const QString file = path(QStringLiteral("memo.mdb"));
    jet::Jet4Writer w(file);
    w.beginTable(QStringLiteral("M"),
                 {{QStringLiteral("METIN"), JetType::Memo}, {QStringLiteral("SON"), JetType::Text, 3}});
    // A short text follows each memo, so a reader that steps wrongly past a long value shows it in
    // SON.
    for (const Case& c : cases) w.addRow({c.text, QStringLiteral("son")});
    w.finish();

    TableCursor t = AccessFile(file).openTable(QStringLiteral("M"));
    for (const Case& c : cases) {
        ASSERT_TRUE(t.next()) << c.name;
        // The sizes are compared first and equality is checked with EXPECT_TRUE, so a failure does
        // not print 150 000 characters.
        EXPECT_EQ(t.values()[0].toString().size(), c.text.size()) << c.name;
        EXPECT_TRUE(t.values()[0].toString() == c.text) << c.name;
        EXPECT_EQ(t.values()[1].toString(), QStringLiteral("son")) << c.name;
    }
    // Past the end, next keeps returning false rather than wrapping or throwing.
    EXPECT_FALSE(t.next());
    EXPECT_FALSE(t.next());
}

TEST_F(AccessFileTest, ManyRowsComeInStoredOrderWhileAnotherCursorReadsTheSameFile) {
    const int codes = 3000;
    AccessFile mdb(tariffFile(codes));
    // The table names come back in the order the tables were written.
    EXPECT_EQ(mdb.tableNames(),
              (QStringList{QStringLiteral("GTIP"), QStringLiteral("OZELIZINLER"), QStringLiteral("BOS")}));
    TableCursor gtip = mdb.openTable(QStringLiteral("GTIP"));
    EXPECT_EQ(gtip.rowCount(), codes);  // known before the first row, for a progress bar
    int n = 0;
    while (gtip.next()) {
        const QString code = QStringLiteral("%1").arg(n, 12, 10, QLatin1Char('0'));
        ASSERT_EQ(gtip.values()[1].toString(), code);
        // A Long reads as qlonglong, and every seventh row as NULL, matching tariffFile.
        ASSERT_EQ(gtip.values()[3], n % 7 == 0 ? QVariant() : QVariant(qlonglong(n)));
        // At row 10 a second cursor reads all 6000 permit rows, and the remaining checks on gtip
        // then show that its position survived.
        if (n == 10) {
            // A second cursor in the middle of the first must not disturb it.
            TableCursor permits = mdb.openTable(QStringLiteral("OZELIZINLER"));
            EXPECT_EQ(allRows(std::move(permits)).size(), 2 * codes);
        }
        ++n;
    }
    EXPECT_EQ(n, codes);
    // Each openTable gives a new cursor, so the count and the read here start fresh on the empty
    // table.
    EXPECT_EQ(mdb.openTable(QStringLiteral("BOS")).rowCount(), 0);
    EXPECT_TRUE(allRows(mdb.openTable(QStringLiteral("BOS"))).isEmpty());
}

TEST_F(AccessFileTest, AMissingTableIsNamed) {
    AccessFile mdb(tariffFile(3));
    EXPECT_FALSE(mdb.hasTable(QStringLiteral("MSysObjects")));  // system tables stay hidden
    // The lower-case name finds OZELIZINLER.
    EXPECT_TRUE(mdb.hasTable(QStringLiteral("ozelizinler")));
    try {
        mdb.openTable(QStringLiteral("YOKTABLO"));
        FAIL() << "no error";
    } catch (const AccessError& e) {
        // The message names the file by its name only, not by its full path, and names the table
        // as it was asked for.
        EXPECT_EQ(e.message(), QStringLiteral("'GTIPDATA.mdb' Access veri dosyasında 'YOKTABLO' tablosu yok."));
    }
}

// Opens the file and reads every row of every table: a bad file must end in AccessError.
void readEverything(const QString& file) {
    // The error may come from opening the file or from reading any row of any table.
    AccessFile mdb(file);
    for (const QString& table : mdb.tableNames()) allRows(mdb.openTable(table));
}

TEST_F(AccessFileTest, BadFilesGiveATurkishErrorNeverACrash) {
    // 2000 codes and 4000 permit rows make a file of many 4096-byte pages.
    const QString good = tariffFile(2000);
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    in.close();
    // Ten pages of 4096 bytes from a fixed seed, so every run tests the same bytes.
    QByteArray random(40960, 0);
    QRandomGenerator rng(7);
    for (char& c : random) c = char(rng.bounded(256));
    QByteArray accdb = bytes;
    // Fifteen bytes at offset 4 are overwritten with the ACE marker, which must draw the Access
    // 2007 message rather than the generic one.
    accdb.replace(4, 15, "Standard ACE DB");
    QByteArray blankPage = bytes;  // a data page of GTIP in the middle of the file
    // Zeroes the page at offset 20 * 4096 = 81920. The expected text reports that fewer rows were
    // found than the 2000 the table declares.
    blankPage.replace(20 * 4096, 4096, QByteArray(4096, 0));
    QByteArray zeroFirst = random;
    zeroFirst[0] = 0;

    struct Case {
        const char* name;
        QByteArray content;
        const char* says;
    };
    // One cut ends mid-page and another is rounded down to a page boundary, and each expects its
    // own message. For a 200 000-byte file the second cut is 100 000 / 4096 = 24 pages, which is
    // 98 304 bytes.
    const QList<Case> cases{
        {"empty file", QByteArray(), "bir Access veri dosyası (.mdb) değil"},
        {"random bytes", random, "bir Access veri dosyası (.mdb) değil"},
        {"random bytes after a zero", zeroFirst, "bir Access veri dosyası (.mdb) değil"},
        {"a text file", QByteArray("GTIP;BILGI\r\n0101;At\r\n"), "bir Access veri dosyası (.mdb) değil"},
        {"an .accdb", accdb, "Access 2007 ve sonrasının biçiminde"},
        {"cut in the middle of a page", bytes.left(bytes.size() / 2 + 100), "yarıda kesilmiş"},
        {"only the header page", bytes.left(4096), "yarıda kesilmiş"},
        {"cut at a page boundary", bytes.left(bytes.size() / 2 / 4096 * 4096), "eksik ya da bozuk"},
        {"a blank data page", blankPage, "2000 kayıttan yalnız"},
    };
    // Every case reuses bozuk.mdb, and Truncate clears what the previous case wrote.
    for (const Case& c : cases) {
        const QString file = path(QStringLiteral("bozuk.mdb"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.content);
        out.close();
        try {
            readEverything(file);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const AccessError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << c.name << ": " << e.what();
            // Each message must also name the file, here bozuk.mdb.
            EXPECT_TRUE(e.message().contains(QStringLiteral("bozuk.mdb"))) << c.name << ": " << e.what();
        }
    }
    // A file that does not exist fails at construction, before any table is opened.
    try {
        AccessFile missing(path(QStringLiteral("yok.mdb")));
        ADD_FAILURE() << "missing file: no error";
    } catch (const AccessError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Access veri dosyası bulunamadı"))) << e.what();
    }
}

// A file Access wrote: six rows of dates from 1899 to 9999, a memo and a text with line
// breaks. The dates were read from the stored day numbers, not from mdb-export, whose
// date conversion cannot show years before 1900 or after 2038 here.
TEST_F(AccessFileTest, ReadsAFileAccessWrote) {
    // REAL_ACCESS_FILE is supplied by the build as the path of the file Access wrote.
    AccessFile mdb(QStringLiteral(REAL_ACCESS_FILE));
    EXPECT_EQ(mdb.jetVersion(), 4);
    ASSERT_EQ(mdb.tableNames(), QStringList{QStringLiteral("DateTest")});
    TableCursor t = mdb.openTable(QStringLiteral("DateTest"));
    // The columns must come back in their stored order.
    QStringList names;
    for (const auto& c : t.columns()) names.append(c.name);
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("IDCol"), QStringLiteral("DateTimeCol"), QStringLiteral("DateCol"),
                           QStringLiteral("TimeCol"), QStringLiteral("LongTextCol"), QStringLiteral("ShortTextCol")}));
    EXPECT_EQ(t.rowCount(), 6);
    const auto rows = allRows(std::move(t));
    ASSERT_EQ(rows.size(), 6);
    QStringList seen;
    for (const auto& r : rows) {
        QStringList line;
        for (const QVariant& v : r)
            line.append(v.typeId() == QMetaType::QDateTime
                            ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                            : v.toString());
        seen.append(line.join(u'|'));
    }
    // Row 5 holds a literal backslash-r backslash-n, escaped here, while row 6 holds a real CR LF
    // in its memo only.
    EXPECT_EQ(seen,
              (QStringList{
                  QStringLiteral("1|2021-12-02 00:00:00|2021-12-02 00:00:00|2021-12-02 00:00:00|Hello|Hello"),
                  QStringLiteral("2|9999-01-01 00:00:00|9999-01-01 00:00:00|9999-01-01 00:00:00|Year 9999|Year 1999"),
                  QStringLiteral(
                      "3|1898-01-01 00:00:00|1899-01-01 00:00:00|1900-01-01 00:00:00|Pre-1900 years|Pre-1900 years"),
                  QStringLiteral(
                      "4|0632-01-01 00:00:00|0633-01-01 00:00:00|0634-01-01 00:00:00|Pre-1000 years|Pre-1000 years"),
                  QStringLiteral("5|2021-12-02 00:00:00|2021-12-02 00:00:00|2021-12-02 00:00:00|"
                                 "Escaped new line \\r\\n in field|Escaped new line \\r\\n in field"),
                  QStringLiteral(
                      "6|2021-12-02 00:00:00|2021-12-02 00:00:00|2021-12-02 00:00:00|New line\r\nin field|No new line"),
              }))
        << seen.join(u'\n').toStdString();
}

}  // namespace
