// A connection reset (the RESETCONNECTION bit pools send) brings the session back to the
// login's state: its database, no open transaction, SET options as at login.
'use strict';
const { sql, batch, cases, same } = require('./ortak');

const reset = (c) => new Promise((resolve, reject) => c.reset((error) => (error ? reject(error) : resolve())));

cases([
  ['açık işlem geri alınır', async (c) => {
    let r = await batch(c, 'create table sr (x int)');
    same(r.error?.message, undefined, 'tablo');
    r = await batch(c, 'begin tran; insert into sr values (1)');
    same(r.error?.message, undefined, 'işlem');
    await reset(c);
    r = await sql(c, 'select count(*) as n, @@trancount as t from sr');
    same([r.rows[0].n, r.rows[0].t], [0, 0], 'sayım ve @@trancount');
  }],
  ['veritabanı ve SET seçenekleri girişteki gibi olur', async (c) => {
    let r = await batch(c, 'create database sfrdb');
    same(r.error?.message, undefined, 'veritabanı');
    r = await batch(c, 'use sfrdb; set nocount on');
    same(r.error?.message, undefined, 'use');
    await reset(c);
    r = await sql(c, 'select db_name() as d');
    same(r.rows[0].d, 'master', 'veritabanı');
    r = await batch(c, 'insert into sr values (2)');
    same(r.counts, [1], 'NOCOUNT kapalı');
  }],
  ['giriş adı ve istemci programı girişte söylendiği gibi kalır', async (c) => {
    const ask = 'select suser_sname() as g, system_user as s, user_name() as u, app_name() as p';
    let r = await sql(c, ask);
    same([r.rows[0].g, r.rows[0].s, r.rows[0].u, r.rows[0].p], ['sa', 'sa', 'dbo', 'Tedious'], 'girişte');
    await reset(c);
    r = await sql(c, ask);
    same([r.rows[0].g, r.rows[0].p], ['sa', 'Tedious'], 'sıfırlamadan sonra');
  }],
]);
