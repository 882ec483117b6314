// The catalog views newer scripts guard with (sys.*, INFORMATION_SCHEMA) and the 2000 ones
// beside sysobjects (syscomments, sysforeignkeys): SQLite views over the metadata tables, so
// they are exact after every DDL statement.
#include "embedded/Catalog.h"
#include "embedded/Storage.h"

namespace embedded {
namespace {

struct ViewDef {
    const char* name;     // as queried: sys.objects, INFORMATION_SCHEMA.TABLES, syscomments
    const char* sqlName;  // the SQLite view
    const char* select;
    std::initializer_list<std::tuple<const char*, SqlType, int>> columns;
};

constexpr SqlType N = SqlType::NVarChar, I = SqlType::Int, C = SqlType::Char, B = SqlType::Bit, T = SqlType::TinyInt;

#define KV_TYPE_DESC                                                                                              \
    "CASE trim(xtype) WHEN 'U' THEN 'USER_TABLE' WHEN 'V' THEN 'VIEW' WHEN 'P' THEN 'SQL_STORED_PROCEDURE' "      \
    "WHEN 'FN' THEN 'SQL_SCALAR_FUNCTION' WHEN 'IF' THEN 'SQL_INLINE_TABLE_VALUED_FUNCTION' WHEN 'TF' THEN "      \
    "'SQL_TABLE_VALUED_FUNCTION' WHEN 'TR' THEN 'SQL_TRIGGER' WHEN 'PK' THEN 'PRIMARY_KEY_CONSTRAINT' WHEN 'UQ' " \
    "THEN 'UNIQUE_CONSTRAINT' WHEN 'F' THEN 'FOREIGN_KEY_CONSTRAINT' WHEN 'C' THEN 'CHECK_CONSTRAINT' WHEN 'D' "  \
    "THEN 'DEFAULT_CONSTRAINT' END"
#define KV_OBJECTS(filter)                                                                                       \
    "SELECT name, id AS object_id, 1 AS schema_id, parent_obj AS parent_object_id, xtype AS type, " KV_TYPE_DESC \
    " AS type_desc, crdate AS create_date, 0 AS is_ms_shipped FROM kv_objects " filter
#define KV_OBJECT_COLUMNS                                                                                   \
    {"name", N, 128}, {"object_id", I, 0}, {"schema_id", I, 0}, {"parent_object_id", I, 0}, {"type", C, 2}, \
        {"type_desc", N, 60}, {"create_date", SqlType::DateTime, 0}, {                                      \
        "is_ms_shipped", B, 0                                                                               \
    }

#define KV_COLUMNS(more)                                                                                            \
    "SELECT c.id AS object_id, c.name, c.colid AS column_id, c.xtype AS system_type_id, c.xtype AS user_type_id, "  \
    "c.length AS max_length, " KV_PRECISION("c") " AS precision, " KV_SCALE("c") " AS scale, " KV_COLLATION(        \
        "c") " AS collation_name, c.isnullable AS is_nullable, c.is_identity AS is_identity, " KV_IS_COMPUTED("c") " AS is_computed" more \
             " FROM kv_columns c"
#define KV_COLUMN_COLUMNS                                                                                         \
    {"object_id", I, 0}, {"name", N, 128}, {"column_id", I, 0}, {"system_type_id", T, 0}, {"user_type_id", I, 0}, \
        {"max_length", SqlType::SmallInt, 0}, {"precision", T, 0}, {"scale", T, 0}, {"collation_name", N, 128},   \
        {"is_nullable", B, 0}, {"is_identity", B, 0}, {                                                           \
        "is_computed", B, 0                                                                                       \
    }

// The column pairs of a foreign key: its colid lists ("2,3") read as JSON arrays, side by side.
#define KV_FK_PAIRS(own, referenced)                         \
    "CAST(p.value AS INTEGER) AS " #own                      \
    ", CAST(json_extract('[' || k.ref_columns || ']', '$[' " \
    "|| p.key || ']') AS INTEGER) AS " #referenced
#define KV_FK_PAIRS_FROM "FROM kv_constraints k, json_each('[' || k.columns || ']') p WHERE k.kind = 'F'"

// A foreign key's ON DELETE (0) or ON UPDATE (1) action, kept in its definition as "delete,update".
#define KV_FK_CODE(n) "ifnull(CAST(json_extract('[' || ifnull(nullif(definition, ''), '0,0') || ']', '$[" #n "]') AS INTEGER), 0)"
#define KV_FK_ACTION(n, verb)                                                                     \
    KV_FK_CODE(n) " AS " verb "_referential_action, CASE " KV_FK_CODE(n)                          \
    " WHEN 1 THEN 'CASCADE' WHEN 2 THEN 'SET_NULL' WHEN 3 THEN 'SET_DEFAULT' ELSE 'NO_ACTION' END AS " verb \
    "_referential_action_desc"
#define KV_FK_RULE(n) \
    "CASE " KV_FK_CODE(n) " WHEN 1 THEN 'CASCADE' WHEN 2 THEN 'SET NULL' WHEN 3 THEN 'SET DEFAULT' ELSE 'NO ACTION' END"

// Precision and scale as sys.columns shows them, by the server's type number.
#define KV_PRECISION(c)                                                                              \
    "CASE " c                                                                                        \
    ".xtype WHEN 48 THEN 3 WHEN 52 THEN 5 WHEN 56 THEN 10 WHEN 127 THEN 19 WHEN 104 THEN 1 WHEN 59 " \
    "THEN 24 WHEN 62 THEN 53 WHEN 60 THEN 19 WHEN 122 THEN 10 WHEN 61 THEN 23 WHEN 106 THEN " c      \
    ".size / 100 "                                                                                   \
    "ELSE 0 END"
#define KV_SCALE(c) \
    "CASE " c ".xtype WHEN 60 THEN 4 WHEN 122 THEN 4 WHEN 61 THEN 3 WHEN 106 THEN " c ".size % 100 ELSE 0 END"
#define KV_COLLATION(c) "CASE WHEN " c ".xtype IN (35, 99, 167, 175, 231, 239) THEN 'Turkish_CI_AS' END"

// A name the engine made for a key: PK__<table>__ or UQ__<table>__ and sixteen hex digits.
#define KV_HEX "[0-9A-F]"
#define KV_SYSTEM_NAMED(o)                                                                                           \
    o ".name GLOB trim(" o ".xtype) || '__*__" KV_HEX KV_HEX KV_HEX KV_HEX KV_HEX KV_HEX KV_HEX KV_HEX KV_HEX KV_HEX \
        KV_HEX KV_HEX KV_HEX KV_HEX KV_HEX KV_HEX "'"

// The unique key a foreign key's referenced columns match: the primary key, else a unique
// constraint or index over the same columns.
#define KV_REFERENCED_KEY                                                                                            \
    "COALESCE((SELECT p.name FROM kv_objects p WHERE p.parent_obj = k.ref_table AND p.xtype = 'PK' AND "             \
    "(SELECT count(*) FROM kv_columns c WHERE c.id = k.ref_table AND c.key_ordinal > 0) = "                          \
    "json_array_length('[' || k.ref_columns || ']') AND NOT EXISTS (SELECT 1 FROM json_each('[' || k.ref_columns "   \
    "|| ']') r JOIN kv_columns c ON c.id = k.ref_table AND c.colid = r.value WHERE ifnull(c.key_ordinal, 0) = 0)), " \
    "(SELECT u.name FROM kv_constraints u WHERE u.table_id = k.ref_table AND u.kind IN ('UQ', 'IX') AND "            \
    "u.is_unique AND json_array_length('[' || u.columns || ']') = json_array_length('[' || k.ref_columns || ']') "   \
    "AND NOT EXISTS (SELECT 1 FROM json_each('[' || k.ref_columns || ']') r WHERE ',' || u.columns || ',' NOT "      \
    "LIKE '%,' || r.value || ',%') ORDER BY u.kind DESC, u.id LIMIT 1))"

// One row per column of a key, a unique constraint or a foreign key, numbered from 1 in its order.
#define KV_KEY_COLUMNS                                                                                            \
    "SELECT o.name AS constraint_name, o.parent_obj AS table_id, c.colid, c.key_ordinal AS ordinal FROM "         \
    "kv_objects o JOIN kv_columns c ON c.id = o.parent_obj AND c.key_ordinal > 0 WHERE o.xtype = 'PK' UNION ALL " \
    "SELECT k.name, k.table_id, CAST(p.value AS INTEGER), p.key + 1 FROM kv_constraints k, json_each('[' || "     \
    "k.columns || ']') p WHERE k.kind IN ('UQ', 'F')"

// clang-format off
const ViewDef views[] = {
    {"sys.objects", "kv_sys_objects", KV_OBJECTS(""), {KV_OBJECT_COLUMNS}},
    {"sys.all_objects", "kv_sys_all_objects", KV_OBJECTS(""), {KV_OBJECT_COLUMNS}},
    {"sys.tables", "kv_sys_tables", KV_OBJECTS("WHERE xtype = 'U '"), {KV_OBJECT_COLUMNS}},
    {"sys.views", "kv_sys_views", KV_OBJECTS("WHERE xtype = 'V '"), {KV_OBJECT_COLUMNS}},
    {"sys.procedures", "kv_sys_procedures", KV_OBJECTS("WHERE xtype = 'P '"), {KV_OBJECT_COLUMNS}},
    {"sys.columns", "kv_sys_columns", KV_COLUMNS(""), {KV_COLUMN_COLUMNS}},
    {"sys.all_columns", "kv_sys_all_columns", KV_COLUMNS(""), {KV_COLUMN_COLUMNS}},
    {"sys.computed_columns", "kv_sys_computed_columns",
     KV_COLUMNS(", cc.definition, cc.clustered AS is_persisted, 1 AS uses_database_collation")
     " JOIN kv_constraints cc ON cc.kind = 'CC' AND cc.table_id = c.id AND cc.columns = c.colid",
     {KV_COLUMN_COLUMNS, {"definition", N, -1}, {"is_persisted", B, 0}, {"uses_database_collation", B, 0}}},
    {"sys.identity_columns", "kv_sys_identity_columns",
     KV_COLUMNS(", c.seed AS seed_value, c.incr AS increment_value, o.ident_current AS last_value")
     " JOIN kv_objects o ON o.id = c.id WHERE c.is_identity",
     {KV_COLUMN_COLUMNS, {"seed_value", SqlType::BigInt, 0}, {"increment_value", SqlType::BigInt, 0},
      {"last_value", SqlType::BigInt, 0}}},
    // Every index of a table numbered as the server does: the clustered one 1, the others from 2;
    // object ids are random, so the others go in name order rather than the order they were made.
    {nullptr, "kv_index_ids",
     "SELECT object_id, id, name, kind, is_unique, filter, CASE WHEN first THEN 1 ELSE 1 + row_number() OVER (PARTITION BY "
     "object_id, first ORDER BY name, id) END AS index_id FROM (SELECT *, clustered AND id = min(CASE WHEN clustered THEN "
     "id END) OVER (PARTITION BY object_id) AS first FROM (SELECT parent_obj AS object_id, id, name, trim(xtype) AS "
     "kind, ifnull(clustered, 0) AS clustered, 1 AS is_unique, NULL AS filter FROM kv_objects WHERE xtype IN ('PK', "
     "'UQ') UNION ALL SELECT table_id, id, name, 'IX', ifnull(clustered, 0), ifnull(is_unique, 0), nullif(definition, "
     "'') FROM kv_constraints WHERE kind = 'IX'))",
     {}},
    {"sys.indexes", "kv_sys_indexes",
     "SELECT object_id, name, index_id, CASE WHEN index_id = 1 THEN 1 ELSE 2 END AS type, CASE WHEN index_id = 1 "
     "THEN 'CLUSTERED' ELSE 'NONCLUSTERED' END AS type_desc, is_unique, 1 AS data_space_id, 0 AS ignore_dup_key, "
     "kind = 'PK' AS is_primary_key, kind = 'UQ' AS is_unique_constraint, 0 AS fill_factor, 0 AS is_padded, "
     "0 AS is_disabled, 0 AS is_hypothetical, 1 AS allow_row_locks, 1 AS allow_page_locks, filter IS NOT NULL AS "
     "has_filter, filter AS filter_definition FROM kv_index_ids",
     {{"object_id", I, 0}, {"name", N, 128}, {"index_id", I, 0}, {"type", T, 0}, {"type_desc", N, 60},
      {"is_unique", B, 0}, {"data_space_id", I, 0}, {"ignore_dup_key", B, 0}, {"is_primary_key", B, 0},
      {"is_unique_constraint", B, 0}, {"fill_factor", T, 0}, {"is_padded", B, 0}, {"is_disabled", B, 0},
      {"is_hypothetical", B, 0}, {"allow_row_locks", B, 0}, {"allow_page_locks", B, 0}, {"has_filter", B, 0},
      {"filter_definition", N, -1}}},
    // Keys are kept ascending whatever the script wrote, and INCLUDE keeps no columns.
    {"sys.index_columns", "kv_sys_index_columns",
     "SELECT i.object_id, i.index_id, c.key_ordinal AS index_column_id, c.colid AS column_id, c.key_ordinal, "
     "0 AS partition_ordinal, 0 AS is_descending_key, 0 AS is_included_column FROM kv_index_ids i JOIN kv_columns c "
     "ON c.id = i.object_id AND c.key_ordinal > 0 WHERE i.kind = 'PK' UNION ALL SELECT i.object_id, i.index_id, "
     "p.key + 1, CAST(p.value AS INTEGER), p.key + 1, 0, 0, 0 FROM kv_index_ids i JOIN kv_constraints k ON k.id = "
     "i.id, json_each('[' || k.columns || ']') p WHERE i.kind <> 'PK'",
     {{"object_id", I, 0}, {"index_id", I, 0}, {"index_column_id", I, 0}, {"column_id", I, 0},
      {"key_ordinal", T, 0}, {"partition_ordinal", T, 0}, {"is_descending_key", B, 0},
      {"is_included_column", B, 0}}},
    {"sys.key_constraints", "kv_sys_key_constraints",
     "SELECT o.name, o.id AS object_id, 1 AS schema_id, o.parent_obj AS parent_object_id, o.xtype AS type, CASE "
     "o.xtype WHEN 'PK' THEN 'PRIMARY_KEY_CONSTRAINT' ELSE 'UNIQUE_CONSTRAINT' END AS type_desc, o.crdate AS "
     "create_date, 0 AS is_ms_shipped, i.index_id AS unique_index_id, " KV_SYSTEM_NAMED("o") " AS is_system_named "
     "FROM kv_objects o JOIN kv_index_ids i ON i.id = o.id WHERE o.xtype IN ('PK', 'UQ')",
     {KV_OBJECT_COLUMNS, {"unique_index_id", I, 0}, {"is_system_named", B, 0}}},
    {"sys.triggers", "kv_sys_triggers",
     "SELECT o.name, o.id AS object_id, 1 AS parent_class, 'OBJECT_OR_COLUMN' AS parent_class_desc, o.parent_obj "
     "AS parent_id, o.xtype AS type, 'SQL_TRIGGER' AS type_desc, o.crdate AS create_date, 0 AS is_ms_shipped, "
     "0 AS is_disabled, 0 AS is_not_for_replication, "
     // INSTEAD OF before the AS that starts the body.
     "ifnull(instr(h.text, ' INSTEAD OF ') BETWEEN 1 AND instr(h.text, ' AS '), 0) AS is_instead_of_trigger "
     "FROM kv_objects o LEFT JOIN (SELECT id, replace(replace(replace(upper(definition), char(10), ' '), char(13), "
     "' '), char(9), ' ') || ' ' AS text FROM kv_modules) h ON h.id = o.id WHERE o.xtype = 'TR'",
     {{"name", N, 128}, {"object_id", I, 0}, {"parent_class", T, 0}, {"parent_class_desc", N, 60},
      {"parent_id", I, 0}, {"type", C, 2}, {"type_desc", N, 60}, {"create_date", SqlType::DateTime, 0},
      {"is_ms_shipped", B, 0}, {"is_disabled", B, 0}, {"is_not_for_replication", B, 0},
      {"is_instead_of_trigger", B, 0}}},
    {"sys.types", "kv_sys_types",
     "SELECT column1 AS name, column2 AS system_type_id, column2 AS user_type_id, 4 AS schema_id, NULL AS "
     "principal_id, column3 AS max_length, column4 AS precision, column5 AS scale, CASE WHEN column2 IN (35, 99, "
     "167, 175, 231, 239) THEN 'Turkish_CI_AS' END AS collation_name, 1 AS is_nullable, 0 AS is_user_defined, 0 AS "
     "is_assembly_type, 0 AS default_object_id, 0 AS rule_object_id, 0 AS is_table_type FROM (VALUES "
     "('image', 34, 16, 0, 0), ('text', 35, 16, 0, 0), ('uniqueidentifier', 36, 16, 0, 0), ('tinyint', 48, 1, 3, 0), "
     "('smallint', 52, 2, 5, 0), ('int', 56, 4, 10, 0), ('real', 59, 4, 24, 0), ('money', 60, 8, 19, 4), "
     "('datetime', 61, 8, 23, 3), ('float', 62, 8, 53, 0), ('ntext', 99, 16, 0, 0), ('bit', 104, 1, 1, 0), "
     "('decimal', 106, 17, 38, 38), ('numeric', 108, 17, 38, 38), ('smallmoney', 122, 4, 10, 4), "
     "('bigint', 127, 8, 19, 0), ('varbinary', 165, 8000, 0, 0), ('varchar', 167, 8000, 0, 0), "
     "('binary', 173, 8000, 0, 0), ('char', 175, 8000, 0, 0), ('nvarchar', 231, 8000, 0, 0), "
     "('nchar', 239, 8000, 0, 0))",
     {{"name", N, 128}, {"system_type_id", T, 0}, {"user_type_id", I, 0}, {"schema_id", I, 0},
      {"principal_id", I, 0}, {"max_length", SqlType::SmallInt, 0}, {"precision", T, 0}, {"scale", T, 0},
      {"collation_name", N, 128}, {"is_nullable", B, 0}, {"is_user_defined", B, 0}, {"is_assembly_type", B, 0},
      {"default_object_id", I, 0}, {"rule_object_id", I, 0}, {"is_table_type", B, 0}}},
    // The engine keeps no extended properties (sp_addextendedproperty is accepted without effect).
    {"sys.extended_properties", "kv_sys_extended_properties",
     "SELECT 0 AS class, NULL AS class_desc, 0 AS major_id, 0 AS minor_id, NULL AS name, NULL AS value WHERE 0",
     {{"class", T, 0}, {"class_desc", N, 60}, {"major_id", I, 0}, {"minor_id", I, 0}, {"name", N, 128},
      {"value", N, 4000}}},
    {"sys.foreign_keys", "kv_sys_foreign_keys",
     "SELECT name, id AS object_id, table_id AS parent_object_id, ref_table AS referenced_object_id, "
     "disabled AS is_disabled, " KV_FK_ACTION(0, "delete") ", " KV_FK_ACTION(1, "update") " FROM kv_constraints "
     "WHERE kind = 'F'",
     {{"name", N, 128}, {"object_id", I, 0}, {"parent_object_id", I, 0}, {"referenced_object_id", I, 0},
      {"is_disabled", B, 0}, {"delete_referential_action", T, 0}, {"delete_referential_action_desc", N, 60},
      {"update_referential_action", T, 0}, {"update_referential_action_desc", N, 60}}},
    {"sys.check_constraints", "kv_sys_check_constraints",
     "SELECT name, id AS object_id, table_id AS parent_object_id, definition, disabled AS is_disabled "
     "FROM kv_constraints WHERE kind = 'C'",
     {{"name", N, 128}, {"object_id", I, 0}, {"parent_object_id", I, 0}, {"definition", N, 4000},
      {"is_disabled", B, 0}}},
    {"sys.default_constraints", "kv_sys_default_constraints",
     "SELECT o.name, o.id AS object_id, o.parent_obj AS parent_object_id, c.colid AS parent_column_id "
     "FROM kv_objects o JOIN kv_columns c ON c.default_id = o.id WHERE o.xtype = 'D '",
     {{"name", N, 128}, {"object_id", I, 0}, {"parent_object_id", I, 0}, {"parent_column_id", I, 0}}},
    {"sys.schemas", "kv_sys_schemas",
     "SELECT 'dbo' AS name, 1 AS schema_id, 1 AS principal_id UNION ALL SELECT 'guest', 2, 2 "
     "UNION ALL SELECT 'INFORMATION_SCHEMA', 3, 3 UNION ALL SELECT 'sys', 4, 4",
     {{"name", N, 128}, {"schema_id", I, 0}, {"principal_id", I, 0}}},
    {"sys.sql_modules", "kv_sys_sql_modules", "SELECT id AS object_id, definition FROM kv_modules UNION ALL SELECT id, definition FROM kv_views",
     {{"object_id", I, 0}, {"definition", N, -1}}},
    {"syscomments", "kv_syscomments", "SELECT id, 1 AS colid, definition AS text FROM kv_modules UNION ALL SELECT id, 1, definition FROM kv_views",
     {{"id", I, 0}, {"colid", SqlType::SmallInt, 0}, {"text", N, 4000}}},
    // One row per column pair of a key, keyno counting from 1 in the key's order.
    {"sysforeignkeys", "kv_sysforeignkeys",
     "SELECT k.id AS constid, k.table_id AS fkeyid, k.ref_table AS rkeyid, " KV_FK_PAIRS(fkey, rkey) ", "
     "p.key + 1 AS keyno " KV_FK_PAIRS_FROM,
     {{"constid", I, 0}, {"fkeyid", I, 0}, {"rkeyid", I, 0}, {"fkey", SqlType::SmallInt, 0},
      {"rkey", SqlType::SmallInt, 0}, {"keyno", SqlType::SmallInt, 0}}},
    {"sys.foreign_key_columns", "kv_sys_foreign_key_columns",
     "SELECT k.id AS constraint_object_id, p.key + 1 AS constraint_column_id, k.table_id AS parent_object_id, "
     KV_FK_PAIRS(parent_column_id, referenced_column_id) ", k.ref_table AS referenced_object_id " KV_FK_PAIRS_FROM,
     {{"constraint_object_id", I, 0}, {"constraint_column_id", I, 0}, {"parent_object_id", I, 0},
      {"parent_column_id", I, 0}, {"referenced_column_id", I, 0}, {"referenced_object_id", I, 0}}},
    {"INFORMATION_SCHEMA.TABLES", "kv_is_tables",
     "SELECT NULL AS TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA, name AS TABLE_NAME, "
     "CASE WHEN xtype = 'U ' THEN 'BASE TABLE' ELSE 'VIEW' END AS TABLE_TYPE FROM kv_objects WHERE xtype IN ('U ', 'V ')",
     {{"TABLE_CATALOG", N, 128}, {"TABLE_SCHEMA", N, 128}, {"TABLE_NAME", N, 128}, {"TABLE_TYPE", SqlType::VarChar, 10}}},
    {"INFORMATION_SCHEMA.COLUMNS", "kv_is_columns",
     "SELECT 'dbo' AS TABLE_SCHEMA, o.name AS TABLE_NAME, c.name AS COLUMN_NAME, c.colid AS ORDINAL_POSITION, "
     "CASE WHEN c.isnullable THEN 'YES' ELSE 'NO' END AS IS_NULLABLE, CASE c.xtype WHEN 167 THEN 'varchar' "
     "WHEN 175 THEN 'char' WHEN 231 THEN 'nvarchar' WHEN 239 THEN 'nchar' WHEN 56 THEN 'int' WHEN 52 THEN 'smallint' WHEN 104 THEN 'bit' "
     "WHEN 61 THEN 'datetime' WHEN 34 THEN 'image' WHEN 99 THEN 'ntext' WHEN 35 THEN 'text' WHEN 48 THEN 'tinyint' "
     "WHEN 127 THEN 'bigint' WHEN 62 THEN 'float' WHEN 59 THEN 'real' WHEN 106 THEN 'decimal' WHEN 60 THEN 'money' "
     "WHEN 122 THEN 'smallmoney' WHEN 40 THEN 'date' WHEN 41 THEN 'time' WHEN 42 THEN 'datetime2' "
     "WHEN 58 THEN 'smalldatetime' END AS DATA_TYPE, "
     "CASE WHEN c.xtype IN (167, 175, 231, 239) THEN c.size END AS CHARACTER_MAXIMUM_LENGTH "
     "FROM kv_columns c JOIN kv_objects o ON o.id = c.id",
     {{"TABLE_SCHEMA", N, 128}, {"TABLE_NAME", N, 128}, {"COLUMN_NAME", N, 128}, {"ORDINAL_POSITION", I, 0},
      {"IS_NULLABLE", SqlType::VarChar, 3}, {"DATA_TYPE", N, 128}, {"CHARACTER_MAXIMUM_LENGTH", I, 0}}},
    {"INFORMATION_SCHEMA.VIEWS", "kv_is_views",
     "SELECT 'dbo' AS TABLE_SCHEMA, o.name AS TABLE_NAME, m.definition AS VIEW_DEFINITION FROM kv_objects o "
     "LEFT JOIN kv_views m ON m.id = o.id WHERE o.xtype = 'V '",
     {{"TABLE_SCHEMA", N, 128}, {"TABLE_NAME", N, 128}, {"VIEW_DEFINITION", N, 4000}}},
    {"INFORMATION_SCHEMA.ROUTINES", "kv_is_routines",
     "SELECT 'dbo' AS ROUTINE_SCHEMA, o.name AS ROUTINE_NAME, CASE WHEN o.xtype = 'P ' THEN 'PROCEDURE' ELSE "
     "'FUNCTION' END AS ROUTINE_TYPE, m.definition AS ROUTINE_DEFINITION FROM kv_objects o "
     "LEFT JOIN kv_modules m ON m.id = o.id WHERE o.xtype IN ('P ', 'FN', 'IF', 'TF')",
     {{"ROUTINE_SCHEMA", N, 128}, {"ROUTINE_NAME", N, 128}, {"ROUTINE_TYPE", N, 20}, {"ROUTINE_DEFINITION", N, 4000}}},
    {"INFORMATION_SCHEMA.TABLE_CONSTRAINTS", "kv_is_table_constraints",
     "SELECT NULL AS CONSTRAINT_CATALOG, 'dbo' AS CONSTRAINT_SCHEMA, k.name AS CONSTRAINT_NAME, NULL AS "
     "TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA, t.name AS TABLE_NAME, CASE trim(k.xtype) WHEN 'PK' THEN 'PRIMARY KEY' "
     "WHEN 'UQ' THEN 'UNIQUE' WHEN 'F' THEN 'FOREIGN KEY' ELSE 'CHECK' END AS CONSTRAINT_TYPE, 'NO' AS "
     "IS_DEFERRABLE, 'NO' AS INITIALLY_DEFERRED FROM kv_objects k JOIN kv_objects t ON t.id = k.parent_obj "
     "WHERE k.xtype IN ('PK', 'UQ', 'F ', 'C ')",
     {{"CONSTRAINT_CATALOG", N, 128}, {"CONSTRAINT_SCHEMA", N, 128}, {"CONSTRAINT_NAME", N, 128},
      {"TABLE_CATALOG", N, 128}, {"TABLE_SCHEMA", N, 128}, {"TABLE_NAME", N, 128},
      {"CONSTRAINT_TYPE", SqlType::VarChar, 11}, {"IS_DEFERRABLE", SqlType::VarChar, 2},
      {"INITIALLY_DEFERRED", SqlType::VarChar, 2}}},
    {"INFORMATION_SCHEMA.KEY_COLUMN_USAGE", "kv_is_key_column_usage",
     "SELECT NULL AS CONSTRAINT_CATALOG, 'dbo' AS CONSTRAINT_SCHEMA, u.constraint_name AS CONSTRAINT_NAME, NULL AS "
     "TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA, t.name AS TABLE_NAME, c.name AS COLUMN_NAME, u.ordinal AS "
     "ORDINAL_POSITION FROM (" KV_KEY_COLUMNS ") u JOIN kv_objects t ON t.id = u.table_id JOIN kv_columns c ON "
     "c.id = u.table_id AND c.colid = u.colid",
     {{"CONSTRAINT_CATALOG", N, 128}, {"CONSTRAINT_SCHEMA", N, 128}, {"CONSTRAINT_NAME", N, 128},
      {"TABLE_CATALOG", N, 128}, {"TABLE_SCHEMA", N, 128}, {"TABLE_NAME", N, 128}, {"COLUMN_NAME", N, 128},
      {"ORDINAL_POSITION", I, 0}}},
    {"INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS", "kv_is_referential_constraints",
     "SELECT NULL AS CONSTRAINT_CATALOG, 'dbo' AS CONSTRAINT_SCHEMA, k.name AS CONSTRAINT_NAME, NULL AS "
     "UNIQUE_CONSTRAINT_CATALOG, 'dbo' AS UNIQUE_CONSTRAINT_SCHEMA, " KV_REFERENCED_KEY " AS "
     "UNIQUE_CONSTRAINT_NAME, 'SIMPLE' AS MATCH_OPTION, " KV_FK_RULE(1) " AS UPDATE_RULE, " KV_FK_RULE(0) " AS "
     "DELETE_RULE FROM kv_constraints k WHERE k.kind = 'F'",
     {{"CONSTRAINT_CATALOG", N, 128}, {"CONSTRAINT_SCHEMA", N, 128}, {"CONSTRAINT_NAME", N, 128},
      {"UNIQUE_CONSTRAINT_CATALOG", N, 128}, {"UNIQUE_CONSTRAINT_SCHEMA", N, 128},
      {"UNIQUE_CONSTRAINT_NAME", N, 128}, {"MATCH_OPTION", SqlType::VarChar, 7},
      {"UPDATE_RULE", SqlType::VarChar, 11}, {"DELETE_RULE", SqlType::VarChar, 11}}},
    {"INFORMATION_SCHEMA.CHECK_CONSTRAINTS", "kv_is_check_constraints",
     "SELECT NULL AS CONSTRAINT_CATALOG, 'dbo' AS CONSTRAINT_SCHEMA, name AS CONSTRAINT_NAME, definition AS "
     "CHECK_CLAUSE FROM kv_constraints WHERE kind = 'C'",
     {{"CONSTRAINT_CATALOG", N, 128}, {"CONSTRAINT_SCHEMA", N, 128}, {"CONSTRAINT_NAME", N, 128},
      {"CHECK_CLAUSE", N, 4000}}},
};

// master's own: they read sysdatabases, which a view in another file cannot reach.
const ViewDef masterViews[] = {
    // Files are recorded relative to the server's folder; the server shows full paths.
    {"sysdatabases", "kv_sysdatabases",
     "SELECT name, dbid, kv_dbfile(filename, (SELECT m.filename FROM sysdatabases m WHERE m.dbid = 1)) AS filename, "
     "crdate FROM sysdatabases",
     {{"name", N, 128}, {"dbid", SqlType::SmallInt, 0}, {"filename", N, 260}, {"crdate", SqlType::DateTime, 0}}},
    {"sys.databases", "kv_sys_databases",
     "SELECT name, dbid AS database_id, NULL AS source_database_id, crdate AS create_date, 140 AS "
     "compatibility_level, 'Turkish_CI_AS' AS collation_name, 0 AS user_access, 'MULTI_USER' AS user_access_desc, "
     "0 AS is_read_only, 0 AS is_auto_close_on, 0 AS is_auto_shrink_on, 0 AS state, 'ONLINE' AS state_desc, 0 AS "
     "is_in_standby, dbid = 1 AS snapshot_isolation_state, CASE WHEN dbid = 1 THEN 'ON' ELSE 'OFF' END AS "
     "snapshot_isolation_state_desc, 0 AS is_read_committed_snapshot_on, CASE WHEN dbid = 1 THEN 3 ELSE 1 END AS "
     "recovery_model, CASE WHEN dbid = 1 THEN 'SIMPLE' ELSE 'FULL' END AS recovery_model_desc, 2 AS "
     "page_verify_option, 'CHECKSUM' AS page_verify_option_desc, 1 AS is_auto_create_stats_on, 1 AS "
     "is_auto_update_stats_on, 0 AS is_fulltext_enabled, 0 AS is_trustworthy_on, 0 AS is_broker_enabled, 0 AS "
     "containment, 'NONE' AS containment_desc FROM sysdatabases",
     {{"name", N, 128}, {"database_id", I, 0}, {"source_database_id", I, 0}, {"create_date", SqlType::DateTime, 0},
      {"compatibility_level", T, 0}, {"collation_name", N, 128}, {"user_access", T, 0},
      {"user_access_desc", N, 60}, {"is_read_only", B, 0}, {"is_auto_close_on", B, 0}, {"is_auto_shrink_on", B, 0},
      {"state", T, 0}, {"state_desc", N, 60}, {"is_in_standby", B, 0}, {"snapshot_isolation_state", T, 0},
      {"snapshot_isolation_state_desc", N, 60}, {"is_read_committed_snapshot_on", B, 0}, {"recovery_model", T, 0},
      {"recovery_model_desc", N, 60}, {"page_verify_option", T, 0}, {"page_verify_option_desc", N, 60},
      {"is_auto_create_stats_on", B, 0}, {"is_auto_update_stats_on", B, 0}, {"is_fulltext_enabled", B, 0},
      {"is_trustworthy_on", B, 0}, {"is_broker_enabled", B, 0}, {"containment", T, 0},
      {"containment_desc", N, 60}}},
};
// clang-format on

}  // namespace

namespace catalog {

void createSystemViews(storage::Database& db, bool master) {
    ensureConstraintTable(db);
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS kv_modules(id INTEGER PRIMARY KEY, definition TEXT)"));
    // Views keep their text apart (Views.cpp); the catalog views read both.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS kv_views(id INTEGER PRIMARY KEY, definition TEXT NOT NULL)"));
    for (const auto& [name, select] : systemViewTexts(master))
        db.exec(QStringLiteral("CREATE VIEW IF NOT EXISTS %1 AS %2").arg(storage::quote(name), select));
}

QList<std::pair<QString, QString>> systemViewTexts(bool master) {
    QList<std::pair<QString, QString>> out;
    for (const ViewDef& v : views) out.append({QString::fromLatin1(v.sqlName), QString::fromLatin1(v.select)});
    if (master)
        for (const ViewDef& v : masterViews)
            out.append({QString::fromLatin1(v.sqlName), QString::fromLatin1(v.select)});
    return out;
}

QList<CatalogTable> systemViews(const QString& masterSchema) {
    QList<CatalogTable> out;
    auto add = [&](const ViewDef& v, const QString& schema) {
        if (!v.name) return;  // read by the others only
        CatalogTable t;
        t.name = QString::fromLatin1(v.name);
        t.system = true;
        t.sqlName = schema + u'.' + storage::quote(QString::fromLatin1(v.sqlName));
        int colid = 1;
        for (const auto& [name, type, size] : v.columns) {
            CatalogColumn c;
            c.name = QString::fromLatin1(name);
            c.type = type;
            c.size = size;
            c.colid = colid++;
            c.sqlName = storage::quote(c.name);
            t.columns.append(c);
        }
        out.append(t);
    };
    for (const ViewDef& v : views) add(v, QStringLiteral("main"));
    for (const ViewDef& v : masterViews) add(v, masterSchema);
    return out;
}

}  // namespace catalog

}  // namespace embedded
