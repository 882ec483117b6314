// Variables, control flow, PRINT / RAISERROR, session options and stored modules. A batch
// runs with its own frame of variables; EXEC of a procedure runs the procedure's body as a
// nested batch with a frame holding its parameters. Procedures, functions and triggers are
// kept with their text; a function or a trigger the engine cannot run makes the statement
// that needs it fail by name instead of being skipped.
#include "embedded/Executor.h"

#include "embedded/Collation.h"
#include "embedded/Errors.h"
#include "embedded/Parser.h"
#include "embedded/SessionOptions.h"
#include "embedded/Values.h"

#include <QScopeGuard>

namespace embedded {
namespace {

struct LoopBreak {};
struct LoopContinue {};

constexpr int kMaxNesting = 32;

QString folded(const QString& name) { return collation::foldKey(name); }

// RAISERROR's message with printf-style markers replaced by the arguments in order.
QString formatRaiserror(const QString& format, const QList<QVariant>& args) {
    QString out;
    int next = 0;
    for (qsizetype k = 0; k < format.size(); ++k) {
        if (format[k] != u'%' || k + 1 >= format.size()) {
            out += format[k];
            continue;
        }
        if (format[k + 1] == u'%') {
            out += u'%';
            ++k;
            continue;
        }
        qsizetype j = k + 1;
        while (j < format.size() && QStringLiteral("-+ #0123456789.lhI64").contains(format[j])) ++j;
        if (j >= format.size()) {
            out += format.mid(k);
            break;
        }
        const QVariant v = next < args.size() ? args.at(next++) : QVariant();
        out += v.isNull() ? QStringLiteral("(null)") : v.toString();
        k = j;
    }
    return out;
}

// A value assigned to a variable: converted as to a column, but text too long for the
// variable is cut, not refused.
QVariant assigned(const VariableSlot& slot, const QVariant& v) {
    const bool numeric = values::isNumericType(slot.type) || values::isDateTimeType(slot.type);
    QVariant stored = values::toStorage(v, slot.type, numeric ? slot.size : 0);
    if (slot.size > 0 && stored.typeId() == QMetaType::QString) stored = stored.toString().left(slot.size);
    return values::fromStorage(stored, slot.type, slot.size);
}

// The same for a value of a known type (as constantValue gives it with its type: a number in
// its stored form). A date or time converts as a value, not through its text: datetime2's
// seven digits go into a datetime as the server rounds them, where the same text fails (241).
QVariant assignedTyped(const VariableSlot& slot, QVariant v, const ExprType& type) {
    if (type.null || !v.isValid() || v.isNull()) return assigned(slot, QVariant());
    if (values::isDateTimeType(type.type) && values::isDateTimeType(slot.type) && type.type != slot.type) {
        const QVariant stored = values::toStorage(v, type.type, type.size);
        return values::fromStorage(values::convert(stored, type.type, type.size, slot.type, slot.size), slot.type,
                                   slot.size);
    }
    if (values::isNumericType(type.type)) v = values::fromStorage(v, type.type, type.size);
    return assigned(slot, v);
}

}  // namespace

QVariant Executor::evaluate(const Expr& e) { return constantValue(e); }

void Executor::declarePresets(const QList<Session::Variable>& variables, QSet<QString>& declared) {
    if (variables.isEmpty()) return;
    const QList<QVariant>* outer = parameters_;
    const auto restore = qScopeGuard([&] { parameters_ = outer; });
    for (const Session::Variable& v : variables) {
        // The type is read as DECLARE reads it; the parse is kept, as clients repeat their types.
        const std::shared_ptr<Batch> parsed = parsedOnce(QStringLiteral("DECLARE ") + v.name + u' ' + v.type);
        if (parsed->statements.size() != 1 || parsed->statements.front()->kind != Statement::Declare ||
            static_cast<const DeclareStmt&>(*parsed->statements.front()).variables.size() != 1)
            throw msg::error(102, {v.type});
        const VariableDef& def = static_cast<const DeclareStmt&>(*parsed->statements.front()).variables.front();
        compileCheckProcedural(*parsed->statements.front(), declared);
        const QList<QVariant> value{v.value};
        parameters_ = &value;
        Expr parameter;
        parameter.kind = Expr::Parameter;
        parameter.parameterIndex = 0;
        ExprType type;
        const QVariant given = constantValue(parameter, &type);
        VariableSlot slot{def.name, def.type.type, def.type.size, QVariant()};
        slot.value = assignedTyped(slot, given, type);
        currentVariables->insert(folded(def.name), slot);
    }
}

void Executor::compileCheckProcedural(const Statement& st, QSet<QString>& declared) {
    if (st.kind == Statement::Declare)
        for (const VariableDef& v : static_cast<const DeclareStmt&>(st).variables) {
            if (declared.contains(u'@' + folded(v.name))) throw msg::error(134, {v.name});
            declared.insert(u'@' + folded(v.name));
        }
    if (st.kind == Statement::While) compileCheckProcedural(*static_cast<const WhileStmt&>(st).body, declared);
    if (st.kind == Statement::Block)
        for (const StatementPtr& inner : static_cast<const BlockStmt&>(st).statements)
            compileCheckProcedural(*inner, declared);
    if (st.kind == Statement::Try) {
        compileCheckProcedural(*static_cast<const TryStmt&>(st).body, declared);
        compileCheckProcedural(*static_cast<const TryStmt&>(st).handler, declared);
    }
    if (st.kind == Statement::If) {
        const auto& s = static_cast<const IfStmt&>(st);
        compileCheckProcedural(*s.thenBranch, declared);
        if (s.elseBranch) compileCheckProcedural(*s.elseBranch, declared);
    }
}

void Executor::assignVariables(SetVariableStmt& st) {
    VariableFrame& frame = *currentVariables;
    for (const auto& [name, value] : st.assignments)
        if (!frame.contains(folded(name))) throw msg::error(137, {name});
    auto store = [&](const QString& name, const QVariant& v) {
        VariableSlot& slot = frame[folded(name)];
        slot.value = assigned(slot, v);
    };
    if (!st.source) {
        const QVariant v = evaluate(*st.assignments.front().second);
        store(st.assignments.front().first, v);
        s_.rowCount = 1;
        return;
    }
    // SELECT @a = x FROM t assigns once per row: the last row's values stay, none leave the variables alone.
    // A variable it assigns is read again on every row, so SELECT @s = @s + name FROM t gathers them all.
    Binder binder(s_.catalog, s_.database, *parameters_);
    for (const auto& [name, value] : st.assignments) binder.liveVariables.insert(folded(name));
    const SelectShape shape = binder.select(*st.source);
    QList<int> live;
    for (int k = 0; k < int(binder.bindings.size()); ++k)
        if (binder.bindings[k].source == Binding::Variable &&
            binder.liveVariables.contains(binder.bindings[k].value.toString()))
            live.append(k);
    // SQLite works out a row before sorting, deduplicating or joining union members: the rows
    // would all see the variables' first values.
    if (!live.isEmpty() && (!st.source->orderBy.empty() || st.source->distinct || !st.source->unions.empty()))
        throw msg::notImplemented(
            QStringLiteral("ORDER BY, DISTINCT ya da UNION içeren SELECT @değişken = ... ifadesinde değişkenin kendini "
                           "okuması"));
    storage::Statement& stmt = s_.db->prepare(shape.sql);
    const RunContext ctx = context();
    auto refresh = [&] {
        s_.db->live.resize(binder.bindings.size());
        for (int k : live) s_.db->live[k] = evaluateBinding(binder.bindings[k], ctx);
    };
    refresh();
    for (int k = 0; k < int(binder.bindings.size()); ++k)
        if (!live.contains(k)) stmt.bind(k, evaluateBinding(binder.bindings[k], ctx));
    storage::ResetGuard guard{stmt};
    qlonglong rows = 0;
    while (stmt.step()) {
        ++rows;
        for (int k = 0; k < int(st.assignments.size()); ++k)
            store(st.assignments[k].first,
                  values::fromStorage(stmt.column(k), shape.columns.at(k).type,
                                      values::decimalSize(shape.columns.at(k).precision, shape.columns.at(k).scale)));
        if (!live.isEmpty()) refresh();
    }
    s_.db->live.clear();
    s_.rowCount = rows;
}

void Executor::setOption(SetOptionStmt& st) {
    if (st.option == u"IDENTITY_INSERT") {
        Binder binder(s_.catalog, s_.database, *parameters_);
        const CatalogTable* table = binder.findTable(st.table);
        if (!table || table->system) throw msg::error(1088, {st.table.written()});
        if (table->identityColumn() < 0) throw msg::error(8106, {table->name});
        const QString key = folded(table->name);
        if (st.value == u"ON") {
            if (!s_.identityInsert.isEmpty() && s_.identityInsert != key) {
                const CatalogTable* other = s_.catalog.findTable(s_.identityInsert);
                throw msg::error(8107, {other ? other->name : s_.identityInsert, table->name});
            }
            s_.identityInsert = key;
        } else if (s_.identityInsert == key) {
            s_.identityInsert.clear();
        }
        ++s_.version;  // insert plans differ with the option
        return;
    }
    if (st.expr) {
        const QVariant value = evaluate(*st.expr);
        if (st.option == u"ROWCOUNT") {
            bool ok = false;
            const qlonglong limit = value.isNull() ? 0 : value.toString().trimmed().toLongLong(&ok);
            if (!value.isNull() && (!ok || limit < 0))
                throw msg::notImplemented(QStringLiteral("SET ROWCOUNT için negatif ya da tamsayı olmayan değer"));
            if (limit != s_.rowLimit) ++s_.version;  // write plans carry the limit
            s_.rowLimit = limit;
        }
        s_.options.insert(st.option, value.toString());
        return;
    }
    if (st.option == u"DATEFORMAT") {
        QString order = st.value;
        if (order.startsWith(u'@')) {
            Expr variable;
            variable.kind = Expr::Variable;
            variable.name = QStringList{order};
            order = evaluate(variable).toString().trimmed().toLower();
        }
        if (!isDateFormat(order)) throw msg::error(2741, {order});
        s_.options.insert(st.option, order);
    } else {
        // ANSI_DEFAULTS is the server's shorthand for these seven, IMPLICIT_TRANSACTIONS among them.
        static const QStringList ansiDefaults = {QStringLiteral("ANSI_NULLS"),
                                                 QStringLiteral("ANSI_NULL_DFLT_ON"),
                                                 QStringLiteral("ANSI_PADDING"),
                                                 QStringLiteral("ANSI_WARNINGS"),
                                                 QStringLiteral("CURSOR_CLOSE_ON_COMMIT"),
                                                 QStringLiteral("IMPLICIT_TRANSACTIONS"),
                                                 QStringLiteral("QUOTED_IDENTIFIER")};
        // OFF would also make new columns NOT NULL by default and double quotes delimit text,
        // which the engine does not follow.
        if (st.value == u"OFF" && st.option.split(u',').contains(QStringLiteral("ANSI_DEFAULTS")))
            throw msg::notImplemented(QStringLiteral("SET ANSI_DEFAULTS OFF"));
        // Options that would change answers the engine gives as under the defaults: NULL for a
        // division by zero and silent truncation, an error for a rounded decimal, plans instead
        // of running the statements.
        static const char* const refusedOff[] = {"ANSI_WARNINGS"};
        static const char* const refusedOn[] = {"NUMERIC_ROUNDABORT", "SHOWPLAN_TEXT", "SHOWPLAN_ALL", "SHOWPLAN_XML",
                                                "STATISTICS_PROFILE", "STATISTICS_XML"};
        for (const QString& option : st.option.split(u',')) {
            for (const char* o : refusedOff)
                if (st.value == u"OFF" && option == QLatin1String(o))
                    throw msg::notImplemented(QStringLiteral("SET %1 OFF").arg(option));
            for (const char* o : refusedOn)
                if (st.value == u"ON" && option == QLatin1String(o))
                    throw msg::notImplemented(
                        QStringLiteral("SET %1 ON").arg(QString(option).replace(QStringLiteral("STATISTICS_"),
                                                                                 QStringLiteral("STATISTICS "))));
        }
        for (const QString& option : st.option.split(u','))
            for (const QString& one : option == u"ANSI_DEFAULTS" ? ansiDefaults : QStringList{option})
                s_.options.insert(one, st.value);
    }
    const SessionOptions before = currentOptions;
    currentOptions = optionsFrom(s_.options);
    // Comparisons and concatenation are written into plans differently under these two.
    if (before.ansiNulls != currentOptions.ansiNulls ||
        before.concatNullYieldsNull != currentOptions.concatNullYieldsNull)
        ++s_.version;
}

void Executor::createModule(CreateModuleStmt& st) {
    const QString name = st.name.name();
    const CatalogObject* existing = s_.catalog.findObject(name);
    int parent = 0;
    if (st.xtype == u"TR") {
        Binder binder(s_.catalog, s_.database, *parameters_);
        const CatalogTable* table = binder.findTable(st.table);
        if (!table || table->system) throw msg::error(8197, {st.table.written()});
        if (table->view) throw msg::notImplemented(QStringLiteral("görünüm üzerinde tetikleyici (%1)").arg(name));
        parent = table->id;
    }
    const auto sameKind = [&] { return existing && existing->xtype == st.xtype.left(existing->xtype.size()); };
    if (st.alter || (st.orAlter && sameKind())) {
        if (!sameKind()) throw msg::error(208, {st.name.written()});
    } else if (existing || s_.catalog.findSystemView(name)) {
        throw msg::objectExists(name, false);
    }
    if (st.xtype == u"P") {
        // The body is checked for syntax now, as the server compiles it; forms the engine
        // cannot run are refused when the procedure runs.
        try {
            parseBatch(st.bodyText);
        } catch (const SqlError& e) {
            if (e.scope == Abort::Compile) throw;
        }
    }
    const int oldId = existing ? existing->id : 0;
    inDdlScope([&] {
        s_.db->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS kv_modules(id INTEGER PRIMARY KEY, definition TEXT)"));
        int id = oldId;
        if (!id) {
            id = newObjectId();
            catalog::insertObject(*s_.db, CatalogObject{id, name, st.xtype, parent}, false);
        }
        storage::run(*s_.db, QStringLiteral("INSERT OR REPLACE INTO kv_modules(id, definition) VALUES (?, ?)"),
                     {qlonglong(id), st.text});
        if (st.xtype == u"TR") {
            const CatalogTable* table = s_.catalog.findTable(s_.catalog.findObject(parent)->name);
            for (const char* suffix : {"i", "u", "d"})
                s_.db->exec(QStringLiteral("DROP TRIGGER IF EXISTS %1")
                                .arg(storage::quote(QStringLiteral("r%1_%2").arg(id).arg(QLatin1String(suffix)))));
            for (const QString& event : std::as_const(st.events)) {
                const QString text = QStringLiteral("kv50000|tetikleyici çalıştırılamıyor (%1)").arg(name);
                s_.db->exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, '%4'); END")
                                .arg(storage::quote(QStringLiteral("r%1_%2").arg(id).arg(event.at(0).toLower())), event,
                                     table->sqlName, QString(text).replace(u'\'', QStringLiteral("''"))));
            }
        }
        return parent ? parent : id;
    });
    if (parent && !oldId) s_.catalog.reloadTable(*s_.db, parent);
}

void Executor::dropModule(DropModuleStmt& st) {
    static const QHash<QString, QString> kinds = {{QStringLiteral("P"), QStringLiteral("procedure")},
                                                  {QStringLiteral("FN"), QStringLiteral("function")},
                                                  {QStringLiteral("TR"), QStringLiteral("trigger")}};
    for (const ObjectName& name : st.names) {
        const CatalogObject* o = s_.catalog.findObject(name.name());
        const bool matches =
            o && (o->xtype == st.xtype || (st.xtype == u"FN" && (o->xtype == u"IF" || o->xtype == u"TF")));
        if (!matches) {
            if (st.ifExists) continue;
            throw msg::error(3701, {kinds.value(st.xtype), name.written()}, 3);
        }
        const CatalogObject object = *o;
        inDdlScope([&] {
            for (const char* suffix : {"i", "u", "d"})
                s_.db->exec(
                    QStringLiteral("DROP TRIGGER IF EXISTS %1")
                        .arg(storage::quote(QStringLiteral("r%1_%2").arg(object.id).arg(QLatin1String(suffix)))));
            storage::run(*s_.db, QStringLiteral("DELETE FROM kv_modules WHERE id = ?"), {qlonglong(object.id)});
            catalog::deleteObject(*s_.db, object.id);
            return object.parent ? object.parent : object.id;
        });
        if (object.parent) s_.catalog.reloadTable(*s_.db, object.id);
    }
}

// A nested batch: a procedure's body or EXEC of a string. Errors follow the batch rules; the
// first that aborts the batch ends the body and reaches the caller.
void Executor::runNested(const QString& text, QList<ResultSet>& results) {
    if (nesting_ >= kMaxNesting) throw msg::error(217);
    ++nesting_;
    const auto leave = qScopeGuard([&] { --nesting_; });
    std::shared_ptr<Batch> batch = parsedOnce(text);
    QSet<QString> declared;
    for (const StatementPtr& st : batch->statements) compileCheckProcedural(*st, declared);
    QList<ServerMessage> errors;
    for (const StatementPtr& st : batch->statements) {
        try {
            execute(*st, results);
            continue;
        } catch (const SqlError& e) {
            errors += e.messages;
            // XACT_ABORT ON ends the body at the first error, as it ends a batch.
            if (e.scope == Abort::Statement && s_.options.value(QStringLiteral("XACT_ABORT")) != u"ON") continue;
            SqlError all = e;
            all.messages = errors;
            throw all;
        }
    }
    if (!errors.isEmpty()) throw SqlError(errors, Abort::Statement);
}

std::shared_ptr<Batch> Executor::parsedOnce(const QString& text) {
    std::shared_ptr<Batch> batch = s_.batches.value(text);
    if (!batch) {
        batch = parseBatch(text);
        // Parsed batches (and the plans on them) are kept up to a budget of text: a long
        // session of distinct large scripts cannot grow without end. A script larger than a
        // tenth of the budget is not kept at all; it is rarely run twice.
        constexpr qsizetype kBudget = 4 * 1024 * 1024;
        if (text.size() <= kBudget / 10) {
            if (s_.batchesText + text.size() > kBudget) {
                s_.batches.clear();
                s_.batchesText = 0;
            }
            s_.batches.insert(text, batch);
            s_.batchesText += text.size();
        }
    }
    return batch;
}

void Executor::executeProcedure(ExecStmt& st, QList<ResultSet>& results) {
    // Dynamic SQL runs as a batch of its own: the caller's variables are out of its sight.
    const auto runDynamic = [&] {
        const QString text = evaluate(*st.args.front().value).toString();
        VariableFrame frame;
        VariableFrame* caller = currentVariables;
        currentVariables = &frame;
        const QString callerModule = moduleName_;
        const int callerOffset = moduleLineOffset_;
        moduleName_.clear();
        moduleLineOffset_ = 0;
        const auto restore = qScopeGuard([&] {
            currentVariables = caller;
            moduleName_ = callerModule;
            moduleLineOffset_ = callerOffset;
        });
        runNested(text, results);
    };
    if (st.procedure.parts.isEmpty()) {
        runDynamic();
        return;
    }
    const QString name = st.procedure.name();
    std::shared_ptr<Batch> parsed;
    if (collation::asciiEquals(name, "sp_executesql")) {
        const auto named = [&](size_t k, const char* expected) {
            return k < st.args.size() && !st.args[k].isDefault &&
                   (st.args[k].name.isEmpty() || collation::asciiEquals(st.args[k].name, expected));
        };
        if (!named(0, "@statement")) throw msg::error(201, {name, QStringLiteral("@statement")});
        // The form script generators write: one statement text and no parameters.
        if (st.args.size() == 1) {
            runDynamic();
            return;
        }
        if (!named(1, "@params"))
            throw msg::notImplemented(QStringLiteral("@params olmadan parametreli sp_executesql"));
        // The parameter list is read as a procedure's, the statement as its body: the same
        // binding of positional, named, default and OUTPUT arguments. The list is read on its
        // own: clients declare text parameters with each call's lengths, and the statement's
        // parse is then kept by its text alone.
        const QString statement = evaluate(*st.args[0].value).toString();
        const QString params = evaluate(*st.args[1].value).toString();
        parsed = parsedOnce(QStringLiteral("CREATE PROCEDURE kv_dinamik ") + params + QStringLiteral("\nAS\n"));
        const auto& module = static_cast<CreateModuleStmt&>(*parsed->statements.front());
        if (!module.bodyText.trimmed().isEmpty()) throw msg::error(102, {QStringLiteral("AS")});
        callModule(module, statement, st, 2, name, results);
        return;
    } else if (collation::asciiEquals(name, "sp_rename")) {
        rename(st, results);
        return;
    } else {
        parsed = procedureText(st, name);
    }
    const auto& module = static_cast<CreateModuleStmt&>(*parsed->statements.front());
    callModule(module, module.bodyText, st, 0, name, results);
}

std::shared_ptr<Batch> Executor::procedureText(ExecStmt& st, const QString& name) {
    const CatalogObject* o = s_.catalog.findObject(name);
    if (!o || o->xtype != u"P") {
        // The server's own procedures that scripts call but the engine does not have are named
        // as such, not as a missing procedure of the script's.
        static const char* const system[] = {"sp_bindefault",
                                             "sp_unbindefault",
                                             "sp_bindrule",
                                             "sp_unbindrule",
                                             "sp_addtype",
                                             "sp_droptype",
                                             "sp_help",
                                             "sp_helptext",
                                             "sp_helpindex",
                                             "sp_depends",
                                             "sp_addlogin",
                                             "sp_droplogin",
                                             "sp_adduser",
                                             "sp_dropuser",
                                             "sp_grantdbaccess",
                                             "sp_revokedbaccess",
                                             "sp_addrole",
                                             "sp_droprole",
                                             "sp_addrolemember",
                                             "sp_droprolemember",
                                             "sp_changedbowner",
                                             "sp_configure",
                                             "sp_dboption",
                                             "sp_fulltext_database",
                                             "sp_fulltext_catalog",
                                             "sp_fulltext_table",
                                             "sp_fulltext_column",
                                             "sp_tableoption",
                                             "sp_recompile",
                                             "sp_refreshview",
                                             "sp_settriggerorder",
                                             "sp_spaceused",
                                             "sp_attach_db",
                                             "sp_detach_db",
                                             "sp_addlinkedserver",
                                             "sp_addumpdevice"};
        if (!o)
            for (const char* p : system)
                if (collation::asciiEquals(name, p)) throw msg::notImplemented(QStringLiteral("sistem yordamı ") + p);
        throw msg::error(2812, {st.procedure.written()});
    }
    const QString text =
        storage::scalar(*s_.db, QStringLiteral("SELECT definition FROM kv_modules WHERE id = ?"), {qlonglong(o->id)})
            .toString();
    return parsedOnce(text);
}

void Executor::callModule(const CreateModuleStmt& module, const QString& body, ExecStmt& st, size_t firstArg,
                          const QString& name, QList<ResultSet>& results) {
    VariableFrame frame;
    std::vector<bool> given(module.params.size(), false);
    QList<QPair<QString, QString>> outputs;  // parameter, caller's variable
    auto bindParam = [&](int k, const ExecArg& arg) {
        const ModuleParam& p = module.params[size_t(k)];
        given[size_t(k)] = true;
        VariableSlot slot{p.name, p.type.type, p.type.size, QVariant()};
        if (arg.isDefault) {
            if (p.defaultValue) slot.value = evaluate(*p.defaultValue);
        } else {
            ExprType type;
            const QVariant v = constantValue(*arg.value, &type);
            slot.value = assignedTyped(slot, v, type);
            if (arg.output) {
                if (!p.output) throw msg::error(8162, {p.name});
                outputs.append({folded(p.name), folded(arg.value->name.first())});
            }
        }
        frame.insert(folded(p.name), slot);
    };
    int position = 0;
    for (size_t a = firstArg; a < st.args.size(); ++a) {
        const ExecArg& arg = st.args[a];
        if (arg.name.isEmpty()) {
            if (position >= int(module.params.size())) throw msg::error(8144, {name});
            bindParam(position++, arg);
            continue;
        }
        int k = 0;
        while (k < int(module.params.size()) && folded(module.params[size_t(k)].name) != folded(arg.name)) ++k;
        if (k == int(module.params.size())) throw msg::error(8145, {arg.name, name});
        bindParam(k, arg);
    }
    for (int k = 0; k < int(module.params.size()); ++k) {
        if (given[size_t(k)]) continue;
        const ModuleParam& p = module.params[size_t(k)];
        if (!p.defaultValue) throw msg::error(201, {name, p.name});
        VariableSlot slot{p.name, p.type.type, p.type.size, QVariant()};
        slot.value = assigned(slot, evaluate(*p.defaultValue));
        frame.insert(folded(p.name), slot);
    }
    VariableFrame* caller = currentVariables;
    QVariant returned = qlonglong(0);
    {
        // Messages name the procedure and count lines from its CREATE; dynamic SQL's count
        // from its own text and name no procedure.
        const QString callerModule = moduleName_;
        const int callerOffset = moduleLineOffset_;
        const bool dynamic = &body != &module.bodyText;
        const qsizetype bodyAt = dynamic ? -1 : module.text.lastIndexOf(body);
        moduleName_ = dynamic ? QString() : name;
        moduleLineOffset_ = bodyAt < 0 ? 0 : int(module.text.left(bodyAt).count(u'\n'));
        currentVariables = &frame;
        const auto restore = qScopeGuard([&] {
            currentVariables = caller;
            moduleName_ = callerModule;
            moduleLineOffset_ = callerOffset;
        });
        try {
            runNested(body, results);
        } catch (const ReturnSignal& r) {
            if (r.value.isValid()) returned = r.value;
        }
    }
    for (const auto& [param, variable] : std::as_const(outputs))
        if (caller && caller->contains(variable)) {
            VariableSlot& slot = (*caller)[variable];
            slot.value = assigned(slot, frame.value(param).value);
        }
    if (!st.resultVariable.isEmpty() && caller && caller->contains(folded(st.resultVariable)))
        (*caller)[folded(st.resultVariable)].value = returned;
}

void Executor::executeProcedural(Statement& st, QList<ResultSet>& results) {
    switch (st.kind) {
    case Statement::Declare:
        for (VariableDef& v : static_cast<DeclareStmt&>(st).variables) {
            VariableSlot slot{v.name, v.type.type, v.type.size, QVariant()};
            if (v.value) {
                ExprType type;
                const QVariant value = constantValue(*v.value, &type);
                slot.value = assignedTyped(slot, value, type);
            }
            currentVariables->insert(folded(v.name), slot);
        }
        return;
    case Statement::SetVariable: assignVariables(static_cast<SetVariableStmt&>(st)); return;
    case Statement::While: {
        auto& w = static_cast<WhileStmt&>(st);
        while (true) {
            IfStmt probe;
            probe.condition = std::move(w.condition);
            bool go = false;
            try {
                go = evaluateCondition(probe);
            } catch (...) {
                w.condition = std::move(probe.condition);
                throw;
            }
            w.condition = std::move(probe.condition);
            if (!go) break;
            try {
                execute(*w.body, results);
            } catch (const LoopBreak&) {
                break;
            } catch (const LoopContinue&) {
                continue;
            }
        }
        return;
    }
    case Statement::Break: throw LoopBreak{};
    case Statement::Continue: throw LoopContinue{};
    case Statement::Return: {
        auto& r = static_cast<SimpleStmt&>(st);
        if (nesting_ == 0) throw ReturnSignal{};
        throw ReturnSignal{r.value ? evaluate(*r.value) : QVariant()};
    }
    case Statement::Print: {
        const QVariant v = evaluate(*static_cast<PrintStmt&>(st).value);
        ServerMessage m = msg::make(0, 0, 1, v.isNull() ? QString() : v.toString());
        m.afterResults = int(results.size());
        s_.messages.append(m);
        return;
    }
    case Statement::Raiserror: {
        auto& r = static_cast<RaiserrorStmt&>(st);
        const QVariant message = evaluate(*r.args[0]);
        if (message.typeId() != QMetaType::QString)
            throw msg::notImplemented(QStringLiteral("numarası verilen RAISERROR iletisi"));
        const int severity = int(evaluate(*r.args[1]).toLongLong());
        const int state = int(evaluate(*r.args[2]).toLongLong());
        QList<QVariant> args;
        for (size_t k = 3; k < r.args.size(); ++k) args.append(evaluate(*r.args[k]));
        ServerMessage m = msg::make(50000, severity, state, formatRaiserror(message.toString(), args));
        if (severity < 11) {
            m.afterResults = int(results.size());
            s_.messages.append(m);
            return;
        }
        throw SqlError({m}, Abort::Statement);
    }
    case Statement::Try: {
        auto& t = static_cast<TryStmt&>(st);
        ServerMessage error;
        bool failed = false;
        for (StatementPtr& inner : t.body->statements) {
            try {
                execute(*inner, results);
            } catch (const SqlError& e) {
                // A compile error of a statement TRY holds is not caught, as on the server.
                if (e.scope == Abort::Compile) throw;
                const auto it = std::find_if(e.messages.cbegin(), e.messages.cend(),
                                             [](const ServerMessage& m) { return m.severity > 10; });
                if (it == e.messages.cend()) throw;
                error = *it;
                failed = true;
                const bool xactAbort = s_.options.value(QStringLiteral("XACT_ABORT")) == u"ON";
                if (s_.tranCount > 0 && (xactAbort || e.scope == Abort::BatchAndTransaction)) s_.doomed = true;
                break;
            }
        }
        if (!failed) return;
        s_.lastError = error.number;
        s_.caught.append(error);
        const auto pop = qScopeGuard([&] { s_.caught.removeLast(); });
        execute(*t.handler, results);
        return;
    }
    case Statement::Throw: {
        auto& t = static_cast<ThrowStmt&>(st);
        if (t.args.empty()) {
            if (s_.caught.isEmpty()) throw msg::error(10704);
            throw SqlError({s_.caught.last()}, Abort::Batch);
        }
        const QVariant number = evaluate(*t.args[0]);
        const QVariant text = evaluate(*t.args[1]);
        const QVariant state = evaluate(*t.args[2]);
        bool ok = false;
        const qlonglong n = number.toString().toLongLong(&ok);
        if (!ok || n < 50000 || n > std::numeric_limits<int>::max()) throw msg::error(35100, {number.toString()});
        const qlonglong s = state.toString().toLongLong(&ok);
        if (!ok || s < 0 || s > 255) throw msg::error(220, {QStringLiteral("tinyint"), state.toString()});
        throw SqlError({msg::make(int(n), 16, int(s), text.toString())}, Abort::Batch);
    }
    case Statement::SetOption: setOption(static_cast<SetOptionStmt&>(st)); return;
    case Statement::NoEffect: {
        const QString& database = static_cast<NoEffectStmt&>(st).database;
        if (!database.isEmpty() &&
            storage::scalar(*s_.db,
                            QStringLiteral("SELECT count(*) FROM %1.sysdatabases WHERE name = ? COLLATE kv_tr")
                                .arg(s_.masterSchema),
                            {database})
                    .toLongLong() == 0)
            throw msg::error(5011, {database});
        return;
    }
    case Statement::CreateModule: createModule(static_cast<CreateModuleStmt&>(st)); return;
    case Statement::DropModule: dropModule(static_cast<DropModuleStmt&>(st)); return;
    case Statement::Exec: executeProcedure(static_cast<ExecStmt&>(st), results); return;
    case Statement::CreateIndex: createIndex(static_cast<CreateIndexStmt&>(st)); return;
    case Statement::DropIndex: dropIndex(static_cast<DropIndexStmt&>(st)); return;
    default: return;
    }
}

}  // namespace embedded
