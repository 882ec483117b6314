// Message texts copied from SQL Server's own catalogue, with the SQLSTATE that FreeTDS
// derives from the native number (unknown numbers: 01000 up to severity 10, else 42000).
// The engine's own messages (50000 and up, and where the server has no text for what the
// engine meets) are Turkish. No message text is written anywhere else in the engine.
#include "embedded/Errors.h"

namespace embedded {

EngineError::EngineError(QList<ServerMessage> messages, QList<ResultSet> results)
    : std::runtime_error(messages.isEmpty() ? std::string("engine error") : messages.first().text.toStdString()),
      messages_(std::move(messages)),
      results_(std::make_shared<const QList<ResultSet>>(std::move(results))) {}

const QList<ResultSet>& EngineError::results() const { return *results_; }

SqlError::SqlError(QList<ServerMessage> m, Abort s, StorageFault f) : messages(std::move(m)), scope(s), fault(f) {}

const char* SqlError::what() const noexcept {
    what_ = messages.isEmpty() ? std::string("engine error") : messages.first().text.toStdString();
    return what_.c_str();
}

namespace msg {
namespace {

struct Message {
    int number;
    int variant;
    int severity;
    int state;
    Abort scope;
    int companion;  // a second message raised after this one, or 0
    const char* format;
};

constexpr const char* kCannotFind =
    "Cannot find the object \"%1\" because it does not exist or you do not have permissions.";
constexpr const char* kCreateDbFailed =
    "CREATE DATABASE failed. Some file names listed could not be created. Check related errors.";
constexpr Abort S = Abort::Statement, B = Abort::Batch, T = Abort::BatchAndTransaction, C = Abort::Compile;

// clang-format off
const Message messages[] = {
    // number variant sev state scope companion text
    {102,   0, 15, 1,   C, 0,    "Incorrect syntax near '%1'."},
    {104,   0, 15, 1,   C, 0,    "ORDER BY items must appear in the select list if the statement contains a UNION, INTERSECT or EXCEPT operator."},
    {103,   0, 15, 4,   C, 0,    "The identifier that starts with '%1' is too long. Maximum length is 128."},
    {105,   0, 15, 1,   C, 0,    "Unclosed quotation mark after the character string '%1'."},
    {108,   0, 15, 1,   C, 0,    "The ORDER BY position number %1 is out of range of the number of items in the select list."},
    {109,   0, 15, 1,   C, 0,    "There are more columns in the INSERT statement than values specified in the VALUES clause. The number of values in the VALUES clause must match the number of columns specified in the INSERT statement."},
    {110,   0, 15, 1,   C, 0,    "There are fewer columns in the INSERT statement than values specified in the VALUES clause. The number of values in the VALUES clause must match the number of columns specified in the INSERT statement."},
    {111,   0, 15, 1,   C, 0,    "'%1' must be the first statement in a query batch."},
    {116,   0, 16, 1,   C, 0,    "Only one expression can be specified in the select list when the subquery is not introduced with EXISTS."},
    {113,   0, 15, 1,   C, 0,    "Missing end comment mark '*/'."},
    {125,   0, 15, 4,   C, 0,    "Case expressions may only be nested to level %1."},
    {128,   0, 15, 1,   B, 0,    "The name \"%1\" is not permitted in this context. Valid expressions are constants, constant expressions, and (in some contexts) variables. Column names are not permitted."},
    {302,   0, 16, 0,   B, 0,    "The newsequentialid() built-in function can only be used in a DEFAULT expression for a column of type 'uniqueidentifier' in a CREATE TABLE or ALTER TABLE statement. It cannot be combined with other operators to form a complex scalar expression."},
    {1046,  0, 15, 1,   B, 0,    "Subqueries are not allowed in this context. Only scalar expressions are allowed."},
    {131,   0, 15, 2,   C, 0,    "The size (%1) given to the column '%2' exceeds the maximum allowed for any data type (%3)."},
    {137,   0, 15, 1,   C, 0,    "Must declare the scalar variable \"%1\"."},
    {155,   0, 15, 1,   C, 0,    "'%1' is not a recognized %2 option."},
    {145,   0, 15, 1,   C, 0,    "ORDER BY items must appear in the select list if SELECT DISTINCT is specified."},
    {147,   0, 15, 1,   C, 0,    "An aggregate may not appear in the WHERE clause unless it is in a subquery contained in a HAVING clause or a select list, and the column being aggregated is an outer reference."},
    {156,   0, 15, 1,   C, 0,    "Incorrect syntax near the keyword '%1'."},
    {157,   0, 15, 1,   C, 0,    "An aggregate may not appear in the set list of an UPDATE statement."},
    {174,   0, 15, 1,   C, 0,    "The %1 function requires %2 argument(s)."},
    {179,   0, 15, 1,   C, 0,    "Cannot use the OUTPUT option when passing a constant to a stored procedure."},
    {189,   0, 15, 1,   C, 0,    "The %1 function requires %2 to %3 arguments."},
    {191,   0, 15, 1,   C, 0,    "Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller queries."},
    {195,   0, 15, 1,   C, 0,    "'%1' is not a recognized built-in function name."},
    {205,   0, 16, 1,   C, 0,    "All queries combined using a UNION, INTERSECT or EXCEPT operator must have an equal number of expressions in their target lists."},
    {207,   0, 16, 1,   B, 0,    "Invalid column name '%1'."},
    {208,   0, 16, 1,   B, 0,    "Invalid object name '%1'."},
    {209,   0, 16, 1,   C, 0,    "Ambiguous column name '%1'."},
    {120,   0, 15, 1,   C, 0,    "The select list for the INSERT statement contains fewer items than the insert list. The number of SELECT values must match the number of INSERT columns."},
    {121,   0, 15, 1,   C, 0,    "The select list for the INSERT statement contains more items than the insert list. The number of SELECT values must match the number of INSERT columns."},
    {213,   0, 16, 1,   B, 0,    "Column name or number of supplied values does not match table definition."},
    {217,   0, 16, 1,   B, 0,    "Maximum stored procedure, function, trigger, or view nesting level exceeded (limit 32)."},
    {220,   0, 16, 1,   B, 0,    "Arithmetic overflow error for data type %1, value = %2."},
    {232,   0, 16, 3,   S, 0,    "Arithmetic overflow error for type %1, value = %2."},
    {235,   0, 16, 0,   T, 0,    "Cannot convert a char value to money. The char value has incorrect syntax."},
    {226,   0, 16, 1,   B, 0,    "CREATE DATABASE statement not allowed within multi-statement transaction."},
    {226,   1, 16, 1,   B, 0,    "DROP DATABASE statement not allowed within multi-statement transaction."},
    {241,   0, 16, 1,   T, 0,    "Conversion failed when converting date and/or time from character string."},
    {242,   0, 16, 3,   T, 0,    "The conversion of a %1 data type to a datetime data type resulted in an out-of-range value."},
    {242,   1, 16, 3,   T, 0,    "The conversion of a %1 data type to a %2 data type resulted in an out-of-range value."},
    {1002,  0, 16, 1,   C, 0,    "Line %1: Specified scale %2 is invalid."},
    {9810,  0, 16, 1,   B, 0,    "The datepart %1 is not supported by date function %2 for data type %3."},
    {298,   0, 16, 1,   T, 0,    "The conversion from %1 data type to smalldatetime data type resulted in a smalldatetime overflow error."},
    {206,   0, 16, 2,   B, 0,    "Operand type clash: %1 is incompatible with %2"},
    {244,   0, 16, 1,   T, 0,    "The conversion of the %1 value '%2' overflowed an INT2 column. Use a larger integer column."},
    {244,   1, 16, 1,   T, 0,    "The conversion of the %1 value '%2' overflowed an INT1 column. Use a larger integer column."},
    {245,   0, 16, 1,   T, 0,    "Conversion failed when converting the %1 value '%2' to data type %3."},
    {248,   0, 16, 1,   T, 0,    "The conversion of the %1 value '%2' overflowed an %3 column."},
    {257,   0, 16, 1,   B, 0,    "Implicit conversion from data type %1 to %2 is not allowed. Use the CONVERT function to run this query."},
    {259,   0, 16, 1,   B, 0,    "Ad hoc updates to system catalogs are not allowed."},
    {263,   0, 16, 1,   C, 0,    "Must specify table to select from."},
    {512,   0, 16, 1,   S, 0,    "Subquery returned more than 1 value. This is not permitted when the subquery follows =, !=, <, <= , >, >= or when the subquery is used as an expression."},
    {517,   0, 16, 1,   S, 3621, "Adding a value to a 'datetime' column caused an overflow."},
    {517,   1, 16, 1,   S, 3621, "Adding a value to a '%1' column caused an overflow."},
    {535,   0, 16, 1,   S, 3621, "The datediff function resulted in an overflow. The number of dateparts separating two date/time instances is too large. Try to use datediff with a less precise datepart."},
    {536,   0, 16, 1,   S, 3621, "Invalid length parameter passed to the %1 function."},
    {537,   0, 16, 3,   S, 3621, "Invalid length parameter passed to the LEFT or SUBSTRING function."},
    {306,   0, 16, 2,   B, 0,    "The text, ntext, and image data types cannot be compared or sorted, except when using IS NULL or LIKE operator."},
    {402,   0, 16, 1,   B, 0,    "The data types %1 and %2 are incompatible in the %3 operator."},
    {421,   0, 16, 1,   B, 0,    "The %1 data type cannot be selected as DISTINCT because it is not comparable."},
    {515,   0, 16, 2,   S, 3621, "Cannot insert the value NULL into column '%1', table '%2'; column does not allow nulls. %3 fails."},
    {544,   0, 16, 1,   S, 0,    "Cannot insert explicit value for identity column in table '%1' when IDENTITY_INSERT is set to OFF."},
    {5011,  0, 14, 5,   S, 5069, "User does not have permission to alter database '%1', the database does not exist, or the database is not in a state that allows access checks."},
    {5069,  0, 16, 1,   S, 0,    "ALTER DATABASE statement failed."},
    {911,   0, 16, 1,   B, 0,    "Database '%1' does not exist. Make sure that the name is entered correctly."},
    {1013,  0, 16, 1,   C, 0,    "The objects \"%1\" and \"%2\" in the FROM clause have the same exposed names. Use correlation names to distinguish them."},
    {1033,  0, 15, 1,   C, 0,    "The ORDER BY clause is invalid in views, inline functions, derived tables, subqueries, and common table expressions, unless TOP, OFFSET or FOR XML is also specified."},
    {1205,  0, 13, 51,  T, 0,    "Transaction (Process ID %1) was deadlocked on lock resources with another process and has been chosen as the deadlock victim. Rerun the transaction."},
    {1001,  0, 15, 1,   C, 0,    "Line %1: Length or precision specification %2 is invalid."},
    {1038,  0, 15, 4,   C, 0,    "An object or column name is missing or empty. For SELECT INTO statements, verify each column has a name. For other statements, look for empty alias names. Aliases defined as \"\" or [] are not allowed. Change the alias to a valid name."},
    {1222,  0, 16, 1,   B, 0,    "Lock request time out period exceeded."},
    {1505,  0, 16, 1,   B, 1750, "The CREATE UNIQUE INDEX statement terminated because a duplicate key was found for the object name '%1' and the index name '%2'. The duplicate key value is (%3)."},
    {1702,  0, 16, 1,   B, 0,    "CREATE TABLE failed because column '%1' in table '%2' exceeds the maximum of 1024 columns."},
    {1750,  0, 16, 0,   B, 0,    "Could not create constraint or index. See previous errors."},
    {1779,  0, 16, 0,   B, 1750, "Table '%1' already has a primary key defined on it."},
    {1801,  0, 16, 3,   B, 0,    "Database '%1' already exists. Choose a different database name."},
    {1802,  0, 16, 4,   B, 0,    kCreateDbFailed},
    {1802,  1, 16, 1,   B, 0,    kCreateDbFailed},
    {1911,  0, 16, 1,   B, 1750, "Column name '%1' does not exist in the target table or view."},
    {1007,  0, 15, 1,   C, 0,    "The number '%1' is out of the range for numeric representation (maximum precision 38)."},
    {2627,  0, 14, 1,   S, 3621, "Violation of PRIMARY KEY constraint '%1'. Cannot insert duplicate key in object '%2'. The duplicate key value is (%3)."},
    {2627,  1, 14, 1,   S, 3621, "Violation of PRIMARY KEY constraint '%1'. Cannot insert duplicate key in object '%2'."},
    {2705,  0, 16, 1,   B, 0,    "Column names in each table must be unique. Column name '%1' in table '%2' is specified more than once."},
    {2714,  0, 16, 6,   B, 0,    "There is already an object named '%1' in the database."},
    {2714,  1, 16, 5,   B, 1750, "There is already an object named '%1' in the database."},
    {2715,  0, 16, 1,   C, 0,    "Column, parameter, or variable #%1: Cannot find data type %2."},
    {2741,  0, 16, 1,   S, 0,    "SET DATEFORMAT date order '%1' not supported."},
    {2744,  0, 16, 1,   B, 0,    "Multiple identity columns specified for table '%1'. Only one identity column per table is allowed."},
    {2749,  0, 16, 1,   B, 0,    "Identity column '%1' must be of data type int, bigint, smallint, tinyint, or decimal or numeric with a scale of 0, and constrained to be nonnullable."},
    {2750,  0, 16, 1,   C, 0,    "Column or parameter #%1: Specified column precision %2 is greater than the maximum precision of 38."},
    {2751,  0, 16, 1,   C, 0,    "Column or parameter #%1: Specified column scale %2 is greater than the specified precision of %3."},
    {3621,  0, 10, 0,   S, 0,    "The statement has been terminated."},
    {3701,  0, 11, 5,   B, 0,    "Cannot drop the table '%1', because it does not exist or you do not have permission."},
    {3701,  1, 11, 1,   S, 0,    "Cannot drop the database '%1', because it does not exist or you do not have permission."},
    {3701,  2, 11, 5,   B, 0,    "Cannot drop the view '%1', because it does not exist or you do not have permission."},
    {3702,  0, 16, 4,   S, 0,    "Cannot drop database \"%1\" because it is currently in use."},
    {3705,  0, 16, 1,   B, 0,    "Cannot use DROP %2 with '%1' because '%1' is a %3. Use DROP %4."},
    {3708,  0, 16, 1,   B, 0,    "Cannot drop the system table '%1'."},
    {3708,  1, 16, 1,   S, 0,    "Cannot drop the database '%1' because it is a system database."},
    {3727,  0, 16, 0,   B, 0,    "Could not drop constraint. See previous errors."},
    {3728,  0, 16, 1,   B, 3727, "'%1' is not a constraint."},
    {3902,  0, 16, 1,   S, 0,    "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."},
    {3903,  0, 16, 1,   S, 0,    "The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."},
    {628,   0, 16, 0,   S, 0,    "Cannot issue SAVE TRANSACTION when there is no active transaction."},
    {6401,  0, 16, 1,   S, 0,    "Cannot roll back %1. No transaction or savepoint of that name was found."},
    {4060,  0, 11, 1,   B, 0,    "Cannot open database \"%1\" requested by the login. The login failed."},
    {4145,  0, 15, 1,   C, 0,    "An expression of non-boolean type specified in a context where a condition is expected, near '%1'."},
    {4104,  0, 16, 1,   B, 0,    "The multi-part identifier \"%1\" could not be bound."},
    {4701,  0, 16, 1,   B, 0,    kCannotFind},
    {4413,  0, 16, 1,   B, 0,    "Could not use view or function '%1' because of binding errors."},
    {4506,  0, 16, 1,   B, 0,    "Column names in each view or function must be unique. Column name '%1' in view or function '%2' is specified more than once."},
    {4511,  0, 16, 1,   B, 0,    "Create View or Function failed because no column name was specified for column %1."},
    {4901,  0, 16, 1,   B, 0,    "ALTER TABLE only allows columns to be added that can contain nulls, or have a DEFAULT definition specified, or the column being added is an identity or timestamp column, or alternatively if none of the previous conditions are satisfied the table must be empty to allow addition of this column. Column '%1' cannot be added to non-empty table '%2' because it does not satisfy these conditions."},
    {4902,  0, 16, 1,   C, 0,    kCannotFind},
    {4922,  0, 16, 9,   B, 0,    "ALTER TABLE %1 %2 failed because one or more objects access this column."},
    {4923,  0, 16, 1,   B, 0,    "ALTER TABLE DROP COLUMN failed because '%1' is the only data column in table '%2'. A table must have at least one data column."},
    {4924,  0, 16, 1,   B, 0,    "ALTER TABLE %1 failed because column '%2' does not exist in table '%3'."},
    {5074,  0, 16, 1,   B, 0,    "The object '%1' is dependent on column '%2'."},
    {5105,  0, 16, 2,   B, 1802, "A file activation error occurred. The physical file name '%1' may be incorrect. Diagnose and correct additional errors, and retry the operation."},
    {5120,  0, 16, 1,   B, 0,    "Unable to open the physical file \"%1\". Operating system error 2: \"2(The system cannot find the file specified.)\"."},
    {5120,  1, 16, 101, B, 0,    "Sunucunun ana veri dosyası açılamadı: %1 (%2)"},
    {5172,  0, 16, 1,   B, 0,    "The header for file '%1' is not a valid database file header. The PageAudit property is incorrect."},
    {5123,  0, 16, 1,   B, 0,    "Sunucu klasörü oluşturulamadı: %1"},
    {5133,  0, 16, 1,   B, 1802, "Directory lookup for the file \"%1\" failed with the operating system error 3(The system cannot find the path specified.)."},
    {5170,  0, 16, 1,   B, 1802, "Cannot create file '%1' because it already exists. Change the file path or the file name, and retry the operation."},
    {8102,  0, 16, 1,   S, 0,    "Cannot update identity column '%1'."},
    {8110,  0, 16, 1,   B, 1750, "Cannot add multiple PRIMARY KEY constraints to table '%1'."},
    {8111,  0, 16, 1,   B, 1750, "Cannot define PRIMARY KEY constraint on nullable column in table '%1'."},
    {2501,  0, 16, 45,  S, 0,    "Cannot find a table or object with the name \"%1\". Check the system catalog."},
    {7997,  0, 16, 1,   S, 0,    "'%1' does not contain an identity column."},
    {281,   0, 16, 1,   S, 0,    "%1 is not a valid style number when converting from %2 to a character string."},
    {506,   0, 16, 1,   S, 0,    "The invalid escape character \"%1\" was specified in a %2 predicate."},
    {3998,  0, 16, 1,   S, 0,    "Uncommittable transaction is detected at the end of the batch. The transaction is rolled back."},
    {3930,  0, 16, 1,   S, 0,    "The current transaction cannot be committed and cannot support operations that write to the log file. Roll back the transaction."},
    {3931,  0, 16, 1,   S, 0,    "The current transaction cannot be committed and cannot be rolled back to a savepoint. Roll back the entire transaction."},
    {10704, 0, 15, 1,   B, 0,    "To rethrow an error, a THROW statement must be used inside a CATCH block. Insert the THROW statement inside a CATCH block, or add error parameters to the THROW statement."},
    {35100, 0, 16, 10,  B, 0,    "Error number %1 in the THROW statement is outside the valid range. Specify an error number in the valid range of 50000 to 2147483647."},
    {3623,  0, 16, 1,   S, 0,    "An invalid floating point operation occurred."},
    {8115,  0, 16, 1,   B, 0,    "Arithmetic overflow error converting expression to data type %1."},
    {8115,  1, 16, 2,   S, 0,    "Arithmetic overflow error converting expression to data type %1."},
    {8115,  2, 16, 1,   S, 0,    "Arithmetic overflow error converting IDENTITY to data type %1."},
    {8115,  3, 16, 2,   S, 0,    "Arithmetic overflow error converting %1 to data type %2."},
    {8114,  0, 16, 5,   S, 0,    "Error converting data type %1 to %2."},
    {8117,  0, 16, 1,   B, 0,    "Operand data type %1 is invalid for %2 operator."},
    {8120,  0, 16, 1,   C, 0,    "Column '%1' is invalid in the select list because it is not contained in either an aggregate function or the GROUP BY clause."},
    {8121,  0, 16, 1,   C, 0,    "Column '%1' is invalid in the HAVING clause because it is not contained in either an aggregate function or the GROUP BY clause."},
    {8127,  0, 16, 1,   C, 0,    "Column \"%1\" is invalid in the ORDER BY clause because it is not contained in either an aggregate function or the GROUP BY clause."},
    {8155,  0, 16, 2,   C, 0,    "No column name was specified for column %1 of '%2'."},
    {8156,  0, 16, 1,   C, 0,    "The column '%1' was specified multiple times for '%2'."},
    {529,   0, 16, 2,   S, 0,    "Explicit conversion from data type %1 to %2 is not allowed."},
    {8134,  0, 16, 1,   S, 0,    "Divide by zero error encountered."},
    {8169,  0, 16, 2,   S, 0,    "Conversion failed when converting from a character string to uniqueidentifier."},
    {8152,  0, 16, 14,  S, 3621, "String or binary data would be truncated."},
    {214,   0, 16, 1,   S, 0,    "Procedure expects parameter '%1' of type '%2'."},
    {289,   0, 16, 1,   S, 0,    "Cannot construct data type %1, some of the arguments have values which are not valid."},
    {9828,  0, 16, 1,   S, 0,    "The second and third arguments of the TRANSLATE built-in function must contain an equal number of characters."},
    {9829,  0, 16, 1,   S, 0,    "STRING_AGG aggregation result exceeded the limit of 8000 bytes. Use LOB types to avoid result truncation."},
    {8116,  0, 16, 1,   C, 0,    "Argument data type %1 is invalid for argument %2 of %3 function."},
    {10760, 0, 16, 1,   C, 0,    "Scale argument is not valid. Valid expressions for data type %1 scale argument are integer constants and integer constant expressions."},
    {10709, 0, 16, 1,   C, 0,    "The number of columns for each row in a table value constructor must be the same."},
    {4194,  0, 16, 1,   C, 0,    "RANGE is only supported with UNBOUNDED and CURRENT ROW window frame delimiters."},
    {10752, 0, 15, 1,   C, 0,    "The function '%1' may not have a window frame."},
    {1062,  0, 15, 1,   C, 0,    "The TOP N WITH TIES clause is not allowed without a corresponding ORDER BY clause."},
    {10741, 0, 15, 2,   C, 0,    "A TOP can not be used in the same query or sub-query as a OFFSET."},
    {10742, 0, 16, 1,   S, 0,    "The offset specified in a OFFSET clause may not be negative."},
    {10744, 0, 16, 1,   S, 0,    "The number of rows provided for a FETCH clause must be greater then zero."},
    {239,   0, 16, 1,   B, 0,    "Duplicate common table expression name '%1' was specified."},
    {240,   0, 16, 2,   B, 0,    "Types don't match between the anchor and the recursive part in column \"%1\" of recursive query \"%2\"."},
    {246,   0, 16, 1,   B, 0,    "No anchor member was found in the recursive query of common table expression '%1'."},
    {252,   0, 16, 1,   B, 0,    "Recursive common table expression '%1' does not contain a top-level UNION ALL operator."},
    {253,   0, 16, 1,   B, 0,    "Recursive member of a common table expression '%1' has multiple recursive references."},
    {310,   0, 15, 1,   C, 0,    "The value %1 specified for the MAXRECURSION option exceeds the allowed maximum of 32767."},
    {460,   0, 16, 1,   B, 0,    "DISTINCT operator is not allowed in the recursive part of a recursive common table expression '%1'."},
    {461,   0, 16, 1,   B, 0,    "TOP operator is not allowed in the recursive part of a recursive common table expression '%1'."},
    {462,   0, 16, 1,   B, 0,    "Outer join is not allowed in the recursive part of a recursive common table expression '%1'."},
    {465,   0, 16, 1,   B, 0,    "Recursive references are not allowed in subqueries."},
    {467,   0, 16, 1,   B, 0,    "GROUP BY, HAVING, or aggregate functions are not allowed in the recursive part of a recursive common table expression '%1'."},
    {4108,  0, 15, 1,   B, 0,    "Windowed functions can only appear in the SELECT or ORDER BY clauses."},
    {4109,  0, 15, 1,   B, 0,    "Windowed functions cannot be used in the context of another windowed function or aggregate."},
    {4112,  0, 15, 1,   B, 0,    "The function '%1' must have an OVER clause with ORDER BY."},
    {5308,  0, 16, 1,   B, 0,    "Windowed functions, aggregates and NEXT VALUE FOR functions do not support integer indices as ORDER BY clause expressions."},
    {5309,  0, 16, 1,   B, 0,    "Windowed functions, aggregates and NEXT VALUE FOR functions do not support constants as ORDER BY clause expressions."},
    {10759, 0, 15, 1,   B, 0,    "Use of DISTINCT is not allowed with the OVER clause."},
    {530,   0, 16, 1,   S, 0,    "The statement terminated. The maximum recursion %1 has been exhausted before statement completion."},
    {8158,  0, 16, 1,   B, 0,    "'%1' has more columns than were specified in the column list."},
    {8159,  0, 16, 1,   B, 0,    "'%1' has fewer columns than were specified in the column list."},
    {8178,  0, 16, 1,   B, 0,    "The parameterized query expects the parameter '@P%1', which was not supplied."},
    {10738, 0, 15, 1,   C, 0,    "The number of row value expressions in the INSERT statement exceeds the maximum allowed number of 1000 row values."},
    // constraints, indexes, procedures
    {134,   0, 15, 1,   C, 0,    "The variable name '%1' has already been declared. Variable names must be unique within a query batch or stored procedure."},
    {141,   0, 15, 1,   C, 0,    "A SELECT statement that assigns a value to a variable must not be combined with data-retrieval operations."},
    {201,   0, 16, 4,   S, 0,    "Procedure or function '%1' expects parameter '%2', which was not supplied."},
    {547,   0, 16, 0,   S, 3621, "%1"},
    {547,   1, 16, 0,   B, 0,    "%1"},
    {1088,  0, 16, 12,  B, 0,    "Cannot find the object \"%1\" because it does not exist or you do not have permissions."},
    {1753,  0, 16, 0,   B, 1750, "Column '%1' is not the same length or scale as referencing column '%2' in foreign key '%3'. Columns participating in a foreign key relationship must be defined with the same length and scale."},
    {1776,  0, 16, 0,   B, 1750, "There are no primary or candidate keys in the referenced table '%1' that match the referencing column list in the foreign key '%2'."},
    {1778,  0, 16, 0,   B, 1750, "Column '%1' is not the same data type as referencing column '%2' in foreign key '%3'."},
    {10735, 0, 15, 1,   B, 0,    "Incorrect WHERE clause for filtered index '%1' on table '%2'."},
    {1759,  0, 16, 0,   B, 0, "Computed column '%1' in table '%2' is not allowed to be used in another computed-column definition."},
    {8183,  0, 16, 0,   B, 0, "Only UNIQUE or PRIMARY KEY constraints can be created on computed columns, while CHECK, FOREIGN KEY, and NOT NULL constraints require that computed columns also be persisted."},
    {271,   0, 16, 1,   B, 0,    "The column \"%1\" cannot be modified because it is either a computed column or is the result of a UNION operator."},
    {1761,  0, 16, 0,   B, 1750, "Cannot create the foreign key \"%1\" with the SET NULL referential action, because one or more referencing columns are not nullable."},
    {1762,  0, 16, 0,   B, 1750, "Cannot create the foreign key \"%1\" with the SET DEFAULT referential action, because one or more referencing not-nullable columns lack a default constraint."},
    {1785,  0, 16, 0,   B, 1750, "Introducing FOREIGN KEY constraint '%1' on table '%2' may cause cycles or multiple cascade paths. Specify ON DELETE NO ACTION or ON UPDATE NO ACTION, or modify other FOREIGN KEY constraints."},
    {4406,  0, 16, 1,   B, 0,    "Update or insert of view or function '%1' failed because it contains a derived or constant field."},
    {1913,  0, 16, 1,   B, 0,    "The operation failed because an index or statistics with name '%1' already exists on table '%2'."},
    {1767,  0, 16, 0,   B, 1750, "Foreign key '%1' references invalid table '%2'."},
    {2601,  0, 14, 1,   S, 3621, "Cannot insert duplicate key row in object '%1' with unique index '%2'. The duplicate key value is (%3)."},
    {2601,  1, 14, 1,   S, 3621, "Cannot insert duplicate key row in object '%1' with unique index '%2'."},
    {2627,  2, 14, 2,   S, 3621, "Violation of UNIQUE KEY constraint '%1'. Cannot insert duplicate key in object '%2'. The duplicate key value is (%3)."},
    {2627,  3, 14, 2,   S, 3621, "Violation of UNIQUE KEY constraint '%1'. Cannot insert duplicate key in object '%2'."},
    {1781,  0, 16, 0,   B, 1750, "Column already has a DEFAULT bound to it."},
    {3725,  0, 16, 0,   B, 3727, "The constraint '%1' is being referenced by table '%2', foreign key constraint '%3'."},
    {4917,  0, 16, 0,   B, 0,    "Constraint '%1' does not exist."},
    {8106,  0, 16, 1,   S, 0,    "Table '%1' does not have the identity property. Cannot perform SET operation."},
    {8197,  0, 16, 4,   B, 0,    "The object '%1' does not exist or is invalid for this operation."},
    {2812,  0, 16, 62,  B, 0,    "Could not find stored procedure '%1'."},
    {3701,  4, 11, 7,   S, 0,    "Cannot drop the index '%1', because it does not exist or you do not have permission."},
    {3701,  3, 11, 5,   S, 0,    "Cannot drop the %1 '%2', because it does not exist or you do not have permission."},
    {3726,  0, 16, 1,   B, 0,    "Could not drop object '%1' because it is referenced by a FOREIGN KEY constraint."},
    {8101,  0, 16, 1,   S, 0,    "An explicit value for the identity column in table '%1' can only be specified when a column list is used and IDENTITY_INSERT is ON."},
    {545,   0, 16, 1,   S, 0,    "Explicit value must be specified for identity column in table '%1' either when IDENTITY_INSERT is set to ON or when a replication user is inserting into a NOT FOR REPLICATION identity column."},
    {8107,  0, 16, 1,   S, 0,    "IDENTITY_INSERT is already ON for table '%1'. Cannot perform SET operation for table '%2'."},
    {15248, 0, 11, 1,   S, 0,    "Either the parameter @objname is ambiguous or the claimed @objtype (%1) is wrong."},
    {15335, 0, 11, 1,   S, 0,    "Error: The new name '%1' is already in use as a %2 name and would cause a duplicate that is not permitted."},
    {4121,  0, 16, 1,   B, 0,    "Cannot find either column \"%1\" or the user-defined function or aggregate \"%2\", or the name is ambiguous."},
    {313,   0, 16, 2,   B, 0,    "An insufficient number of arguments were supplied for the procedure or function %1."},
    {8144,  0, 16, 2,   S, 0,    "Procedure or function %1 has too many arguments specified."},
    {8145,  0, 16, 2,   S, 0,    "%1 is not a parameter for procedure %2."},
    {8162,  0, 16, 2,   S, 0,    "The formal parameter \"%1\" was not declared as an OUTPUT parameter, but the actual parameter passed in requested output."},
    {924,   0, 14, 1,   B, 0,    "Database '%1' is already open and can only have one user at a time."},
    {3013,  0, 16, 1,   S, 0,    "%1 is terminating abnormally."},
    {3014,  0, 10, 1,   S, 0,    "%1 successfully processed %2 pages in %3 seconds (%4 MB/sec)."},
    {3021,  0, 16, 1,   S, 0,    "Cannot perform a backup or restore operation within a transaction."},
    {3101,  0, 16, 1,   S, 0,    "Exclusive access could not be obtained because the database is in use."},
    {3142,  0, 16, 1,   S, 0,    "File \"%1\" cannot be restored over the existing \"%2\". Reissue the RESTORE statement using WITH REPLACE to overwrite pre-existing files, or WITH MOVE to identify an alternate file location."},
    {3154,  0, 16, 4,   S, 0,    "The backup set holds a backup of a database other than the existing '%1' database."},
    {3159,  0, 16, 1,   S, 0,    "The tail of the log for the database \"%1\" has not been backed up. Use BACKUP LOG WITH NORECOVERY to backup the log if it contains work you do not want to lose. Use the WITH REPLACE or the WITH STOPAT clause of the RESTORE statement to just overwrite the contents of the log."},
    {3189,  0, 16, 1,   S, 0,    "Damage to the backup set was detected."},
    {3201,  0, 16, 2,   S, 0,    "Cannot open backup device '%1'. Operating system error %2."},
    {3211,  0, 10, 1,   S, 0,    "%1 percent processed."},
    {3234,  0, 16, 2,   S, 0,    "Logical file '%1' is not part of database '%2'. Use RESTORE FILELISTONLY to list the logical file names."},
    {3241,  0, 16, 0,   S, 0,    "The media family on device '%1' is incorrectly formed. SQL Server cannot process this media family."},
    {3262,  0, 10, 1,   S, 0,    "The backup set on file %1 is valid."},
    {4035,  0, 10, 1,   S, 0,    "Processed %1 pages for database '%2', file '%3' on file %4."},
    {4038,  0, 16, 1,   S, 0,    "Cannot find file ID %1 on device '%2'."},
    {5061,  0, 16, 1,   S, 5069, "ALTER DATABASE failed because a lock could not be placed on database '%1'. Try again later."},
    {50000, 0, 16, 1,   B, 0,    "Gömülü motor bunu desteklemiyor: %1"},
    {50001, 0, 16, 1,   B, 0,    "Gömülü sunucunun veri dosyası hatası: %1"},
    {50002, 0, 16, 1,   B, 0,    "Gömülü sunucunun veritabanı dosyası bozuk: '%1' (%2)"},
};
// clang-format on

const Message& find(int number, int variant) {
    for (const Message& m : messages)
        if (m.number == number && m.variant == variant) return m;
    Q_ASSERT_X(false, "msg::error", "message missing from the table");
    return messages[0];
}

QString sqlStateFor(int number, int severity) {
    switch (number) {
    case 208: return QStringLiteral("42S02");
    case 207: return QStringLiteral("42S22");
    case 2714: return QStringLiteral("42S01");
    case 245: return QStringLiteral("22018");
    case 8152: return QStringLiteral("22001");
    case 911: return QStringLiteral("08004");
    case 2627:
    case 2601:
    case 515:
    case 547:
    case 544:
    case 1505: return QStringLiteral("23000");
    case 18456: return QStringLiteral("28000");
    default: return severity <= 10 ? QStringLiteral("01000") : QStringLiteral("42000");
    }
}

QString format(const char* pattern, const QStringList& args) {
    const QString f = QString::fromUtf8(pattern);
    QString out;
    out.reserve(f.size() + 32);
    for (qsizetype k = 0; k < f.size(); ++k) {
        if (f[k] == u'%' && k + 1 < f.size() && f[k + 1].isDigit()) {
            const int n = f[k + 1].digitValue();
            if (n >= 1 && n <= args.size()) {
                out += args.at(n - 1);
                ++k;
                continue;
            }
        }
        out += f[k];
    }
    return out;
}

ServerMessage fromTable(const Message& m, const QStringList& args) {
    return make(m.number, m.severity, m.state, format(m.format, args));
}

}  // namespace

ServerMessage make(int number, int severity, int state, const QString& text) {
    ServerMessage m;
    m.number = number;
    m.severity = severity;
    m.state = state;
    m.text = text;
    m.sqlState = sqlStateFor(number, severity);
    return m;
}

SqlError error(int number, const QStringList& args, int variant) {
    const Message& m = find(number, variant);
    SqlError e({fromTable(m, args)}, m.scope);
    // 1802 follows 5170 in state 4, 5133 and 5105 in state 1.
    if (m.companion) e.messages.append(fromTable(find(m.companion, m.number == 5133 || m.number == 5105 ? 1 : 0), {}));
    return e;
}

ServerMessage terminated() { return fromTable(find(3621, 0), {}); }

SqlError syntaxNear(const QString& token, bool keyword) { return error(keyword ? 156 : 102, {token}); }

SqlError invalidColumn(const QString& name, Abort scope) {
    SqlError e = error(207, {name});
    e.scope = scope;
    return e;
}

SqlError objectExists(const QString& name, bool constraint) { return error(2714, {name}, constraint ? 1 : 0); }

SqlError cannotFindObject(const QString& name, bool compile) { return error(compile ? 4902 : 4701, {name}); }

SqlError duplicateKey(const QString& constraint, const QString& object, const QString& value) {
    return value.isNull() ? error(2627, {constraint, object}, 1) : error(2627, {constraint, object, value});
}

SqlError nullNotAllowed(const QString& column, const QString& table, bool update) {
    return error(515, {column, table, update ? QStringLiteral("UPDATE") : QStringLiteral("INSERT")});
}

SqlError conversion(const QString& fromType, const QString& value, const QString& toType) {
    return error(245, {fromType, value, toType});
}

SqlError notImplemented(const QString& what) { return error(50000, {what}); }

SqlError storageFailure(const QString& detail, StorageFault fault) {
    SqlError e = fault == StorageFault::Busy ? error(1222) : error(50001, {detail});
    e.fault = fault;
    return e;
}

}  // namespace msg
}  // namespace embedded
