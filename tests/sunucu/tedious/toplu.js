// Bulk load (tedious BulkLoad: INSERT BULK, then the rows in a BULK LOAD message): rows land
// with the table's keys, NOT NULL and CHECKs; a failed load leaves none of its rows; a NULL
// takes the column's default unless KEEP_NULLS; the identity comes from the table.
'use strict';
const { sql, batch, cases, same, expect, TYPES } = require('./ortak');

function load(c, table, options, columns, rows) {
  return new Promise((resolve) => {
    const bulk = c.newBulkLoad(table, options, (error, rowCount) => resolve({ error, rowCount }));
    for (const [name, type, extra] of columns) bulk.addColumn(name, type, { nullable: true, ...extra });
    c.execBulkLoad(bulk, rows);
  });
}

const columns = [
  ['ad', TYPES.NVarChar, { length: 20, nullable: false }],
  ['tutar', TYPES.Decimal, { precision: 10, scale: 2 }],
  ['tarih', TYPES.DateTime2, { scale: 7 }],
  ['kod', TYPES.Int],
];

cases([
  ['satırlar türleriyle yazılır', async (c) => {
    let r = await batch(c, "create table tp (no int identity primary key, ad nvarchar(20) not null unique, " +
      "tutar decimal(10,2) null, tarih datetime2 null default '2000-01-02', kod int null check (kod > 0))");
    same(r.error?.message, undefined, 'tablo');
    const rows = [];
    for (let i = 1; i <= 1000; i++) rows.push({ ad: `şğü-${i}`, tutar: i + 0.25, tarih: new Date(Date.UTC(2026, 0, 1)), kod: i });
    const l = await load(c, 'tp', { checkConstraints: true }, columns, rows);
    same([l.error?.message, l.rowCount], [undefined, 1000], 'yükleme');
    r = await sql(c, "select count(*) as n, sum(tutar) as t, min(no) as a, max(no) as b, max(ad) as m from tp");
    same([r.rows[0].n, r.rows[0].t, r.rows[0].a, r.rows[0].b], [1000, 500750, 1, 1000], 'sayım, toplam, kimlik');
  }],
  ['NULL varsayılanı alır; KEEP_NULLS ile NULL kalır', async (c) => {
    let l = await load(c, '[dbo].[tp]', { checkConstraints: true }, columns, [{ ad: 'boş1', tutar: null, tarih: null, kod: null }]);
    same(l.error?.message, undefined, 'varsayılanla');
    l = await load(c, 'tp', { checkConstraints: true, keepNulls: true }, columns, [{ ad: 'boş2', tutar: null, tarih: null, kod: null }]);
    same(l.error?.message, undefined, 'KEEP_NULLS');
    const r = await sql(c, "select ad, convert(varchar(10), tarih, 120) as t from tp where ad like N'boş%' order by ad");
    same(r.rows.map((x) => x.t), ['2000-01-02', null], 'tarih');
  }],
  ['bozuk bir satır yüklemenin hiçbir satırını bırakmaz', async (c) => {
    const rows = [{ ad: 'yeni1', kod: 1 }, { ad: 'şğü-5', kod: 2 }, { ad: 'yeni2', kod: 3 }];
    let l = await load(c, 'tp', { checkConstraints: true }, columns, rows);
    expect(/UNIQUE KEY/.test(l.error?.message ?? ''), `tekil anahtar hatası bekleniyordu: ${l.error?.message}`);
    l = await load(c, 'tp', { checkConstraints: true }, columns, [{ ad: 'yeni3', kod: -1 }]);
    expect(/CHECK constraint/.test(l.error?.message ?? ''), `CHECK hatası bekleniyordu: ${l.error?.message}`);
    // Without CHECK_CONSTRAINTS the server would write the row unchecked: refused by name here.
    l = await load(c, 'tp', {}, columns, [{ ad: 'yeni4', kod: -1 }]);
    expect(/desteklemiyor: CHECK_CONSTRAINTS/.test(l.error?.message ?? ''), `adıyla ret bekleniyordu: ${l.error?.message}`);
    const r = await sql(c, "select count(*) as n from tp where ad like 'yeni%'");
    same(r.rows[0].n, 0, 'yeni satır yok');
    const after = await sql(c, 'select 1 as bir');
    same(after.rows[0].bir, 1, 'bağlantı kullanılabilir');
  }],
  ['açık bir işlemin içinde yükleme işlemle birlikte geri alınır', async (c) => {
    let r = await batch(c, 'begin tran');
    same(r.error?.message, undefined, 'begin');
    const l = await load(c, 'tp', { checkConstraints: true }, columns, [{ ad: 'işlemde', kod: 1 }]);
    same([l.error?.message, l.rowCount], [undefined, 1], 'yükleme');
    r = await batch(c, 'rollback');
    r = await sql(c, "select count(*) as n, @@trancount as t from tp where ad = N'işlemde'");
    same([r.rows[0].n, r.rows[0].t], [0, 0], 'geri alındı');
  }],
  ['olmayan tablo ve sütun sunucunun hatalarıyla', async (c) => {
    let l = await load(c, 'yok_tablo', {}, columns, [{ ad: 'x' }]);
    expect(/Invalid object name 'yok_tablo'/.test(l.error?.message ?? ''), `208 bekleniyordu: ${l.error?.message}`);
    l = await load(c, 'tp', {}, [['yok_sutun', TYPES.Int]], [{ yok_sutun: 1 }]);
    expect(/Invalid column name 'yok_sutun'/.test(l.error?.message ?? ''), `207 bekleniyordu: ${l.error?.message}`);
  }],
]);
