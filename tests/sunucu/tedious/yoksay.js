// A request canceled before its message was fully sent goes out with the IGNORE status bit;
// the server answers it with one DONE and the connection goes on.
'use strict';
const { Request } = require('tedious');
const { sql, cases, same, expect } = require('./ortak');

cases([
  ['yarıda bırakılan istek yanıt alır', async (c) => {
    const error = await new Promise((resolve) => {
      const request = new Request('select 1 as bir', (e) => resolve(e));
      c.execSql(request);
      c.cancel();
    });
    expect(error && error.code === 'ECANCEL', `ECANCEL bekleniyordu: ${error?.message}`);
    same((await sql(c, 'select 2 as iki')).rows, [{ iki: 2 }], 'sonraki istek');
  }],
]);
