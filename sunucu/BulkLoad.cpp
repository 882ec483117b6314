#include "sunucu/BulkLoad.h"

#include "sunucu/Parameters.h"

namespace sunucu {

namespace {

struct Token {
    enum Kind { Word, Quoted, Symbol, Number, End } kind = End;
    QString text;
};

// Just enough of T-SQL's lexical rules for INSERT BULK: words, [bracketed] and "quoted"
// names, numbers, symbols; comments and blanks between them.
QList<Token> scan(const QString& s) {
    QList<Token> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n') ++i;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'[' || c == u'"') {
            const QChar close = c == u'[' ? u']' : u'"';
            QString name;
            ++i;
            for (;;) {
                if (i >= n) return out << Token{Token::End, QString()};  // unclosed: no statement
                if (s[i] == close) {
                    if (i + 1 < n && s[i + 1] == close) {
                        name += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += s[i++];
            }
            out << Token{Token::Quoted, name};
        } else if (c.isLetter() || c == u'_' || c == u'@' || c == u'#') {
            const qsizetype start = i;
            while (i < n && (s[i].isLetterOrNumber() || s[i] == u'_' || s[i] == u'@' || s[i] == u'#' || s[i] == u'$'))
                ++i;
            out << Token{Token::Word, s.mid(start, i - start)};
        } else if (c.isDigit()) {
            const qsizetype start = i;
            while (i < n && s[i].isDigit()) ++i;
            out << Token{Token::Number, s.mid(start, i - start)};
        } else {
            out << Token{Token::Symbol, QString(c)};
            ++i;
        }
    }
    return out;
}

bool isWord(const Token& t, const char* word) {
    return t.kind == Token::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isSymbol(const Token& t, char symbol) { return t.kind == Token::Symbol && t.text == QLatin1Char(symbol); }

QString bracketed(const QString& name) { return u'[' + QString(name).replace(u']', QStringLiteral("]]")) + u']'; }

}  // namespace

std::optional<InsertBulk> parseInsertBulk(const QString& text) {
    QList<Token> t = scan(text);
    if (t.size() < 2 || !isWord(t[0], "INSERT") || !isWord(t[1], "BULK")) return std::nullopt;
    InsertBulk result;
    qsizetype k = 2;
    const auto at = [&](qsizetype i) -> const Token& {
        static const Token end;
        return i < t.size() ? t[i] : end;
    };
    const auto fail = [&]() {
        result.syntaxNear = at(k).kind == Token::End ? QStringLiteral(")") : at(k).text;
        return result;
    };
    // After an item of a parenthesised list: true when a comma (taken) says another follows,
    // false at the closing parenthesis (taken), nullopt when neither is there.
    const auto another = [&]() -> std::optional<bool> {
        if (isSymbol(at(k), ',') || isSymbol(at(k), ')')) return isSymbol(at(k++), ',');
        return std::nullopt;
    };
    const auto name = [&]() -> std::optional<QString> {
        if (at(k).kind != Token::Word && at(k).kind != Token::Quoted) return std::nullopt;
        return at(k++).text;
    };
    // The table: up to three parts; "db..T" leaves the schema out.
    for (;;) {
        if (isSymbol(at(k), '.')) {
            result.target.table.append(QString());
            ++k;
            continue;
        }
        const std::optional<QString> part = name();
        if (!part) return fail();
        result.target.table.append(*part);
        if (!isSymbol(at(k), '.')) break;
        ++k;
    }
    if (result.target.table.size() > 3) return fail();
    if (!isSymbol(at(k), '(')) return fail();
    ++k;
    // Each column: its name, then a type the rows' metadata states again.
    for (;;) {
        const std::optional<QString> column = name();
        if (!column) return fail();
        result.target.columns.append(*column);
        int depth = 0;
        while (at(k).kind != Token::End && (depth > 0 || (!isSymbol(at(k), ',') && !isSymbol(at(k), ')')))) {
            if (isSymbol(at(k), '(')) ++depth;
            if (isSymbol(at(k), ')')) --depth;
            ++k;
        }
        const std::optional<bool> more = another();
        if (!more) return fail();
        if (!*more) break;
    }
    if (isWord(at(k), "WITH")) {
        ++k;
        if (!isSymbol(at(k), '(')) return fail();
        ++k;
        for (;;) {
            const Token& option = at(k);
            if (isWord(option, "CHECK_CONSTRAINTS"))
                result.target.checkConstraints = true;
            else if (isWord(option, "KEEP_NULLS"))
                result.target.keepNulls = true;
            else if (isWord(option, "KEEP_IDENTITY"))
                result.target.keepIdentity = true;
            else if (isWord(option, "FIRE_TRIGGERS"))
                result.target.fireTriggers = true;
            else if (isWord(option, "ROWS_PER_BATCH") || isWord(option, "KILOBYTES_PER_BATCH")) {
                ++k;
                if (!isSymbol(at(k), '=') || at(k + 1).kind != Token::Number) return fail();
                ++k;
            } else if (isWord(option, "ORDER")) {
                ++k;
                if (!isSymbol(at(k), '(')) return fail();
                while (at(k).kind != Token::End && !isSymbol(at(k), ')')) ++k;
                if (!isSymbol(at(k), ')')) return fail();
            } else if (!isWord(option, "TABLOCK")) {
                return fail();
            }
            ++k;
            const std::optional<bool> more = another();
            if (!more) return fail();
            if (!*more) break;
        }
    }
    while (isSymbol(at(k), ';')) ++k;
    if (at(k).kind != Token::End) return fail();
    return result;
}

QString quotedTable(const BulkTarget& target) {
    QStringList parts;
    for (const QString& p : target.table) parts.append(p.isEmpty() ? QString() : bracketed(p));
    return parts.join(u'.');
}

BulkInsert bulkRowInsert(const BulkTarget& target, const QList<tds::BulkColumn>& columns, const QList<bool>& kept,
                         const QVector<QVariant>& row) {
    BulkInsert insert;
    QStringList names, values;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (!kept.at(c)) continue;
        // Left out, the column takes its default as DEFAULT would give it (or NULL, or 515).
        if (row.at(c).isNull() && !target.keepNulls) continue;
        names.append(bracketed(columns.at(c).name));
        const QString variable = QStringLiteral("@kv_toplu%1").arg(c);
        values.append(variable);
        insert.variables.append({variable, typeDeclaration(columns.at(c).type), row.at(c)});
    }
    insert.text = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quotedTable(target))
                                  : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(quotedTable(target), names.join(QStringLiteral(", ")),
                                             values.join(QStringLiteral(", ")));
    return insert;
}

}  // namespace sunucu
