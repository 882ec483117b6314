// DbError: the layer's exception; what() holds the same text as message(), in UTF-8.
#include "db/DbError.h"

#include <QStringList>

namespace db {

namespace {

QString joinDescriptions(const QList<ErrorRecord>& errors) {
    QStringList lines;
    for (const auto& e : errors) lines.append(e.description);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

DbError::DbError(QList<ErrorRecord> errors)
    : std::runtime_error(joinDescriptions(errors).toStdString()), errors_(std::move(errors)) {}

QString DbError::message() const { return joinDescriptions(errors_); }

}  // namespace db
