// sorgu: one T-SQL batch from the command line, its result sets printed as tab-separated
// text so that scripts and tests can read what a database holds.
#pragma once

#include <QString>
#include <QTextStream>

class Modul;

namespace cli {

// Runs batch on the target database (KavanDB) or, with master, on DBMaster. Each result set:
// a header line of column names, then one line per row, fields separated by tabs; NULL as
// "NULL", bit as 1/0, datetime "yyyy-mm-dd hh:mm:ss.mmm", image "0x" and upper-case hex;
// backslash, tab, CR and LF inside a value written \\, \t, \r, \n. Returns 0; on failure
// writes "HATA: " and the server's message to err and returns 1.
int sorgu(Modul& modul, bool master, const QString& batch, QTextStream& out, QTextStream& err);

// One value as sorgu prints it.
QString sorguDegeri(const QVariant& value);

}  // namespace cli
