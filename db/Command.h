// Command: a statement text run on a connection; returned rows are ignored.
#pragma once

#include "db/Connection.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace db {

class Command {
public:
    explicit Command(Connection& connection) : connection_(connection) {}

    void setText(const QString& text) { text_ = text; }
    const QString& text() const { return text_; }
    void appendText(const QString& more) { text_ += more; }

    // Runs the text as one batch, connecting first when closed. Throws DbError on failure
    // (also for an empty text, which a server refuses).
    void execute();
    // As execute(), with positional values for the "?" placeholders of the text.
    void execute(const QList<QVariant>& parameters);

    Connection& connection() { return connection_; }

private:
    Connection& connection_;
    QString text_;
};

}  // namespace db
