// Connection string reader: a small hand-written scanner, since quoted values may hold the
// separators themselves.
#include "db/ConnectionString.h"

namespace db {

namespace {

QString asciiLower(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
    return out;
}

// Reads a quoted value starting at text[i] (the quote); i ends after the closing quote.
QString readQuoted(const QString& text, qsizetype& i) {
    const QChar quote = text[i++];
    QString value;
    while (i < text.size()) {
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                value += quote;
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        value += text[i++];
    }
    return value;
}

}  // namespace

QMap<QString, QString> parseConnectionString(const QString& text) {
    QMap<QString, QString> pairs;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
        if (eq < 0 || (semi >= 0 && semi < eq)) {  // a piece without "=": skip it
            if (semi < 0) break;
            i = semi + 1;
            continue;
        }
        const QString key = asciiLower(text.mid(i, eq - i).trimmed());
        i = eq + 1;
        while (i < text.size() && text[i] == QLatin1Char(' ')) ++i;
        QString value;
        if (i < text.size() && (text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\''))) {
            value = readQuoted(text, i);
            const qsizetype next = text.indexOf(QLatin1Char(';'), i);
            i = next < 0 ? text.size() : next + 1;
        } else {
            const qsizetype next = text.indexOf(QLatin1Char(';'), i);
            const qsizetype end = next < 0 ? text.size() : next;
            value = text.mid(i, end - i).trimmed();
            i = end + 1;
        }
        if (!key.isEmpty()) pairs.insert(key, value);
    }
    return pairs;
}

}  // namespace db
