// The (max) types travel as NVARCHAR(MAX), VARCHAR(MAX) and VARBINARY(MAX): partly
// length-prefixed values in chunks, as the server sends them to TDS 7.2 and later clients.
'use strict';
const { sql, cases, same, TYPES } = require('./ortak');

const uzun = 'ğ'.repeat(6000) + 'Я😀';

cases([
  ['(max) sütunları MAX türleriyle gelir', async (c) => {
    const r = await sql(c, "select cast(N'şİ' as nvarchar(max)) as n, cast('ab' as varchar(max)) as v, " +
      "cast(0x0102 as varbinary(max)) as b, cast(null as nvarchar(max)) as bos, cast('' as varchar(max)) as hic");
    same(r.error?.message, undefined, 'hata');
    same(r.columns[0].map((m) => [m.type.name, m.dataLength]),
      [['NVarChar', 65535], ['VarChar', 65535], ['VarBinary', 65535], ['NVarChar', 65535], ['VarChar', 65535]], 'türler');
    const row = r.rows[0];
    same([row.n, row.v, [...row.b], row.bos, row.hic], ['şİ', 'ab', [1, 2], null, ''], 'değerler');
  }],
  ['8000 baytı aşan değer tablodan ve parametreden aynen gelir', async (c) => {
    let r = await sql(c, 'create table mx (id int, n nvarchar(max), b varbinary(max))');
    same(r.error?.message, undefined, 'tablo');
    r = await sql(c, 'insert into mx values (1, @n, @b)', (q) => {
      q.addParameter('n', TYPES.NVarChar, uzun, { length: Infinity });
      q.addParameter('b', TYPES.VarBinary, Buffer.alloc(9000, 7), { length: Infinity });
    });
    same(r.error?.message, undefined, 'ekleme');
    r = await sql(c, 'select n, b, len(n) as l, datalength(b) as d from mx');
    same(r.rows[0].n === uzun, true, 'metin');
    same([r.rows[0].b.length, r.rows[0].b[8999], r.rows[0].l, r.rows[0].d], [9000, 7, 6003, 9000], 'baytlar');
  }],
  ['(max) OUTPUT parametresi', async (c) => {
    let r = await sql(c, 'create procedure mxp @x nvarchar(max) output as set @x = @x + N\'!\'');
    same(r.error?.message, undefined, 'yordam');
    r = await sql(c, 'exec mxp @x output', (q) => {
      q.addOutputParameter('x', TYPES.NVarChar, uzun, { length: Infinity });
    });
    same(r.error?.message, undefined, 'çağrı');
    same(r.outputs.x === uzun + '!', true, 'çıktı');
  }],
]);
