// Stored procedures called by RPC: positional and named parameters, OUTPUT values in
// RETURNVALUE, the return status in RETURNSTATUS.
'use strict';
const { run, batch, cases, same, TYPES } = require('./ortak');

cases([
  ['callProcedure adlı parametrelerle', async (c) => {
    same((await batch(c, 'create procedure dbo.ikiKat @a int, @b int output, @t nvarchar(20) = N\'yok\' as ' +
      'begin set @b = @a * 2; select @a as a, @t as t; return 7 end')).error?.message, undefined, 'yordam');
    const r = await run(c, { procedure: 'ikiKat' }, (q) => {
      q.addParameter('a', TYPES.Int, 21);
      q.addOutputParameter('b', TYPES.Int);
    });
    same(r.error?.message, undefined, 'hata');
    same(r.rows, [{ a: 21, t: 'yok' }], 'satır');
    same(r.outputs, { b: 42 }, 'çıktı');
    same(r.status, 7, 'dönüş durumu');
  }],
  ['şemalı ad ve bigint çıktı', async (c) => {
    same((await batch(c, 'create procedure buyuk @x bigint output as set @x = @x * 4')).error?.message, undefined, 'yordam');
    const r = await run(c, { procedure: 'dbo.buyuk' }, (q) => q.addOutputParameter('x', TYPES.BigInt, '2147483648'));
    same(r.error?.message, undefined, 'hata');
    same(r.outputs, { x: '8589934592' }, 'çıktı');
    same(r.status, 0, 'dönüş durumu');
  }],
  ['olmayan yordam 2812', async (c) => {
    const r = await run(c, { procedure: 'yokYordam' });
    same(r.error?.number, 2812, 'hata numarası');
  }],
]);
