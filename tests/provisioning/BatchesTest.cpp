// The schema script's batch rules, one row per rule: the script's lines and the batches
// they must produce, byte for byte (the leading space of every appended line included).
#include "provisioning/Batches.h"

#include <gtest/gtest.h>

namespace {

struct Row {
    const char* name;
    QStringList lines;
    QStringList batches;
};

// clang-format off
const Row kRows[] = {
    {"every batch closed by go",     {"create table A (X int)", "go", "create table B (X int)", "go"},
                                     {" create table A (X int)", " create table B (X int)"}},
    {"lines joined untrimmed",       {"  select 1", "\tfrom T  ", "go"},
                                     {"   select 1 \tfrom T  "}},
    {"go in any case with blanks",   {"a", "  GO  ", "b", "Go", "c", "\tgO\r"},
                                     {" a", " b", " c"}},
    {"go with more text is text",    {"a", "GO;", "go 5", "go"},
                                     {" a GO; go 5"}},
    {"blank and control lines",      {"", "   ", "\t\x01\x1f", "a", "", "go"},
                                     {" a"}},
    {"slash line left out",          {"/* header", "still comment */", "a", "go"},
                                     {" still comment */ a"}},
    {"slash after blanks left out",  {"a", "   /* note */", "b", "go"},
                                     {" a b"}},
    {"line comment appended",        {"-- note", "a", "go"},
                                     {" -- note a"}},
    {"unclosed batch on last line",  {"a", "go", "b", "c"},
                                     {" a", " b c"}},
    {"unclosed batch, blank after",  {"a", "go", "b", "  "},
                                     {" a"}},
    {"slash last line still sends",  {"a", "/* end */"},
                                     {" a"}},
    {"go after go is empty",         {"a", "go", "go"},
                                     {" a", ""}},
    {"go before any statement",      {"go", "a", "go"},
                                     {"", " a"}},
    {"only slash lines then go",     {"/* x */", "go"},
                                     {""}},
    {"empty script",                 {},
                                     {}},
};
// clang-format on

TEST(ScriptBatches, FollowTheBatchRules) {
    for (const Row& row : kRows) {
        EXPECT_EQ(provisioning::scriptBatches(row.lines), row.batches) << row.name;
    }
}

}  // namespace
