// Session-level behaviour that the corpus cannot express: parameters, value types, identity.
#include "embedded/Engine.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SessionTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        session = std::make_unique<embedded::Session>(dir.filePath(QStringLiteral("data")), QString());
        session->execute(QStringLiteral("CREATE DATABASE [D]"));
        session->execute(QStringLiteral("USE [D]"));
    }
    QTemporaryDir dir;
    std::unique_ptr<embedded::Session> session;
};

TEST_F(SessionTest, ParametersBindInOrder) {
    session->execute(QStringLiteral("create table T (KODU varchar(4) not null, ADI varchar(20) null, "
                                    "constraint PK_T primary key (KODU))"));
    session->execute(QStringLiteral("INSERT INTO T (KODU, ADI) VALUES (?, ?)"),
                     {QStringLiteral("K'1"), QStringLiteral("a]b")});
    const auto rs = session->execute(QStringLiteral("SELECT * FROM T WHERE KODU = ?"), {QStringLiteral("k'1  ")});
    ASSERT_EQ(rs.size(), 1);
    ASSERT_EQ(rs.first().rows.size(), 1);
    EXPECT_EQ(rs.first().rows.first().at(1).toString(), QStringLiteral("a]b"));
}

}  // namespace
