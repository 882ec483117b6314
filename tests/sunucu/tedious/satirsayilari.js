// Every statement ends with its own DONE (DONEINPROC inside sp_executesql and procedures)
// and its row count; SET NOCOUNT ON leaves the count out.
'use strict';
const { sql, batch, cases, same } = require('./ortak');

cases([
  ['toplu iş: her yazmanın kendi sayısı', async (c) => {
    same((await batch(c, 'create table rs (n int)')).error?.message, undefined, 'tablo');
    const r = await batch(c, 'insert into rs values (1), (2); update rs set n = n + 1 where n = 2');
    same(r.counts, [2, 1], 'sayılar');
  }],
  ['sp_executesql: her deyimin sayısı', async (c) => {
    const r = await sql(c, 'insert into rs values (5); delete from rs where n > 2; select n from rs');
    same(r.counts, [1, 2, 1], 'sayılar');
  }],
  ['SET NOCOUNT ON sayıyı bırakır', async (c) => {
    const r = await batch(c, 'set nocount on; insert into rs values (7); delete from rs where n = 7; set nocount off');
    same(r.counts, [], 'sayılar');
  }],
]);
