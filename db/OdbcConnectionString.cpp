/*
 * Builds an ODBC connection string from an OLE DB style one and finds which ODBC driver to name in
 * it. odbcConnectionString parses the source into key/value pairs, then maps data source, initial
 * catalog and the login or integrated security onto Driver, Server, Database, UID/PWD or
 * Trusted_Connection. It ends with fixed charset and TDS version settings. Ordinary values are
 * quoted by valueOf; credentials go through credential, which under FreeTDS may send a value plain
 * or refuse it. odbcDriverName looks in the environment, then baglanti.ini, then falls back to
 * FreeTDS.
 */
#include "db/OdbcConnectionString.h"

#include "db/ConnectionString.h"
#include "db/LayerError.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace db {

namespace {

// ODBC's quoting: braces around the value, a closing brace inside doubled.
QString braced(const QString& value) {
    QString out = value;
    // Example: a}b becomes {a}}b}, since the brace is doubled before the outer braces are added.
    out.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + out + QLatin1Char('}');
}

// Plain when nothing in the value could be read as syntax; braced otherwise.
QString valueOf(const QString& value) {
    // A value with leading or trailing spaces is braced as well as one holding any of the four
    // syntax characters.
    const bool plain = !value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('{')) &&
                       !value.contains(QLatin1Char('}')) && !value.contains(QLatin1Char('=')) &&
                       value == value.trimmed();
    return plain ? value : braced(value);
}

// FreeTDS finds the end of a braced value past a doubled "}" but keeps both braces in the
// value, so a "}" reaches it only in a plain value (read up to the next ";"). A value with
// both cannot be written for it at all.
bool isFreeTds(const QString& driverName) {
    return driverName.compare(QStringLiteral("FreeTDS"), Qt::CaseInsensitive) == 0 ||
           driverName.contains(QStringLiteral("tdsodbc"), Qt::CaseInsensitive);
}

QString credential(const QString& value, bool freeTds, const QString& what) {
    // Credentials are braced in every case but one: under FreeTDS a value containing } goes plain,
    // e.g. pa}ss is sent as PWD=pa}ss.
    if (!freeTds || !value.contains(QLatin1Char('}'))) return braced(value);
    // A plain value would end at the next ; and a leading { would open a brace quote, so such a
    // value is refused with SQLSTATE 08001 and a message naming the setting to change.
    if (value.contains(QLatin1Char(';')) || value.startsWith(QLatin1Char('{')) || value != value.trimmed())
        throw layerError(QStringLiteral("FreeTDS sürücüsü '}' ile birlikte ';', baştaki '{' ya da baştaki/sondaki "
                                        "boşluk içeren bir %1 iletemez; %1 değiştirilmeli ya da başka bir ODBC "
                                        "sürücüsü seçilmeli (odbc_surucu).")
                             .arg(what),
                         QStringLiteral("08001"));
    return value;
}

}  // namespace

QString odbcConnectionString(const QString& oledb, const QString& driverName) {
    const auto pairs = parseConnectionString(oledb);
    QStringList parts;
    parts << QStringLiteral("Driver=") + valueOf(driverName);
    // Server is written in every case; Database is added only for a non-empty catalog.
    parts << QStringLiteral("Server=") + valueOf(pairs.value(QStringLiteral("data source")));
    const QString catalog = pairs.value(QStringLiteral("initial catalog"));
    if (!catalog.isEmpty()) parts << QStringLiteral("Database=") + valueOf(catalog);
    // SSPI is matched without regard to case; any other integrated security value falls through to
    // UID/PWD.
    if (pairs.value(QStringLiteral("integrated security")).compare(QStringLiteral("SSPI"), Qt::CaseInsensitive) == 0)
        parts << QStringLiteral("Trusted_Connection=Yes");
    else
        parts << QStringLiteral("UID=") + credential(pairs.value(QStringLiteral("user id")), isFreeTds(driverName),
                                                     QStringLiteral("kullanıcı adı"))
              << QStringLiteral("PWD=") + credential(pairs.value(QStringLiteral("password")), isFreeTds(driverName),
                                                     QStringLiteral("şifre"));
    parts << QStringLiteral("ClientCharset=UTF-8") << QStringLiteral("TDS_Version=auto");
    return parts.join(QLatin1Char(';'));
}

QString odbcDriverName(const QString& toolFolder) {
    // The environment variable takes precedence over the ini file; a blank or whitespace-only
    // value is ignored.
    const QString fromEnvironment = qEnvironmentVariable("KAVANDB_ODBC_SURUCU").trimmed();
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    QFile ini(QDir(toolFolder).filePath(QStringLiteral("baglanti.ini")));
    if (ini.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QStringList lines = QString::fromUtf8(ini.readAll()).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            // Lines without = or with another key are skipped; the first non-empty odbc_surucu
            // value wins, and an empty one lets the search go on.
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq < 0 || line.left(eq).trimmed().compare(QStringLiteral("odbc_surucu"), Qt::CaseInsensitive) != 0)
                continue;
            const QString name = line.mid(eq + 1).trimmed();
            if (!name.isEmpty()) return name;
        }
    }
    return QStringLiteral("FreeTDS");
}

}  // namespace db
