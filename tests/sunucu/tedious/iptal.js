// Cancel of a running query (request.cancel(), a request's timeout) and a client that leaves
// while its query runs: the query stops within a short time, the statement it stopped is
// undone, an open transaction stays open unless XACT_ABORT is ON, and the connection goes on.
'use strict';
const { spawn } = require('child_process');
const { Request } = require('tedious');
const { connect, sql, batch, cases, same, expect } = require('./ortak');

// Counts to a hundred million: minutes, unless stopped.
const LONG = 'with n(i) as (select 1 union all select i + 1 from n where i < 100000000) ' +
  'select count(*) as adet from n option (maxrecursion 0)';

// Runs a request that is stopped by `stop(request)` after `afterMs`; resolves with its error
// and the milliseconds from the stop to the callback.
function stopped(connection, text, afterMs, stop) {
  return new Promise((resolve) => {
    let stoppedAt;
    const request = new Request(text, (error) => resolve({ error, ms: Date.now() - stoppedAt }));
    connection.execSqlBatch(request);
    setTimeout(() => { stoppedAt = Date.now(); stop(request); }, afterMs);
  });
}

const cancel = (c, text = LONG) => stopped(c, text, 300, (request) => request.cancel());

const state = async (c) => (await sql(c, 'select @@trancount as acik, count(*) as adet from T')).rows[0];

cases([
  ['cancel() çalışan sorguyu hemen durdurur', async (c) => {
    const { error, ms } = await cancel(c);
    expect(error && error.code === 'ECANCEL', `ECANCEL bekleniyordu: ${error?.message}`);
    expect(ms < 1000, `iptal ${ms} ms sürdü`);
    console.log(`  iptal süresi: ${ms} ms`);
    same((await sql(c, 'select 2 as iki')).rows, [{ iki: 2 }], 'aynı bağlantıda sonraki istek');
  }],
  ['istek zaman aşımı sorguyu durdurur', async (c) => {
    const started = Date.now();
    const error = await new Promise((resolve) => {
      const request = new Request(LONG, (e) => resolve(e));
      request.setTimeout(500);
      c.execSqlBatch(request);
    });
    const ms = Date.now() - started;
    expect(error && error.code === 'ETIMEOUT', `ETIMEOUT bekleniyordu: ${error?.message}`);
    expect(ms < 1500, `zaman aşımı ${ms} ms sonra döndü`);
    same((await sql(c, 'select 3 as uc')).rows, [{ uc: 3 }], 'aynı bağlantıda sonraki istek');
  }],
  ['iptal açık işlemi korur, durdurulan deyimi geri alır', async (c) => {
    await batch(c, 'create table T (N int not null)');
    await batch(c, 'begin tran; insert into T values (1)');
    const { error } = await cancel(c, 'insert into T values (2); ' + LONG);
    expect(error && error.code === 'ECANCEL', `ECANCEL bekleniyordu: ${error?.message}`);
    same(await state(c), { acik: 1, adet: 2 }, 'iptalden sonra');
    await batch(c, 'rollback');
    same(await state(c), { acik: 0, adet: 0 }, 'geri alındıktan sonra');
  }],
  ['XACT_ABORT ON ile iptal işlemi geri alır', async (c) => {
    await batch(c, 'set xact_abort on; begin tran; insert into T values (1)');
    const { error } = await cancel(c);
    expect(error && error.code === 'ECANCEL', `ECANCEL bekleniyordu: ${error?.message}`);
    same(await state(c), { acik: 0, adet: 0 }, 'iptalden sonra');
    await batch(c, 'set xact_abort off');
  }],
  ['bitmiş isteğin iptali bir şey bozmaz', async (c) => {
    const { error } = await stopped(c, 'select 1 as bir', 0, (request) => request.cancel());
    expect(!error || error.code === 'ECANCEL', `beklenmeyen hata: ${error?.message}`);
    same((await sql(c, 'select 4 as dort')).rows, [{ dort: 4 }], 'sonraki istek');
  }],
  ['LOCK_TIMEOUT kilit beklemesini sınırlar (1222)', async (c) => {
    const other = await connect();
    try {
      await batch(other, 'begin tran; insert into T values (7)');
      const started = Date.now();
      const { error } = await batch(c, 'set lock_timeout 300; insert into T values (8)');
      const ms = Date.now() - started;
      expect(error && error.number === 1222, `1222 bekleniyordu: ${error?.message}`);
      expect(ms >= 250 && ms < 1500, `bekleme ${ms} ms sürdü`);
      await batch(other, 'rollback');
      await batch(c, 'set lock_timeout -1');
      same(await state(c), { acik: 0, adet: 0 }, 'hiçbir satır kalmadı');
    } finally {
      other.close();
    }
  }],
  ['ayrılan istemcinin sorgusu durur, kilidi bırakılır', async (c) => {
    // Another process opens a transaction that writes T, then runs a long query and is killed.
    const child = spawn(process.execPath, ['-e', `
      const { sql } = require('./ortak');
      require('./ortak').connect().then(async (c) => {
        await sql(c, 'begin tran; insert into T values (9)');
        console.log('hazır');
        await sql(c, ${JSON.stringify(LONG)});
      });`], { cwd: __dirname, stdio: ['ignore', 'pipe', 'inherit'] });
    await new Promise((resolve, reject) => {
      child.stdout.on('data', (d) => { if (String(d).includes('hazır')) resolve(); });
      child.on('exit', () => reject(new Error('yardımcı süreç erken bitti')));
    });
    await new Promise((resolve) => setTimeout(resolve, 300));
    child.kill('SIGKILL');
    const started = Date.now();
    await batch(c, 'insert into T values (5)');
    const ms = Date.now() - started;
    console.log(`  ayrılan istemcinin kilidi ${ms} ms içinde bırakıldı`);
    expect(ms < 2000, `yazma ${ms} ms bekledi`);
    same(await state(c), { acik: 0, adet: 1 }, 'ayrılan istemcinin yazdığı geri alındı');
  }],
]);
