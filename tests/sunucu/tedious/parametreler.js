// Parameters keep the type the client declared (sp_executesql's list and the RPC's type
// information), as a variable of that type would, and nvarchar keeps every character.
'use strict';
const { sql, cases, same, expect, TYPES } = require('./ortak');

// A JavaScript Date holds milliseconds; tedious carries the rest in nanosecondDelta (seconds).
function clock(text, extraSeconds) {
  const d = new Date(text);
  d.nanosecondDelta = extraSeconds;
  return d;
}

cases([
  ['bigint 2^31 ve en büyük değer', async (c) => {
    const r = await sql(c, 'select @a as a, @b as b', (q) => {
      q.addParameter('a', TYPES.BigInt, '2147483648');
      q.addParameter('b', TYPES.BigInt, '9223372036854775807');
    });
    same(r.error?.message, undefined, 'hata');
    same(r.rows, [{ a: '2147483648', b: '9223372036854775807' }], 'satır');
  }],
  ['decimal parametreyle aritmetik', async (c) => {
    const r = await sql(c, 'select @p * 2 as v', (q) => q.addParameter('p', TYPES.Decimal, 12.345, { precision: 10, scale: 3 }));
    same(r.error?.message, undefined, 'hata');
    same(r.rows, [{ v: 24.69 }], 'satır');
  }],
  ['money parametresi tam hesaplanır', async (c) => {
    const r = await sql(c, 'select @p * 3 as v', (q) => q.addParameter('p', TYPES.Money, 0.1));
    same(r.error?.message, undefined, 'hata');
    same(r.rows[0]?.v, 0.3, 'değer');
  }],
  ['time(7) parametresi yedi basamağıyla', async (c) => {
    const r = await sql(c, 'select convert(varchar(30), @p) as v', (q) =>
      q.addParameter('p', TYPES.Time, clock('1970-01-01T23:59:59.999Z', 0.0009999), { scale: 7 }));
    same(r.error?.message, undefined, 'hata');
    same(r.rows, [{ v: '23:59:59.9999999' }], 'satır');
  }],
  ['time(7) sütunu parametreyle bulunur', async (c) => {
    let r = await sql(c, "create table zaman_t (z time(7)); insert into zaman_t values ('10:20:30.1234567')");
    same(r.error?.message, undefined, 'tablo');
    r = await sql(c, 'select count(*) as n from zaman_t where z = @p', (q) =>
      q.addParameter('p', TYPES.Time, clock('1970-01-01T10:20:30.123Z', 0.0004567), { scale: 7 }));
    same(r.rows, [{ n: 1 }], 'satır');
  }],
  ['datetime2 9999 yılının son anı', async (c) => {
    const r = await sql(c, 'select convert(varchar(30), @p, 121) as v', (q) =>
      q.addParameter('p', TYPES.DateTime2, new Date('9999-12-31T23:59:59.999Z'), { scale: 3 }));
    same(r.error?.message, undefined, 'hata');
    same(r.rows, [{ v: '9999-12-31 23:59:59.999' }], 'satır');
  }],
  ['nvarchar 1254 dışındaki harfler', async (c) => {
    const text = 'Привет ğüşİ 😀';
    const r = await sql(c, 'select @p as v, datalength(@p) as n', (q) => q.addParameter('p', TYPES.NVarChar, text));
    same(r.error?.message, undefined, 'hata');
    same(r.rows, [{ v: text, n: 2 * text.length }], 'satır');
  }],
  ['varchar parametresinin türü varchar kalır', async (c) => {
    const r = await sql(c, 'select datalength(@p) as n', (q) => q.addParameter('p', TYPES.VarChar, 'ğüş'));
    same(r.rows, [{ n: 3 }], 'satır');
  }],
  ['sp_executesql OUTPUT parametresi', async (c) => {
    const r = await sql(c, 'set @o = @p * 2', (q) => {
      q.addParameter('p', TYPES.Int, 21);
      q.addOutputParameter('o', TYPES.Int);
    });
    same(r.error?.message, undefined, 'hata');
    same(r.outputs, { o: 42 }, 'çıktı');
  }],
  ['deyim metni kendi değişkenini bildirir', async (c) => {
    const r = await sql(c, 'declare @x int = @p; select @x + 1 as v', (q) => q.addParameter('p', TYPES.Int, 41));
    same(r.error?.message, undefined, 'hata');
    same(r.rows, [{ v: 42 }], 'satır');
  }],
]);
