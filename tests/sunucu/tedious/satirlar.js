// Errors carry the line within the batch or the module, and the module's name.
'use strict';
const { batch, sql, cases, same } = require('./ortak');

const where = (r) => [r.error?.number, r.error?.lineNumber, r.error?.procName ?? ''];

cases([
  ['toplu işteki satır', async (c) => {
    same(where(await batch(c, 'select 1\nselect * from yok_tablo')), [208, 2, ''], '208');
    same(where(await batch(c, "select 1\n\nraiserror('üçüncü satır', 16, 1)")), [50000, 3, ''], 'RAISERROR');
    same(where(await batch(c, 'select 1\nselect from')), [156, 2, ''], 'sözdizimi');
  }],
  ['yordamın adı ve CREATE satırından sayılan satır', async (c) => {
    let r = await batch(c, "create procedure satirli as\nselect 1\nraiserror('yordamda', 16, 1)");
    same(r.error?.message, undefined, 'yordam');
    same(where(await batch(c, 'exec satirli')), [50000, 3, 'satirli'], 'EXEC');
    r = await batch(c, "create procedure disari as\n\nexec satirli");
    same(where(await batch(c, 'exec disari')), [50000, 3, 'satirli'], 'iç içe');
  }],
  ['sp_executesql deyiminin kendi satırı', async (c) => {
    const r = await sql(c, 'select @p\nselect 1/0', (q) => q.addParameter('p', require('tedious').TYPES.Int, 1));
    same(where(r), [8134, 2, ''], '8134');
  }],
]);
