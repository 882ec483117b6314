// Jet4Writer: pages are numbered as they are needed and kept in one buffer. Table definitions
// get their page numbers when the table starts (data pages name their owner), but are written
// at the end, when the row count, the AutoNumber counter and the usage maps are known.
#include "tests/support/Jet4Writer.h"

#include <QDateTime>
#include <QFile>
#include <cstring>

namespace jet {

namespace {

constexpr int kPage = 4096;
constexpr int kMaxRow = 4060;  // the largest data row Access itself writes
constexpr int kSingleLongValue = 4076;
constexpr int kChunk = 4072;  // data bytes of one row of a long-value chain
constexpr quint32 kBitmapSpan = (kPage - 4) * 8;
constexpr int kMapRow = 69;
constexpr quint32 kCatalogPage = 2;  // readers look for the catalog's definition here

enum : quint8 { kBool = 1, kInt = 3, kLong = 4, kDate = 8, kText = 10, kOle = 11, kMemo = 12 };

void put16(QByteArray& b, int at, quint32 v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

void put32(QByteArray& b, int at, quint32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

void append16(QByteArray& b, quint32 v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

void append32(QByteArray& b, quint32 v) {
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

quint16 get16(const QByteArray& b, int at) { return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8)); }

// Text as Jet 4 stores it: the one-byte "compressed" form when every character allows it.
QByteArray encodeText(const QString& s) {
    bool compressible = !s.isEmpty();
    for (QChar c : s) compressible = compressible && c.unicode() >= 1 && c.unicode() <= 255;
    QByteArray out;
    if (compressible) {
        out.reserve(s.size() + 2);
        out.append('\xFF').append('\xFE');
        for (QChar c : s) out.append(char(c.unicode()));
        return out;
    }
    out.reserve(s.size() * 2);
    for (QChar c : s) append16(out, c.unicode());
    return out;
}

QByteArray utf16(const QString& s) {
    QByteArray out;
    for (QChar c : s) append16(out, c.unicode());
    return out;
}

// Days since 1899-12-30; before it the day counts down while the time of day still adds.
double dateValue(const QDateTime& dt) {
    const qint64 days = QDate(1899, 12, 30).daysTo(dt.date());
    const double time = dt.time().msecsSinceStartOfDay() / 86400000.0;
    return days >= 0 ? double(days) + time : double(days) - time;
}

// The 128 bytes after offset 0x18 of the header page are XORed with an RC4 stream keyed
// C7 DA 39 6B; a reader unmasks them, so an unmasked zero block would read as a password key.
QByteArray headerMask() {
    const quint8 key[4] = {0xC7, 0xDA, 0x39, 0x6B};
    quint8 s[256];
    for (int i = 0; i < 256; ++i) s[i] = quint8(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    QByteArray out(128, 0);
    for (int n = 0, i = 0, j = 0; n < 128; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        out[n] = char(s[(s[i] + s[j]) & 0xFF]);
    }
    return out;
}

quint32 get32(const QByteArray& b, int at) { return quint32(get16(b, at)) | (quint32(get16(b, at + 2)) << 16); }

quint32 pgRow(quint32 page, int row) { return (page << 8) | quint32(row); }

// Puts a row on a page that has room for it (and for its offset slot) and returns its row
// number, or -1. Rows go from the end of the page downwards, each slot naming its row's
// start; a reader takes a row's end from the previous row's start.
int placeRow(QByteArray& file, quint32 pg, const QByteArray& row) {
    const int base = int(pg) * kPage;
    const int count = get16(file, base + 12);
    const int lowest = count == 0 ? kPage : get16(file, base + 14 + 2 * (count - 1));
    const int start = lowest - int(row.size());
    if (count >= 255 || start < 14 + 2 * (count + 1)) return -1;
    std::memcpy(file.data() + base + start, row.constData(), size_t(row.size()));
    put16(file, base + 14 + 2 * count, quint32(start));
    put16(file, base + 12, quint32(count + 1));
    put16(file, base + 2, quint32(start - (14 + 2 * (count + 1))));
    return count;
}

// A data page (type 1); owner is the table's definition page, or "LVAL" for long values.
void startDataPage(QByteArray& file, quint32 pg, quint32 owner, bool longValues = false) {
    const int base = int(pg) * kPage;
    file[base] = 0x01;
    file[base + 1] = 0x01;
    put16(file, base + 2, kPage - 14);
    if (longValues)
        std::memcpy(file.data() + base + 4, "LVAL", 4);
    else
        put32(file, base + 4, owner);
}

}  // namespace

struct Jet4Writer::Table {
    struct Column {
        ColumnSpec definition;
        quint8 code = kText;
        bool fixed = false;
        int slot = 0;  // variable slot, or offset in the fixed area
        int length = 0;
    };
    QString name;
    bool system = false;
    QList<Column> columns;
    int fixedSize = 0;
    int variableCount = 0;
    quint32 definitionPage = 0;
    int definitionPages = 1;
    quint32 rows = 0;
    qint64 lastAutoNumber = 0;
    std::vector<quint32> dataPages;

    int definitionLength() const {
        int n = 63 + 25 * int(columns.size()) + 2;
        for (const Column& c : columns) n += 2 + 2 * int(c.definition.name.size());
        return n;
    }
};

Jet4Writer::Jet4Writer(QString path) : path_(std::move(path)) {
    pageCount_ = 3;  // header, global free-page map, the catalog's definition
    file_ = QByteArray(3 * kPage, 0);
    Table catalog;
    catalog.name = QStringLiteral("MSysObjects");
    catalog.system = true;
    tables_.push_back(catalog);
}

Jet4Writer::~Jet4Writer() = default;

quint32 Jet4Writer::newPage() {
    file_.append(QByteArray(kPage, 0));
    return pageCount_++;
}

void Jet4Writer::beginTable(const QString& name, const QList<ColumnSpec>& columns) {
    if (finished_) throw WriterError("the file is already written");
    dataPage_ = 0;
    Table t;
    t.name = name;
    for (const ColumnSpec& definition : columns) {
        Table::Column c;
        c.definition = definition;
        switch (definition.type) {
        case ColumnType::Boolean:
            c.code = kBool;
            c.fixed = true;
            c.length = 0;
            break;
        case ColumnType::Integer:
            c.code = kInt;
            c.fixed = true;
            c.length = 2;
            break;
        case ColumnType::Long:
        case ColumnType::AutoNumber:
            c.code = kLong;
            c.fixed = true;
            c.length = 4;
            break;
        case ColumnType::DateTime:
            c.code = kDate;
            c.fixed = true;
            c.length = 8;
            break;
        case ColumnType::Text:
            if (definition.size < 1 || definition.size > 255)
                throw WriterError("a Text column holds 1 to 255 characters");
            c.code = kText;
            c.length = 2 * definition.size;
            break;
        case ColumnType::Memo:
            c.code = kMemo;
            c.length = 0;
            break;
        }
        if (c.fixed) {
            c.slot = t.fixedSize;
            t.fixedSize += c.length;
        } else {
            c.slot = t.variableCount++;
        }
        t.columns.append(c);
    }
    const int length = t.definitionLength();
    t.definitionPages = length <= kPage ? 1 : 1 + (length - kPage + kPage - 9) / (kPage - 8);
    t.definitionPage = newPage();
    for (int i = 1; i < t.definitionPages; ++i) newPage();
    tables_.push_back(t);
    current_ = qsizetype(tables_.size()) - 1;
    dataPage_ = 0;
}

void Jet4Writer::addToPage(const QByteArray& row) {
    Table& t = tables_[size_t(current_)];
    if (dataPage_ != 0 && placeRow(file_, dataPage_, row) >= 0) return;
    dataPage_ = newPage();
    startDataPage(file_, dataPage_, t.definitionPage);
    t.dataPages.push_back(dataPage_);
    placeRow(file_, dataPage_, row);
}

// A long value that stays outside the row: one row on a shared long-value page when it fits
// there, else a chain of rows, one page each, every row naming the next.
quint32 Jet4Writer::storeLongValue(const QByteArray& stored) {
    auto startPage = [&] {
        const quint32 pg = newPage();
        startDataPage(file_, pg, 0, true);
        return pg;
    };
    if (stored.size() <= kSingleLongValue) {
        int row = longValuePage_ ? placeRow(file_, longValuePage_, stored) : -1;
        if (row < 0) {
            longValuePage_ = startPage();
            row = placeRow(file_, longValuePage_, stored);
        }
        return pgRow(longValuePage_, row);
    }
    const qsizetype chunks = (stored.size() + kChunk - 1) / kChunk;
    std::vector<quint32> pages;
    for (qsizetype i = 0; i < chunks; ++i) pages.push_back(startPage());
    for (qsizetype i = 0; i < chunks; ++i) {
        QByteArray row;
        append32(row, i + 1 < chunks ? pgRow(pages[size_t(i + 1)], 0) : 0);
        row.append(stored.mid(i * kChunk, kChunk));
        placeRow(file_, pages[size_t(i)], row);
    }
    return pgRow(pages.front(), 0);
}

QByteArray Jet4Writer::memoValue(const QByteArray& stored) {
    QByteArray header;
    if (stored.size() >= (1 << 24)) throw WriterError("a memo of 16 MiB or more is not supported");
    if (stored.size() <= kSingleLongValue) {
        append32(header, quint32(stored.size()) | 0x40000000u);
    } else {
        append32(header, quint32(stored.size()));
    }
    append32(header, storeLongValue(stored));
    append32(header, 0);
    return header;
}

void Jet4Writer::addRow(const QList<QVariant>& values) {
    if (current_ < 0 || finished_) throw WriterError("addRow before beginTable");
    Table& t = tables_[size_t(current_)];
    if (values.size() != t.columns.size())
        throw WriterError(QStringLiteral("table %1: %2 values for %3 columns")
                              .arg(t.name)
                              .arg(values.size())
                              .arg(t.columns.size())
                              .toStdString());
    const int n = int(t.columns.size());
    QByteArray fixed(t.fixedSize, 0);
    QList<QByteArray> variable(t.variableCount);
    QList<int> memoSlots;
    QByteArray mask((n + 7) / 8, 0);
    auto present = [&](int c) { mask[c / 8] = char(quint8(mask[c / 8]) | (1 << (c % 8))); };
    auto fail = [&](const Table::Column& c, const char* why) {
        throw WriterError(
            QStringLiteral("table %1, column %2: %3").arg(t.name, c.definition.name, QLatin1String(why)).toStdString());
    };
    for (int i = 0; i < n; ++i) {
        const Table::Column& c = t.columns[i];
        QVariant v = values[i];
        const bool isNull = !v.isValid() || v.isNull();
        if (c.definition.type == ColumnType::Boolean) {
            if (!isNull && v.toBool()) present(i);
            continue;
        }
        if (c.definition.type == ColumnType::AutoNumber) {
            if (isNull)
                v = QVariant(qlonglong(++t.lastAutoNumber));
            else
                t.lastAutoNumber = std::max(t.lastAutoNumber, v.toLongLong());
        } else if (isNull) {
            continue;
        }
        present(i);
        switch (c.definition.type) {
        case ColumnType::Integer: {
            bool ok = false;
            const qlonglong x = v.toLongLong(&ok);
            if (!ok || x < -32768 || x > 32767) fail(c, "not an Integer");
            put16(fixed, c.slot, quint32(x) & 0xFFFF);
            break;
        }
        case ColumnType::Long:
        case ColumnType::AutoNumber: {
            bool ok = false;
            const qlonglong x = v.toLongLong(&ok);
            if (!ok || x < INT32_MIN || x > INT32_MAX) fail(c, "not a Long");
            put32(fixed, c.slot, quint32(qint32(x)));
            break;
        }
        case ColumnType::DateTime: {
            const QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
            if (!dt.isValid()) fail(c, "not a date");
            const double d = dateValue(dt);
            std::memcpy(fixed.data() + c.slot, &d, 8);
            break;
        }
        case ColumnType::Text: {
            const QString s = v.toString();
            if (s.size() > c.definition.size) fail(c, "text longer than the column");
            variable[c.slot] = encodeText(s);
            break;
        }
        case ColumnType::Memo: {
            const QByteArray stored = encodeText(v.toString());
            if (stored.size() <= kInlineMemoLimit) {
                QByteArray inlined;
                append32(inlined, quint32(stored.size()) | 0x80000000u);
                append32(inlined, 0);
                append32(inlined, 0);
                variable[c.slot] = inlined + stored;
                memoSlots.append(c.slot);
            } else {
                variable[c.slot] = memoValue(stored);
            }
            break;
        }
        case ColumnType::Boolean: break;
        }
    }
    auto build = [&] {
        QByteArray row;
        append16(row, quint32(n));
        row.append(fixed);
        if (t.variableCount > 0) {
            QList<int> offsets;
            for (const QByteArray& value : variable) {
                offsets.append(int(row.size()));
                row.append(value);
            }
            append16(row, quint32(row.size()));  // end of the variable data
            for (int s = t.variableCount - 1; s >= 0; --s) append16(row, quint32(offsets[s]));
            append16(row, quint32(t.variableCount));
        }
        row.append(mask);
        return row;
    };
    QByteArray row = build();
    // A row too long with its memos inline keeps them on long-value pages instead.
    for (int i = 0; row.size() > kMaxRow && i < memoSlots.size(); ++i) {
        const QByteArray stored = variable[memoSlots[i]].mid(12);
        variable[memoSlots[i]] = memoValue(stored);
        row = build();
    }
    if (row.size() > kMaxRow)
        throw WriterError(QStringLiteral("table %1: a row longer than a page").arg(t.name).toStdString());
    addToPage(row);
    ++t.rows;
}

void Jet4Writer::writeTableDefinition(Table& t, quint32 usageRow, quint32 freeRow) {
    QByteArray d(63, 0);
    d[0] = 0x02;
    d[1] = 0x01;
    put32(d, 12, 1625);
    put32(d, 16, t.rows);
    put32(d, 20, quint32(t.lastAutoNumber));
    d[24] = 0x01;
    d[40] = char(t.system ? 0x53 : 0x4E);
    put16(d, 41, quint32(t.columns.size()));
    put16(d, 43, quint32(t.variableCount));
    put16(d, 45, quint32(t.columns.size()));
    put32(d, 55, usageRow);
    put32(d, 59, freeRow);
    for (int i = 0; i < t.columns.size(); ++i) {
        const Table::Column& c = t.columns[i];
        QByteArray e(25, 0);
        e[0] = char(c.code);
        put32(e, 1, 1625);
        put16(e, 5, quint32(i));
        put16(e, 7, c.fixed ? 0 : quint32(c.slot));
        put16(e, 9, quint32(i));
        if (c.code == kText || c.code == kMemo) put32(e, 11, 0x0409);
        quint8 flags = 0x02;
        if (c.fixed) flags |= 0x01;
        if (c.definition.type == ColumnType::AutoNumber) flags |= 0x04;
        e[15] = char(flags);
        if (c.code == kText || c.code == kMemo) e[16] = 0x01;
        put16(e, 21, c.fixed ? quint32(c.slot) : 0);
        put16(e, 23, quint32(c.length));
        d.append(e);
    }
    for (const Table::Column& c : t.columns) {
        const QByteArray name = utf16(c.definition.name);
        append16(d, quint32(name.size()));
        d.append(name);
    }
    d.append('\xFF').append('\xFF');
    put32(d, 8, quint32(d.size()));
    // The first page holds the first 4096 bytes; each further page 4088 after an 8-byte header.
    qsizetype at = 0;
    for (int p = 0; p < t.definitionPages; ++p) {
        const int base = int(t.definitionPage + quint32(p)) * kPage;
        const int header = p == 0 ? 0 : 8;
        const qsizetype take = std::min<qsizetype>(kPage - header, d.size() - at);
        std::memcpy(file_.data() + base + header, d.constData() + at, size_t(take));
        at += take;
        file_[base] = 0x02;
        file_[base + 1] = 0x01;
        put16(file_, base + 2, quint32(kPage - header - take));
        put32(file_, base + 4, p + 1 < t.definitionPages ? t.definitionPage + quint32(p) + 1 : 0);
    }
}

// The catalog holds a row per table (its definition page, name, type 1 = table); readers
// need its columns Id, Name, Type, Flags and LvProp.
void Jet4Writer::writeCatalog() {
    current_ = 0;
    dataPage_ = 0;
    Table& catalog = tables_[0];
    catalog.definitionPage = kCatalogPage;
    const QList<ColumnSpec> columns{{QStringLiteral("Id"), ColumnType::Long, 0},
                                    {QStringLiteral("Name"), ColumnType::Text, 255},
                                    {QStringLiteral("Type"), ColumnType::Integer, 0},
                                    {QStringLiteral("Flags"), ColumnType::Long, 0},
                                    {QStringLiteral("LvProp"), ColumnType::Memo, 0}};
    int fixedSize = 0, variable = 0;
    for (const ColumnSpec& definition : columns) {
        Table::Column c;
        c.definition = definition;
        c.fixed = definition.type != ColumnType::Text && definition.type != ColumnType::Memo;
        c.code = definition.type == ColumnType::Long      ? kLong
                 : definition.type == ColumnType::Integer ? kInt
                 : definition.type == ColumnType::Text    ? kText
                                                          : kOle;
        c.length = definition.type == ColumnType::Long      ? 4
                   : definition.type == ColumnType::Integer ? 2
                   : definition.type == ColumnType::Text    ? 510
                                                            : 0;
        c.slot = c.fixed ? fixedSize : variable++;
        if (c.fixed) fixedSize += c.length;
        catalog.columns.append(c);
    }
    catalog.fixedSize = fixedSize;
    catalog.variableCount = variable;
    addRow({qlonglong(kCatalogPage), QStringLiteral("MSysObjects"), 1, qlonglong(qint32(0x80000002u)), {}});
    for (size_t i = 1; i < tables_.size(); ++i)
        addRow({qlonglong(tables_[i].definitionPage), tables_[i].name, 1, 0, {}});
}

void Jet4Writer::finish() {
    if (finished_) return;
    if (current_ < 0) throw WriterError("a file without tables");
    writeCatalog();
    // Owned-page maps of the reference kind: each entry names a bitmap page for a window of
    // 32736 pages, so a table may spread over the whole file.
    std::vector<QByteArray> mapRows;
    for (Table& t : tables_) {
        QByteArray owned(kMapRow, 0);
        owned[0] = 0x01;
        for (quint32 pg : t.dataPages) {
            const quint32 window = pg / kBitmapSpan;
            if (1 + 4 * int(window) + 4 > kMapRow) throw WriterError("file too large for the usage map");
            quint32 bitmap = get32(owned, 1 + 4 * int(window));
            if (bitmap == 0) {
                bitmap = newPage();
                const int base = int(bitmap) * kPage;
                file_[base] = 0x05;
                file_[base + 1] = 0x01;
                put32(owned, 1 + 4 * int(window), bitmap);
            }
            const int bit = int(pg % kBitmapSpan);
            const int at = int(bitmap) * kPage + 4 + bit / 8;
            file_[at] = char(quint8(file_[at]) | (1 << (bit % 8)));
        }
        QByteArray free(kMapRow, 0);  // an inline map with no page marked free
        mapRows.push_back(owned);
        mapRows.push_back(free);
    }
    std::vector<quint32> rowIds;
    quint32 mapPage = 0;
    for (const QByteArray& row : mapRows) {
        int at = mapPage ? placeRow(file_, mapPage, row) : -1;
        if (at < 0) {
            mapPage = newPage();
            startDataPage(file_, mapPage, 0);
            at = placeRow(file_, mapPage, row);
        }
        rowIds.push_back(pgRow(mapPage, at));
    }
    for (size_t i = 0; i < tables_.size(); ++i) writeTableDefinition(tables_[i], rowIds[2 * i], rowIds[2 * i + 1]);

    // Header page: Jet 4, database key 0 and code page 1252 inside the masked block.
    file_[0] = 0x00;
    file_[1] = 0x01;
    std::memcpy(file_.data() + 4, "Standard Jet DB", 16);
    file_[0x14] = 0x01;
    QByteArray plain(128, 0);
    put16(plain, 0x3C - 0x18, 1252);
    put16(plain, 0x6E - 0x18, 0x0409);
    const QByteArray mask = headerMask();
    for (int i = 0; i < 128; ++i) file_[0x18 + i] = char(plain[i] ^ mask[i]);
    // Page 1: the global free-page map Access keeps; no page is free.
    startDataPage(file_, 1, 0);
    placeRow(file_, 1, QByteArray(kMapRow, 0));

    QFile out(path_);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file_) != file_.size())
        throw WriterError(QStringLiteral("cannot write %1: %2").arg(path_, out.errorString()).toStdString());
    out.close();
    finished_ = true;
}

}  // namespace jet
