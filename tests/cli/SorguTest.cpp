// sorgu: the exact text printed for each kind of value, and the failure line.
#include "tests/support/DbFixture.h"

#include "core/Modul.h"
#include "cli/Sorgu.h"
#include "tests/support/TestPenceresi.h"
#include "tests/support/TestSunucusu.h"

using namespace dbtest;

namespace {

struct Printed {
    int code;
    QString out;
    QString err;
};

// Calls cli::sorgu in this process with two QTextStreams that write into strings, so what it
// prints to output and error can be compared exactly.
Printed sorguCalistir(Modul& modul, bool master, const QString& batch) {
    QString out, err;
    QTextStream o(&out), e(&err);
    const int code = cli::sorgu(modul, master, batch, o, e);
    return {code, out, err};
}

}  // namespace

TEST(Sorgu, PrintsEveryResultSetOneRowPerLine) {
    QTemporaryDir tool;
    testortam::TestSunucusu sunucu;
    ASSERT_EQ(sunucu.baslat(tool.path(), kPassword), QString());
    TestPenceresi pencere;
    Modul modul(tool.path(), pencere);
    // DBMaster points at the server's master database. KavanDB names SorguDb, which exists only
    // once the next batch creates it through master.
    modul.DBMaster.setConnectionString(masterString(sunucu.veriKaynagi()));
    modul.KavanDB.setConnectionString(targetString(QStringLiteral("SorguDb"), sunucu.veriKaynagi()));

    // A batch with no result set prints nothing.
    Printed p = sorguCalistir(modul, true, QStringLiteral("CREATE DATABASE [SorguDb]"));
    ASSERT_EQ(p.code, 0) << p.err.toStdString();
    EXPECT_EQ(p.out, QString());

    p = sorguCalistir(
        modul, false,
        QStringLiteral("CREATE TABLE S (K varchar(20) NOT NULL, B bit NULL, D datetime NULL, I image NULL, N int NULL, "
                       "U ntext NULL)"));
    ASSERT_EQ(p.code, 0) << p.err.toStdString();
    db::Command insert(modul.KavanDB);
    insert.setText(QStringLiteral("INSERT INTO S (K, B, D, I, N, U) VALUES (?, ?, ?, ?, ?, ?)"));
    // Each value exercises one printed form: backslash, tab, CR and LF in text, a bit, a datetime
    // with milliseconds, bytes that include a zero, a negative int, and non-Latin text.
    insert.execute({QStringLiteral("a\\b\tc\r\nd"), true, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 120)),
                    QByteArray("\x00\xab\x10", 3), -7, QStringLiteral("ŞİĞ漢")});
    insert.execute({QStringLiteral("z"), false, QVariant(), QVariant(), QVariant(), QVariant()});

    p = sorguCalistir(modul, false, QStringLiteral("SELECT * FROM S ORDER BY K; SELECT K FROM S WHERE B = 0"));
    ASSERT_EQ(p.code, 0) << p.err.toStdString();
    // Backslash is doubled and control characters become \t, \r, \n, so each row stays one line. A
    // bit prints as 1 or 0, a datetime as yyyy-MM-dd hh:mm:ss.zzz, binary as 0x with upper-case
    // hex, and an empty value as NULL. Each result set starts with its own header line.
    EXPECT_EQ(p.out, QStringLiteral("K\tB\tD\tI\tN\tU\n"
                                    "a\\\\b\\tc\\r\\nd\t1\t2024-03-05 14:07:09.120\t0x00AB10\t-7\tŞİĞ漢\n"
                                    "z\t0\tNULL\tNULL\tNULL\tNULL\n"
                                    "K\n"
                                    "z\n"));
    EXPECT_EQ(p.err, QString());
}

TEST(Sorgu, MessagesArePrintedAmongTheRows) {
    QTemporaryDir tool;
    testortam::TestSunucusu sunucu;
    ASSERT_EQ(sunucu.baslat(tool.path(), kPassword), QString());
    TestPenceresi pencere;
    Modul modul(tool.path(), pencere);
    modul.DBMaster.setConnectionString(masterString(sunucu.veriKaynagi()));
    // PRINT messages appear in batch order among the header and rows.
    Printed p = sorguCalistir(modul, true, QStringLiteral("PRINT 'başla'; SELECT 1 AS A; PRINT 'bitti'"));
    ASSERT_EQ(p.code, 0) << p.err.toStdString();
    EXPECT_EQ(p.out, QStringLiteral("başla\nA\n1\nbitti\n"));

    // Output printed before the failing statement is kept; the server's message goes to the error
    // stream after HATA:, with exit code 1.
    p = sorguCalistir(modul, true, QStringLiteral("PRINT 'yarım'; SELECT * FROM YOK"));
    EXPECT_EQ(p.code, 1);
    EXPECT_EQ(p.out, QStringLiteral("yarım\n"));
    EXPECT_EQ(p.err.toStdString(), "HATA: Invalid object name 'YOK'.\n");
}

TEST(Sorgu, FailurePrintsTheServersMessage) {
    QTemporaryDir tool;
    testortam::TestSunucusu sunucu;
    ASSERT_EQ(sunucu.baslat(tool.path(), kPassword), QString());
    TestPenceresi pencere;
    Modul modul(tool.path(), pencere);
    modul.DBMaster.setConnectionString(masterString(sunucu.veriKaynagi()));
    const Printed p = sorguCalistir(modul, true, QStringLiteral("SELECT * FROM YOK"));
    EXPECT_EQ(p.code, 1);
    EXPECT_EQ(p.out, QString());
    EXPECT_EQ(p.err, QStringLiteral("HATA: Invalid object name 'YOK'.\n"));
}
