// The engine's SQL corpus files (tests/embedded/corpus), read into records; the in-process
// runner and the runner over the TDS front share this reader. Format (sqllogictest style, one
// record per blank-line-separated block):
//   statement ok | statement error <n> [<n>...] | statement error <message text>
//   query            then the SQL, then "----", then the expected rows (tab-separated)
//   connect <db>     | connect error <n> <db>   (a new session; empty db = master)
// Lines starting with # are comments.
#pragma once

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

namespace corpus {

struct Record {
    QString kind;      // "statement", "query", "connect"
    QString argument;  // rest of the first line
    QString sql;
    QStringList expected;
    int line = 0;
};

inline QList<Record> readCorpus(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QList<Record> records;
    for (int i = 0; i < lines.size();) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            ++i;
            continue;
        }
        Record r;
        r.line = i + 1;
        r.kind = line.section(u' ', 0, 0);
        r.argument = line.section(u' ', 1);
        ++i;
        if (r.kind == u"connect") {
            records.append(r);
            continue;
        }
        QStringList sql;
        while (i < lines.size() && !lines.at(i).trimmed().isEmpty() && lines.at(i).trimmed() != u"----")
            sql.append(lines.at(i++));
        r.sql = sql.join(u'\n');
        if (i < lines.size() && lines.at(i).trimmed() == u"----") {
            ++i;
            while (i < lines.size() && !lines.at(i).isEmpty()) r.expected.append(lines.at(i++));
        }
        records.append(r);
    }
    return records;
}

}  // namespace corpus
