// Transactions over the transaction manager: named BEGIN, save points, rollback to one,
// named COMMIT; the connection stays usable after each.
'use strict';
const { sql, batch, cases, same, transactionStep } = require('./ortak');

cases([
  ['adlı işlem, kayıt noktası ve ona geri dönüş', async (c) => {
    same((await batch(c, 'create table it (n int)')).error?.message, undefined, 'tablo');
    await transactionStep(c, 'beginTransaction', 'ilk_işlem');
    await batch(c, 'insert into it values (1)');
    await transactionStep(c, 'saveTransaction', 'kayıt');
    await batch(c, 'insert into it values (2)');
    await transactionStep(c, 'rollbackTransaction', 'kayıt');
    same((await sql(c, 'select @@trancount as t')).rows, [{ t: 1 }], 'kayıt noktasından sonra işlem sürer');
    await transactionStep(c, 'commitTransaction', 'ilk_işlem');
    same((await sql(c, 'select count(*) as n, @@trancount as t from it')).rows, [{ n: 1, t: 0 }], 'sonuç');
  }],
  ['iç içe transaction() yardımcısı', async (c) => {
    await new Promise((resolve, reject) => {
      c.transaction((error, done) => {
        if (error) return reject(error);
        c.transaction((inner, innerDone) => {
          if (inner) return reject(inner);
          innerDone(null, (e) => (e ? reject(e) : done(null, (e2) => (e2 ? reject(e2) : resolve()))));
        });
      });
    });
    same((await sql(c, 'select @@trancount as t')).rows, [{ t: 0 }], 'işlem kapandı');
  }],
  ['adlı işlemi geri alma', async (c) => {
    await transactionStep(c, 'beginTransaction', 'ad');
    await batch(c, 'insert into it values (3)');
    await transactionStep(c, 'rollbackTransaction', 'ad');
    same((await sql(c, 'select count(*) as n from it')).rows, [{ n: 1 }], 'satırlar');
  }],
]);
