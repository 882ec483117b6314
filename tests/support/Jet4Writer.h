// Jet4Writer: writes a small Access 2000 (Jet 4) .mdb file for tests and for the sample
// delivery; the tool itself never writes Access files. It writes what the Access reader and
// mdbtools need (catalog, table definitions, usage maps, data and long-value pages) and no
// indexes. The whole file is built in memory and written by finish().
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <stdexcept>
#include <vector>

namespace jet {

enum class ColumnType { Boolean, Integer, Long, AutoNumber, DateTime, Text, Memo };

struct ColumnSpec {
    QString name;
    ColumnType type = ColumnType::Text;
    int size = 255;  // Text only: the most characters (1..255)
};

class WriterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Jet4Writer {
public:
    explicit Jet4Writer(QString path);
    ~Jet4Writer();
    Jet4Writer(const Jet4Writer&) = delete;
    Jet4Writer& operator=(const Jet4Writer&) = delete;

    // Starts a table; the rows added after it belong to it. Tables are written in this order.
    void beginTable(const QString& name, const QList<ColumnSpec>& columns);
    // One row, a value per column in order. An invalid QVariant is NULL (false for Boolean;
    // the next number for AutoNumber). Text: QString within the size; Memo: any length;
    // Integer/Long: whole numbers in range; DateTime: QDateTime or QDate.
    // Throws WriterError for a value that does not fit.
    void addRow(const QList<QVariant>& values);
    // Writes the file. Throws WriterError when it cannot be written.
    void finish();

    // Memo values whose stored bytes exceed this go to long-value pages instead of the row.
    static constexpr int kInlineMemoLimit = 1000;

private:
    struct Table;
    quint32 newPage();
    void addToPage(const QByteArray& row);
    QByteArray memoValue(const QByteArray& stored);
    quint32 storeLongValue(const QByteArray& stored);
    void writeTableDefinition(Table& t, quint32 usageRow, quint32 freeRow);
    void writeCatalog();

    QString path_;
    QByteArray file_;
    quint32 pageCount_ = 0;
    std::vector<Table> tables_;
    qsizetype current_ = -1;     // the table being filled
    quint32 dataPage_ = 0;       // its open data page (0 = none)
    quint32 longValuePage_ = 0;  // the open page shared by single long-value rows (0 = none)
    bool finished_ = false;
};

}  // namespace jet
