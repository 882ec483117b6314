// One token of lookahead is enough for this subset, except for aliases, which are taken
// only when the word is not reserved (so "from T where" never reads WHERE as an alias).
#include "embedded/Parser.h"

#include "embedded/Collation.h"
#include "embedded/Errors.h"
#include "embedded/Tokenizer.h"
#include "embedded/Values.h"

#include "common/Cp1254.h"

#include <QScopeGuard>
#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

namespace embedded {
namespace {

class Parser {
public:
    explicit Parser(QList<Token> tokens, QString text = {}) : t_(std::move(tokens)), text_(std::move(text)) {}

    // The line of the token a syntax error is reported at, as fail() picks it.
    int failureLine() const {
        const Token* tok = &peek();
        if (tok->kind == TokenKind::End && p_ > 0) tok = &t_.at(p_ - 1);
        return tok->line;
    }

    std::unique_ptr<Batch> batch() {
        auto b = std::make_unique<Batch>();
        while (true) {
            while (symbol(";")) {}
            if (peek().kind == TokenKind::End) break;
            b->statements.push_back(statement());
        }
        b->parameterCount = params_;
        return b;
    }

    std::shared_ptr<InlineFunction> inlineFunction() {
        if (word("CREATE")) {
            if (word("OR")) expectWord("ALTER");
        } else {
            expectWord("ALTER");
        }
        expectWord("FUNCTION");
        objectName();
        auto f = std::make_shared<InlineFunction>();
        expectSymbol("(");
        if (!symbol(")")) {
            do {
                f->params.push_back(moduleParam());
            } while (symbol(","));
            expectSymbol(")");
        }
        expectWord("RETURNS");
        if (peek().kind == TokenKind::Variable || peekWord("TABLE")) return nullptr;
        f->returns = typeSpec();
        if (word("WITH")) do {
                if (peekWord("RETURNS")) return nullptr;
                if (word("EXECUTE") || word("EXEC")) {
                    expectWord("AS");
                    ++p_;
                } else if (word("CALLED")) {
                    expectWord("ON");
                    expectWord("NULL");
                    expectWord("INPUT");
                } else if (word("INLINE")) {
                    expectSymbol("=");
                    ++p_;
                } else {
                    if (atEnd()) fail();
                    ++p_;  // SCHEMABINDING, ENCRYPTION
                }
            } while (symbol(","));
        word("AS");
        const bool block = word("BEGIN");
        if (!word("RETURN")) return nullptr;
        f->value = expression();
        while (symbol(";")) {}
        if (block) expectWord("END");
        while (symbol(";")) {}
        if (!atEnd()) return nullptr;
        return f;
    }

    ObjectName objectName() {
        ObjectName n;
        n.parts.append(identifier());
        while (peekSymbol(".")) {
            ++p_;
            if (peekSymbol(".")) {
                n.parts.append(QString());
                continue;
            }
            n.parts.append(identifier());
        }
        if (n.parts.size() > 3) fail();
        // A # name lives in the server's tempdb for one session; here it would be a lasting
        // object of the database.
        if (n.name().startsWith(u'#')) unsupported(QStringLiteral("geçici nesne ") + n.name());
        return n;
    }

    bool atEnd() const { return peek().kind == TokenKind::End; }

private:
    // ---- token helpers ----
    const Token& peek(int ahead = 0) const {
        const int k = std::min<int>(p_ + ahead, int(t_.size()) - 1);
        return t_.at(k);
    }
    bool isWord(const Token& tok, const char* kw) const {
        return tok.kind == TokenKind::Identifier && collation::asciiEquals(tok.text, kw);
    }
    bool peekWord(const char* kw, int ahead = 0) const { return isWord(peek(ahead), kw); }
    bool word(const char* kw) {
        if (!peekWord(kw)) return false;
        ++p_;
        return true;
    }
    void expectWord(const char* kw) {
        if (!word(kw)) fail();
    }
    bool peekSymbol(const char* s, int ahead = 0) const {
        return peek(ahead).kind == TokenKind::Symbol && peek(ahead).text == QLatin1String(s);
    }
    bool symbol(const char* s) {
        if (!peekSymbol(s)) return false;
        ++p_;
        return true;
    }
    void expectSymbol(const char* s) {
        if (!symbol(s)) fail();
    }

    // Nesting costs stack in the parser, the binder and the tree's destructors alike, so it is
    // bounded here, before anything deep is built: a parenthesis, NOT, a sign, EXISTS or a
    // nested statement weighs as the parser frames it takes, one more link of an AND/OR or
    // arithmetic chain weighs one. Beyond the bound the batch fails as SQL Server's 191.
    static constexpr int kNestingLimit = 4000;
    static constexpr int kLevel = 8;
    class Depth {
    public:
        Depth(int& depth, int weight) : depth_(depth), weight_(weight) {
            depth_ += weight_;
            if (depth_ > kNestingLimit) throw msg::error(191);
        }
        ~Depth() { depth_ -= weight_; }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;

    private:
        int& depth_;
        int weight_;
    };
    // CASE (and IIF, which the server makes a CASE) nests ten deep at most: 125.
    class CaseLevel {
    public:
        explicit CaseLevel(int& depth) : depth_(depth) {
            if (depth_ >= 10) throw msg::error(125, {QStringLiteral("10")});
            ++depth_;
        }
        ~CaseLevel() { --depth_; }
        CaseLevel(const CaseLevel&) = delete;
        CaseLevel& operator=(const CaseLevel&) = delete;

    private:
        int& depth_;
    };
    // One more link of a chain: kept until the chain's function returns.
    void link(int& links) {
        ++links;
        ++depth_;
        if (depth_ > kNestingLimit) throw msg::error(191);
    }

    [[noreturn]] void fail() const {
        const Token* tok = &peek();
        if (tok->kind == TokenKind::End && p_ > 0) tok = &t_.at(p_ - 1);
        if (tok->kind == TokenKind::End) throw msg::syntaxNear(QString(), false);
        // Where the server would go on with a clause the engine lacks, it is named as such.
        if (tok == &peek() && tok->kind == TokenKind::Identifier) {
            static const char* const clauses[] = {"OUTPUT", "OPTION", "PIVOT", "UNPIVOT", "TABLESAMPLE", "OVER"};
            for (const char* c : clauses)
                if (isWord(*tok, c)) unsupported(tok->text.toUpper() + QStringLiteral(" yan tümcesi"));
            // x = ANY (subquery), x > ALL (...): comparisons with a subquery's every row.
            if ((isWord(*tok, "ANY") || isWord(*tok, "SOME") || isWord(*tok, "ALL")) && p_ > 0 &&
                t_.at(p_ - 1).kind == TokenKind::Symbol && peekSymbol("(", 1)) {
                static const char* const comparisons[] = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
                for (const char* c : comparisons)
                    if (t_.at(p_ - 1).text == QLatin1String(c))
                        unsupported(tok->text.toUpper() + QStringLiteral(" (alt sorgu) karşılaştırması"));
            }
            if (isWord(*tok, "FOR") && (isWord(peek(1), "XML") || isWord(peek(1), "JSON") || isWord(peek(1), "BROWSE")))
                unsupported(QStringLiteral("FOR ") + peek(1).text.toUpper());
        }
        const bool keyword = tok->kind == TokenKind::Identifier && isReservedKeyword(tok->text);
        throw msg::syntaxNear(tok->text, keyword);
    }

    // Forms of T-SQL the engine recognises but does not run: refused by name instead of
    // failing as a syntax error or being approximated.
    [[noreturn]] void unsupported(const QString& form) const { throw msg::notImplemented(form); }

    bool peekPlainIdentifier(int ahead = 0) const {
        return (peek(ahead).kind == TokenKind::Identifier && !isReservedKeyword(peek(ahead).text)) ||
               peek(ahead).kind == TokenKind::QuotedIdentifier;
    }
    QString identifier() {
        if (!peekPlainIdentifier()) fail();
        return t_.at(p_++).text;
    }
    qlonglong integer() {
        bool negative = symbol("-");
        if (peek().kind != TokenKind::Number) fail();
        const QString text = t_.at(p_++).text;
        bool ok = false;
        const qlonglong v = text.toLongLong(&ok);
        if (!ok) fail();
        return negative ? -v : v;
    }

    // ---- statements ----
    StatementPtr statement() {
        const int line = peek().line;
        StatementPtr s = statementAt();
        s->line = line;
        return s;
    }
    StatementPtr statementAt() {
        Depth nest(depth_, kLevel);
        if (StatementPtr extended = schemaOrProcedural()) return extended;
        if (peekWord("SELECT")) return select();
        if (atCommonTables()) return withStatement();
        if (word("INSERT")) return insert();
        if (word("UPDATE")) return update();
        if (word("DELETE")) return remove();
        if (word("TRUNCATE")) {
            expectWord("TABLE");
            auto s = std::make_unique<TruncateStmt>();
            s->table = objectName();
            return s;
        }
        if (word("CREATE")) {
            if (peekWord("OR") && peekWord("ALTER", 1) && peekWord("VIEW", 2)) {
                p_ += 3;
                auto s = createView(false);
                static_cast<CreateViewStmt&>(*s).orAlter = true;
                return s;
            }
            if (word("VIEW")) return createView(false);
            if (word("TABLE")) return createTable();
            if (word("DATABASE")) return createDatabase();
            fail();
        }
        if (word("DROP")) {
            if (word("VIEW")) return dropView();
            if (word("DATABASE")) {
                auto s = std::make_unique<DropDatabaseStmt>();
                do {
                    s->names.push_back(identifier());
                } while (symbol(","));
                return s;
            }
            expectWord("TABLE");
            auto s = std::make_unique<DropTableStmt>();
            if (peekWord("IF") && peekWord("EXISTS", 1)) {
                p_ += 2;
                s->ifExists = true;
            }
            do {
                s->tables.push_back(objectName());
            } while (symbol(","));
            return s;
        }
        if (word("ALTER")) {
            if (word("VIEW")) return createView(true);
            expectWord("TABLE");
            return alterTable();
        }
        if (peekWord("SET") && isWord(peek(1), "LOCK_TIMEOUT")) {
            p_ += 2;
            auto s = std::make_unique<SetLockTimeoutStmt>();
            s->milliseconds = integer();
            return s;
        }
        if (peekWord("SET") && isSessionOption(peek(1))) {
            // Session options that scripted schemas carry; the engine always behaves as with them ON.
            p_ += 2;
            if (!word("ON") && !word("OFF")) fail();
            return std::make_unique<BlockStmt>();
        }
        if (word("USE")) {
            auto s = std::make_unique<UseStmt>();
            s->name = identifier();
            return s;
        }
        if (word("IF")) return ifStatement();
        if (peekWord("BEGIN") && peekWord("TRY", 1)) return tryStatement();
        if (peekWord("THROW")) return throwStatement();
        if (word("BEGIN")) {
            if (word("TRAN") || word("TRANSACTION")) {
                auto s = std::make_unique<TranStmt>(Statement::BeginTran);
                s->name = tranName();
                if (word("WITH")) {  // WITH MARK ['description']
                    expectWord("MARK");
                    if (peek().kind == TokenKind::String) ++p_;
                }
                return s;
            }
            auto s = std::make_unique<BlockStmt>();
            while (!peekWord("END")) {
                if (symbol(";")) continue;
                if (atEnd()) fail();
                s->statements.push_back(statement());
            }
            ++p_;
            return s;
        }
        if (word("COMMIT")) {
            tranTail();
            return std::make_unique<TranStmt>(Statement::CommitTran);
        }
        if (word("ROLLBACK")) {
            auto s = std::make_unique<TranStmt>(Statement::RollbackTran);
            if (word("TRAN") || word("TRANSACTION"))
                s->name = tranName();
            else
                word("WORK");
            return s;
        }
        if (word("SAVE")) {
            if (!word("TRAN")) expectWord("TRANSACTION");
            auto s = std::make_unique<TranStmt>(Statement::SaveTran);
            s->name = tranName();
            if (s->name.isEmpty()) fail();
            return s;
        }
        fail();
    }

    bool isSessionOption(const Token& tok) const {
        static const char* const options[] = {"ANSI_NULLS", "QUOTED_IDENTIFIER",       "ANSI_PADDING", "ANSI_WARNINGS",
                                              "NOCOUNT",    "CONCAT_NULL_YIELDS_NULL", "ARITHABORT"};
        for (const char* o : options)
            if (isWord(tok, o)) return true;
        return false;
    }

    // Statements up to END <word>, which is consumed.
    std::unique_ptr<BlockStmt> blockUntil(const char* end) {
        auto b = std::make_unique<BlockStmt>();
        while (!(peekWord("END") && peekWord(end, 1))) {
            if (symbol(";")) continue;
            if (atEnd()) fail();
            b->statements.push_back(statement());
        }
        p_ += 2;
        return b;
    }

    StatementPtr tryStatement() {
        p_ += 2;
        auto s = std::make_unique<TryStmt>();
        s->body = blockUntil("TRY");
        while (symbol(";")) {}
        expectWord("BEGIN");
        expectWord("CATCH");
        s->handler = blockUntil("CATCH");
        return s;
    }

    StatementPtr throwStatement() {
        ++p_;
        auto s = std::make_unique<ThrowStmt>();
        if (atStatementStart()) return s;
        s->args.push_back(expression());
        expectSymbol(",");
        s->args.push_back(expression());
        expectSymbol(",");
        s->args.push_back(expression());
        return s;
    }

    // A transaction or savepoint name; a variable holding one is not read.
    QString tranName() {
        if (peek().kind == TokenKind::Variable) unsupported(QStringLiteral("değişkenle verilen işlem adı"));
        if (peekPlainIdentifier() || peek().kind == TokenKind::QuotedIdentifier) return t_.at(p_++).text;
        return {};
    }

    void tranTail() {
        if (word("TRAN") || word("TRANSACTION") || word("WORK")) {
            if (peekPlainIdentifier()) ++p_;
        }
    }

    // WITH a AS (...), b (x, y) AS (...) followed by the SELECT (or INSERT ... SELECT) they serve.
    std::vector<CommonTable> commonTables() {
        std::vector<CommonTable> out;
        expectWord("WITH");
        do {
            CommonTable c;
            c.name = identifier();
            if (symbol("(")) {
                do {
                    c.columns.append(identifier());
                } while (symbol(","));
                expectSymbol(")");
            }
            expectWord("AS");
            expectSymbol("(");
            ++selectDepth_;  // the named query is not the statement's own
            const auto leave = qScopeGuard([&] { --selectDepth_; });
            c.query = std::shared_ptr<SelectStmt>(select().release());
            expectSymbol(")");
            out.push_back(std::move(c));
        } while (symbol(","));
        return out;
    }

    bool atCommonTables() const {
        return peekWord("WITH") && peekPlainIdentifier(1) && (peekWord("AS", 2) || peekSymbol("(", 2));
    }

    StatementPtr withStatement() {
        std::vector<CommonTable> with = commonTables();
        if (peekWord("SELECT")) {
            std::unique_ptr<SelectStmt> s = select();
            s->with = std::move(with);
            return s;
        }
        if (word("INSERT")) {
            StatementPtr st = insert();
            auto& ins = static_cast<InsertStmt&>(*st);
            if (!ins.query) unsupported(QStringLiteral("WITH ... INSERT ... VALUES"));
            ins.query->with = std::move(with);
            return st;
        }
        if (atEnd()) fail();
        unsupported(QStringLiteral("WITH ... ") + peek().text.toUpper());
    }

    std::unique_ptr<SelectStmt> select() {
        ++selectDepth_;
        const auto leave = qScopeGuard([&] { --selectDepth_; });
        std::unique_ptr<SelectStmt> s = selectCore();
        // A parenthesised compound first member is read flat, which is only its meaning when
        // every operator is a UNION; a compound later member is not read at all.
        const auto flatUnions = [](const SelectStmt& q) {
            return std::all_of(q.unions.cbegin(), q.unions.cend(),
                               [](const auto& m) { return m.second->joinedBy == SelectStmt::SetOperator::Union; });
        };
        const size_t nested = s->unions.size();
        while (peekWord("UNION") || peekWord("EXCEPT") || peekWord("INTERSECT")) {
            const auto op = peekWord("UNION")    ? SelectStmt::SetOperator::Union
                            : peekWord("EXCEPT") ? SelectStmt::SetOperator::Except
                                                 : SelectStmt::SetOperator::Intersect;
            ++p_;
            const bool all = op == SelectStmt::SetOperator::Union && word("ALL");
            inMember_ = true;
            const auto first = qScopeGuard([&] { inMember_ = false; });
            std::shared_ptr<SelectStmt> member(selectCore().release());
            member->joinedBy = op;
            if (!member->unions.empty()) unsupported(QStringLiteral("parantez içinde birleşik sorgu"));
            s->unions.emplace_back(all, std::move(member));
        }
        if (nested > 0 && s->unions.size() > nested && !flatUnions(*s))
            unsupported(QStringLiteral("parantez içinde EXCEPT / INTERSECT"));
        if (peekWord("ORDER")) {
            ++p_;
            expectWord("BY");
            s->orderBy = orderItems();
            if (word("OFFSET")) {
                s->offset = expression();
                if (!word("ROWS")) expectWord("ROW");
                if (word("FETCH")) {
                    if (!word("NEXT")) expectWord("FIRST");
                    s->fetch = expression();
                    if (!word("ROWS")) expectWord("ROW");
                    expectWord("ONLY");
                }
            }
        }
        // Query hints (RECOMPILE, MAXDOP, OPTIMIZE FOR, ...) choose how the server runs a query,
        // never what it returns.
        if (selectDepth_ == 1 && peekWord("OPTION") && peekSymbol("(", 1)) {
            p_ += 2;
            // MAXRECURSION alone bounds what a query returns: a recursive WITH past it fails.
            for (int open = 1; open > 0;) {
                if (atEnd()) fail();
                if (open == 1 && word("MAXRECURSION")) {
                    const qlonglong n = integer();
                    if (n < 0 || n > 32767) throw msg::error(310, {QString::number(n)});
                    s->maxRecursion = int(n);
                    continue;
                }
                if (peekSymbol("(")) ++open;
                if (peekSymbol(")")) --open;
                ++p_;
            }
        }
        return s;
    }

    std::unique_ptr<SelectStmt> selectCore() {
        Depth nest(depth_, kLevel);
        if (symbol("(")) {
            // A parenthesised member of a union.
            std::unique_ptr<SelectStmt> inner = select();
            expectSymbol(")");
            return inner;
        }
        expectWord("SELECT");
        auto s = std::make_unique<SelectStmt>();
        if (word("DISTINCT"))
            s->distinct = true;
        else
            word("ALL");
        if (word("TOP")) {
            if (symbol("(")) {
                s->top = expression();
                expectSymbol(")");
            } else
                s->top = primary();
            if (word("PERCENT")) s->topPercent = true;
            if (peekWord("WITH") && peekWord("TIES", 1)) {
                p_ += 2;
                s->withTies = true;
            }
        }
        do {
            SelectItem item;
            if (symbol("*")) {
                s->items.push_back(std::move(item));
                continue;
            }
            // alias.* : every column of one source
            if (peekPlainIdentifier() && peek(1).kind == TokenKind::Symbol && peek(1).text == u"." &&
                peek(2).kind == TokenKind::Symbol && peek(2).text == u"*") {
                item.expr = node(Expr::Column);
                item.expr->name = QStringList{t_.at(p_).text, QStringLiteral("*")};
                p_ += 3;
                s->items.push_back(std::move(item));
                continue;
            }
            // SELECT @v = expression: the statement assigns; anywhere else it is 141.
            if (peek().kind == TokenKind::Variable && peekSymbol("=", 1)) {
                if (!assigning_ || selectDepth_ != 1 || inMember_) throw msg::error(141);
                item.expr = node(Expr::Compare);
                item.expr->op = QStringLiteral("=");
                item.expr->args.push_back(node(Expr::Variable));
                item.expr->args.back()->name = QStringList{t_.at(p_).text};
                p_ += 2;
                item.expr->args.push_back(expression());
                s->items.push_back(std::move(item));
                continue;
            }
            if ((peekPlainIdentifier() || peek().kind == TokenKind::String) && peek(1).kind == TokenKind::Symbol &&
                peek(1).text == u"=") {
                item.alias = t_.at(p_).text;
                p_ += 2;
                item.expr = expression();
                s->items.push_back(std::move(item));
                continue;
            }
            item.expr = expression();
            if (word("AS"))
                item.alias = aliasName(true);
            else if ((peekPlainIdentifier() && !isClauseWord()) || peek().kind == TokenKind::String)
                item.alias = aliasName(false);
            s->items.push_back(std::move(item));
        } while (symbol(","));
        if (word("INTO")) {
            // Only the statement's own query makes a table; a subquery or a later member cannot.
            if (selectDepth_ != 1 || inMember_) unsupported(QStringLiteral("alt sorguda SELECT INTO"));
            s->into = objectName();
        }
        if (word("FROM")) {
            s->sources = tableSources();
            if (s->sources.size() == 1 && s->sources.front()->kind == TableRef::Named) {
                s->from = s->sources.front()->name;
                s->alias = s->sources.front()->alias;
            }
        }
        if (word("WHERE")) s->where = condition();
        if (peekWord("GROUP")) {
            ++p_;
            expectWord("BY");
            if (word("ALL")) unsupported("GROUP BY ALL");
            if (peekWord("GROUPING") && peekWord("SETS", 1)) unsupported("GROUPING SETS");
            const bool listed = (peekWord("ROLLUP") || peekWord("CUBE")) && peek(1).text == u"(";
            if (listed) {
                s->grouping = word("ROLLUP") ? SelectStmt::Grouping::Rollup : SelectStmt::Grouping::Cube;
                if (s->grouping == SelectStmt::Grouping::Cube) ++p_;
                expectSymbol("(");
            }
            do {
                s->groupBy.push_back(expression());
            } while (symbol(","));
            if (listed) expectSymbol(")");
            if (!listed && word("WITH")) {
                if (word("ROLLUP"))
                    s->grouping = SelectStmt::Grouping::Rollup;
                else if (word("CUBE"))
                    s->grouping = SelectStmt::Grouping::Cube;
                else
                    fail();
            }
        }
        if (word("HAVING")) s->having = condition();
        return s;
    }

    // Words that end a select item or a table source rather than name it.
    bool isClauseWord() const {
        static const char* const words[] = {"EXCEPT", "INTERSECT", "OUTER", "OPTION", "FOR"};
        for (const char* w : words)
            if (peekWord(w)) return true;
        return false;
    }

    std::vector<TableRefPtr> tableSources() {
        std::vector<TableRefPtr> out;
        do {
            out.push_back(joinedTable());
        } while (symbol(","));
        return out;
    }

    // The join keyword at the cursor, consumed; nullopt when there is none.
    // A join hint (LOOP, HASH, MERGE, REMOTE) picks how the server joins, not what: it changes
    // no result, and SQLite chooses its own way.
    bool peekJoinHint(int ahead) const {
        return (peekWord("LOOP", ahead) || peekWord("HASH", ahead) || peekWord("MERGE", ahead) ||
                peekWord("REMOTE", ahead)) &&
               peekWord("JOIN", ahead + 1);
    }

    std::optional<TableRef::JoinType> joinKeyword() {
        if (word("JOIN")) return TableRef::Inner;
        if (peekWord("INNER") && (peekWord("JOIN", 1) || peekJoinHint(1))) {
            p_ += peekJoinHint(1) ? 3 : 2;
            return TableRef::Inner;
        }
        if (peekWord("CROSS")) {
            ++p_;
            if (word("APPLY")) return TableRef::CrossApply;
            expectWord("JOIN");
            return TableRef::Cross;
        }
        if (peekWord("OUTER") && peekWord("APPLY", 1)) {
            p_ += 2;
            return TableRef::OuterApply;
        }
        static const std::pair<const char*, TableRef::JoinType> outer[] = {
            {"LEFT", TableRef::Left}, {"RIGHT", TableRef::Right}, {"FULL", TableRef::Full}};
        for (const auto& [w, type] : outer) {
            if (!peekWord(w) || (!peekWord("JOIN", 1) && !peekWord("OUTER", 1) && !peekJoinHint(1))) continue;
            ++p_;
            word("OUTER");
            if (peekJoinHint(0)) ++p_;
            expectWord("JOIN");
            return type;
        }
        return std::nullopt;
    }

    static bool onLess(TableRef::JoinType t) {
        return t == TableRef::Cross || t == TableRef::CrossApply || t == TableRef::OuterApply;
    }

    TableRefPtr makeJoin(TableRefPtr left, TableRef::JoinType type, TableRefPtr right) {
        auto j = std::make_unique<TableRef>();
        j->kind = TableRef::Join;
        j->joinType = type;
        j->left = std::move(left);
        j->right = std::move(right);
        if (type != TableRef::Cross && type != TableRef::CrossApply && type != TableRef::OuterApply) {
            expectWord("ON");
            j->on = condition();
        }
        return j;
    }

    TableRefPtr joinedTable() {
        Depth nest(depth_, kLevel);
        TableRefPtr left = tablePrimary();
        while (const std::optional<TableRef::JoinType> type = joinKeyword()) {
            TableRefPtr right = onLess(*type) ? tablePrimary() : joinRight();
            left = makeJoin(std::move(left), *type, std::move(right));
        }
        return left;
    }

    // The right side of a join whose ON may come after further joins: "A JOIN B JOIN C ON .. ON ..".
    TableRefPtr joinRight() {
        Depth nest(depth_, kLevel);
        TableRefPtr r = tablePrimary();
        while (!peekWord("ON")) {
            const std::optional<TableRef::JoinType> type = joinKeyword();
            if (!type) break;
            TableRefPtr inner = onLess(*type) ? tablePrimary() : joinRight();
            r = makeJoin(std::move(r), *type, std::move(inner));
        }
        return r;
    }

    void tableHints() {
        if (peekWord("WITH") && peek(1).kind == TokenKind::Symbol && peek(1).text == u"(") {
            ++p_;
        } else {
            // Without WITH, as older scripts write them: FROM T (NOLOCK).
            static const char* const hints[] = {
                "NOLOCK",  "READUNCOMMITTED", "HOLDLOCK",       "UPDLOCK",      "ROWLOCK",
                "TABLOCK", "TABLOCKX",        "PAGLOCK",        "READPAST",     "XLOCK",
                "NOWAIT",  "READCOMMITTED",   "REPEATABLEREAD", "SERIALIZABLE", "READCOMMITTEDLOCK"};
            bool hint = false;
            if (peekSymbol("(") && peek(1).kind == TokenKind::Identifier)
                for (const char* h : hints) hint = hint || isWord(peek(1), h);
            if (!hint) return;
        }
        expectSymbol("(");
        while (!symbol(")")) {
            if (atEnd()) fail();
            ++p_;
        }
    }

    QString sourceAlias() {
        refusePivot();
        QString alias;
        if (word("AS"))
            alias = identifier();
        else if (peekPlainIdentifier() && !isClauseWord())
            alias = identifier();
        refusePivot();
        return alias;
    }

    // PIVOT and UNPIVOT after a source are the server's, not a syntax error and not an alias.
    void refusePivot() const {
        if ((peekWord("PIVOT") || peekWord("UNPIVOT")) && peekSymbol("(", 1)) unsupported(peek().text.toUpper());
    }

    TableRefPtr tablePrimary() {
        auto r = std::make_unique<TableRef>();
        if (symbol("(")) {
            if (peekWord("SELECT") || (peekSymbol("(") && isWord(peek(1), "SELECT"))) {
                r->kind = TableRef::Derived;
                r->query = std::shared_ptr<SelectStmt>(select().release());
                expectSymbol(")");
                r->alias = sourceAlias();
                if (r->alias.isEmpty()) fail();
                derivedColumns(*r);
                return r;
            }
            if (peekWord("VALUES")) {
                r->kind = TableRef::Derived;
                r->query = valuesTable();
                expectSymbol(")");
                r->alias = sourceAlias();
                if (r->alias.isEmpty()) fail();
                derivedColumns(*r);
                return r;
            }
            TableRefPtr inner = joinedTable();
            expectSymbol(")");
            return inner;
        }
        if (peek().kind == TokenKind::Variable ||
            (peek().kind == TokenKind::Identifier && peek().text.startsWith(u'@')))
            unsupported("tablo değişkeni");
        r->name = objectName();
        if (r->name.parts.size() == 1 && collation::asciiEquals(r->name.name(), "STRING_SPLIT") && symbol("(")) {
            r->kind = TableRef::Call;
            do {
                r->args.push_back(expression());
            } while (symbol(","));
            expectSymbol(")");
            r->alias = sourceAlias();
            return r;
        }
        tableHints();
        if (peekSymbol("(")) unsupported("tablo değerli fonksiyon");
        r->alias = sourceAlias();
        tableHints();
        return r;
    }

    // t(a, b, ...) after a derived table's alias: its columns' names.
    void derivedColumns(TableRef& r) {
        if (!symbol("(")) return;
        do {
            r.columns.append(identifier());
        } while (symbol(","));
        expectSymbol(")");
    }

    // VALUES (...), (...) as a source: one query per row joined by UNION ALL, so the rows'
    // types meet as a union's columns do.
    std::shared_ptr<SelectStmt> valuesTable() {
        expectWord("VALUES");
        auto first = std::make_shared<SelectStmt>();
        size_t width = 0;
        int rows = 0;
        do {
            SelectStmt* row = first.get();
            std::shared_ptr<SelectStmt> member;
            if (rows > 0) {
                member = std::make_shared<SelectStmt>();
                row = member.get();
            }
            expectSymbol("(");
            do {
                SelectItem item;
                item.expr = expression();
                row->items.push_back(std::move(item));
            } while (symbol(","));
            expectSymbol(")");
            if (rows == 0) width = row->items.size();
            if (row->items.size() != width) throw msg::error(10709);
            if (member) first->unions.emplace_back(true, std::move(member));
            ++rows;
        } while (symbol(","));
        // SQLite joins at most 500 queries in one compound.
        if (rows > 500) unsupported(QStringLiteral("500'den çok satırlı VALUES tablosu"));
        return first;
    }

    QString aliasName(bool required) {
        if (peek().kind == TokenKind::String) return t_.at(p_++).text;
        if (required || peekPlainIdentifier()) return identifier();
        fail();
    }

    StatementPtr insert() {
        word("INTO");
        auto s = std::make_unique<InsertStmt>();
        s->table = objectName();
        if (symbol("(")) {
            do {
                s->columns.append(identifier());
            } while (symbol(","));
            expectSymbol(")");
        }
        if (word("DEFAULT")) {
            expectWord("VALUES");
            s->defaultValues = true;
            return s;
        }
        if (peekWord("SELECT") || (peekSymbol("(") && isWord(peek(1), "SELECT"))) {
            s->query = std::shared_ptr<SelectStmt>(select().release());
            if (s->query->into) fail();
            return s;
        }
        if (peekWord("EXEC") || peekWord("EXECUTE")) unsupported("INSERT ... EXEC");
        expectWord("VALUES");
        do {
            expectSymbol("(");
            std::vector<ExprPtr> row;
            do {
                row.push_back(expression());
            } while (symbol(","));
            expectSymbol(")");
            s->rows.push_back(std::move(row));
        } while (symbol(","));
        if (s->rows.size() > 1000) throw msg::error(10738);
        return s;
    }

    StatementPtr update() {
        auto s = std::make_unique<UpdateStmt>();
        if (peekWord("TOP")) unsupported("UPDATE TOP");
        s->table = objectName();
        tableHints();
        expectWord("SET");
        do {
            QString column = identifier();
            while (symbol(".")) column = identifier();
            expectSymbol("=");
            s->sets.emplace_back(column, expression());
        } while (symbol(","));
        if (word("FROM")) s->sources = tableSources();
        if (word("WHERE")) s->where = condition();
        return s;
    }

    StatementPtr remove() {
        if (peekWord("TOP")) unsupported("DELETE TOP");
        word("FROM");
        auto s = std::make_unique<DeleteStmt>();
        s->table = objectName();
        tableHints();
        if (word("FROM")) s->sources = tableSources();
        if (word("WHERE")) s->where = condition();
        return s;
    }

    // CREATE / ALTER VIEW: the rest of the batch is the view, its text kept as written.
    StatementPtr createView(bool alter) {
        int start = p_ - 2;
        if (start > 0 && isWord(t_.at(start), "ALTER") && isWord(t_.at(start - 1), "OR")) start -= 2;
        auto s = std::make_unique<CreateViewStmt>();
        s->alter = alter;
        s->view = objectName();
        if (symbol("(")) {
            do {
                s->columns.append(identifier());
            } while (symbol(","));
            expectSymbol(")");
        }
        if (word("WITH")) {
            do {
                if (!word("SCHEMABINDING") && !word("VIEW_METADATA")) {
                    if (peekWord("ENCRYPTION")) unsupported("WITH ENCRYPTION");
                    fail();
                }
            } while (symbol(","));
        }
        expectWord("AS");
        if (atCommonTables()) {
            std::vector<CommonTable> with = commonTables();
            s->query = std::shared_ptr<SelectStmt>(select().release());
            s->query->with = std::move(with);
        } else {
            s->query = std::shared_ptr<SelectStmt>(select().release());
        }
        if (s->query->into) unsupported(QStringLiteral("görünümde SELECT INTO"));
        if (peekWord("WITH") && peekWord("CHECK", 1)) unsupported("WITH CHECK OPTION");
        while (symbol(";")) {}
        if (!atEnd()) fail();
        start = std::max(start, 0);
        s->text = text_.mid(t_.at(start).position).trimmed();
        if (s->text.endsWith(u';')) s->text.chop(1);
        return s;
    }

    StatementPtr dropView() {
        auto s = std::make_unique<DropViewStmt>();
        if (peekWord("IF") && peekWord("EXISTS", 1)) {
            p_ += 2;
            s->ifExists = true;
        }
        do {
            s->views.push_back(objectName());
        } while (symbol(","));
        return s;
    }

    StatementPtr ifStatement() {
        auto s = std::make_unique<IfStmt>();
        s->condition = condition();
        while (symbol(";")) {}
        s->thenBranch = statement();
        while (peekSymbol(";") && isWord(peek(1), "ELSE")) ++p_;
        if (word("ELSE")) s->elseBranch = statement();
        return s;
    }

    // ---- DDL ----
    // INTEGER, DEC, DOUBLE PRECISION, CHAR[ACTER] VARYING, NATIONAL CHAR[ACTER] [VARYING] as
    // the type they stand for; any other name as it is.
    QString synonymType(const QString& name) {
        if (collation::asciiEquals(name, "integer")) return QStringLiteral("int");
        if (collation::asciiEquals(name, "dec")) return QStringLiteral("decimal");
        if (collation::asciiEquals(name, "double")) {
            expectWord("PRECISION");
            return QStringLiteral("float");
        }
        if (collation::asciiEquals(name, "character") || collation::asciiEquals(name, "char"))
            return word("VARYING") ? QStringLiteral("varchar") : QStringLiteral("char");
        if (collation::asciiEquals(name, "national")) {
            if (!word("CHARACTER")) expectWord("CHAR");
            return word("VARYING") ? QStringLiteral("nvarchar") : QStringLiteral("nchar");
        }
        return name;
    }

    TypeSpec typeSpec() {
        TypeSpec declared;
        const bool bare = peek().kind == TokenKind::Identifier;
        QString name = identifier();
        declared.written = name.toLower();
        // The standard's spellings the server takes as synonyms, only when not bracketed.
        if (bare) name = synonymType(name);
        struct Known {
            const char* name;
            SqlType type;
            bool sized;
        };
        // clang-format off
        static const Known known[] = {
            {"varchar", SqlType::VarChar, true}, {"char", SqlType::Char, true},
            {"nvarchar", SqlType::NVarChar, true}, {"nchar", SqlType::NChar, true}, {"int", SqlType::Int, false},
            {"smallint", SqlType::SmallInt, false}, {"bit", SqlType::Bit, false},
            {"datetime", SqlType::DateTime, false}, {"image", SqlType::Image, false},
            {"ntext", SqlType::NText, false}, {"text", SqlType::Text, false},
            {"tinyint", SqlType::TinyInt, false}, {"bigint", SqlType::BigInt, false},
            {"float", SqlType::Float, false}, {"real", SqlType::Real, false},
            {"decimal", SqlType::Decimal, false}, {"numeric", SqlType::Decimal, false},
            {"money", SqlType::Money, false}, {"smallmoney", SqlType::SmallMoney, false},
            {"binary", SqlType::Binary, true}, {"varbinary", SqlType::VarBinary, true},
            {"uniqueidentifier", SqlType::UniqueIdentifier, false},
            {"date", SqlType::Date, false}, {"time", SqlType::Time, false},
            {"datetime2", SqlType::DateTime2, false}, {"smalldatetime", SqlType::SmallDateTime, false},
            {"sysname", SqlType::NVarChar, false},
        };
        // clang-format on
        for (const Known& k : known) {
            if (!collation::asciiEquals(name, k.name)) continue;
            declared.type = k.type;
            if (k.type == SqlType::NVarChar && !k.sized) {
                declared.size = 128;  // sysname; NOT NULL in a column unless it says NULL
                return declared;
            }
            if (k.type == SqlType::Decimal) {
                // decimal(p[, s]), (18, 0) when not written; the size carries both.
                qlonglong precision = 18, scale = 0;
                if (symbol("(")) {
                    precision = integer();
                    if (symbol(",")) scale = integer();
                    expectSymbol(")");
                }
                if (precision < 1 || precision > 38)
                    throw msg::error(2750, {QString::number(columnOrdinal_), QString::number(precision)});
                if (scale < 0 || scale > precision)
                    throw msg::error(
                        2751, {QString::number(columnOrdinal_), QString::number(scale), QString::number(precision)});
                declared.size = values::decimalSize(int(precision), int(scale));
                return declared;
            }
            if (k.type == SqlType::Time || k.type == SqlType::DateTime2) {
                // Fraction digits 0 to 7, 7 when not written.
                qlonglong digits = 7;
                if (symbol("(")) {
                    const int line = peek().line;
                    digits = integer();
                    expectSymbol(")");
                    if (digits < 0 || digits > 7)
                        throw msg::error(1002, {QString::number(line), QString::number(digits)});
                }
                declared.size = values::dateTimeSize(k.type, int(digits));
                return declared;
            }
            if (k.type == SqlType::Float && symbol("(")) {
                // float(1..24) is real, float(25..53) float.
                const qlonglong bits = integer();
                expectSymbol(")");
                if (bits < 1 || bits > 53)
                    throw msg::error(2750, {QString::number(columnOrdinal_), QString::number(bits)});
                if (bits <= 24) declared.type = SqlType::Real;
                return declared;
            }
            if (k.sized) {
                declared.size = 1;
                if (symbol("(")) {
                    if (word("MAX")) {
                        declared.size = -1;
                    } else {
                        const int line = peek().line;
                        const qlonglong size = integer();
                        if (size <= 0) throw msg::error(1001, {QString::number(line), QString::number(size)});
                        declared.size = int(std::min<qlonglong>(size, std::numeric_limits<int>::max()));
                    }
                    expectSymbol(")");
                }
            }
            return declared;
        }
        throw msg::error(2715, {QString::number(columnOrdinal_), name});
    }

    ColumnDef columnDef(bool allowConstraints) {
        ColumnDef c;
        c.name = identifier();
        if (allowConstraints && word("AS")) {
            const int from = p_;
            c.computed = std::shared_ptr<Expr>(expression().release());
            c.computedText = sourceText(from, p_);
            c.persisted = word("PERSISTED");
        } else {
            c.type = typeSpec();
        }
        // A row holds at most 8 000 bytes of a sized type; wider is (max).
        const int widest = c.type.type == SqlType::NVarChar || c.type.type == SqlType::NChar ? 4000 : 8000;
        if (c.type.size > widest)
            throw msg::error(131, {QString::number(c.type.size), c.name, QString::number(widest)});
        while (true) {
            if (peekWord("NOT") && peekWord("NULL", 1)) {
                p_ += 2;
                c.nullability = ColumnDef::NotNull;
                continue;
            }
            if (word("NULL")) {
                c.nullability = ColumnDef::Null;
                continue;
            }
            if (word("COLLATE")) {
                collationName();
                continue;
            }
            if (!allowConstraints) break;
            if (word("IDENTITY")) {
                c.identity = true;
                if (symbol("(")) {
                    c.seed = integer();
                    expectSymbol(",");
                    c.increment = integer();
                    expectSymbol(")");
                }
                notForReplication();
                continue;
            }
            if (word("ROWGUIDCOL")) continue;  // a mark for replication, which a one-file engine has not
            QString constraintName;
            if (peekWord("CONSTRAINT")) {
                if (peekWord("PRIMARY", 2) || peekWord("DEFAULT", 2) || peekWord("UNIQUE", 2) || peekWord("CHECK", 2) ||
                    peekWord("FOREIGN", 2) || peekWord("REFERENCES", 2)) {
                    ++p_;
                    constraintName = identifier();
                } else {
                    break;
                }
            }
            if (word("DEFAULT")) {
                const int from = p_;
                c.defaultValue = expression();
                c.defaultText = sourceText(from, p_);
                c.defaultName = constraintName;
                if (peekWord("WITH") && peekWord("VALUES", 1)) {
                    p_ += 2;
                    withValues_ = true;
                }
                continue;
            }
            if (word("PRIMARY")) {
                expectWord("KEY");
                c.primaryKey = true;
                c.keyName = constraintName;
                if (word("NONCLUSTERED"))
                    c.keyClustered = false;
                else
                    word("CLUSTERED");
                indexOptions();
                continue;
            }
            if (peekWord("UNIQUE") || peekWord("CHECK") || peekWord("FOREIGN") || peekWord("REFERENCES")) {
                ConstraintDef k = constraintDef(constraintName, c.name);
                c.constraints.push_back(std::move(k));
                continue;
            }
            if (!constraintName.isEmpty()) fail();
            break;
        }
        if (c.nullability == ColumnDef::Unspecified && c.type.written == u"sysname") c.nullability = ColumnDef::NotNull;
        return c;
    }

    KeyDef keyDef(const QString& name) {
        KeyDef k;
        k.name = name;
        if (word("UNIQUE") || word("FOREIGN") || word("CHECK"))
            throw msg::notImplemented(QStringLiteral("PRIMARY KEY dışındaki kısıtlar"));
        expectWord("PRIMARY");
        expectWord("KEY");
        if (word("NONCLUSTERED"))
            k.clustered = false;
        else
            word("CLUSTERED");
        expectSymbol("(");
        do {
            k.columns.append(identifier());
            if (!word("ASC")) word("DESC");
        } while (symbol(","));
        expectSymbol(")");
        return k;
    }

    StatementPtr createTable() {
        auto s = std::make_unique<CreateTableStmt>();
        s->table = objectName();
        expectSymbol("(");
        do {
            if (peek().kind == TokenKind::Symbol && peek().text == u")") break;  // trailing comma
            if (peekWord("CONSTRAINT") || peekWord("PRIMARY") || peekWord("UNIQUE") || peekWord("FOREIGN") ||
                peekWord("CHECK")) {
                QString name;
                if (word("CONSTRAINT")) name = identifier();
                ConstraintDef k = constraintDef(name, QString());
                if (k.kind == ConstraintDef::PrimaryKey)
                    s->keys.push_back(KeyDef{k.name, k.clustered, k.columns});
                else
                    s->constraints.push_back(std::move(k));
            } else {
                columnOrdinal_ = int(s->columns.size()) + 1;
                s->columns.push_back(columnDef(true));
            }
        } while (symbol(","));
        if (s->columns.empty()) fail();  // a table has a column at least; "()" is a syntax error there
        expectSymbol(")");
        // Filegroup placement of scripted tables: one filegroup here, so it is accepted and ignored.
        while (peekWord("ON") || peekWord("TEXTIMAGE_ON")) {
            ++p_;
            if (!word("PRIMARY")) {
                const Token& g = peek();
                if (g.kind != TokenKind::QuotedIdentifier || !collation::asciiEquals(g.text, "PRIMARY")) fail();
                ++p_;
            }
        }
        return s;
    }

    StatementPtr alterTable() {
        auto s = std::make_unique<AlterTableStmt>();
        s->table = objectName();
        if (peekWord("WITH") && (peekWord("CHECK", 1) || peekWord("NOCHECK", 1))) {
            ++p_;
            s->check = word("CHECK") ? AlterTableStmt::WithCheck : (++p_, AlterTableStmt::WithNoCheck);
        }
        if (peekWord("NOCHECK") || peekWord("CHECK")) {
            s->action = word("NOCHECK") ? AlterTableStmt::NoCheckConstraints : (++p_, AlterTableStmt::CheckConstraints);
            expectWord("CONSTRAINT");
            if (word("ALL"))
                s->all = true;
            else
                do {
                    s->names.append(identifier());
                } while (symbol(","));
            return s;
        }
        if (peekWord("ADD") && (peekWord("CONSTRAINT", 1) || peekWord("PRIMARY", 1) || peekWord("UNIQUE", 1) ||
                                peekWord("FOREIGN", 1) || peekWord("CHECK", 1) || peekWord("DEFAULT", 1))) {
            ++p_;
            s->action = AlterTableStmt::AddConstraints;
            do {
                QString name;
                if (word("CONSTRAINT")) name = identifier();
                s->constraints.push_back(constraintDef(name, QString()));
            } while (symbol(","));
            return s;
        }
        if (word("ADD")) {
            if (word("CONSTRAINT")) {
                s->action = AlterTableStmt::AddKey;
                const QString name = identifier();
                s->key = keyDef(name);
                return s;
            }
            if (peekWord("PRIMARY")) {
                s->action = AlterTableStmt::AddKey;
                s->key = keyDef(QString());
                return s;
            }
            s->action = AlterTableStmt::AddColumns;
            withValues_ = false;
            do {
                columnOrdinal_ = int(s->columns.size()) + 1;
                s->columns.push_back(columnDef(true));
            } while (symbol(","));
            s->withValues = withValues_;
            return s;
        }
        if (word("ALTER")) {
            expectWord("COLUMN");
            s->action = AlterTableStmt::AlterColumn;
            columnOrdinal_ = 1;
            s->columns.push_back(columnDef(false));
            return s;
        }
        if (word("DROP")) {
            if (word("COLUMN")) {
                s->action = AlterTableStmt::DropColumn;
                s->name = identifier();
                return s;
            }
            word("CONSTRAINT");
            s->action = AlterTableStmt::DropConstraint;
            s->name = identifier();
            return s;
        }
        fail();
    }

    FileSpec fileSpec() {
        FileSpec f;
        expectSymbol("(");
        do {
            if (word("NAME")) {
                expectSymbol("=");
                if (peek().kind == TokenKind::String || peek().kind == TokenKind::NString)
                    f.logicalName = t_.at(p_++).text;
                else
                    f.logicalName = identifier();
            } else if (word("FILENAME")) {
                expectSymbol("=");
                if (peek().kind != TokenKind::String && peek().kind != TokenKind::NString) fail();
                f.fileName = t_.at(p_++).text;
            } else if (word("SIZE") || word("FILEGROWTH") || word("MAXSIZE")) {
                expectSymbol("=");
                if (word("UNLIMITED")) continue;
                if (peek().kind != TokenKind::Number) fail();
                ++p_;
                if (!symbol("%")) {
                    if (word("KB") || word("MB") || word("GB") || word("TB")) {}
                }
            } else {
                fail();
            }
        } while (symbol(","));
        expectSymbol(")");
        return f;
    }

    StatementPtr createDatabase() {
        auto s = std::make_unique<CreateDatabaseStmt>();
        s->name = identifier();
        if (word("CONTAINMENT")) {
            expectSymbol("=");
            if (!word("NONE")) unsupported(QStringLiteral("CONTAINMENT = PARTIAL"));
        }
        if (word("ON")) {
            word("PRIMARY");
            do {
                s->dataFiles.push_back(fileSpec());
            } while (symbol(","));
        }
        if (word("LOG")) {
            expectWord("ON");
            do {
                s->logFiles.push_back(fileSpec());
            } while (symbol(","));
        }
        if (word("COLLATE")) collationName();
        // Options such as CATALOG_COLLATION, DB_CHAINING or TRUSTWORTHY change nothing here.
        if (word("WITH")) do {
                identifier();
                if (peekSymbol("(")) {
                    skipParenthesised();
                    continue;
                }
                if (symbol("=")) {
                    if (atEnd()) fail();
                    ++p_;
                } else if (!atEnd() && !peekSymbol(",") && !atStatementStart()) {
                    ++p_;  // DB_CHAINING ON
                }
            } while (symbol(","));
        return s;
    }

    // ---- expressions ----
    ExprPtr node(Expr::Kind kind) {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        return e;
    }

    // The server's grammar keeps conditions and values apart. A value where a condition is
    // expected (WHERE, ON, HAVING, IF, WHILE, WHEN, CHECK, IIF and the operands of AND, OR and
    // NOT) is 4145 near the token after it; a comparison where a value is expected is a syntax
    // error at its operator. Only a parenthesis met where a condition may start can hold
    // either: what follows it decides.
    ExprPtr expression() {
        Depth nest(depth_, kLevel);
        const bool was = std::exchange(conditionHere_, false);
        const auto restore = qScopeGuard([&] { conditionHere_ = was; });
        return additive();
    }

    ExprPtr condition() {
        Depth nest(depth_, kLevel);
        const bool was = std::exchange(conditionHere_, true);
        const auto restore = qScopeGuard([&] { conditionHere_ = was; });
        ExprPtr e = orExpr();
        requireCondition(*e);
        return e;
    }

    static bool isCondition(const Expr& e) {
        switch (e.kind) {
        case Expr::Compare:
        case Expr::Logical:
        case Expr::Not:
        case Expr::IsNull:
        case Expr::Like:
        case Expr::In:
        case Expr::Between:
        case Expr::Exists: return true;
        default: return false;
        }
    }

    void requireCondition(const Expr& e) const {
        if (isCondition(e)) return;
        const Token* tok = &peek();
        if (tok->kind == TokenKind::End && p_ > 0) tok = &t_.at(p_ - 1);
        throw msg::error(4145, {tok->text});
    }

    // A parenthesised condition cannot go on as an operand: the operator after it is the error.
    void requireValue(const Expr& e) const {
        if (isCondition(e)) fail();
    }

    ExprPtr orExpr() {
        int links = 0;
        const auto restore = qScopeGuard([&] { depth_ -= links; });
        ExprPtr left = andExpr();
        while (peekWord("OR")) {
            requireCondition(*left);
            ++p_;
            link(links);
            ExprPtr e = node(Expr::Logical);
            e->op = QStringLiteral("OR");
            e->args.push_back(std::move(left));
            e->args.push_back(andExpr());
            requireCondition(*e->args.back());
            left = std::move(e);
        }
        return left;
    }

    ExprPtr andExpr() {
        int links = 0;
        const auto restore = qScopeGuard([&] { depth_ -= links; });
        ExprPtr left = notExpr();
        while (peekWord("AND")) {
            requireCondition(*left);
            ++p_;
            link(links);
            ExprPtr e = node(Expr::Logical);
            e->op = QStringLiteral("AND");
            e->args.push_back(std::move(left));
            e->args.push_back(notExpr());
            requireCondition(*e->args.back());
            left = std::move(e);
        }
        return left;
    }

    ExprPtr notExpr() {
        if (word("NOT")) {
            Depth nest(depth_, kLevel);
            ExprPtr e = node(Expr::Not);
            e->args.push_back(notExpr());
            requireCondition(*e->args.back());
            return e;
        }
        return predicate();
    }

    // The right side of a comparison, LIKE or BETWEEN: a value.
    ExprPtr valueOperand() {
        const bool was = std::exchange(conditionHere_, false);
        const auto restore = qScopeGuard([&] { conditionHere_ = was; });
        return additive();
    }

    ExprPtr predicate() {
        if (word("EXISTS")) {
            ExprPtr e = node(Expr::Exists);
            expectSymbol("(");
            e->subquery = std::shared_ptr<SelectStmt>(select().release());
            expectSymbol(")");
            return e;
        }
        ExprPtr left = additive();
        if (!isCondition(*left)) return valuePredicate(std::move(left));
        // A parenthesised condition ends here: any comparison after it is the syntax error.
        static const char* const after[] = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
        for (const char* op : after)
            if (peekSymbol(op)) fail();
        if (peekWord("IS") || peekWord("IN") || peekWord("BETWEEN") || peekWord("LIKE") ||
            (peekWord("NOT") && (peekWord("LIKE", 1) || peekWord("IN", 1) || peekWord("BETWEEN", 1))))
            fail();
        return left;
    }

    ExprPtr valuePredicate(ExprPtr left) {
        static const char* const ops[] = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
        for (const char* op : ops) {
            if (!peekSymbol(op)) continue;
            ++p_;
            ExprPtr e = node(Expr::Compare);
            e->op = QString::fromLatin1(op);
            if (e->op == u"!=")
                e->op = QStringLiteral("<>");
            else if (e->op == u"!<")
                e->op = QStringLiteral(">=");
            else if (e->op == u"!>")
                e->op = QStringLiteral("<=");
            e->args.push_back(std::move(left));
            e->args.push_back(valueOperand());
            return e;
        }
        if (word("IS")) {
            ExprPtr e = node(Expr::IsNull);
            e->negated = word("NOT");
            expectWord("NULL");
            e->args.push_back(std::move(left));
            return e;
        }
        const bool negated = peekWord("NOT") && (peekWord("LIKE", 1) || peekWord("IN", 1) || peekWord("BETWEEN", 1));
        if (negated) ++p_;
        if (word("IN")) {
            ExprPtr e = node(Expr::In);
            e->negated = negated;
            e->args.push_back(std::move(left));
            expectSymbol("(");
            if (peekWord("SELECT")) {
                e->subquery = std::shared_ptr<SelectStmt>(select().release());
                expectSymbol(")");
                return e;
            }
            do {
                e->args.push_back(expression());
            } while (symbol(","));
            expectSymbol(")");
            return e;
        }
        if (word("BETWEEN")) {
            ExprPtr e = node(Expr::Between);
            e->negated = negated;
            e->args.push_back(std::move(left));
            e->args.push_back(valueOperand());
            expectWord("AND");
            e->args.push_back(valueOperand());
            return e;
        }
        if (word("LIKE")) {
            ExprPtr e = node(Expr::Like);
            e->negated = negated;
            e->args.push_back(std::move(left));
            e->args.push_back(valueOperand());
            if (word("ESCAPE")) e->args.push_back(valueOperand());
            return e;
        }
        return left;
    }

    ExprPtr additive() {
        int links = 0;
        const auto restore = qScopeGuard([&] { depth_ -= links; });
        const bool was = conditionHere_;
        const auto restoreCondition = qScopeGuard([&] { conditionHere_ = was; });
        ExprPtr left = multiplicative();
        while (peekSymbol("+") || peekSymbol("-") || peekSymbol("&") || peekSymbol("|") || peekSymbol("^")) {
            requireValue(*left);
            conditionHere_ = false;
            link(links);
            ExprPtr e = node(Expr::Binary);
            e->op = t_.at(p_++).text;
            e->args.push_back(std::move(left));
            e->args.push_back(multiplicative());
            left = std::move(e);
        }
        return left;
    }

    ExprPtr multiplicative() {
        int links = 0;
        const auto restore = qScopeGuard([&] { depth_ -= links; });
        const bool was = conditionHere_;
        const auto restoreCondition = qScopeGuard([&] { conditionHere_ = was; });
        ExprPtr left = unary();
        while (peekSymbol("*") || peekSymbol("/") || peekSymbol("%")) {
            requireValue(*left);
            conditionHere_ = false;
            link(links);
            ExprPtr e = node(Expr::Binary);
            e->op = t_.at(p_++).text;
            e->args.push_back(std::move(left));
            e->args.push_back(unary());
            left = std::move(e);
        }
        return left;
    }

    ExprPtr unary() {
        if (peekSymbol("~") || peekSymbol("-") || peekSymbol("+")) {
            const bool was = std::exchange(conditionHere_, false);
            const auto restore = qScopeGuard([&] { conditionHere_ = was; });
            return signedOperand();
        }
        ExprPtr e = primary();
        if (word("COLLATE")) collationName();
        return e;
    }

    // A sign or ~ before its operand; a sign on a number literal is folded into it.
    ExprPtr signedOperand() {
        Depth nest(depth_, kLevel);
        const QString op = t_.at(p_++).text;
        ExprPtr value = unary();
        if (op == u"+") return value;
        if (op == u"-" && value->kind == Expr::Literal && value->value.typeId() == QMetaType::LongLong) {
            value->value = -value->value.toLongLong();
            return value;
        }
        if (op == u"-" && value->kind == Expr::Literal && value->exact && !value->value.toString().startsWith(u'-')) {
            value->value = u'-' + value->value.toString();
            return value;
        }
        if (op == u"-" && value->kind == Expr::Literal && value->value.typeId() == QMetaType::Double) {
            value->value = -value->value.toDouble();
            return value;
        }
        ExprPtr e = node(Expr::Unary);
        e->op = op;
        e->args.push_back(std::move(value));
        return e;
    }

    // The engine compares text one way: its own collation may be named, another is refused
    // rather than ignored.
    void collationName() {
        const QString name = identifier();
        if (!collation::asciiEquals(name, "Turkish_CI_AS") && !collation::asciiEquals(name, "DATABASE_DEFAULT"))
            unsupported(QStringLiteral("COLLATE ") + name);
    }

    ExprPtr primary() {
        const Token& tok = peek();
        switch (tok.kind) {
        case TokenKind::Number: {
            ++p_;
            ExprPtr e = node(Expr::Literal);
            bool ok = false;
            const qlonglong whole = tok.text.toLongLong(&ok);
            if (tok.text.startsWith(u'$')) {
                e->value = tok.text.size() == 1 ? QStringLiteral("0") : tok.text.mid(1);
                e->exact = true;
                e->money = true;
                if (e->value.toString().count(u'.') > 1) fail();
                return e;
            }
            if (tok.text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
                // An odd count of digits reads as if led by a zero.
                QByteArray hex = tok.text.mid(2).toLatin1();
                if (hex.size() % 2) hex.prepend('0');
                e->value = QByteArray::fromHex(hex);
                return e;
            }
            if (tok.text.contains(u'e') || tok.text.contains(u'E'))
                e->value = tok.text.toDouble(&ok);
            else if (ok)
                e->value = whole;
            else {
                // A point, or digits past bigint: the server's numeric, kept as written.
                ok = tok.text.count(u'.') <= 1 && tok.text.size() <= 80;
                e->value = tok.text;
                e->exact = true;
            }
            if (!ok) fail();
            return e;
        }
        case TokenKind::String:
        case TokenKind::NString: {
            ++p_;
            ExprPtr e = node(Expr::Literal);
            // A literal without N is varchar in the database's code page: other characters are '?'.
            e->value = tok.kind == TokenKind::NString ? tok.text : common::roundTripCp1254(tok.text);
            e->national = tok.kind == TokenKind::NString;
            return e;
        }
        case TokenKind::Parameter: {
            ++p_;
            ExprPtr e = node(Expr::Parameter);
            e->parameterIndex = params_++;
            return e;
        }
        case TokenKind::Variable: {
            ++p_;
            ExprPtr e = node(Expr::Variable);
            e->name = QStringList{tok.text};
            return e;
        }
        case TokenKind::Symbol:
            if (tok.text == u"(") {
                ++p_;
                if (peekWord("SELECT")) {
                    Depth nest(depth_, kLevel);
                    ExprPtr e = node(Expr::Subquery);
                    e->subquery = std::shared_ptr<SelectStmt>(select().release());
                    expectSymbol(")");
                    return e;
                }
                ExprPtr inner;
                if (conditionHere_) {
                    Depth nest(depth_, kLevel);
                    inner = orExpr();
                } else {
                    inner = expression();
                }
                expectSymbol(")");
                return inner;
            }
            fail();
        case TokenKind::Identifier:
            if (collation::asciiEquals(tok.text, "NULL")) {
                ++p_;
                return node(Expr::Literal);
            }
            if (collation::asciiEquals(tok.text, "CASE")) return caseExpression();
            if (ExprPtr e = niladicFunction(tok.text)) return e;
            if (peek(1).kind == TokenKind::Symbol && peek(1).text == u"(" &&
                (!isReservedKeyword(tok.text) || collation::asciiEquals(tok.text, "LEFT") ||
                 collation::asciiEquals(tok.text, "RIGHT")))
                return functionCall();
            [[fallthrough]];
        case TokenKind::QuotedIdentifier: {
            ExprPtr e = node(Expr::Column);
            e->name.append(identifier());
            while (symbol(".")) e->name.append(identifier());
            if (e->name.size() > 1 && peekSymbol("(")) return qualifiedCall(std::move(e));
            return e;
        }
        default: fail();
        }
    }

    // The standard's functions written without parentheses: keywords, so never a column.
    ExprPtr niladicFunction(const QString& word) {
        static const char* const names[][2] = {{"CURRENT_TIMESTAMP", "GETDATE"},
                                               {"CURRENT_USER", "USER_NAME"},
                                               {"SESSION_USER", "USER_NAME"},
                                               {"USER", "USER_NAME"},
                                               {"SYSTEM_USER", "SUSER_SNAME"}};
        for (const auto& n : names)
            if (collation::asciiEquals(word, n[0])) {
                ++p_;
                ExprPtr e = node(Expr::Function);
                e->name = QStringList{QLatin1String(n[1])};
                return e;
            }
        return nullptr;
    }

    ExprPtr functionCall() {
        const QString name = t_.at(p_++).text;
        expectSymbol("(");
        const bool big = collation::asciiEquals(name, "COUNT_BIG");
        if ((big || collation::asciiEquals(name, "COUNT")) && symbol("*")) {
            expectSymbol(")");
            ExprPtr e = node(Expr::CountStar);
            if (big) e->name = QStringList{name};
            if (peekWord("OVER") && peekSymbol("(", 1)) e->over = window();
            return e;
        }
        if (collation::asciiEquals(name, "CAST") || collation::asciiEquals(name, "TRY_CAST")) {
            ExprPtr e = node(Expr::Cast);
            e->name = QStringList{name};
            e->args.push_back(expression());
            expectWord("AS");
            e->castType = castType();
            expectSymbol(")");
            return e;
        }
        if (collation::asciiEquals(name, "CONVERT") || collation::asciiEquals(name, "TRY_CONVERT")) {
            ExprPtr e = node(Expr::Cast);
            e->name = QStringList{name};
            e->castType = castType();
            expectSymbol(",");
            e->args.push_back(expression());
            if (symbol(",")) e->args.push_back(expression());
            expectSymbol(")");
            return e;
        }
        ExprPtr e = node(Expr::Function);
        e->name = QStringList{name};
        if (word("DISTINCT"))
            e->distinct = true;
        else
            word("ALL");
        if (!symbol(")")) {
            // IIF's first argument is a condition, as CASE WHEN's; it is a CASE on the server.
            const bool iif = collation::asciiEquals(name, "IIF");
            std::optional<CaseLevel> level;
            if (iif) level.emplace(caseDepth_);
            do {
                e->args.push_back(iif && e->args.empty() ? condition() : expression());
                // TRIM(characters FROM text)
                if (e->args.size() == 1 && collation::asciiEquals(name, "TRIM") && word("FROM")) {
                    e->op = QStringLiteral("FROM");
                    e->args.push_back(expression());
                    break;
                }
            } while (symbol(","));
            expectSymbol(")");
        }
        if (collation::asciiEquals(name, "CONCAT"))
            for (ExprPtr& a : e->args) {
                // Each value becomes text as CAST makes it (a date in style 0).
                ExprPtr cast = node(Expr::Cast);
                cast->name = QStringList{QStringLiteral("CAST")};
                cast->castType =
                    std::make_shared<TypeSpec>(TypeSpec{SqlType::NVarChar, -1, QStringLiteral("nvarchar")});
                cast->args.push_back(std::move(a));
                a = std::move(cast);
            }
        if (peekWord("OVER") && peekSymbol("(", 1)) {
            static const char* const windowed[] = {"ROW_NUMBER",   "RANK",     "DENSE_RANK", "NTILE",
                                                   "COUNT",        "COUNT_BIG", "SUM",       "AVG",
                                                   "MIN",          "MAX",       "LAG",       "LEAD",
                                                   "FIRST_VALUE",  "LAST_VALUE", "PERCENT_RANK", "CUME_DIST"};
            bool known = false;
            for (const char* w : windowed) known = known || collation::asciiEquals(name, w);
            if (!known) unsupported(name.toUpper() + QStringLiteral("(...) OVER (...)"));
            e->over = window();
        }
        if (peekWord("WITHIN") && peekWord("GROUP", 1)) {
            if (!collation::asciiEquals(name, "STRING_AGG")) unsupported(name.toUpper() + QStringLiteral(" WITHIN GROUP"));
            p_ += 2;
            expectSymbol("(");
            expectWord("ORDER");
            expectWord("BY");
            e->withinGroup = std::make_shared<Window>();
            e->withinGroup->orderBy = orderItems();
            expectSymbol(")");
        }
        return e;
    }

    // e [ASC | DESC], ... after ORDER BY.
    std::vector<OrderItem> orderItems() {
        std::vector<OrderItem> items;
        do {
            OrderItem item;
            item.expr = expression();
            if (word("DESC"))
                item.descending = true;
            else
                word("ASC");
            items.push_back(std::move(item));
        } while (symbol(","));
        return items;
    }

    // OVER ([PARTITION BY e, ...] [ORDER BY e [ASC | DESC], ...]); a frame (ROWS / RANGE) is not kept.
    std::shared_ptr<Window> window() {
        expectWord("OVER");
        expectSymbol("(");
        auto w = std::make_shared<Window>();
        if (word("PARTITION")) {
            expectWord("BY");
            do {
                w->partitionBy.push_back(expression());
            } while (symbol(","));
        }
        if (word("ORDER")) {
            expectWord("BY");
            w->orderBy = orderItems();
        }
        if (peekWord("ROWS") || peekWord("RANGE")) w->frame = windowFrame();
        expectSymbol(")");
        return w;
    }

    // ROWS | RANGE <bound> or BETWEEN <bound> AND <bound>, each bound UNBOUNDED PRECEDING |
    // n PRECEDING | CURRENT ROW | n FOLLOWING | UNBOUNDED FOLLOWING; RANGE takes no n (4194).
    QString windowFrame() {
        const bool range = word("RANGE");
        if (!range) expectWord("ROWS");
        bool offset = false;
        // The bound's text and its place in the order of bounds.
        const auto bound = [&]() -> std::pair<QString, int> {
            if (word("UNBOUNDED")) {
                if (word("PRECEDING")) return {QStringLiteral("UNBOUNDED PRECEDING"), 0};
                expectWord("FOLLOWING");
                return {QStringLiteral("UNBOUNDED FOLLOWING"), 4};
            }
            if (word("CURRENT")) {
                expectWord("ROW");
                return {QStringLiteral("CURRENT ROW"), 2};
            }
            if (peek().kind != TokenKind::Number) fail();
            const qlonglong n = integer();
            offset = true;
            if (word("PRECEDING")) return {QString::number(n) + QStringLiteral(" PRECEDING"), 1};
            expectWord("FOLLOWING");
            return {QString::number(n) + QStringLiteral(" FOLLOWING"), 3};
        };
        QString text;
        if (word("BETWEEN")) {
            const auto start = bound();
            expectWord("AND");
            const auto end = bound();
            if (start.second == 4 || end.second == 0 || start.second > end.second)
                unsupported(QStringLiteral("başlangıcı sonundan sonra gelen pencere çerçevesi"));
            text = QStringLiteral("BETWEEN %1 AND %2").arg(start.first, end.first);
        } else {
            const auto start = bound();
            if (start.second > 2) unsupported(QStringLiteral("başlangıcı sonundan sonra gelen pencere çerçevesi"));
            text = start.first;
        }
        if (range && offset) throw msg::error(4194);
        return (range ? QStringLiteral("RANGE ") : QStringLiteral("ROWS ")) + text;
    }

    // The target of CAST / CONVERT: a character type written without a length is 30 long.
    std::shared_ptr<TypeSpec> castType() {
        auto t = std::make_shared<TypeSpec>(typeSpec());
        const bool lengthWritten = t_.at(p_ - 1).kind == TokenKind::Symbol && t_.at(p_ - 1).text == u")";
        if (!lengthWritten && t->written != u"sysname" &&
            (t->type == SqlType::VarChar || t->type == SqlType::Char || t->type == SqlType::NVarChar ||
             t->type == SqlType::NChar || t->type == SqlType::VarBinary || t->type == SqlType::Binary))
            t->size = 30;
        return t;
    }

    ExprPtr caseExpression() {
        Depth nest(depth_, kLevel);
        CaseLevel level(caseDepth_);
        expectWord("CASE");
        ExprPtr e = node(Expr::Case);
        if (!peekWord("WHEN")) {
            e->caseOperand = true;
            e->args.push_back(expression());
        }
        if (!peekWord("WHEN")) fail();
        while (word("WHEN")) {
            e->args.push_back(e->caseOperand ? expression() : condition());
            expectWord("THEN");
            e->args.push_back(expression());
        }
        if (word("ELSE")) {
            e->caseElse = true;
            e->args.push_back(expression());
        }
        expectWord("END");
        return e;
    }

#include "embedded/ParserExtensions.inc"

    QList<Token> t_;
    QString text_;  // the batch as written: kept texts of constraints and modules
    int p_ = 0;
    int depth_ = 0;          // the weighed nesting of what is being parsed (see Depth)
    bool conditionHere_ = false;  // a parenthesis here may hold a condition (see expression())
    int caseDepth_ = 0;
    bool assigning_ = false;  // in SELECT @v = ... (see selectAssignment)
    int selectDepth_ = 0;    // queries open around the parser: 1 in a statement's own query
    bool inMember_ = false;  // in a later member of a union
    int params_ = 0;
    int columnOrdinal_ = 1;
    bool withValues_ = false;
};

}  // namespace

std::unique_ptr<Batch> parseBatch(const QString& text) {
    Parser parser(tokenize(text), text);
    std::unique_ptr<Batch> batch;
    try {
        batch = parser.batch();
    } catch (SqlError& e) {
        for (ServerMessage& m : e.messages)
            if (m.line == 0) m.line = parser.failureLine();
        throw;
    }
    // A view or a module is a batch of its own: anything before it makes the batch fail, as on the server.
    for (size_t k = 1; k < batch->statements.size(); ++k) {
        const Statement& st = *batch->statements[k];
        QString what;
        if (st.kind == Statement::CreateView) {
            what = static_cast<const CreateViewStmt&>(st).alter ? QStringLiteral("ALTER VIEW") : QStringLiteral("CREATE VIEW");
        } else if (st.kind == Statement::CreateModule) {
            const auto& m = static_cast<const CreateModuleStmt&>(st);
            const QString verb = m.alter ? QStringLiteral("ALTER") : QStringLiteral("CREATE");
            if (m.xtype == QLatin1String("P"))
                what = QStringLiteral("CREATE/ALTER PROCEDURE");
            else if (m.xtype == QLatin1String("TR"))
                what = verb + QStringLiteral(" TRIGGER");
            else
                what = verb + QStringLiteral(" FUNCTION");
        } else {
            continue;
        }
        SqlError e = msg::error(111, {what});
        e.scope = Abort::Compile;
        throw e;
    }
    return batch;
}

std::shared_ptr<const InlineFunction> parseInlineFunction(const QString& text) {
    try {
        Parser p(tokenize(text), text);
        return p.inlineFunction();
    } catch (const SqlError&) {
        return nullptr;
    }
}

std::optional<ObjectName> parseObjectName(const QString& text) {
    try {
        Parser p(tokenize(text));
        ObjectName n = p.objectName();
        if (!p.atEnd()) return std::nullopt;
        return n;
    } catch (const SqlError&) {
        return std::nullopt;
    }
}

}  // namespace embedded
