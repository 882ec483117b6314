// The error text of the fronts on errors the engine really raises: the server's English comes
// after a Turkish sentence that says what happened and what to do.
#include "core/HataMesaji.h"
#include "tests/support/DbFixture.h"

#include <gtest/gtest.h>

namespace {

using dbtest::DbTest;

QString metniAl(const std::function<void()>& calistir) {
    try {
        calistir();
    } catch (const db::DbError& e) {
        return hataMesaji(e);
    }
    ADD_FAILURE() << "no error";
    return {};
}

TEST_F(DbTest, ServerTextsThatReachAPersonComeAfterATurkishSentence) {
    db::Connection yok(tool.path());
    yok.setConnectionString(dbtest::targetString(QStringLiteral("KavanDB"), server()));
    const QStringList yokSatirlari = metniAl([&] { yok.open(); }).split(u'\n');
    EXPECT_TRUE(
        yokSatirlari[0].startsWith(QStringLiteral("KavanDB veritabanı açılamadı: sunucuda bu adla bir "
                                                  "veritabanı yok")))
        << yokSatirlari.join(u'\n').toStdString();
    EXPECT_TRUE(yokSatirlari.value(1).startsWith(QStringLiteral("Cannot open database \"KavanDB\"")));

    // The losing side of a read-then-write race is the deadlock victim.
    run(QStringLiteral("CREATE TABLE P (N int NOT NULL)"));
    db::Connection diger(tool.path());
    diger.setConnectionString(dbtest::targetString(QStringLiteral("DbTest"), server()));
    run(QStringLiteral("BEGIN TRAN; SELECT COUNT(*) FROM P"));
    run(diger, QStringLiteral("INSERT INTO P VALUES (1)"));
    const QStringList kilitSatirlari = metniAl([&] { run(QStringLiteral("INSERT INTO P VALUES (2)")); }).split(u'\n');
    EXPECT_TRUE(
        kilitSatirlari[0].startsWith(QStringLiteral("Aynı veritabanında aynı anda çalışan başka bir işlemle "
                                                    "kilitlenme oldu")))
        << kilitSatirlari.join(u'\n').toStdString();
    EXPECT_TRUE(kilitSatirlari.value(1).startsWith(QStringLiteral("Transaction (Process ID ")));
}

}  // namespace
