#include "embedded/SessionOptions.h"

#include <QRegularExpression>

namespace embedded {

thread_local SessionOptions currentOptions;

SessionOptions optionsFrom(const QHash<QString, QString>& kept) {
    SessionOptions o;
    o.ansiNulls = kept.value(QStringLiteral("ANSI_NULLS"), QStringLiteral("ON")) == u"ON";
    o.concatNullYieldsNull = kept.value(QStringLiteral("CONCAT_NULL_YIELDS_NULL"), QStringLiteral("ON")) == u"ON";
    o.dateFormat = kept.value(QStringLiteral("DATEFORMAT"), QStringLiteral("mdy"));
    return o;
}

bool isDateFormat(const QString& order) {
    static const QStringList orders = {QStringLiteral("mdy"), QStringLiteral("dmy"), QStringLiteral("ymd"),
                                       QStringLiteral("ydm"), QStringLiteral("myd"), QStringLiteral("dym")};
    return orders.contains(order);
}

std::optional<QDateTime> orderedDate(const QString& text, const QString& order, bool& outOfRange) {
    static const QRegularExpression shape(
        QStringLiteral("^(\\d{1,4})([/.-])(\\d{1,4})\\2(\\d{1,4})"
                       "(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3}))?)?\\s*([AaPp][Mm])?)?$"));
    const QRegularExpressionMatch m = shape.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    outOfRange = false;
    // A four-digit first part is the year; the day and month then keep the order they have
    // in the session's date order (dmy reads 2024-12-01 as the 12th of January).
    QString parts = order;
    if (m.captured(1).size() == 4)
        parts = order.indexOf(u'd') < order.indexOf(u'm') ? QStringLiteral("ydm") : QStringLiteral("ymd");
    int year = 0, month = 0, day = 0;
    const QString numbers[] = {m.captured(1), m.captured(3), m.captured(4)};
    for (int k = 0; k < 3; ++k) {
        const QString& n = numbers[k];
        switch (parts.at(k).unicode()) {
        case 'y':
            if (n.size() == 3) return QDateTime();
            year = n.toInt();
            if (n.size() <= 2) year += year < 50 ? 2000 : 1900;  // two-digit year cutoff 2049
            break;
        case 'm': month = n.size() > 2 ? 99 : n.toInt(); break;
        default: day = n.size() > 2 ? 99 : n.toInt(); break;
        }
    }
    const QDate date(year, month, day);
    if (!date.isValid()) {
        outOfRange = true;
        return QDateTime();
    }
    int hour = m.captured(5).toInt();
    const QString half = m.captured(9).toUpper();
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12) return QDateTime();
        hour = hour % 12 + (half == u"PM" ? 12 : 0);
    }
    const QTime time(hour, m.captured(6).toInt(), m.captured(7).toInt(),
                     m.captured(8).isEmpty() ? 0 : m.captured(8).leftJustified(3, u'0').toInt());
    if (!time.isValid()) return QDateTime();
    return QDateTime(date, time);
}

}  // namespace embedded
