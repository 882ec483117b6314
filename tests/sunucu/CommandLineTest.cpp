// The command line as administrators and tests use it: every refusal is "HATA: ..." with
// exit status 1, and the login commands change sunucu.ini and nothing else.
#include "ServerProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using sunucu_test::runTool;

namespace {

TEST(CommandLine, RefusesBadUseWithHataAndExitOne) {
    QTemporaryDir dir;
    const QString d = dir.path();
    struct Case {
        const char* name;
        QStringList arguments;
        QByteArray input;
    } cases[] = {
        {"no folder", {}, {}},
        {"folder without value", {QStringLiteral("--klasor")}, {}},
        {"missing folder", {QStringLiteral("--klasor"), d + QStringLiteral("/yok")}, {}},
        {"bad port", {QStringLiteral("--klasor"), d, QStringLiteral("--port"), QStringLiteral("abc")}, {}},
        {"port out of range", {QStringLiteral("--klasor"), d, QStringLiteral("--port"), QStringLiteral("70000")}, {}},
        {"unknown option", {QStringLiteral("--klasor"), d, QStringLiteral("--hizli")}, {}},
        {"unknown command", {QStringLiteral("--klasor"), d, QStringLiteral("giris-listele")}, {}},
        {"add without login", {QStringLiteral("--klasor"), d, QStringLiteral("giris-ekle")}, "x\n"},
        {"add with empty password",
         {QStringLiteral("--klasor"), d, QStringLiteral("giris-ekle"), QStringLiteral("sa")},
         "\n"},
        {"remove unknown login",
         {QStringLiteral("--klasor"), d, QStringLiteral("giris-sil"), QStringLiteral("sa")},
         {}},
        {"serve without logins", {QStringLiteral("--klasor"), d, QStringLiteral("--port"), QStringLiteral("0")}, {}},
        {"bad address", {QStringLiteral("--klasor"), d, QStringLiteral("--adres"), QStringLiteral("yerel")}, {}},
    };
    for (const Case& c : cases) {
        QString out, err;
        EXPECT_EQ(runTool(c.arguments, c.input, &out, &err), 1) << c.name;
        EXPECT_TRUE(err.startsWith(QStringLiteral("HATA: "))) << c.name << ": " << err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("sunucu.ini"))));
}

TEST(CommandLine, AddsAndRemovesLogins) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("sunucu.ini"));
    QString out, err;
    ASSERT_EQ(runTool({QStringLiteral("--klasor"), dir.path(), QStringLiteral("giris-ekle"), QStringLiteral("gümrük")},
                      "Çok Gizli 1\r\n", &out, &err),
              0)
        << err.toStdString();
    EXPECT_EQ(out.trimmed(), QStringLiteral("giriş eklendi: gümrük"));
    ASSERT_EQ(
        runTool({QStringLiteral("--klasor"), dir.path(), QStringLiteral("giris-ekle"), QStringLiteral("sa")}, "x\n"),
        0);
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    file.close();
    EXPECT_FALSE(text.contains("Gizli")) << text.toStdString();
    EXPECT_EQ(text.count("pbkdf2-sha256$"), 2);

    ASSERT_EQ(runTool({QStringLiteral("--klasor"), dir.path(), QStringLiteral("giris-sil"), QStringLiteral("GÜMRÜK")},
                      {}, &out, &err),
              0)
        << err.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("pbkdf2-sha256$"), 1);
}

TEST(CommandLine, RefusesAPortInUse) {
    sunucu_test::ServerProcess server;
    ASSERT_TRUE(server.started()) << server.log().toStdString();
    QString out, err;
    EXPECT_EQ(
        runTool({QStringLiteral("--klasor"), server.folder(), QStringLiteral("--port"), QString::number(server.port())},
                {}, &out, &err),
        1);
    EXPECT_TRUE(err.startsWith(QStringLiteral("HATA: "))) << err.toStdString();
}

}  // namespace
