// Hand-written scanner; one pass, no regular expressions. Positions are kept for nothing but
// error messages, which name the token text as SQL Server does.
#include "embedded/Tokenizer.h"

#include "embedded/Collation.h"
#include "embedded/Errors.h"

namespace embedded {
namespace {

bool isIdentStart(QChar c) { return c.isLetter() || c == u'_' || c == u'#' || c == u'@'; }
bool isIdentPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'@' || c == u'$'; }

class Scanner {
public:
    explicit Scanner(const QString& s) : s_(s) {}

    QList<Token> run() {
        QList<Token> out;
        while (true) {
            skipSpaceAndComments();
            if (i_ >= s_.size()) break;
            out.append(next());
        }
        out.append(Token{TokenKind::End, QString(), int(s_.size())});
        return out;
    }

private:
    QChar at(qsizetype k) const { return k < s_.size() ? s_.at(k) : QChar(); }

    void skipSpaceAndComments() {
        while (i_ < s_.size()) {
            const QChar c = s_.at(i_);
            if (c.isSpace() || c.unicode() < 32) {
                ++i_;
                continue;
            }
            if (c == u'-' && at(i_ + 1) == u'-') {
                while (i_ < s_.size() && s_.at(i_) != u'\n' && s_.at(i_) != u'\r') ++i_;
                continue;
            }
            if (c == u'/' && at(i_ + 1) == u'*') {
                int depth = 0;
                while (i_ < s_.size()) {
                    if (s_.at(i_) == u'/' && at(i_ + 1) == u'*') {
                        ++depth;
                        i_ += 2;
                    } else if (s_.at(i_) == u'*' && at(i_ + 1) == u'/') {
                        i_ += 2;
                        if (--depth == 0) break;
                    } else
                        ++i_;
                }
                // Comments nest; one left open swallows the rest of the batch, which the
                // server refuses rather than running what came before it.
                if (depth > 0) throw msg::error(113);
                continue;
            }
            break;
        }
    }

    Token next() {
        const int start = int(i_);
        const QChar c = s_.at(i_);
        if ((c == u'N' || c == u'n') && at(i_ + 1) == u'\'') {
            ++i_;
            return Token{TokenKind::NString, quoted(u'\''), start};
        }
        if (c == u'\'') return Token{TokenKind::String, quoted(u'\''), start};
        if (c == u'[') return Token{TokenKind::QuotedIdentifier, quoted(u']'), start};
        if (c == u'"') return Token{TokenKind::QuotedIdentifier, quoted(u'"'), start};
        if (c == u'@' && (at(i_ + 1) == u'@' || isIdentPart(at(i_ + 1)))) {
            i_ += at(i_ + 1) == u'@' ? 2 : 1;
            while (i_ < s_.size() && isIdentPart(s_.at(i_))) ++i_;
            return Token{TokenKind::Variable, s_.mid(start, i_ - start), start};
        }
        if (isIdentStart(c)) {
            while (i_ < s_.size() && isIdentPart(s_.at(i_))) ++i_;
            return Token{TokenKind::Identifier, s_.mid(start, i_ - start), start};
        }
        // 0x... is a binary constant; "0x" alone is an empty one.
        if (c == u'0' && (at(i_ + 1) == u'x' || at(i_ + 1) == u'X')) {
            i_ += 2;
            const auto hex = [](QChar h) {
                return (h >= u'0' && h <= u'9') || (h >= u'a' && h <= u'f') || (h >= u'A' && h <= u'F');
            };
            while (i_ < s_.size() && hex(s_.at(i_))) ++i_;
            return Token{TokenKind::Number, s_.mid(start, i_ - start), start};
        }
        // $12.50 is a money constant; a lone $ is one of value 0, as the server reads it.
        if (c == u'$' && !isIdentPart(at(i_ + 1)) && !(at(i_ + 1) == u'.' && at(i_ + 2).isDigit())) {
            ++i_;
            return Token{TokenKind::Number, QStringLiteral("$"), start};
        }
        if (c == u'$' && (at(i_ + 1).isDigit() || (at(i_ + 1) == u'.' && at(i_ + 2).isDigit()))) {
            ++i_;
            while (i_ < s_.size() && (s_.at(i_).isDigit() || s_.at(i_) == u'.')) ++i_;
            return Token{TokenKind::Number, s_.mid(start, i_ - start), start};
        }
        if (c.isDigit() || (c == u'.' && at(i_ + 1).isDigit())) {
            while (i_ < s_.size() && (s_.at(i_).isDigit() || s_.at(i_) == u'.')) ++i_;
            // An exponent makes the number a float: 1e5, 2.5E-3.
            if ((at(i_) == u'e' || at(i_) == u'E') &&
                (at(i_ + 1).isDigit() || ((at(i_ + 1) == u'+' || at(i_ + 1) == u'-') && at(i_ + 2).isDigit()))) {
                i_ += at(i_ + 1).isDigit() ? 1 : 2;
                while (i_ < s_.size() && s_.at(i_).isDigit()) ++i_;
            }
            return Token{TokenKind::Number, s_.mid(start, i_ - start), start};
        }
        if (c == u'?') {
            ++i_;
            return Token{TokenKind::Parameter, QStringLiteral("?"), start};
        }
        static const char* const twoChar[] = {"<>", "!=", "<=", ">=", "!<", "!>"};
        for (const char* op : twoChar) {
            if (c == QLatin1Char(op[0]) && at(i_ + 1) == QLatin1Char(op[1])) {
                i_ += 2;
                return Token{TokenKind::Symbol, QString::fromLatin1(op), start};
            }
        }
        ++i_;
        return Token{TokenKind::Symbol, QString(c), start};
    }

    // Reads a literal or identifier closed by `close`, where a doubled closer stands for itself.
    QString quoted(char16_t close) {
        const qsizetype open = i_;
        ++i_;
        QString text;
        while (true) {
            if (i_ >= s_.size()) {
                if (close == u'\'') throw msg::error(105, {s_.mid(open + 1)});
                throw msg::syntaxNear(s_.mid(open), false);
            }
            const QChar c = s_.at(i_++);
            if (c == close) {
                if (at(i_) == close) {
                    text += c;
                    ++i_;
                    continue;
                }
                return text;
            }
            text += c;
        }
    }

    const QString& s_;
    qsizetype i_ = 0;
};

}  // namespace

QList<Token> tokenize(const QString& batch) {
    QList<Token> tokens = Scanner(batch).run();
    int line = 1;
    qsizetype at = 0;
    for (Token& t : tokens) {
        for (; at < t.position && at < batch.size(); ++at)
            if (batch.at(at) == u'\n') ++line;
        t.line = line;
        if (t.kind != TokenKind::Identifier && t.kind != TokenKind::QuotedIdentifier) continue;
        if (t.text.size() > 128) throw msg::error(103, {t.text.left(128)});
        if (t.kind == TokenKind::QuotedIdentifier && t.text.trimmed().isEmpty()) throw msg::error(1038);
    }
    return tokens;
}

bool isReservedKeyword(const QString& word) {
    // clang-format off
    static const char* const words[] = {
        "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "BEGIN", "BETWEEN", "BY", "CASCADE", "CASE", "CHECK",
        "CLUSTERED", "COLLATE", "COLUMN", "COMMIT", "CONSTRAINT", "CREATE", "CROSS", "DATABASE", "DEFAULT",
        "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "END", "EXEC", "EXECUTE", "EXISTS", "FOREIGN", "FROM",
        "FULL", "GRANT", "GROUP", "HAVING", "IDENTITY", "IF", "IN", "INDEX", "INNER", "INSERT", "INTO", "IS",
        "JOIN", "KEY", "LEFT", "LIKE", "NONCLUSTERED", "NOT", "NULL", "OF", "ON", "OR", "ORDER", "PRIMARY",
        "REFERENCES", "RIGHT", "ROLLBACK", "SELECT", "SET", "TABLE", "THEN", "TOP", "TRAN", "TRANSACTION",
        "TRUNCATE", "UNION", "UNIQUE", "UPDATE", "USE", "VALUES", "WHEN", "WHERE", "WHILE", "WITH",
        "BREAK", "CHECKPOINT", "CONTINUE", "DECLARE", "DENY", "FUNCTION", "PRINT", "PROC", "PROCEDURE", "RAISERROR",
        "RETURN", "REVOKE", "SAVE", "TRIGGER", "VIEW", "BACKUP", "RESTORE",
    };
    // clang-format on
    for (const char* w : words)
        if (collation::asciiEquals(word, w)) return true;
    return false;
}

}  // namespace embedded
