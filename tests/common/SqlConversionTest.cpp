// SQL Server's reading of text, shared by the engine and the database layer: one table of
// cases per kind, each row named.
#include "common/SqlConversion.h"

#include <gtest/gtest.h>

namespace {

TEST(SqlConversion, IntegerText) {
    using common::IntegerText;
    struct Case {
        const char* name;
        QString text;
        IntegerText result;
        qint64 value;
    };
    const Case cases[] = {
        {"plain", QStringLiteral("42"), IntegerText::Ok, 42},
        {"spaces and sign", QStringLiteral("  -7 "), IntegerText::Ok, -7},
        {"plus sign", QStringLiteral("+5"), IntegerText::Ok, 5},
        {"empty", QString(), IntegerText::NotANumber, 0},
        {"blank", QStringLiteral("   "), IntegerText::NotANumber, 0},
        {"decimal comma", QStringLiteral("12,5"), IntegerText::NotANumber, 0},
        {"decimal point", QStringLiteral("12.5"), IntegerText::NotANumber, 0},
        {"inner space", QStringLiteral("1 2"), IntegerText::NotANumber, 0},
        {"sign alone", QStringLiteral("-"), IntegerText::NotANumber, 0},
        {"arabic digits", QStringLiteral("١٢"), IntegerText::NotANumber, 0},
        {"beyond 64 bits", QStringLiteral("99999999999999999999"), IntegerText::OutOfRange, 0},
    };
    for (const Case& c : cases) {
        qint64 n = 0;
        EXPECT_EQ(common::sqlInteger(c.text, n), c.result) << c.name;
        if (c.result == IntegerText::Ok) {
            EXPECT_EQ(n, c.value) << c.name;
        }
    }
}

TEST(SqlConversion, BooleanText) {
    struct Case {
        const char* name;
        QString text;
        bool read;
        bool value;
    };
    const Case cases[] = {
        {"true any case", QStringLiteral(" tRUE "), true, true},
        {"false", QStringLiteral("FALSE"), true, false},
        {"zero", QStringLiteral("0"), true, false},
        {"fraction", QStringLiteral("0.5"), true, true},
        {"negative", QStringLiteral("-1"), true, true},
        {"decimal comma", QStringLiteral("0,5"), false, false},
        {"word", QStringLiteral("evet"), false, false},
        {"empty", QString(), false, false},
        {"dotless i", QStringLiteral("TRUE").replace(u'U', QChar(0x0130)), false, false},
    };
    for (const Case& c : cases) {
        bool b = !c.value;
        EXPECT_EQ(common::sqlBoolean(c.text, b), c.read) << c.name;
        if (c.read) {
            EXPECT_EQ(b, c.value) << c.name;
        }
    }
}

TEST(SqlConversion, DateTimeText) {
    struct Case {
        const char* name;
        QString text;
        QDateTime value;
    };
    const QDateTime noon(QDate(2024, 3, 5), QTime(12, 30, 15));
    const Case cases[] = {
        {"iso", QStringLiteral("2024-03-05 12:30:15"), noon},
        {"iso with T", QStringLiteral("2024-03-05T12:30:15"), noon},
        {"iso milliseconds", QStringLiteral("2024-03-05 12:30:15.250"), noon.addMSecs(250)},
        {"iso date", QStringLiteral("2024-03-05"), QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"compact", QStringLiteral("20240305 12:30:15"), noon},
        {"compact date", QStringLiteral("20240305"), QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"turkish", QStringLiteral("05.03.2024 12:30:15"), noon},
        {"turkish no zeros", QStringLiteral("5.3.2024 12:30:15"), noon},
        {"turkish minutes", QStringLiteral("05.03.2024 12:30"), noon.addSecs(-15)},
        {"turkish date", QStringLiteral(" 05.03.2024 "), QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"no such day", QStringLiteral("31.02.2024"), QDateTime()},
        {"american", QStringLiteral("03/05/2024"), QDateTime()},
        {"empty", QString(), QDateTime()},
    };
    for (const Case& c : cases) EXPECT_EQ(common::sqlDateTime(c.text), c.value) << c.name;
}

}  // namespace
