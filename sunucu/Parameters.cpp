#include "sunucu/Parameters.h"

namespace sunucu {

namespace {

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$'; }

// Calls word(start, end) for every bare word (and @name) of the text, skipping literals and comments.
template <typename F>
void scanWords(const QString& s, F&& word) {
    const int n = int(s.size());
    for (int i = 0; i < n;) {
        const QChar c = s.at(i);
        if (c == u'\'' || c == u'"' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            ++i;
            while (i < n) {
                if (s.at(i) == close) {
                    if (i + 1 < n && s.at(i + 1) == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            continue;
        }
        if (c == u'-' && i + 1 < n && s.at(i + 1) == u'-') {
            while (i < n && s.at(i) != u'\n') ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && s.at(i + 1) == u'*') {
            // Block comments nest in T-SQL.
            int depth = 0;
            while (i < n) {
                if (s.at(i) == u'/' && i + 1 < n && s.at(i + 1) == u'*') {
                    ++depth;
                    i += 2;
                    continue;
                }
                if (s.at(i) == u'*' && i + 1 < n && s.at(i + 1) == u'/') {
                    i += 2;
                    if (--depth == 0) break;
                    continue;
                }
                ++i;
            }
            continue;
        }
        if (isNameChar(c)) {
            int end = i + 1;
            while (end < n && isNameChar(s.at(end))) ++end;
            word(i, end);
            i = end;
            continue;
        }
        ++i;
    }
}

}  // namespace

QStringList declaredNames(const QString& declarations) {
    QStringList names;
    int depth = 0;
    bool expectName = true;
    for (int i = 0; i < declarations.size(); ++i) {
        const QChar c = declarations.at(i);
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        else if (c == u',' && depth == 0)
            expectName = true;
        else if (c == u'@' && expectName) {
            int end = i + 1;
            while (end < declarations.size() && isNameChar(declarations.at(end))) ++end;
            names.append(declarations.mid(i, end - i));
            expectName = false;
            i = end - 1;
        }
    }
    return names;
}

BoundStatement bindParameters(const QString& statement, const QStringList& names, const QList<QVariant>& values) {
    BoundStatement bound;
    int copied = 0;
    scanWords(statement, [&](int start, int end) {
        if (statement.at(start) != u'@' || (end - start > 1 && statement.at(start + 1) == u'@')) return;
        const QString name = statement.mid(start, end - start);
        int index = -1;
        for (int i = 0; i < names.size(); ++i)
            if (names.at(i).compare(name, Qt::CaseInsensitive) == 0) index = i;
        if (index < 0) {
            embedded::ServerMessage m;
            m.number = 137;
            m.severity = 15;
            m.state = 2;
            m.text = QStringLiteral("Must declare the scalar variable \"%1\".").arg(name);
            m.sqlState = QStringLiteral("42000");
            throw embedded::EngineError({m});
        }
        bound.text += QStringView(statement).mid(copied, start - copied);
        bound.text += u'?';
        bound.values.append(index < values.size() ? values.at(index) : QVariant());
        copied = end;
    });
    bound.text += QStringView(statement).mid(copied);
    return bound;
}

bool changesRows(const QString& batch) {
    bool found = false;
    scanWords(batch, [&](int start, int end) {
        const QStringView w = QStringView(batch).mid(start, end - start);
        for (const char* keyword : {"INSERT", "UPDATE", "DELETE"})
            if (w.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0) found = true;
    });
    return found;
}

}  // namespace sunucu
