// The SET options that change what a statement means: read by the binder (ANSI_NULLS,
// CONCAT_NULL_YIELDS_NULL) and by the conversions (DATEFORMAT). The executor fills them from
// the session's kept options whenever it runs a batch and when a SET changes one.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>

namespace embedded {

struct SessionOptions {
    bool ansiNulls = true;
    bool concatNullYieldsNull = true;
    QString dateFormat = QStringLiteral("mdy");  // us_english
};

extern thread_local SessionOptions currentOptions;

// The options as kept by the session (name -> ON / OFF / value); missing ones are the defaults.
SessionOptions optionsFrom(const QHash<QString, QString>& kept);

bool isDateFormat(const QString& order);

// A date written as three numbers with '/', '-' or '.' between them (and an optional time),
// read in the given order of its parts. nullopt when the text has another form (ISO 8601 with
// 'T', yyyymmdd, ...), which no date order affects. An invalid QDateTime when the parts are
// out of range; outOfRange then tells 242 (a real date order mismatch) from 241.
std::optional<QDateTime> orderedDate(const QString& text, const QString& order, bool& outOfRange);

}  // namespace embedded
