// The built kavandb-cli as a process: usage and exit codes, the settings written at start,
// "HATA: " on a failed start, and the cipher commands over standard input and output.
#include "common/TextFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Holds the exit code, which is -1 when the process did not exit normally, and standard output and
// standard error, both decoded as UTF-8.
struct Sonuc {
    int kod = -1;
    QString out;
    QString err;
};

class CliTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    Sonuc calistir(const QStringList& arguments, const QByteArray& input = {}) {
        QProcess p;
        p.start(QStringLiteral(KAVANDB_CLI), arguments);
        EXPECT_TRUE(p.waitForStarted());
        // The write channel is closed right after the input is written. A command that reads
        // standard input then sees its end instead of waiting until the 60-second timeout.
        p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        Sonuc s;
        // A crash is mapped to -1 so it can never pass a check on the exit code.
        s.kod = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        s.out = QString::fromUtf8(p.readAllStandardOutput());
        s.err = QString::fromUtf8(p.readAllStandardError());
        return s;
    }
    // Puts "--klasor" and the temporary folder in front of the arguments, so the settings land in
    // this test's own folder.
    QStringList klasorle(const QStringList& rest) const {
        return QStringList{QStringLiteral("--klasor"), dir.path()} + rest;
    }
};

TEST_F(CliTest, WrongUsageExitsTwoWithTheUsageTextAndTouchesNothing) {
    // Each case is malformed: no command, an unknown command, an unknown option, a missing key, an
    // extra argument, an option with no command, and a command in upper case.
    const QList<QStringList> durumlar = {
        {},
        {"bilinmeyen"},
        {"--bilinmez", "sifrele", "k"},
        {"sifrele"},
        {"sifrele", "a", "b"},
        {"--evet"},
        {"SIFRELE", "k"},
    };
    for (const QStringList& args : durumlar) {
        const Sonuc s = calistir(klasorle(args));
        EXPECT_EQ(s.kod, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(s.err.startsWith(QStringLiteral("Kullanım: kavandb-cli"))) << s.err.toStdString();
        EXPECT_TRUE(s.out.isEmpty());
    }
    // "--klasor" with no value after it is also a usage error.
    EXPECT_EQ(calistir({QStringLiteral("--klasor")}).kod, 2);
    // Checked after every usage run, so none of them may have created a file.
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "usage errors write no settings";
}

TEST_F(CliTest, CipherCommandsRoundTripEveryLineInUtf8) {
    const QStringList lines = {"", "Merhaba Dünya", "  iki  boşluk ", "a\tb", "İĞÜŞÖÇığüşöç",
                               "~!@#$%^&*()_+{}|:\"<>?"};
    // The trailing newline makes every line end in '\n', the last one included.
    const QByteArray input = lines.join('\n').toUtf8() + '\n';

    const Sonuc sifreli = calistir(klasorle({"sifrele", "QNUM47"}), input);
    ASSERT_EQ(sifreli.kod, 0) << sifreli.err.toStdString();
    QStringList encrypted = sifreli.out.split('\n');
    ASSERT_EQ(encrypted.takeLast(), QString());
    ASSERT_EQ(encrypted.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(encrypted[i].size(), lines[i].size() + 9) << i;
        if (!lines[i].trimmed().isEmpty() && i != 4) {
            EXPECT_FALSE(encrypted[i].contains(lines[i])) << i;  // Turkish letters pass unchanged
        }
    }

    // "--evet" is accepted in front of the command. Decoding must return the input exactly,
    // including the empty first line.
    const Sonuc cozulmus = calistir(klasorle({"--evet", "coz", "QNUM47"}), sifreli.out.toUtf8());
    ASSERT_EQ(cozulmus.kod, 0) << cozulmus.err.toStdString();
    EXPECT_EQ(cozulmus.out, QString::fromUtf8(input));

    const Sonuc yanlisAnahtar = calistir(klasorle({"coz", "QNUM48"}), sifreli.out.toUtf8());
    EXPECT_NE(yanlisAnahtar.out, QString::fromUtf8(input));
}

TEST_F(CliTest, AnyCommandInAnEmptyFolderWritesTheDefaultSettings) {
    const Sonuc s = calistir(klasorle({"sifrele", "k"}));
    ASSERT_EQ(s.kod, 0) << s.err.toStdString();
    EXPECT_TRUE(s.out.isEmpty());
    const QStringList ayar = common::readLines(dir.filePath(QStringLiteral("imcconnect.fle")));
    // The settings file holds four lines. Only the first three are checked against fixed values.
    ASSERT_EQ(ayar.size(), 4);
    EXPECT_EQ(ayar.mid(0, 3), (QStringList{"(gömülü)", "KavanDB", "sa"}));
}

TEST_F(CliTest, FailedStartPrintsHataAndExitsOne) {
    QFile dosya(dir.filePath(QStringLiteral("dosya")));
    ASSERT_TRUE(dosya.open(QIODevice::WriteOnly));
    dosya.close();
    // "dosya" is a plain file, so the folder "dosya/arac" cannot be created and writing the
    // settings fails with exit code 1.
    const Sonuc s = calistir({"--klasor", dir.filePath(QStringLiteral("dosya/arac")), "coz", "k"}, "x\n");
    EXPECT_EQ(s.kod, 1);
    EXPECT_TRUE(s.err.startsWith(QStringLiteral("HATA: Dosya yazılamadı"))) << s.err.toStdString();
    EXPECT_TRUE(s.out.isEmpty());
}

}  // namespace
