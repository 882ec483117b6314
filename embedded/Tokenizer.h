// Splits a T-SQL batch into tokens: identifiers (plain, [bracketed] with ]] or "quoted"),
// 'strings' with '' and N'...', numbers, ? placeholders, @@variables and operators.
// Comments (-- and nested /* */) are dropped here. Keywords are plain identifiers; the parser
// decides by ASCII case-insensitive comparison.
#pragma once

#include <QList>
#include <QString>

namespace embedded {

enum class TokenKind { Identifier, QuotedIdentifier, String, NString, Number, Parameter, Variable, Symbol, End };

struct Token {
    TokenKind kind = TokenKind::End;
    QString text;  // identifier/string contents without quotes; the symbol itself
    int position = 0;
    int line = 1;  // 1-based, as the server's "Line %d" messages count
};

// Throws SqlError: 105 for an unclosed string literal, 103 for an identifier longer than
// 128 characters, 1038 for an empty one ([] or [ ]).
QList<Token> tokenize(const QString& batch);

// True for the words SQL Server reserves (a syntax error there reports 156, not 102).
bool isReservedKeyword(const QString& word);

}  // namespace embedded
