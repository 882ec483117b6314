#include "sunucu/Parameters.h"

namespace sunucu {

namespace {

bool plainName(const QString& name) {
    if (name.isEmpty()) return false;
    bool bracketed = false;
    for (const QChar c : name) {
        if (c == u'[') bracketed = true;
        if (c == u']') bracketed = false;
        if (c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$' || c == u'.' || c == u'[' ||
            c == u']' || (bracketed && c == u' '))
            continue;
        return false;
    }
    return !bracketed;
}

QString sized(const char* name, int size) {
    return QString::fromLatin1(name) + u'(' + (size < 0 ? QStringLiteral("max") : QString::number(std::max(size, 1))) +
           u')';
}

}  // namespace

QString typeDeclaration(const embedded::ColumnInfo& type) {
    using embedded::SqlType;
    switch (type.type) {
    case SqlType::VarChar: return sized("varchar", type.size);
    case SqlType::Char: return sized("char", type.size);
    case SqlType::NVarChar: return sized("nvarchar", type.size);
    case SqlType::NChar: return sized("nchar", type.size);
    case SqlType::Int: return QStringLiteral("int");
    case SqlType::SmallInt: return QStringLiteral("smallint");
    case SqlType::Bit: return QStringLiteral("bit");
    case SqlType::DateTime: return QStringLiteral("datetime");
    case SqlType::Image: return QStringLiteral("varbinary(max)");
    case SqlType::NText: return QStringLiteral("nvarchar(max)");
    case SqlType::Text: return QStringLiteral("varchar(max)");
    case SqlType::TinyInt: return QStringLiteral("tinyint");
    case SqlType::BigInt: return QStringLiteral("bigint");
    case SqlType::Float: return QStringLiteral("float");
    case SqlType::Real: return QStringLiteral("real");
    case SqlType::Decimal: return QStringLiteral("decimal(%1,%2)").arg(type.precision).arg(type.scale);
    case SqlType::Money: return QStringLiteral("money");
    case SqlType::SmallMoney: return QStringLiteral("smallmoney");
    case SqlType::Binary: return sized("binary", type.size);
    case SqlType::VarBinary: return sized("varbinary", type.size);
    case SqlType::UniqueIdentifier: return QStringLiteral("uniqueidentifier");
    case SqlType::Date: return QStringLiteral("date");
    case SqlType::Time: return QStringLiteral("time(%1)").arg(type.scale);
    case SqlType::DateTime2: return QStringLiteral("datetime2(%1)").arg(type.scale);
    case SqlType::SmallDateTime: return QStringLiteral("smalldatetime");
    }
    return QStringLiteral("sql_variant");
}

QString parameterVariable(int index) { return QStringLiteral("@kv_rpc%1").arg(index); }

QString statusVariable() { return QStringLiteral("@kv_rpc_durum"); }

std::optional<CallBatch> callBatch(const QString& procedure, const QList<QVariant>& leading,
                                   const QList<tds::RpcParameter>& params, int first) {
    if (!plainName(procedure)) return std::nullopt;
    CallBatch call;
    // One line: an error of the call itself is on line 1, as the server reports it.
    call.text = QStringLiteral("DECLARE %1 int; ").arg(statusVariable());
    // Each value first becomes a variable of the type the client declared for it; the
    // call then converts it to the procedure's parameter type, as the server does.
    for (int i = first; i < params.size(); ++i)
        call.variables.append({parameterVariable(i), typeDeclaration(params.at(i).type), params.at(i).value});
    QStringList arguments;
    for (const QVariant& v : leading) {
        arguments.append(QStringLiteral("?"));
        call.values.append(v);
    }
    for (int i = first; i < params.size(); ++i) {
        const tds::RpcParameter& p = params.at(i);
        if (!p.name.isEmpty() && (!p.name.startsWith(u'@') || !plainName(p.name) || p.name.contains(u'.')))
            return std::nullopt;
        QString argument = p.name.isEmpty() ? parameterVariable(i) : p.name + u'=' + parameterVariable(i);
        if (p.output) argument += QStringLiteral(" OUTPUT");
        arguments.append(argument);
    }
    call.text += QStringLiteral("EXEC %1 = %2 %3").arg(statusVariable(), procedure, arguments.join(QStringLiteral(", ")));
    return call;
}

}  // namespace sunucu
