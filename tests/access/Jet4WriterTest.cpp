// The test writer checked against mdbtools' own reader: what mdb-export prints from a file
// the writer made must be what the writer was given. (mdb-export prints an empty text as
// NULL, so that difference is checked through our reader in AccessFileTest instead.)
#include "tests/support/Jet4Writer.h"

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Starts the tool and waits up to 60 seconds for it. A failure is recorded with non-fatal
// expectations because a gtest ASSERT cannot be used in a function that returns a value. Whatever
// standard output was read is still returned, so a failed run shows up as a mismatching string in
// the caller.
QString runTool(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Runs mdb-export with "-0 ~", so a NULL cell prints as "~", and with "-T" giving the date format
// the expected lines use.
QString exported(const QString& file, const QString& table) {
    return runTool(QStringLiteral(MDB_EXPORT), {QStringLiteral("-0"), QStringLiteral("~"), QStringLiteral("-T"),
                                                QStringLiteral("%Y-%m-%d %H:%M:%S"), file, table});
}

// mdb-export prints text and memo cells inside double quotes. Inner quotes are not escaped here,
// so this only fits strings that contain no '"'.
QString quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

using jet::ColumnType;

TEST(Jet4Writer, MdbExportReadsEveryTypeAndLengthAsWritten) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("yazilan.mdb"));
    const QString shortMemo = QStringLiteral("kısa not\r\nikinci satır");
    const QString pageMemo(3000, QLatin1Char('x'));  // one long-value row
    QString chainMemo;                               // a chain of pages
    // Builds a 9000-character memo by cycling through the six non-ASCII letters with i % 6.
    for (int i = 0; i < 9000; ++i) chainMemo += QStringLiteral("ğüşİöç")[i % 6];

    jet::Jet4Writer w(file);
    w.beginTable(QStringLiteral("TUMU"), {{QStringLiteral("KAYITID"), ColumnType::AutoNumber},
                                          {QStringLiteral("AD"), ColumnType::Text, 16},
                                          {QStringLiteral("NOT"), ColumnType::Memo},
                                          {QStringLiteral("ADET"), ColumnType::Integer},
                                          {QStringLiteral("VAR"), ColumnType::Boolean},
                                          {QStringLiteral("TARIH"), ColumnType::DateTime},
                                          {QStringLiteral("TUTAR"), ColumnType::Long}});
    // Values are given in column order. The empty value for the AutoNumber column leaves the
    // writer to number the row, which is why the expected export starts each row with 1, 2, 3 and
    // 4.
    w.addRow(
        {{}, QStringLiteral("alfa"), shortMemo, 5, true, QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10)), 123456});
    // The empty values for Text, Memo, Integer and DateTime export as "~", which is NULL. The
    // Boolean value is given as false and exports as 0.
    w.addRow({{}, {}, {}, {}, false, {}, -7});
    // This row tests the edges: -32768 for the Integer column, INT32_MIN for the Long column, and
    // non-ASCII text that still fits the 16-character limit.
    w.addRow({{},
              QStringLiteral("şğİ béta €"),
              pageMemo,
              -32768,
              true,
              QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)),
              qlonglong(INT32_MIN)});
    // A QDate with no time exports as midnight, "2000-01-01 00:00:00".
    w.addRow({{}, QStringLiteral("x"), chainMemo, 32767, false, QDate(2000, 1, 1), qlonglong(INT32_MAX)});
    w.beginTable(QStringLiteral("SAYILAR"),
                 {{QStringLiteral("KOD"), ColumnType::Text, 10}, {QStringLiteral("SIRA"), ColumnType::Long}});
    for (int i = 0; i < 3000; ++i) w.addRow({QStringLiteral("K%1").arg(i), i});
    // finish() is called before any mdbtools command reads the file.
    w.finish();

    // "-1" prints one table name per line. The expected list also checks that the tables keep the
    // order they were created in.
    const QStringList tables =
        runTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), file}).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(tables, (QStringList{QStringLiteral("TUMU"), QStringLiteral("SAYILAR")}));
    EXPECT_EQ(runTool(QStringLiteral("mdb-count"), {file, QStringLiteral("SAYILAR")}).trimmed(),
              QStringLiteral("3000"));

    // The expected text is a header line followed by one line per row. Each line, the last one
    // included, ends in a newline.
    const QString expected =
        QStringList{
            QStringLiteral("KAYITID,AD,NOT,ADET,VAR,TARIH,TUTAR"),
            QStringLiteral("1,\"alfa\",%1,5,1,\"2024-02-29 13:45:10\",123456").arg(quoted(shortMemo)),
            QStringLiteral("2,~,~,~,0,~,-7"),
            QStringLiteral("3,\"şğİ béta €\",%1,-32768,1,\"1999-12-31 23:59:59\",-2147483648").arg(quoted(pageMemo)),
            QStringLiteral("4,\"x\",%1,32767,0,\"2000-01-01 00:00:00\",2147483647").arg(quoted(chainMemo)),
        }
            .join(u'\n') +
        u'\n';
    EXPECT_EQ(exported(file, QStringLiteral("TUMU")), expected);

    const QStringList many = exported(file, QStringLiteral("SAYILAR")).split(u'\n', Qt::SkipEmptyParts);
    // The 3001 lines are the header plus 3000 rows. SkipEmptyParts drops the empty piece after the
    // final newline.
    ASSERT_EQ(many.size(), 3001);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(many[i + 1], QStringLiteral("\"K%1\",%1").arg(i)) << "row " << i;
}

TEST(Jet4Writer, RefusesValuesThatDoNotFit) {
    QTemporaryDir dir;
    jet::Jet4Writer w(dir.filePath(QStringLiteral("x.mdb")));
    w.beginTable(QStringLiteral("T"),
                 {{QStringLiteral("KISA"), ColumnType::Text, 3}, {QStringLiteral("SAYI"), ColumnType::Integer}});
    // "dört" has four characters, one more than the Text length of 3.
    EXPECT_THROW(w.addRow({QStringLiteral("dört"), 1}), jet::WriterError);
    // "üç" fits in the Text column, but 40000 is above 32767, the largest Integer value the first
    // test writes.
    EXPECT_THROW(w.addRow({QStringLiteral("üç"), 40000}), jet::WriterError);
    // A row with fewer values than the table has columns is refused.
    EXPECT_THROW(w.addRow({QStringLiteral("üç")}), jet::WriterError);
}

}  // namespace
