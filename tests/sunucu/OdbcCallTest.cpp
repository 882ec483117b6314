// FreeTDS's ODBC driver for what goes beyond one statement per call: ODBC's call escape
// (a direct RPC naming the procedure), a row count per statement of a batch, and values
// outside code page 1254 in Unicode parameters.
#include "Odbc.h"
#include "ServerProcess.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using sunucu_test::OdbcConnection;
using sunucu_test::Outcome;
using sunucu_test::show;

namespace {

class OdbcCall : public testing::Test {
protected:
    void SetUp() override {
        if (!sunucu_test::needClients({sunucu_test::Client::OdbcDriver})) return;
        ASSERT_TRUE(server.started()) << server.log().toStdString();
    }
    sunucu_test::ServerProcess server;
};

TEST_F(OdbcCall, CallEscapeRunsTheProcedureByRpc) {
    OdbcConnection c(server.port());
    ASSERT_TRUE(c.connected()) << show(c.connectOutcome());
    ASSERT_TRUE(c.run(QStringLiteral("create procedure dbo.Topla @a int, @b int as select @a + @b as toplam")).ok);
    const Outcome o = c.run(QStringLiteral("{call Topla(?, ?)}"), {40, 2}, false);
    ASSERT_TRUE(o.ok) << show(o);
    EXPECT_EQ(o.rows, QList<QStringList>{{QStringLiteral("42")}}) << show(o);
}

TEST_F(OdbcCall, EveryStatementOfABatchHasItsCount) {
    OdbcConnection c(server.port());
    ASSERT_TRUE(c.connected()) << show(c.connectOutcome());
    ASSERT_TRUE(c.run(QStringLiteral("create table S (N int)")).ok);
    const Outcome o = c.run(QStringLiteral("insert into S values (1), (2); update S set N = 5 where N = 1"));
    ASSERT_TRUE(o.ok) << show(o);
    EXPECT_EQ(o.rowCounts, (QList<SQLLEN>{2, 1}));
}

TEST_F(OdbcCall, UnicodeParameterKeepsEveryCharacter) {
    OdbcConnection c(server.port());
    ASSERT_TRUE(c.connected()) << show(c.connectOutcome());
    const QString text = QStringLiteral("Привет ğüş 😀");
    const Outcome o = c.run(QStringLiteral("select ?, datalength(?)"), {text, text}, false);
    ASSERT_TRUE(o.ok) << show(o);
    EXPECT_EQ(o.rows, (QList<QStringList>{{text, QString::number(2 * text.size())}})) << show(o);
}

}  // namespace
