// Turning the tool's OLE DB style connection strings into an ODBC driver's connection string,
// and the name of the ODBC driver to use (FreeTDS unless the deployment says otherwise).
#pragma once

#include <QString>

namespace db {

// oledb: a string as the settings page builds it (SQLOLEDB templates). driverName: the ODBC
// driver as registered in odbcinst.ini. "Integrated Security=SSPI" becomes
// Trusted_Connection=Yes; otherwise UID/PWD, braced with "}" doubled (for FreeTDS, which does
// not undouble, a value with "}" goes plain). Throws DbError with a Turkish message for a login
// or password the driver cannot be given.
QString odbcConnectionString(const QString& oledb, const QString& driverName);

// KAVANDB_ODBC_SURUCU from the environment, else an "odbc_surucu=" line of baglanti.ini in
// the tool's folder, else "FreeTDS".
QString odbcDriverName(const QString& toolFolder);

}  // namespace db
