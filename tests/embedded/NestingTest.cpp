// Deep nesting must end in SQL Server's error 191, never in a crash of the process: the
// parser, the binder and the tree's destructors all recurse over what is nested.
#include "embedded/Engine.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

int hataNumarasi(embedded::Session& s, const QString& sql) {
    try {
        s.execute(sql);
    } catch (const embedded::EngineError& e) {
        return e.messages().isEmpty() ? -1 : e.messages().first().number;
    }
    return 0;
}

QString tekrar(const QString& parca, int kez) {
    QString s;
    s.reserve(parca.size() * kez);
    for (int i = 0; i < kez; ++i) s += parca;
    return s;
}

}  // namespace

TEST(Nesting, DeepFormsFailWith191AndShallowOnesRun) {
    QTemporaryDir dir;
    embedded::Session s(dir.filePath(QStringLiteral("data")), QString());
    const int n = 10000;
    struct Durum {
        const char* ad;
        QString sql;
    };
    const Durum derin[] = {
        {"parentheses", "select " + tekrar("(", n) + "1" + tekrar(")", n)},
        {"NOT", "select 1 where " + tekrar("not ", n) + "1 = 1"},
        {"unary minus", "select " + tekrar("- ", n) + "1"},
        {"nested IF", tekrar("if 1 = 1 ", n) + "select 1"},
        {"EXISTS", "select 1 where " + tekrar("exists (select 1 where ", n) + "1 = 1" + tekrar(")", n)},
        {"flat +", "select 1" + tekrar(" + 1", n)},
        {"flat OR", "select 1 where 1 = 0" + tekrar(" or 1 = 0", n)},
    };
    for (const Durum& d : derin) EXPECT_EQ(hataNumarasi(s, d.sql), 191) << d.ad;

    // The session is still usable, and ordinary nesting runs.
    EXPECT_EQ(hataNumarasi(s, "select " + tekrar("(", 40) + "1" + tekrar(")", 40)), 0);
    EXPECT_EQ(hataNumarasi(s, tekrar("if 1 = 1 ", 40) + "select 1"), 0);
    EXPECT_EQ(hataNumarasi(s, "select 1" + tekrar(" + 1", 40)), 0);

    // Long flat chains and lists that the server accepts run, whatever SQLite's own limits.
    QString liste = QStringLiteral("select 1 where 999 in (0");
    for (int i = 1; i < 1000; ++i) liste += QStringLiteral(", %1").arg(i);
    const Durum uzun[] = {
        {"1 000-item IN list", liste + ")"},
        {"500 OR terms", "select 1 where 1 = 0" + tekrar(" or 1 = 0", 499) + " or 1 = 1"},
        {"500 AND terms", "select 1 where 1 = 1" + tekrar(" and 1 = 1", 499)},
        {"500 + terms", "select 1" + tekrar(" + 1", 499)},
        {"3 000 text + terms", "select len('a'" + tekrar(" + 'a'", 2999) + ")"},
    };
    for (const Durum& d : uzun) {
        try {
            const auto rs = s.execute(d.sql);
            ASSERT_EQ(rs.size(), 1) << d.ad;
            EXPECT_EQ(rs.first().rows.size(), 1) << d.ad;
        } catch (const embedded::EngineError& e) {
            ADD_FAILURE() << d.ad << ": " << e.what();
        }
    }
}
