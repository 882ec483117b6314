// AccessFile on libmdb. libmdb trusts the file: it reads pages past the end as stale buffers
// and follows whatever page numbers it finds. So the file is checked before libmdb sees it
// (signature, version, whole pages), a cursor counts its rows against the table definition,
// and values are decoded here from the row bytes libmdb locates, not through its text
// conversion: that cuts long values at a buffer size and follows the MDBICONV variable.
#include "access/AccessFile.h"

#include <mdbtools.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <unistd.h>

namespace accessdb {

namespace {

constexpr int kOffsetMask = 0x1FFF;
constexpr int kLongValueHeader = 12;

struct HandleCloser {
    void operator()(MdbHandle* h) const { mdb_close(h); }
};
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;

struct TableFreer {
    void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};
using TableDef = std::unique_ptr<MdbTableDef, TableFreer>;

struct GFreer {
    void operator()(char* p) const { g_free(p); }
};
using GText = std::unique_ptr<char, GFreer>;

// Jet 3 stores text in the code page its header names; the converter turns it into UTF-16.
class CodePageDecoder {
public:
    explicit CodePageDecoder(int codePage) {
        const QByteArray name = codePage >= 437 && codePage <= 869 ? "IBM" + QByteArray::number(codePage)
                                : codePage > 0                     ? "WINDOWS-" + QByteArray::number(codePage)
                                                                   : QByteArray("WINDOWS-1252");
        cd_ = iconv_open("UTF-16LE", name.constData());
        if (cd_ == iconv_t(-1)) cd_ = iconv_open("UTF-16LE", "WINDOWS-1252");
    }
    ~CodePageDecoder() {
        if (cd_ != iconv_t(-1)) iconv_close(cd_);
    }
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    QString decode(const char* bytes, size_t size) {
        if (cd_ == iconv_t(-1)) return QString::fromLatin1(bytes, qsizetype(size));
        QByteArray out(qsizetype(size) * 4 + 4, 0);
        char* in = const_cast<char*>(bytes);
        size_t inLeft = size;
        char* dst = out.data();
        size_t outLeft = size_t(out.size());
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0) {
            if (iconv(cd_, &in, &inLeft, &dst, &outLeft) != size_t(-1)) break;
            // A byte the code page lacks becomes "?" rather than ending the text.
            ++in;
            --inLeft;
            *dst++ = '?';
            *dst++ = 0;
            outLeft -= 2;
        }
        const qsizetype written = out.size() - qsizetype(outLeft);
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(out.constData()), written / 2);
    }

private:
    iconv_t cd_ = iconv_t(-1);
};

// Jet 4 text: UTF-16LE, or after the marker FF FE the "compressed" form, where a zero byte
// switches between one byte per character (U+0001..U+00FF) and two.
QString decodeJet4Text(const char* p, size_t size) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        QString out;
        out.reserve(qsizetype(size));
        bool compressed = true;
        for (size_t i = 2; i < size;) {
            if (b[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                out.append(QChar(b[i++]));
            } else if (i + 1 < size) {
                out.append(QChar(char16_t(b[i] | (b[i + 1] << 8))));
                i += 2;
            } else {
                break;
            }
        }
        return out;
    }
    QString out(qsizetype(size / 2), Qt::Uninitialized);
    for (size_t i = 0; i + 1 < size; i += 2) out[qsizetype(i / 2)] = QChar(char16_t(b[i] | (b[i + 1] << 8)));
    return out;
}

// Days since 1899-12-30 as Access counts them: before that day the whole days count down
// while the fraction still adds the time of day.
QDateTime dateTimeOf(double value) {
    if (!std::isfinite(value) || std::fabs(value) > 3e6) return {};
    const double days = std::trunc(value);
    qint64 ms = std::llround(std::fabs(value - days) * 86400000.0);
    qint64 day = qint64(days);
    if (ms >= 86400000) {
        ms -= 86400000;
        day += value < 0 ? -1 : 1;
    }
    return QDateTime(QDate(1899, 12, 30).addDays(day), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

ColumnType typeOf(const MdbColumn& c) {
    switch (c.col_type) {
    case MDB_BOOL: return ColumnType::Boolean;
    case MDB_BYTE: return ColumnType::Byte;
    case MDB_INT: return ColumnType::Integer;
    case MDB_LONGINT: return ColumnType::Long;
    case MDB_MONEY: return ColumnType::Money;
    case MDB_FLOAT: return ColumnType::Single;
    case MDB_DOUBLE: return ColumnType::Double;
    case MDB_DATETIME: return ColumnType::DateTime;
    case MDB_BINARY: return ColumnType::Binary;
    case MDB_TEXT: return ColumnType::Text;
    case MDB_OLE: return ColumnType::Ole;
    case MDB_MEMO: return ColumnType::Memo;
    case MDB_REPID: return ColumnType::Guid;
    case MDB_NUMERIC: return ColumnType::Numeric;
    default: return ColumnType::Other;
    }
}

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

struct FileFacts {
    int jetVersion = 4;
};

// What libmdb would take on trust: the signature, a Jet version it reads, whole pages.
FileFacts checkFile(const QString& path) {
    const QString name = fileName(path);
    QFile file(path);
    if (!QFileInfo::exists(path)) throw AccessError(QStringLiteral("Access veri dosyası bulunamadı: '%1'.").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw AccessError(QStringLiteral("'%1' Access veri dosyası açılamadı: %2.").arg(name, file.errorString()));
    const QByteArray head = file.read(0x20);
    const qint64 size = file.size();
    const QByteArray signature = head.mid(4, 15);
    if (head.size() < 0x20 || head[0] != 0 || (signature != "Standard Jet DB" && signature != "Standard ACE DB"))
        throw AccessError(QStringLiteral("'%1' bir Access veri dosyası (.mdb) değil.").arg(name));
    const int version = quint8(head[0x14]);
    if (signature == "Standard ACE DB" || (version >= 2 && version <= 6))
        throw AccessError(QStringLiteral("'%1' Access 2007 ve sonrasının biçiminde (.accdb); yalnız Access 97 ve "
                                         "Access 2000-2003 biçimindeki (.mdb) dosyalar okunabilir.")
                              .arg(name));
    if (version > 1) throw AccessError(QStringLiteral("'%1' bir Access veri dosyası (.mdb) değil.").arg(name));
    const qint64 page = version == 0 ? 2048 : 4096;
    if (size % page != 0 || size < 3 * page)
        throw AccessError(
            QStringLiteral("'%1' Access veri dosyası eksik ya da bozuk: dosya yarıda kesilmiş görünüyor.").arg(name));
    return FileFacts{version == 0 ? 3 : 4};
}

// libmdb prints its own complaints about a damaged file ("warning: ... mdb_crack_row",
// "error: reading page ... failed.") on the process's standard error, where they would come
// before, and in another language than, the tool's own message. Every call into it runs with
// file descriptor 2 turned into a scratch file; what it wrote is counted here and said once,
// in Turkish, by the reader (in its refusal, or as one warning line when it read on).
class LibraryOutput {
public:
    // Catches what libmdb writes while it lives.
    class Scope {
    public:
        Scope() {
            LibraryOutput& o = instance();
            if (o.fd_ < 0) return;
            std::fflush(stderr);
            saved_ = ::dup(STDERR_FILENO);
            if (saved_ >= 0 && ::dup2(o.fd_, STDERR_FILENO) < 0) {
                ::close(saved_);
                saved_ = -1;
            }
        }
        ~Scope() {
            if (saved_ < 0) return;
            std::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            instance().collect();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        int saved_ = -1;
    };

    static LibraryOutput& instance() {
        static LibraryOutput o;
        return o;
    }
    // Lines caught since the last take(), and the first of them; then forgets them.
    std::pair<int, QString> take() {
        collect();
        const std::pair<int, QString> r{lines_, first_};
        lines_ = 0;
        first_.clear();
        return r;
    }

private:
    LibraryOutput() {
        file_ = std::tmpfile();
        if (file_) fd_ = fileno(file_);
    }

    void collect() {
        if (fd_ < 0) return;
        const off_t end = ::lseek(fd_, 0, SEEK_END);
        if (end <= 0) return;
        QByteArray bytes(qsizetype(std::min<off_t>(end, 64 * 1024)), 0);
        const ssize_t n = ::pread(fd_, bytes.data(), size_t(bytes.size()), 0);
        for (const QByteArray& line : bytes.left(n > 0 ? qsizetype(n) : 0).split('\n')) {
            if (line.trimmed().isEmpty()) continue;
            if (lines_++ == 0) first_ = QString::fromLocal8Bit(line.trimmed());
        }
        if (::ftruncate(fd_, 0) == 0) ::lseek(fd_, 0, SEEK_SET);
    }

    std::FILE* file_ = nullptr;
    int fd_ = -1;
    int lines_ = 0;
    QString first_;
};

// One Turkish line for what libmdb printed, or nothing.
QString libraryLines() {
    const auto [lines, first] = LibraryOutput::instance().take();
    if (lines == 0) return {};
    return QStringLiteral("Access kitaplığı (libmdb) dosyayı okurken %1 uyarı satırı yazdı; ilki: \"%2\".")
        .arg(lines)
        .arg(first);
}

// Opens a libmdb handle with its catalog read; the file has been checked before.
Handle openHandle(const QString& path) {
    const QString name = fileName(path);
    const LibraryOutput::Scope catchOutput;
    Handle h(mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
    if (!h) throw AccessError(QStringLiteral("'%1' Access veri dosyası eksik ya da bozuk: açılamadı.").arg(name));
    if (!mdb_read_catalog(h.get(), MDB_TABLE) || !h->catalog)
        throw AccessError(
            QStringLiteral("'%1' Access veri dosyası eksik ya da bozuk: tablo listesi okunamadı.").arg(name));
    return h;
}

bool isUserTable(const MdbCatalogEntry* e) {
    return e->object_type == MDB_TABLE && !mdb_is_system_table(const_cast<MdbCatalogEntry*>(e));
}

quint32 get32(const unsigned char* p) {
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

}  // namespace

AccessError::AccessError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}

struct TableCursor::State {
    QString path;
    QString tableName;
    Handle handle;  // declared before the table: the table is freed first
    TableDef table;
    QList<Column> columns;
    std::vector<MdbField> fields;
    std::unique_ptr<CodePageDecoder> jet3Text;
    qint64 rowCount = 0;
    qint64 rowsRead = 0;
    bool done = false;
    QVector<QVariant> values;

    [[noreturn]] void damaged(const QString& what) const {
        const QString library = libraryLines();
        throw AccessError(QStringLiteral("'%1' Access veri dosyasındaki '%2' tablosu okunamadı: %3. "
                                         "Dosya eksik ya da bozuk.")
                              .arg(fileName(path), tableName, what) +
                          (library.isEmpty() ? QString() : u'\n' + library));
    }

    QString text(const char* p, size_t size) const {
        return jet3Text ? jet3Text->decode(p, size) : decodeJet4Text(p, size);
    }

    // The bytes of a long value (memo, OLE): in the row, in one row of a long-value page, or
    // in a chain of such rows. The chain is followed only as far as the stored length says.
    QByteArray longValue(const unsigned char* row, int size) {
        MdbHandle* mdb = handle.get();
        if (size < kLongValueHeader) return {};
        const quint32 header = get32(row);
        if (header & 0x80000000u)
            return QByteArray(reinterpret_cast<const char*>(row) + kLongValueHeader, size - kLongValueHeader);
        qint32 pgRow = qint32(get32(row + 4));
        void* buf = nullptr;
        int start = 0;
        size_t len = 0;
        if (header & 0x40000000u) {
            if (mdb_find_pg_row(mdb, pgRow, &buf, &start, &len) != 0) damaged(QStringLiteral("uzun metin sayfası yok"));
            return QByteArray(static_cast<const char*>(buf) + start, qsizetype(len));
        }
        if (header & 0xC0000000u) damaged(QStringLiteral("uzun metin biçimi tanınmıyor"));
        const qsizetype total = qsizetype(header & 0x3FFFFFFFu);
        QByteArray out;
        out.reserve(total);
        while (pgRow != 0 && out.size() < total) {
            if (mdb_find_pg_row(mdb, pgRow, &buf, &start, &len) != 0 || len < 4)
                damaged(QStringLiteral("uzun metin sayfası yok"));
            const auto* p = static_cast<const unsigned char*>(buf) + start;
            out.append(reinterpret_cast<const char*>(p) + 4, qMin(qsizetype(len) - 4, total - out.size()));
            pgRow = qint32(get32(p));
        }
        if (out.size() < total) damaged(QStringLiteral("uzun metin eksik"));
        return out;
    }

    QVariant valueOf(const MdbColumn& c, const MdbField& f) {
        if (c.col_type == MDB_BOOL) return QVariant(!f.is_null);
        if (f.is_null) return {};
        MdbHandle* mdb = handle.get();
        const auto* p = mdb->pg_buf + f.start;
        const int size = f.siz;
        if (f.start < 0 || size < 0 || f.start + size > int(mdb->fmt->pg_size)) damaged(QStringLiteral("kayıt bozuk"));
        auto need = [&](int n) {
            if (size < n) damaged(QStringLiteral("kayıt bozuk"));
        };
        switch (c.col_type) {
        case MDB_BYTE: need(1); return QVariant(qlonglong(p[0]));
        case MDB_INT: need(2); return QVariant(qlonglong(qint16(p[0] | (p[1] << 8))));
        case MDB_LONGINT: need(4); return QVariant(qlonglong(qint32(get32(p))));
        case MDB_MONEY: {
            need(8);
            const qint64 units = qint64(get32(p)) | (qint64(get32(p + 4)) << 32);
            return QVariant(double(units) / 10000.0);
        }
        case MDB_FLOAT: {
            need(4);
            float x;
            std::memcpy(&x, p, 4);
            return QVariant(double(x));
        }
        case MDB_DOUBLE: {
            need(8);
            double x;
            std::memcpy(&x, p, 8);
            return QVariant(x);
        }
        case MDB_DATETIME: {
            need(8);
            double x;
            std::memcpy(&x, p, 8);
            const QDateTime dt = dateTimeOf(x);
            return dt.isValid() ? QVariant(dt) : QVariant();
        }
        case MDB_TEXT: return QVariant(text(reinterpret_cast<const char*>(p), size_t(size)));
        case MDB_MEMO: {
            const QByteArray bytes = longValue(p, size);
            return QVariant(text(bytes.constData(), size_t(bytes.size())));
        }
        case MDB_OLE: return QVariant(longValue(p, size));
        case MDB_REPID: {
            need(16);
            GText s(mdb_uuid_to_string(mdb->pg_buf, f.start));
            return QVariant(QString::fromLatin1(s.get()));
        }
        case MDB_NUMERIC: {
            need(17);
            GText s(mdb_numeric_to_string(mdb, f.start, c.col_scale, c.col_prec));
            return QVariant(QString::fromLatin1(s.get()));
        }
        default: return QVariant(QByteArray(reinterpret_cast<const char*>(p), size));
        }
    }

    // libmdb has just read the row into its page buffer; its fields are located again here,
    // since libmdb's own binding cannot tell a NULL from an empty text.
    void decodeCurrent() {
        MdbHandle* mdb = handle.get();
        MdbTableDef* t = table.get();
        int start = 0;
        size_t size = 0;
        if (t->cur_row == 0 || mdb_find_row(mdb, int(t->cur_row) - 1, &start, &size) != 0)
            damaged(QStringLiteral("kayıt yeri bozuk"));
        start &= kOffsetMask;
        if (mdb_crack_row(t, start, size, fields.data()) < 0) damaged(QStringLiteral("kayıt bozuk"));
        for (unsigned i = 0; i < t->num_cols; ++i) {
            const MdbField& f = fields[i];
            const auto* c = static_cast<const MdbColumn*>(g_ptr_array_index(t->columns, f.colnum));
            values[int(f.colnum)] = valueOf(*c, f);
        }
    }
};

TableCursor::TableCursor(std::unique_ptr<State> state) : d(std::move(state)) {}
TableCursor::TableCursor(TableCursor&&) noexcept = default;
TableCursor& TableCursor::operator=(TableCursor&&) noexcept = default;
TableCursor::~TableCursor() = default;

const QString& TableCursor::tableName() const { return d->tableName; }
const QList<Column>& TableCursor::columns() const { return d->columns; }
qint64 TableCursor::rowCount() const { return d->rowCount; }
const QVector<QVariant>& TableCursor::values() const { return d->values; }

int TableCursor::columnIndex(const QString& name) const {
    for (int i = 0; i < d->columns.size(); ++i)
        if (d->columns[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

bool TableCursor::next() {
    if (d->done) return false;
    bool fetched = false;
    {
        const LibraryOutput::Scope catchOutput;
        fetched = mdb_fetch_row(d->table.get());
        if (fetched) {
            ++d->rowsRead;
            d->decodeCurrent();
        }
    }
    if (!fetched) {
        d->done = true;
        // A file cut at a page boundary passes the size check; its table then ends early.
        if (d->rowsRead < d->rowCount)
            d->damaged(QStringLiteral("%1 kayıttan yalnız %2 tanesi var").arg(d->rowCount).arg(d->rowsRead));
        // Every row passed the reader's own checks: what libmdb said is only mentioned.
        const QString library = libraryLines();
        if (!library.isEmpty())
            std::fprintf(stderr, "%s\n",
                         qUtf8Printable(QStringLiteral("UYARI: '%1' Access veri dosyasının '%2' tablosu okundu. ")
                                            .arg(fileName(d->path), d->tableName) +
                                        library));
        return false;
    }
    return true;
}

AccessFile::AccessFile(const QString& path) : path_(path) {
    jetVersion_ = checkFile(path).jetVersion;
    const Handle h = openHandle(path);
    for (guint i = 0; i < h->catalog->len; ++i) {
        const auto* e = static_cast<const MdbCatalogEntry*>(g_ptr_array_index(h->catalog, i));
        if (isUserTable(e)) tables_.append(QString::fromUtf8(e->object_name));
    }
}

AccessFile::~AccessFile() = default;

QStringList AccessFile::tableNames() const { return tables_; }

bool AccessFile::hasTable(const QString& name) const { return tables_.contains(name, Qt::CaseInsensitive); }

TableCursor AccessFile::openTable(const QString& name) const {
    const QString file = fileName(path_);
    auto s = std::make_unique<TableCursor::State>();
    s->path = path_;
    checkFile(path_);  // the file may have changed since it was opened
    s->handle = openHandle(path_);
    const LibraryOutput::Scope catchOutput;
    MdbHandle* mdb = s->handle.get();
    const qint64 pages = QFileInfo(path_).size() / mdb->fmt->pg_size;
    MdbCatalogEntry* entry = nullptr;
    for (guint i = 0; i < mdb->catalog->len && !entry; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (isUserTable(e) && QString::fromUtf8(e->object_name).compare(name, Qt::CaseInsensitive) == 0) entry = e;
    }
    if (!entry) throw AccessError(QStringLiteral("'%1' Access veri dosyasında '%2' tablosu yok.").arg(file, name));
    s->tableName = QString::fromUtf8(entry->object_name);
    if (qint64(entry->table_pg) < 3 || qint64(entry->table_pg) >= pages) s->damaged(QStringLiteral("tablo tanımı yok"));
    s->table.reset(mdb_read_table(entry));
    if (!s->table) s->damaged(QStringLiteral("tablo tanımı bozuk"));
    if (!mdb_read_columns(s->table.get())) s->damaged(QStringLiteral("alan tanımları bozuk"));
    MdbTableDef* t = s->table.get();
    for (unsigned i = 0; i < t->num_cols; ++i) {
        const auto* c = static_cast<const MdbColumn*>(g_ptr_array_index(t->columns, i));
        Column col;
        col.name = QString::fromUtf8(c->name);
        col.type = typeOf(*c);
        col.autoNumber = c->is_long_auto != 0;
        if (c->col_type == MDB_TEXT)
            col.size = IS_JET3(mdb) ? c->col_size : c->col_size / 2;
        else if (c->col_type == MDB_BINARY)
            col.size = c->col_size;
        s->columns.append(col);
    }
    if (IS_JET3(mdb)) s->jet3Text = std::make_unique<CodePageDecoder>(mdb->f->code_page);
    s->fields.resize(t->num_cols);
    s->values.resize(int(t->num_cols));
    s->rowCount = t->num_rows;
    mdb_rewind_table(t);
    return TableCursor(std::move(s));
}

}  // namespace accessdb
