// The default cursor of a driver: the rows of an executed batch's first result set.
#include "db/Driver.h"

#include "db/LayerError.h"

namespace db {

namespace {

class ResultSetCursor : public Cursor {
public:
    explicit ResultSetCursor(ResultSet rs) : rs_(std::move(rs)), count_(rs_.rows.size()) {}
    const QList<FieldInfo>& columns() const override { return rs_.columns; }
    qint64 rowCount() const override { return count_; }
    bool next(QVector<QVariant>& row) override {
        if (rs_.rows.isEmpty()) return false;
        row = rs_.rows.takeFirst();  // handed-out rows are released as the cursor moves
        return true;
    }

private:
    ResultSet rs_;
    qint64 count_;
};

}  // namespace

std::unique_ptr<Cursor> Driver::openCursor(const QString& select, const QList<QVariant>& parameters) {
    QList<ResultSet> sets = execute(select, parameters);
    if (sets.isEmpty()) throw layerError(QStringLiteral("Sorgu bir kayıt kümesi döndürmedi."));
    return std::make_unique<ResultSetCursor>(std::move(sets.first()));
}

}  // namespace db
