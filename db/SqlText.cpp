// SQL text scans: a single pass over the characters that knows which parts are literal.
#include "db/SqlText.h"

#include <QList>

namespace db {

namespace {

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#') ||
           c == QLatin1Char('$');
}

// When text[i] opens a literal, bracket, quoted name or comment, returns the index just past
// its end; otherwise returns i.
qsizetype skipOpaque(const QString& text, qsizetype i) {
    const QChar c = text[i];
    auto closeDoubled = [&](QChar close) {
        qsizetype j = i + 1;
        while (j < text.size()) {
            if (text[j] == close) {
                if (j + 1 < text.size() && text[j + 1] == close) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return text.size();
    };
    if (c == QLatin1Char('\'')) return closeDoubled(QLatin1Char('\''));
    if (c == QLatin1Char('"')) return closeDoubled(QLatin1Char('"'));
    if (c == QLatin1Char('[')) return closeDoubled(QLatin1Char(']'));
    if (c == QLatin1Char('-') && i + 1 < text.size() && text[i + 1] == QLatin1Char('-')) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), i);
        return end < 0 ? text.size() : end + 1;
    }
    if (c == QLatin1Char('/') && i + 1 < text.size() && text[i + 1] == QLatin1Char('*')) {
        const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
        return end < 0 ? text.size() : end + 2;
    }
    return i;
}

struct Token {
    QString text;
    bool word = false;    // a bare word (keyword or name)
    bool quoted = false;  // a [bracketed] or "quoted" name
};

// Words, quoted names and single punctuation characters; literals and comments dropped.
QList<Token> tokens(const QString& sql) {
    QList<Token> out;
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        const qsizetype past = skipOpaque(sql, i);
        if (past != i) {
            if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
                QString name = sql.mid(i + 1, past - i - 2);
                name.replace(QString(2, c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"')),
                             QString(1, c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"')));
                out.append({name, false, true});
            } else if (c == QLatin1Char('\'')) {
                out.append({QStringLiteral("'"), false, false});
            }
            i = past;
        } else if (isNameChar(c)) {
            qsizetype j = i;
            while (j < sql.size() && isNameChar(sql[j])) ++j;
            out.append({sql.mid(i, j - i), true, false});
            i = j;
        } else {
            if (!c.isSpace()) out.append({QString(c), false, false});
            ++i;
        }
    }
    return out;
}

bool isKeyword(const Token& t, const char* keyword) {
    return t.word && t.text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

}  // namespace

PositionalSql toPositional(const QString& sql) {
    PositionalSql out;
    out.text.reserve(sql.size());
    qsizetype i = 0;
    while (i < sql.size()) {
        const qsizetype past = skipOpaque(sql, i);
        if (past != i) {
            out.text += QStringView(sql).mid(i, past - i);
            i = past;
            continue;
        }
        const QChar c = sql[i];
        const bool startsName = c == QLatin1Char(':') && i + 1 < sql.size() && isNameChar(sql[i + 1]) &&
                                (i == 0 || !isNameChar(sql[i - 1]));
        if (!startsName) {
            out.text += c;
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < sql.size() && isNameChar(sql[j])) ++j;
        out.names.append(sql.mid(i + 1, j - i - 1));
        out.text += QLatin1Char('?');
        i = j;
    }
    return out;
}

QString baseTableOf(const QString& sql) {
    const QList<Token> t = tokens(sql);
    QString table;
    int froms = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (isKeyword(t[i], "JOIN")) return {};
        if (!isKeyword(t[i], "FROM")) continue;
        if (++froms > 1) return {};  // a subquery or a second statement: no single table
        qsizetype j = i + 1;
        QString name;
        while (j < t.size() && (t[j].word || t[j].quoted)) {
            name = t[j].text;  // the last part of db.schema.table
            if (j + 1 < t.size() && t[j + 1].text == QLatin1String(".")) {
                j += 2;
                continue;
            }
            ++j;
            break;
        }
        if (name.isEmpty()) return {};
        // "FROM A, B" reads two tables.
        if (j < t.size() && t[j].text == QLatin1String(",")) return {};
        if (j + 1 < t.size() && (t[j].word || t[j].quoted) && t[j + 1].text == QLatin1String(",")) return {};
        table = name;
    }
    return table;
}

QString bracketed(const QString& name) {
    QString inner = name;
    inner.replace(QLatin1Char(']'), QStringLiteral("]]"));
    return QLatin1Char('[') + inner + QLatin1Char(']');
}

}  // namespace db
