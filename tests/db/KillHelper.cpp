// Loader for the kill-safety test: inserts rows one by one through the database layer and
// prints each key once its INSERT has returned, i.e. once the row counts as stored.
#include "db/Command.h"
#include "db/Connection.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    db::Connection conn(QString::fromLocal8Bit(argv[1]));
    conn.setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=%1;Data Source=(gömülü)")
                                 .arg(QString::fromLocal8Bit(argv[2])));
    db::Command insert(conn);
    insert.setText(QStringLiteral("INSERT INTO Y (KODU, ADI) VALUES (?, ?)"));
    try {
        for (int i = 1; i < 10000000; ++i) {
            const QString key = QStringLiteral("K%1").arg(i, 7, 10, QLatin1Char('0'));
            insert.execute({key, QStringLiteral("satır %1").arg(i)});
            std::fputs(key.toLatin1().append('\n').constData(), stdout);
            std::fflush(stdout);
        }
    } catch (const db::DbError& e) {
        std::fputs(e.what(), stderr);
        return 1;
    }
    return 0;
}
